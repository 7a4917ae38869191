// The job as the engine walks it: start of the document, start and end of each page, the end of
// the document on the direct path, and the driver's escapes.
#include "driver/include/job_records.h"
#include "driver/rendercore/emf_job.h"
#include "driver/rendercore/first_page_checks.h"
#include "driver/rendercore/pdev.h"
#include "driver/rendercore/rendercore.h"
#include "driver/rendercore/vector.h"
#include "driver/rendercore/vector_text.h"

#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/system.h"
#include "platform/base/text.h"
#include "platform/ddi/engine.h"

#include <algorithm>

namespace orvia::rendercore {

namespace {

// Carries one print job through the engine's calls, with the job's progress kept in the PDEV: flag
// bits in flState and the count cPagesStarted. DrvStartDoc records names and ids, the first
// DrvStartPage checks the job and writes its header, DrvSendPage closes the page that was opened,
// and DrvEndDoc writes the end and clears the state for another document. When bit 0x1 of flJob is
// set and pages are recorded, the page and document steps go to the emf functions instead of the
// direct stream. DrvEscape reads and changes the same state between these calls, so what it
// answers depends on how far the job has come.
constexpr ULONG QUERYESCSUPPORT = 8;
constexpr ULONG SETCOPYCOUNT = 17;
constexpr ULONG ESC_SETDEPTCODE = 32758;
constexpr ULONG ESC_GETDEPTCODE = 32759;
constexpr ULONG ESC_SETJOBINFO = 32762;
constexpr ULONG ESC_GETJOBINFO = 32763;
constexpr ULONG ESC_GETJOBSTATE = 32764;
constexpr ULONG ESC_ABORTJOB = 32765;
constexpr ULONG ESC_ENDDOCPOST = 32766;
constexpr ULONG ESC_SETOUTPUTFILE = 32767;

// The source need not end in a zero: at most width - 1 of its bytes are taken and the rest of the
// field is cleared. With width 32, a name of 40 characters keeps 31 and the last byte is zero. No
// bytes of an older, longer value survive.
void copyField(char* dst, std::size_t width, const char* src, std::size_t srcWidth) {
    std::size_t n = strnlen(src, std::min(width - 1, srcWidth));
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, width - n);
}

// A null pointer becomes an empty string, so callers that must tell the two apart keep a separate
// flag, as hasUserName does.
std::u16string fromUtf8(const char* s) {
    return base::utf8ToUtf16(s ? s : "");
}

} // namespace

} // namespace orvia::rendercore

using namespace orvia::rendercore;

