// CPrinterHandle: the fax device's printer in the spooler, held open to tell whether its queue
// still holds jobs (the transfer worker waits until a printed document has left it).
#pragma once

#include "platform/base/types.h"

#include <optional>
#include <string>

class CPrinterHandle {
public:
    // Opens the printer (no defaults); a null name or a printer that does not open leaves the
    // object without one.
    explicit CPrinterHandle(LPCSTR printerName);
    virtual ~CPrinterHandle();
    CPrinterHandle(const CPrinterHandle&) = delete;
    CPrinterHandle& operator=(const CPrinterHandle&) = delete;

    // With a name: whether a job of exactly that document name is queued; without one: whether
    // any job is. FALSE when the printer or its jobs cannot be read.
    BOOL HasJobs(LPCSTR documentName);
    bool IsOpen() const { return m_hPrinter != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_hPrinter{INVALID_HANDLE_VALUE};
};

// The transfer worker's question about the device's printer: whether any job is still queued,
// nothing when there is no such printer.
std::optional<bool> PrinterQueueHasJobs(const std::string& printer);
