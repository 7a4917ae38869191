// A printer of the test's spooler without a rendering driver, so its pages become PDF or PNG
// files: printer DCs exist only for printers the spooler knows. Link orvia_spool.
#pragma once

#include "platform/spool/winspool.h"

namespace orvia::testing {

inline const char* filePrinter() {
    static const char* name = [] {
        DRIVER_INFO_3A driver{};
        driver.cVersion = 3;
        driver.pName = const_cast<LPSTR>("Orvia Test Driver");
        AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&driver));
        PRINTER_INFO_2A printer{};
        printer.pPrinterName = const_cast<LPSTR>("Orvia Test Printer");
        printer.pPortName = const_cast<LPSTR>("FILE:");
        printer.pDriverName = driver.pName;
        if (HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&printer))) {
            ClosePrinter(h);
        }
        return "Orvia Test Printer";
    }();
    return name;
}

} // namespace orvia::testing