extern "C" ORVIA_EXPORT BOOL DrvStartDoc(SURFOBJ* so, LPWSTR docName, DWORD jobId) {
    PDEV* p = pdevOf(so);
    if (!p) {
        return FALSE;
    }
    setAbortHandle(*p, nullptr);
    p->flState |= STATE_DOC_STARTED;
    // After DrvResetPDEV inside a document, the names, job id and page count have already come
    // over from the old PDEV. Going on would set the count to zero and make the next page a first
    // page again, with a second header.
    if (p->flState & STATE_TOOK_OVER) {
        return TRUE;
    }
    p->flState &= ~(STATE_HEADER_WRITTEN | STATE_PAGE_OPEN);
    p->cPagesStarted = 0;
    p->hasDocName = docName != nullptr;
    p->docName = docName ? std::u16string(docName) : std::u16string();
    p->dwJobId = p->dwSpoolJobId = jobId;
    // The job's user and machine as the spooler knows them.
    DWORD needed = 0;
    // The first call passes no buffer and only learns the size. If that size stays zero or the
    // second call fails, the names come from the local system below.
    GetJob(p->hPrinter, jobId, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (needed && GetJob(p->hPrinter, jobId, 2, buf.data(), needed, &needed)) {
        auto* j = reinterpret_cast<JOB_INFO_2A*>(buf.data());
        p->hasUserName = j->pUserName != nullptr;
        p->userName = fromUtf8(j->pUserName);
        std::string machine = j->pMachineName ? j->pMachineName : "";
        // A machine name such as \\HOST is kept as HOST.
        if (machine.rfind("\\\\", 0) == 0) {
            machine = machine.substr(2);
        }
        if (machine.empty()) {
            char name[256]{};
            DWORD n = sizeof name;
            GetComputerName(name, &n);
            machine = name;
        }
        p->machineName = fromUtf8(machine.c_str());
    } else {
        char name[256]{};
        DWORD n = sizeof name;
        GetUserName(name, &n);
        p->hasUserName = true;
        p->userName = fromUtf8(name);
        n = sizeof name;
        GetComputerName(name, &n);
        p->machineName = fromUtf8(name);
    }
    // DrvStartPage and DrvSendPage record pages only when this is 1, and DrvEndDoc sets it back to
    // 0.
    p->bStartDocDone = 1;
    p->dwNtVersion = 0x60001;
    return TRUE;
}

// The tests run in a fixed order: abort, overlay, cancellation, first-page checks, recording, then
// the direct stream. Each early return that reports success without setting STATE_PAGE_OPEN makes
// the matching DrvSendPage do nothing.
extern "C" ORVIA_EXPORT BOOL DrvStartPage(SURFOBJ* so) {
    PDEV* p = pdevOf(so);
    if (!p) {
        return FALSE;
    }
    setAbortHandle(*p, nullptr);
    if (p->flState & STATE_ABORTED) {
        return FALSE;
    }
    bool first = p->cPagesStarted == 0;
    if (first) {
        // The overlay flags are read once, at the first page, so a devmode changed later in the
        // job does not alter them.
        p->flOverlay = priv(*p).dwOverlayFlags;
    }
    // With overlay bit 0x1 set, pages after the first are counted but not opened, so they put
    // nothing in the stream.
    if ((p->flOverlay & 1) && p->cPagesStarted > 0) {
        ++p->cPagesStarted;
        return TRUE;
    }
    if (!first && (p->flState & STATE_CANCELLED)) {
        ++p->cPagesStarted;
        return TRUE;
    }
    if (first) {
        noteDiskFileOutput(*p);
        // A failed check ends in one of two ways. If preCheckCancelJob accepts, the job goes on
        // silently: its pages report success and DrvEndDoc calls postCheckCancelJob. Otherwise the
        // job is aborted and the engine is told at once.
        if (!checkPriorPrint(*p)) {
            if (preCheckCancelJob(*p)) {
                ++p->cPagesStarted;
                p->flState |= STATE_CANCELLED;
                return TRUE;
            }
            p->flState |= STATE_ABORTED;
            return FALSE;
        }
    }
    p->dwLastAbortPoll = 0;
    // Only a bitmap surface has bits to clear. All bits set is white for the raster palettes,
    // where index 1 is 0xFFFFFF, and for 24-bit pixels.
    if (so->pvBits && so->pvScan0 && so->lDelta && so->iType == STYPE_BITMAP) {
        std::memset(so->pvBits, 0xFF, so->cjBits);
    }
    if (p->flJob & 1) {
        if (emf::recordsPages(*p) && p->bStartDocDone == 1) {
            ++p->cPagesStarted;
            p->flState |= STATE_PAGE_OPEN;
            return emf::startEmfPage(*p);
        }
        if (!p->bStartDocDone) {
            ++p->cPagesStarted;
            return TRUE;
        }
    }
    // A repeated start for a page still open must not count it twice or write its setup again.
    if (p->flState & STATE_PAGE_OPEN) {
        return TRUE;
    }
    // The header goes out once per job. A PDEV that took over inside the document writes only the
    // job setup again, because the header is already in the stream.
    if (first) {
        if (!(p->flState & STATE_HEADER_WRITTEN)) {
            writeJobStart(*p);
            p->flState |= STATE_HEADER_WRITTEN;
        }
        writeJobSetup(*p);
        p->flState &= ~STATE_TOOK_OVER;
    } else if (p->flState & STATE_TOOK_OVER) {
        writeJobSetup(*p);
        p->flState &= ~STATE_TOOK_OVER;
    }
    // The flag is read again because the header and setup have been written since the first test;
    // an aborted job opens no page.
    if (p->flState & STATE_ABORTED) {
        return FALSE;
    }
    p->flState |= STATE_PAGE_OPEN;
    ++p->cPagesStarted;
    ++p->cPagesInJob;
    beginBandPage(*p);
    resetGraphicsState(*p);
    writePageSetup(*p, first);
    return (p->flState & STATE_ABORTED) ? FALSE : TRUE;
}

// A page that was never opened is reported as sent. Otherwise the open flag is dropped first, so
// the paths below cannot end the same page twice.
extern "C" ORVIA_EXPORT BOOL DrvSendPage(SURFOBJ* so) {
    PDEV* p = pdevOf(so);
    if (!p) {
        return FALSE;
    }
    setAbortHandle(*p, nullptr);
    if (!(p->flState & STATE_PAGE_OPEN)) {
        return TRUE;
    }
    p->flState &= ~STATE_PAGE_OPEN;
    if ((p->flOverlay & 1) && p->cPagesStarted > 1) {
        return TRUE;
    }
    if (emf::recordsPages(*p) || ((p->flJob & 1) && !p->bStartDocDone)) {
        if (!emf::recordsPages(*p) || p->bStartDocDone != 1) {
            return TRUE;
        }
        // A job deleted from the spooler is turned into an abort before the recorded page is
        // ended, so endEmfPage already finds the flag set.
        if (!(p->flState & STATE_ABORTED) && emf::isSpoolJobDeleted(*p)) {
            p->flState |= STATE_ABORTED;
        }
        return emf::endEmfPage(*p);
    }
    if (p->bRaster && so->pvBits) {
        // The page is turned once, by the orientation step of the image send.
        sendMonoImage(*p, so);
    }
    p->wPendingBand = 0;
    writePageEnd(*p);
    return TRUE;
}

namespace {

using PFN_uiSetDeptCode = BOOL (*)(const void* modules, DEVMODEW* devmode);

// The end of a direct job told to the user interface module with the job's devmode; a
// department ID the user did not ask to keep leaves the devmode (a later document on the same
// DC goes without it).
void endDepartmentCode(PDEV& p) {
    // The call needs both the user interface module and the model's data file; without either one
    // the devmode is left as it is.
    auto set = p.hUiModule && !p.dataFile.empty()
                   ? orvia::base::procAs<PFN_uiSetDeptCode>(p.hUiModule, "uiSetDeptCode")
                   : nullptr;
    if (!set) {
        return;
    }
    DRVPRIVATE& pr = p.devmode.p();
    // The ID is wiped before the module is called, so the devmode it receives no longer holds it.
    // Bit 0x2 of bDeptFlags keeps it.
    if (!(pr.bDeptFlags & 0x2)) {
        std::memset(pr.szDeptId, 0, sizeof pr.szDeptId);
    }
    if (auto* info = static_cast<PRINTER_INFO_2A*>(EngGetPrinter(p.hPrinter, 2))) {
        if (info->pPrinterName && *info->pPrinterName) {
            const std::u16string name = orvia::base::utf8ToUtf16(info->pPrinterName);
            // Clearing the field first and copying at most CCHDEVICENAME - 1 characters keeps a
            // terminating zero.
            std::memset(p.devmode.pub.dmDeviceName, 0, sizeof p.devmode.pub.dmDeviceName);
            std::memcpy(p.devmode.pub.dmDeviceName, name.data(),
                        std::min<std::size_t>(name.size(), CCHDEVICENAME - 1) * 2);
        }
        EngFreeMem(info);
    }
    const HelperModules modules = helperModules(p);
    set(&modules, &p.devmode.pub);
}

} // namespace

// A cancelled job leaves early, a recorded one is closed by the emf functions, and a direct one
// gets its end sequence. The state is reset on each of these paths, so the PDEV can serve another
// document.
extern "C" ORVIA_EXPORT BOOL DrvEndDoc(SURFOBJ* so, FLONG flags) {
    PDEV* p = pdevOf(so);
    if (!p) {
        return FALSE;
    }
    setAbortHandle(*p, nullptr);
    if (p->flState & STATE_CANCELLED) {
        // The job was refused at its first page and nothing of it was written.
        postCheckCancelJob(*p);
        p->flState &=
            ~(STATE_DOC_STARTED | STATE_HEADER_WRITTEN | STATE_TOOK_OVER | STATE_CANCELLED);
        p->cPagesStarted = 0;
        p->bStartDocDone = 0;
        initSpoolBuffer(*p);
        return TRUE;
    }
    BOOL result = TRUE;
    // The abort flag must be set before endRecordedDoc runs. Clearing STATE_HEADER_WRITTEN
    // afterwards keeps the direct job end below from being written for a recorded job.
    const bool recorded = emf::recordingEnds(*p);
    if (recorded) {
        if (flags & ED_ABORTDOC) {
            p->flState |= STATE_ABORTED;
        }
        result = emf::endRecordedDoc(*p);
        p->flState &= ~(STATE_HEADER_WRITTEN | STATE_PAGE_OPEN);
    }
    bool header = p->flState & STATE_HEADER_WRITTEN;
    bool cancelled = (flags & ED_ABORTDOC) || (p->flState & STATE_ABORTED);
    if (!cancelled) {
        flushSpoolBuffer(*p);
        if (header) {
            writeJobEnd(*p);
        }
        flushSpoolBuffer(*p);
    } else if (header && !p->bWriteFailed) {
        // A cancelled job still ends with the exit sequence, so the device leaves the page
        // language instead of waiting inside a page; what was buffered is dropped.
        initSpoolBuffer(*p);
        // The exit sequence goes straight to the printer because the spool buffer has just been
        // emptied and is reset again at the end. Once a write has failed, this branch is not
        // taken.
        DWORD features = u32At(queryInfo(*p, 65, 0, 1), 0);
        const char* uel = (features & 0x100000) ? "\x1b&&1Z" : "\x1b%-12345X";
        DWORD written = 0;
        EngWritePrinter(p->hPrinter, const_cast<char*>(uel), DWORD(std::strlen(uel)), &written);
    }
    // The job's end makes the device forget its fonts; no name attribute is written for them
    // (nothing would follow it in the stream).
    forgetDownloadedFonts(*p);
    if (!recorded) {
        endDepartmentCode(*p);
    }
    p->flState &= ~(STATE_DOC_STARTED | STATE_HEADER_WRITTEN | STATE_PAGE_OPEN | STATE_ABORTED |
                    STATE_CANCELLED | STATE_TOOK_OVER);
    p->bWriteFailed = false;
    p->cPagesStarted = 0;
    p->bStartDocDone = 0;
    initSpoolBuffer(*p);
    return result;
}

// Codes outside the table give 0 before the surface is looked at, and the support query needs no
// PDEV. Set and get requests with a wrong size still return 1, so 1 does not prove that a record
// was used or filled.
extern "C" ORVIA_EXPORT ULONG DrvEscape(SURFOBJ* so, ULONG escape, ULONG inSize, void* in,
                                        ULONG outSize, void* out) {
    static const ULONG table[] = {
        QUERYESCSUPPORT, SETCOPYCOUNT,    ESC_SETDEPTCODE, ESC_GETDEPTCODE, ESC_SETJOBINFO,
        ESC_GETJOBINFO,  ESC_GETJOBSTATE, ESC_ABORTJOB,    ESC_ENDDOCPOST,  ESC_SETOUTPUTFILE};
    if (escape == QUERYESCSUPPORT) {
        if (!in || inSize < 2) {
            return 0;
        }
        // The answer for SETCOPYCOUNT is the highest count allowed: asking for 17 gives 999,
        // asking for 32758 gives 1, and asking for 5 gives 0.
        WORD asked = 0;
        std::memcpy(&asked, in, 2);
        if (asked == SETCOPYCOUNT) {
            return 999;
        }
        return std::find(std::begin(table), std::end(table), asked) != std::end(table) ? 1 : 0;
    }
    if (std::find(std::begin(table), std::end(table), escape) == std::end(table)) {
        return 0;
    }
    PDEV* p = pdevOf(so);
    if (!p) {
        return 0;
    }
    DRVPRIVATE& pr = priv(*p);
    // Stored values are given out only between DrvStartDoc and the first page, and for a job with
    // flJob bit 0x1 only if bit 0x4 is set too. Outside that time the caller's buffer stays
    // untouched.
    bool getsAnswer = (p->flState & STATE_DOC_STARTED) && p->cPagesStarted == 0 &&
                      (!(p->flJob & 1) || (p->flJob & 4));
    switch (escape) {
    case SETCOPYCOUNT: {
        if (!in || inSize < 4) {
            return ULONG(-1);
        }
        DWORD n = 0;
        std::memcpy(&n, in, 4);
        // The value is unsigned, so 0 becomes 1 while 5000 and 0xFFFFFFFF both become 999. The
        // count actually used is copied back if there is room.
        n = std::clamp<DWORD>(n, 1, 999);
        p->devmode.pub.dmCopies = SHORT(n);
        if (out && outSize >= 4) {
            std::memcpy(out, &n, 4);
        }
        return 1;
    }
    case ESC_SETDEPTCODE: {
        DEPTCODERECORD r{};
        // Both the buffer size and the record's own size field must match before its contents are
        // taken.
        if (in && inSize == sizeof r) {
            std::memcpy(&r, in, sizeof r);
            if (r.size == sizeof r) {
                copyField(pr.szDeptId, 32, r.deptId, 32);
            }
        }
        return 1;
    }
    case ESC_GETDEPTCODE:
        if (getsAnswer && out && outSize == sizeof(DEPTCODERECORD)) {
            DEPTCODERECORD r{};
            r.size = sizeof r;
            r.flags = pr.bDeptFlags;
            copyField(r.deptId, 32, pr.szDeptId, 32);
            std::memcpy(out, &r, sizeof r);
        }
        return 1;
    case ESC_SETJOBINFO: {
        JOBINFORECORD r{};
        if (in && inSize == sizeof r) {
            std::memcpy(&r, in, sizeof r);
            if (r.size == sizeof r) {
                copyField(pr.szJobName, 84, r.jobName, 84);
                copyField(pr.szUserName, 32, r.userName, 32);
            }
        }
        return 1;
    }
    case ESC_GETJOBINFO:
        if (getsAnswer && out && outSize == sizeof(JOBINFORECORD)) {
            JOBINFORECORD r{};
            r.size = sizeof r;
            r.flags = pr.dwJobInfoFlags;
            copyField(r.jobName, 84, pr.szJobName, 84);
            copyField(r.userName, 32, pr.szUserName, 32);
            std::memcpy(out, &r, sizeof r);
        }
        return 1;
    case ESC_GETJOBSTATE:
        if (out && outSize >= 4) {
            // A direct job with its document started and one page begun gives 2 + 4 = 6; with
            // flJob bit 0x1 set it gives 14.
            DWORD s = ((p->flState & STATE_DOC_STARTED) ? 2 : 0) | (p->cPagesStarted ? 4 : 0) |
                      ((p->flJob & 1) ? 8 : 0);
            std::memcpy(out, &s, 4);
        }
        return 1;
    case ESC_ABORTJOB:
        // Nothing is written here: the next DrvStartPage fails, and DrvEndDoc takes its cancelled
        // path.
        p->flState |= STATE_ABORTED;
        return 1;
    case ESC_ENDDOCPOST:
        // The file is moved only when the call carries no buffers or sizes at all.
        if (in || out || inSize || outSize) {
            return 1;
        }
        return emf::moveOutputFile(*p);
    case ESC_SETOUTPUTFILE:
        // The old name goes first, so a call without input removes it. The scan stops at a zero or
        // at the last whole character: 7 bytes give at most 3 characters.
        p->outputFile.clear();
        p->hasOutputFile = false;
        if (in && inSize > 0) {
            const auto* w = static_cast<const WCHAR*>(in);
            std::size_t n = 0;
            while (n < inSize / sizeof(WCHAR) && w[n]) {
                ++n;
            }
            p->outputFile.assign(w, n);
            p->hasOutputFile = true;
        }
        return 1;
    default:
        return 0;
    }
}
