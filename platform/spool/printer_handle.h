// What an OpenPrinter handle holds: the printer's name, the access asked for and, while a
// document is open, the job and the spooler connection that owns it.
#pragma once

#include "platform/spool/spooler_link.h"

#include <memory>
#include <string>

namespace orvia::spool {

struct PrinterHandle {
    std::string printer;
    DWORD access{0};
    std::string datatype{"RAW"};
    // The settings the handle was opened with (PRINTER_DEFAULTS), narrow: its jobs print with
    // them, and the driver's job query is asked with them. Empty: the printer's own.
    std::string devmode;
    std::unique_ptr<SpoolerLink> link; // the job's connection, from StartDocPrinter
    DWORD job{0};
    bool pageOpen{false};
};

HANDLE newHandle(std::unique_ptr<PrinterHandle> handle);
// The live handle behind `printer`, or null with ERROR_INVALID_HANDLE.
PrinterHandle* lookupHandle(HANDLE printer);
bool dropHandle(HANDLE printer);

} // namespace orvia::spool
