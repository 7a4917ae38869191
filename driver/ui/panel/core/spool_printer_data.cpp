/*
 * Forwards printer data reads and writes to the spooler calls on the handle given at construction
 * and returns their codes unchanged.
 */
#include "driver/ui/panel/core/spool_printer_data.h"

#include "platform/spool/winspool.h"

#include <vector>

namespace orvia::panel {

DWORD SpoolPrinterData::get(const std::string& name, DWORD* type, void* data, DWORD size,
                            DWORD* needed) {
    // The spooler call takes the name as writable, null-terminated text, so it gets a copy.
    std::vector<char> value(name.begin(), name.end());
    value.push_back(0);
    return GetPrinterData(m_printer, value.data(), type, static_cast<LPBYTE>(data), size, needed);
}

DWORD SpoolPrinterData::set(const std::string& name, DWORD type, const void* data, DWORD size) {
    std::vector<char> value(name.begin(), name.end());
    value.push_back(0);
    return SetPrinterData(m_printer, value.data(), type,
                          static_cast<LPBYTE>(const_cast<void*>(data)), size);
}

} // namespace orvia::panel
