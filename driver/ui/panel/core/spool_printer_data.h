// The printer data of a printer opened through the spooler layer (GetPrinterData and
// SetPrinterData on its handle).
#pragma once

#include "driver/ui/panel/core/printer_data.h"

namespace orvia::panel {

class SpoolPrinterData : public PrinterData {
public:
    explicit SpoolPrinterData(HANDLE printer) : m_printer(printer) {}

    DWORD get(const std::string& name, DWORD* type, void* data, DWORD size, DWORD* needed) override;
    DWORD set(const std::string& name, DWORD type, const void* data, DWORD size) override;

    HANDLE Printer() const { return m_printer; }

private:
    HANDLE m_printer; // not owned
};

} // namespace orvia::panel
