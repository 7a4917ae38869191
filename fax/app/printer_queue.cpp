/*
 * Asks the spooler whether a printer's queue holds jobs. CPrinterHandle opens the printer on
 * construction and closes it on destruction, with INVALID_HANDLE_VALUE meaning no printer;
 * PrinterQueueHasJobs uses one just for a single question.
 */
#include "fax/app/printer_queue.h"

#include "platform/spool/winspool.h"

#include <cstring>
#include <vector>

CPrinterHandle::CPrinterHandle(LPCSTR printerName) {
    HANDLE printer = nullptr;
    if (printerName && OpenPrinter(printerName, &printer, nullptr) && printer)
        m_hPrinter = printer;
}

CPrinterHandle::~CPrinterHandle() {
    if (m_hPrinter != INVALID_HANDLE_VALUE)
        ClosePrinter(m_hPrinter);
}

BOOL CPrinterHandle::HasJobs(LPCSTR documentName) {
    if (m_hPrinter == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD needed = 0;
    // The call without a buffer only reports the size needed; 0 means the printer could not be
    // read.
    GetPrinter(m_hPrinter, 2, nullptr, 0, &needed);
    if (needed == 0)
        return FALSE;
    std::vector<BYTE> info(needed);
    if (!GetPrinter(m_hPrinter, 2, info.data(), needed, &needed))
        return FALSE;
    const DWORD jobs = reinterpret_cast<const PRINTER_INFO_2A*>(info.data())->cJobs;
    DWORD returned = 0;
    needed = 0;
    EnumJobs(m_hPrinter, 0, jobs, 2, nullptr, 0, &needed, &returned);
    // At least one byte, so that an empty queue still gives the second call a real buffer. The
    // document names compared below point into this list.
    std::vector<BYTE> list(needed ? needed : 1);
    if (!EnumJobs(m_hPrinter, 0, jobs, 2, list.data(), DWORD(list.size()), &needed, &returned))
        return FALSE;
    if (!documentName)
        return returned > 0 ? TRUE : FALSE;
    const auto* job = reinterpret_cast<const JOB_INFO_2A*>(list.data());
    for (DWORD i = 0; i < returned; ++i)
        if (job[i].pDocument && std::strcmp(job[i].pDocument, documentName) == 0)
            return TRUE;
    return FALSE;
}

std::optional<bool> PrinterQueueHasJobs(const std::string& printer) {
    CPrinterHandle handle(printer.c_str());
    if (!handle.IsOpen())
        return std::nullopt;
    return handle.HasJobs(nullptr) != FALSE;
}
