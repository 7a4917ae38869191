// Start and end of a recorded page, the page-layout scale the player will draw it at, and the
// job's error messages.
#include "driver/rendercore/emf_job.h"
#include "driver/rendercore/emf_record.h"
#include "driver/rendercore/emf_writer.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/ddi/engine.h"

#include <cmath>
#include <cstdio>

namespace orvia::rendercore::emf {

namespace {

// Opens and closes the pages of a recorded job and works out the percentage at which a page fits
// its output sheet. On the first page startEmfPage clears old jobs, freezes the layout settings in
// p.emf.layout and creates the job file; on later pages it reuses them and adds a devmode record
// when the settings changed. endEmfPage closes the page file before it lists the page in the job
// file. If that fails, the job's files are removed and STATE_ABORTED makes recordRoute refuse
// further calls. Both functions restore the caller's last error when they succeed.
void takeLayoutCopy(PDEV& p) {
    const DRVPRIVATE& pr = priv(p);
    const DEVMODEW& d = p.devmode.pub;
    EmfLayoutCopy& l = p.emf.layout;
    l.wLayout = pr.wLayout;
    l.wNupPages = SHORT(pr.wNupPages);
    l.wBookletGutter = SHORT(pr.wBookletMargin);
    l.dwLayoutModelFlags = u32At(queryInfo(p, 29, 0, 1), 0);
    l.wZoom = SHORT(pr.wZoom);
    l.wPosterColumns = SHORT(pr.wPosterColumns);
    l.wPosterRows = SHORT(pr.wPosterRows);
    l.wPosterOverlap = SHORT(pr.wPosterOverlap);
    // Without an output paper of its own the job goes to the paper of the document, so size and
    // dimensions come from the public devmode.
    if (pr.wOutputPaper != 0) {
        l.wOutPaperSize = SHORT(pr.wOutputPaper);
        l.wOutPaperWidth = SHORT(pr.wOutputPaperWidth);
        l.wOutPaperLength = SHORT(pr.wOutputPaperLength);
    } else {
        l.wOutPaperSize = d.dmPaperSize;
        l.wOutPaperWidth = d.dmPaperWidth;
        l.wOutPaperLength = d.dmPaperLength;
    }
    // layoutScale compares later pages with this to see whether they are turned against the first.
    l.wFirstOrientation = d.dmOrientation;
}

// Every paper is measured upright at the same resolution of 600, so the ratios in layoutScale do
// not depend on the print quality. Rejecting zero sizes also protects its divisions.
bool portraitPaper(PDEV& p, int paper, PaperRecord& r) {
    return getPaperGeometry(p, paper, 1, 600, r, nullptr) && r.printableWidth > 0 &&
           r.printableHeight > 0;
}

} // namespace

// Compares the document's paper (a) with the output paper (b) and takes the smaller of the two
// axis ratios, so the page fits both ways. Missing geometry, an unlisted layout or an unusable
// page count gives 100.
SHORT layoutScale(PDEV& p) {
    const EmfLayoutCopy& l = p.emf.layout;
    const DEVMODEW& d = p.devmode.pub;
    const DRVPRIVATE& pr = priv(p);
    if (l.wLayout == 16) {
        return l.wZoom;
    }
    if (l.wLayout != 1 && l.wLayout != 2 && l.wLayout != 4 && l.wLayout != 8) {
        return 100;
    }
    PaperRecord a{}, b{};
    if (!portraitPaper(p, d.dmPaperSize, a)) {
        return 100;
    }
    bool haveB = false;
    if (l.wLayout == 1 || l.wLayout == 2) {
        DEVMODEW& dm = p.devmode.pub;
        const short keepW = dm.dmPaperWidth, keepL = dm.dmPaperLength;
        // The output dimensions stand in the devmode only while the paper is measured. They must
        // be put back before startEmfPage compares it with savedDevmode, or the page would seem to
        // have new settings.
        dm.dmPaperWidth = l.wOutPaperWidth;
        dm.dmPaperLength = l.wOutPaperLength;
        haveB = portraitPaper(p, l.wOutPaperSize, b);
        dm.dmPaperWidth = keepW;
        dm.dmPaperLength = keepL;
    } else {
        haveB = portraitPaper(p, pr.wOutputPaper ? pr.wOutputPaper : d.dmPaperSize, b);
    }
    if (!haveB) {
        return 100;
    }
    const bool turned = d.dmOrientation != l.wFirstOrientation;
    if (l.wLayout == 4) {
        LONG c = l.wPosterColumns, r = l.wPosterRows, o = l.wPosterOverlap;
        if (c <= 0 || r <= 0) {
            return 100;
        }
        LONG bw = b.printableWidth, bh = b.printableHeight;
        // An uneven grid uses the sheets turned, with the smaller count across. With 2 columns, 1
        // row and a 4800 by 6600 sheet this gives c = 1, r = 2, bw = 6600 and bh = 4800.
        if (c != r) {
            if (c > r) {
                std::swap(c, r);
            }
            std::swap(bw, bh);
        }
        // Neighbouring sheets share the overlap, so it is subtracted once per joint. For 2 by 2
        // sheets of 4800 by 6600, overlap 100 and a page of the same size: 950000 / 4800 = 197 and
        // 1310000 / 6600 = 198, so the scale is 197.
        DWORD s1 = DWORD(c * bw * 100 - (c - 1) * o * 100) / DWORD(a.printableWidth);
        DWORD s2 = DWORD(r * bh * 100 - (r - 1) * o * 100) / DWORD(a.printableHeight);
        return SHORT(std::min(s1, s2));
    }
    if (l.wLayout == 8) {
        return SHORT(std::min(b.printableWidth * 100.0 / a.printableWidth,
                              b.printableHeight * 100.0 / a.printableHeight));
    }
    if (l.wLayout == 2) {
        const LONG g = l.wBookletGutter;
        LONG s1, s2;
        // A page turned against the first swaps its width and height in both ratios when the mode
        // is 2.
        if (turned && pr.wBookletMode == 2) {
            s1 = ((b.printableHeight * 100 - g * 200) / 2) / a.printableHeight;
            s2 = b.printableWidth * 100 / a.printableWidth;
        } else {
            // Two pages share the sheet's height, each losing one gutter. With a 4800 by 6600
            // sheet and page and gutter 100, s1 = 320000 / 4800 = 66 and s2 = 480000 / 6600 = 72;
            // the result is 66, or 62 after the reduction below.
            s1 = ((b.printableHeight * 100 - g * 200) / 2) / a.printableWidth;
            s2 = b.printableWidth * 100 / a.printableHeight;
        }
        LONG s = std::min(s1, s2);
        if (!(l.dwLayoutModelFlags & 0x80) && s != 100) {
            s -= 4;
        }
        return SHORT(s);
    }
    int cols = 0, rows = 0;
    bool turn = false;
    switch (l.wNupPages) {
    case 2:
        // Where the grid is wider than it is high, the sheet is turned so that its long side holds
        // the columns.
        cols = 2, rows = 1, turn = true;
        break;
    case 4:
        cols = 2, rows = 2;
        break;
    case 6:
        cols = 3, rows = 2, turn = true;
        break;
    case 8:
        cols = 4, rows = 2, turn = true;
        break;
    case 9:
        cols = 3, rows = 3;
        break;
    case 16:
        cols = 4, rows = 4;
        break;
    default:
        return 100;
    }
    const double x = turn ? b.printableHeight : b.printableWidth;
    const double y = turn ? b.printableWidth : b.printableHeight;
    double f1, f2;
    if (turned && pr.wNupMode == 2) {
        f1 = x * 100.0 / cols / a.printableHeight;
        f2 = y * 100.0 / rows / a.printableWidth;
    } else {
        f1 = x * 100.0 / cols / a.printableWidth;
        f2 = y * 100.0 / rows / a.printableHeight;
    }
    const double m = std::min(f1, f2);
    // A scale of 100 stays as it is, and others lose 4 points before the fraction is dropped. Two
    // pages on a 4800 by 6600 sheet of the same paper give 68.75 and 72.7, so 64.75 becomes 64.
    return SHORT(std::fabs(m - 100.0) <= 0.001 ? m : m - 4);
}

void showPrintError(PDEV& p, DWORD code) {
    if (code == 0) {
        return;
    }
    EmfRecording& e = p.emf;
    const char* text;
    // Points at the flag of the chosen kind, so a memory message does not silence a later disk
    // message.
    DWORD* shown;
    if (code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY) {
        text = "Not enough memory. Close some application and retry printing again.";
        shown = &e.bMemoryMessageShown;
    } else if (code == 39 || code == ERROR_DISK_FULL) {
        text = "There are not enough space in system drive.\nIncrease the disk space on the system "
               "drive (to remove unnecessary files) and try again.";
        shown = &e.bDiskMessageShown;
    } else {
        text = "Failed to print a document.";
        shown = &e.bFailureMessageShown;
    }
    if (*shown) {
        return;
    }
    *shown = 1;
    // A driver runs in the spooler's process without a desktop: the message goes to its log.
    e.lastPrintError = std::string("Error: ") + text;
    std::fprintf(stderr, "rendercore: %s (error %u)\n", e.lastPrintError.c_str(), unsigned(code));
}

bool isSpoolJobDeleted(PDEV& p) {
    DWORD needed = 0;
    // The first call passes no buffer and only asks for the size. If none comes back the job
    // cannot be read, and it is reported as not deleted.
    GetJob(p.hPrinter, p.dwSpoolJobId, 1, nullptr, 0, &needed);
    if (needed == 0) {
        return false;
    }
    std::vector<BYTE> buf(needed);
    if (!GetJob(p.hPrinter, p.dwSpoolJobId, 1, buf.data(), needed, &needed)) {
        return false;
    }
    const auto* j = reinterpret_cast<const JOB_INFO_1A*>(buf.data());
    return (j->Status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) != 0;
}

BOOL startEmfPage(PDEV& p) {
    const DWORD lastError = GetLastError();
    // The counter already includes this page, so 1 means the first.
    const bool first = p.cPagesStarted == 1;
    std::string user, spool;
    // Without the model's folder names there is nowhere to put the job: the page fails.
    if (!userWorkFolder(p, user) || !prepareSpoolFolder(user, spool)) {
        showPrintError(p, GetLastError() ? GetLastError() : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Must be set before the calls below, which build their paths from it.
    p.emf.spoolFolder = spool;
    if (first) {
        removeStaleJobs(p);
        takeLayoutCopy(p);
    }
    // Worked out again for each page, since the orientation may differ from that of the first.
    p.emf.wScalePercent = layoutScale(p);
    auto* info = static_cast<PRINTER_INFO_2A*>(EngGetPrinter(p.hPrinter, 2));
    if (!info) {
        showPrintError(p, GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The name is copied before the buffer that holds it is freed.
    const std::string printer = info->pPrinterName ? info->pPrinterName : "";
    EngFreeMem(info);
    if (first && !createJobFile(p, printer)) {
        showPrintError(p, p.emf.dwFileError ? p.emf.dwFileError : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!p.emf.hJobFile) {
        return FALSE; // the job file was lost with an earlier page
    }
    // Changed settings are recorded ahead of the page they apply to, and the saved copy moves on
    // so that the next page compares with them.
    if (std::memcmp(&p.devmode, &p.savedDevmode, sizeof p.devmode) != 0) {
        writeJobDevmode(p);
        p.savedDevmode = p.devmode;
    }
    // Cleared before the attempt, so endEmfPage does not close a page file that failed to open.
    p.emf.bPageFileOpen = 0;
    p.emf.w.pageFile = pageFilePath(p, p.cPagesStarted);
    if (!openPageFile(p)) {
        // Read before the cleanup, whose own calls can change the last error. finishJobFile then
        // closes the handle so that the job file can be deleted.
        DWORD e = GetLastError();
        finishJobFile(p);
        deleteJobFiles(p);
        showPrintError(p, e ? e : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    p.emf.bPageFileOpen = 1;
    // Each page starts unclipped, so the clip remembered from the previous page must not count as
    // still selected.
    recordNoClip(p);
    SetLastError(lastError);
    return TRUE;
}

BOOL endEmfPage(PDEV& p) {
    const DWORD lastError = GetLastError();
    if (p.emf.bPageFileOpen) {
        closePageFile(p);
        p.emf.bPageFileOpen = 0;
    }
    if (!writeJobPage(p)) {
        // The job cannot be completed: its files go and the rest of it is refused.
        DWORD e = p.emf.dwFileError ? p.emf.dwFileError : ERROR_INVALID_PARAMETER;
        if (p.emf.hJobFile) {
            CloseHandle(p.emf.hJobFile);
            p.emf.hJobFile = nullptr;
        }
        deleteJobFiles(p);
        removeJobFolder(p);
        p.flState |= STATE_ABORTED;
        showPrintError(p, e);
        return FALSE;
    }
    p.flState &= ~STATE_PAGE_OPEN;
    SetLastError(lastError);
    return TRUE;
}

} // namespace orvia::rendercore::emf
