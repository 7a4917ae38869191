// The print job of the current entry on a printer DC of the graphics layer: the printer's own
// devmode with the dialog's orientation and copies, one page of the job per page of the range.
#include "VIEWER/Viewer/page_printing.h"

#include "platform/gdi/gdi.h"
#include "platform/mfc/dc.h"
#include "platform/spool/devmode.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace orvia::viewer {
namespace {

constexpr UINT kPrintBoxExclamation = 0x30;

// The printer's devmode with the dialog's choices merged in; empty when the printer cannot be
// opened or its driver gives none.
std::vector<BYTE> DevmodeFor(const PrintSettings& settings) {
    HANDLE printer = nullptr;
    if (!OpenPrinter(settings.printer.c_str(), &printer, nullptr))
        return {};
    std::vector<BYTE> buffer;
    LPSTR name = const_cast<LPSTR>(settings.printer.c_str());
    // A call without buffers returns the size needed. It can exceed DEVMODEA because a driver may
    // keep private data behind the structure, which is why the devmode lives in a byte vector.
    const LONG size = DocumentProperties(nullptr, printer, name, nullptr, nullptr, 0);
    if (size >= LONG(sizeof(DEVMODEA))) {
        buffer.assign(std::size_t(size), 0);
        auto* dm = reinterpret_cast<DEVMODEA*>(buffer.data());
        // A failed read leaves the vector empty, and the caller treats that like a printer that
        // could not be opened.
        if (DocumentProperties(nullptr, printer, name, dm, nullptr, DM_OUT_BUFFER) < 0) {
            buffer.clear();
        } else {
            // dmFields says which members are valid; without these bits the driver may ignore the
            // orientation and the copies set below.
            dm->dmFields |= DM_ORIENTATION | DM_COPIES;
            dm->dmOrientation = settings.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            // Clamped before narrowing to short: 0 becomes 1 and 5000 becomes 999.
            dm->dmCopies = short(std::clamp(settings.copies, 1, 999));
            std::vector<BYTE> merged(buffer.size(), 0);
            auto* out = reinterpret_cast<DEVMODEA*>(merged.data());
            // The driver checks the choices against its own data and writes the result to a second
            // buffer. If it fails, the first buffer, which already carries the choices, is used as
            // it is.
            if (DocumentProperties(nullptr, printer, name, out, dm, DM_IN_BUFFER | DM_OUT_BUFFER) >=
                0)
                buffer.swap(merged);
        }
    }
    ClosePrinter(printer);
    return buffer;
}

} // namespace

bool PrintEntryPage(CDIRavovDoc& doc, DocumentHost& host, CDC& dc, int page, int fit) {
    const int cur = doc.m_nCurEntry;
    if (cur < 0 || cur >= doc.m_nEntryCount)
        return false;
    const PAGEENTRY& e = doc.entry(cur);
    auto image = std::make_unique<CDIB>();
    if (!image->LoadDIBObject(e.szPath, page)) {
        host.ReportMessage(4, image->GetErrorInformation());
        return false;
    }
    // The pending state is indexed from 0, so page 1 uses entry 0. It is applied to this local
    // image only, leaving the document's working image alone.
    doc.ApplyPendingState(*image, cur, page - 1);
    if (!image->PrintDIB(&dc, fit)) {
        host.ReportMessage(4, image->GetErrorInformation());
        return false;
    }
    return true;
}

PrintEnd PrintCurrentEntry(CDIRavovDoc& doc, DocumentHost& host, const PrintSettings& settings,
                           const std::string& title, int fit, const PrintProgress& progress) {
    const int cur = doc.m_nCurEntry;
    if (cur < 0 || cur >= doc.m_nEntryCount)
        return PrintEnd::NotStarted;
    // The range is cut to the pages that exist: 0 to 99 on a three-page entry prints 1 to 3.
    const int first = std::max(settings.first, 1);
    const int last = std::min(settings.last, doc.entry(cur).nPages);
    std::vector<BYTE> devmode = DevmodeFor(settings);
    HDC hdc = devmode.empty() ? nullptr
                              : CreateDC("WINSPOOL", settings.printer.c_str(), nullptr,
                                         reinterpret_cast<const DEVMODEA*>(devmode.data()));
    if (!hdc) {
        host.ShowMessage(kPrintFailedText, kPrintBoxExclamation);
        return PrintEnd::NoPrinter;
    }
    CDC dc;
    // From here on each way out detaches the handle before deleting it, so dc is not left holding
    // a dead one.
    dc.Attach(hdc);
    DOCINFO info{sizeof(DOCINFO), title.c_str(),
                 settings.output.empty() ? nullptr : settings.output.c_str(), nullptr, 0};
    // StartDoc gives a positive job number on success, so zero and negative values both mean that
    // no job exists and there is nothing to abort.
    if (dc.StartDoc(&info) <= 0) {
        DeleteDC(dc.Detach());
        host.ShowMessage(kPrintFailedText, kPrintBoxExclamation);
        return PrintEnd::NotStarted;
    }
    bool failed = false;
    for (int page = first; page <= last && !failed; ++page) {
        // Asked before the page is started, so a cancel falls between pages. The page is counted
        // within the range: for pages 3 to 5 the first call gets 1 of 3.
        if (progress && !progress(page - first + 1, last - first + 1)) {
            dc.AbortDoc();
            DeleteDC(dc.Detach());
            return PrintEnd::Cancelled;
        }
        if (dc.StartPage() <= 0) {
            failed = true;
            break;
        }
        // A page that cannot be drawn is reported and left empty; the job goes on.
        PrintEntryPage(doc, host, dc, page, fit);
        failed = dc.EndPage() <= 0;
    }
    // A job that broke off is aborted rather than ended. EndDoc can fail too, and its result
    // decides between Printed and Failed.
    if (failed)
        dc.AbortDoc();
    else
        failed = dc.EndDoc() <= 0;
    DeleteDC(dc.Detach());
    if (failed) {
        host.ShowMessage(kPrintFailedText, kPrintBoxExclamation);
        return PrintEnd::Failed;
    }
    return PrintEnd::Printed;
}

} // namespace orvia::viewer
