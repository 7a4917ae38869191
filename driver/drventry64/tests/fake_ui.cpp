// A UI module for the tests: fixed lists and a capability record the test sets, and a devmode
// revision that stamps known defaults and takes the merged devmode's public fields.
#include "driver/drventry64/tests/fake_ui.h"

#include "driver/include/drvdevmode.h"
#include "driver/include/proppage_request.h"
#include "platform/gdi/handles.h"
#include "platform/spool/devmode.h"
#include "platform/spool/driver_ui.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The one block shared by the exports below and the test, which gets its address from
// fakeUiControl(). Nothing locks it: a test sets the answers before a call and reads the records
// after it.
FakeUiControl g_control{};

struct Paper {
    WORD id;
    std::u16string name;
    short width, length;
};
// The last name has 65 characters, one more than its field holds, so its record carries 64
// characters and no terminator.
const Paper kPapers[] = {
    {9, u"A4", 2100, 2970},
    {1, u"Letter", 2159, 2794},
    {256, u"A paper name longer than the sixty-four characters of its field!!", 0, 0}};
struct Source {
    WORD id;
    std::u16string name;
};
// The second name has 33 characters and is cut to the 24 of its field.
const Source kSources[] = {{7, u"Automatically Select"}, {4, u"Manual Feed Tray with a long name"}};
const DWORD kResolutions[][2] = {{600, 600}, {1200, 1200}};
const DWORD kNup[] = {1, 2, 4, 6, 8, 9, 16};
struct Media {
    DWORD id;
    std::u16string name;
};
const Media kMedia[] = {{257, u"Plain Paper"}, {258, u"Heavy Paper"}};

// Copies at most `chars` UTF-16 units, two bytes each, and writes no terminator. A shorter text
// ends at the zeros already in the record, so the caller must resize `out` with zeros first.
void putText(std::vector<BYTE>& out, std::size_t at, const std::u16string& text,
             std::size_t chars) {
    std::memcpy(&out[at], text.data(), std::min(text.size(), chars) * 2);
}

// Builds a list as packed records, the bytes a caller gets. A type not handled here gives an empty
// list, which uiEnumMyPrinterInfo turns into an error.
std::vector<BYTE> listOf(int type) {
    std::vector<BYTE> out;
    switch (type) {
    case 1:
        for (const Paper& p : kPapers) {
            std::size_t at = out.size();
            // A paper record has 154 bytes: the id at 0, 64 characters from 2 to 129, the width at
            // 130 and the length at 132. The rest stays zero.
            out.resize(at + 154, 0);
            std::memcpy(&out[at], &p.id, 2);
            putText(out, at + 2, p.name, 64);
            std::memcpy(&out[at + 130], &p.width, 2);
            std::memcpy(&out[at + 132], &p.length, 2);
        }
        break;
    case 2:
        for (const Media& m : kMedia) {
            std::size_t at = out.size();
            // Four bytes of id and 64 characters of two bytes make 132.
            out.resize(at + 132, 0);
            std::memcpy(&out[at], &m.id, 4);
            putText(out, at + 4, m.name, 64);
        }
        break;
    case 3:
        for (const Source& s : kSources) {
            std::size_t at = out.size();
            // Two bytes of id and 24 characters of two bytes make 50.
            out.resize(at + 50, 0);
            std::memcpy(&out[at], &s.id, 2);
            putText(out, at + 2, s.name, 24);
        }
        break;
    case 6:
        out.resize(sizeof kResolutions);
        std::memcpy(out.data(), kResolutions, sizeof kResolutions);
        break;
    case 9:
        out.resize(sizeof kNup);
        std::memcpy(out.data(), kNup, sizeof kNup);
        break;
    case 10:
        out.resize(128, 0);
        putText(out, 0, u"A4", 64);
        break;
    case 11:
        out.assign(8, 0);
        // A negative fontByte does not get here, because uiEnumMyPrinterInfo fails type 11 before
        // building the list.
        out[0] = BYTE(g_control.fontByte);
        break;
    }
    return out;
}

} // namespace

extern "C" ORVIA_EXPORT FakeUiControl* fakeUiControl() {
    return &g_control;
}

// Answers in two steps: a call without a buffer returns the size in bytes, and a second call with
// a buffer gets the data. The call is counted before any check, so failed calls count too.
extern "C" ORVIA_EXPORT DWORD uiEnumMyPrinterInfo(HANDLE, const void* dataFile, int type,
                                                  void* buffer, DWORD* size, DWORD* count) {
    ++g_control.enumCalls;
    if (!dataFile)
        return 13;
    *count = 0;
    // The capability record is 14 DWORDs, 56 bytes: the bits asked for, the bits answered, then
    // the 12 values of `record`.
    if (type == 8) {
        if (!buffer) {
            *size = 56;
            return 0;
        }
        DWORD rec[14];
        std::memcpy(rec, buffer, sizeof rec);
        // Only bits both asked for and enabled are answered: asking 0x7 with a mask of 0x5 gives
        // 0x5. If none are left the call returns 50, though the record has been written back.
        rec[1] = rec[0] & g_control.answeredMask;
        std::memcpy(&rec[2], g_control.record, sizeof g_control.record);
        std::memcpy(buffer, rec, sizeof rec);
        *count = 1;
        return rec[1] ? 0 : 50;
    }
    // Comes before the size query, so a failing list already fails there, and it leaves
    // `failCount` in the count.
    if (g_control.listsFail || (type == 11 && g_control.fontByte < 0)) {
        *count = g_control.failCount;
        return 2;
    }
    std::vector<BYTE> list = listOf(type);
    if (list.empty())
        return 120;
    if (!buffer) {
        *size = DWORD(list.size());
        return 0;
    }
    // A short buffer is refused whole; no part of the list is copied.
    if (*size < list.size())
        return 122;
    std::memcpy(buffer, list.data(), list.size());
    return 0;
}

// Mode 1 stamps the defaults from the control block; another mode merges `in` into what `out`
// already holds, or changes nothing when `in` is null. Count and mode are recorded before the
// checks, so refused calls show up as well.
extern "C" ORVIA_EXPORT DWORD uiReviseDevmodeEx(HANDLE, const void* dataFile, const DEVMODEW* in,
                                                DEVMODEW* out, DWORD mode) {
    ++g_control.reviseCalls;
    g_control.lastReviseMode = mode;
    if (!dataFile)
        return 13;
    if (g_control.reviseResult)
        return g_control.reviseResult;
    // The output is written as a full driver devmode, so the caller's buffer must include the
    // private part.
    auto* dm = reinterpret_cast<DRVDEVMODEW*>(out);
    if (mode == 1) {
        dm->dm.dmFields = g_control.fillFields;
        dm->dm.dmPrintQuality = 600;
        dm->dm.dmScale = 100;
        dm->dm.dmPaperSize = 9;
        dm->dm.dmTTOption = 1;
        dm->dm.dmPaperWidth = g_control.paperWidth;
        dm->dm.dmPaperLength = g_control.paperLength;
        std::memcpy(dm->dm.dmFormName, g_control.formName, sizeof g_control.formName);
        dm->dm.dmDefaultSource = g_control.fillSource;
        dm->priv.dwSignature = DRVPRIVATE_SIGNATURE;
        dm->priv.dwCaps1 = g_control.caps1;
        dm->priv.dwOptionCaps = g_control.optionCaps;
        std::memcpy(reinterpret_cast<BYTE*>(&dm->priv) + 62, &g_control.rotate, 2);
    } else if (in) {
        dm->dm.dmFields |= in->dmFields;
        if (in->dmFields & DM_PRINTQUALITY)
            dm->dm.dmPrintQuality = in->dmPrintQuality;
        // Set whether or not the input names a source, so a test can force the source a merge ends
        // with.
        if (g_control.mergeSource)
            dm->dm.dmDefaultSource = g_control.mergeSource;
    }
    return 0;
}

// Knows item 14 only. The size reported includes the terminator, 47 bytes in all, but a smaller
// buffer gets a cut text without one: 32 bytes receive the first 32 characters.
extern "C" ORVIA_EXPORT DWORD uiGetMyPrinterInfo(HANDLE, const void*, int item, int, int,
                                                 void* buffer, DWORD* size, DWORD* count) {
    static const char kText[] = "PCL XL personality text longer than thirty-one";
    if (item != 14 || !g_control.personalityReadable)
        return 2;
    *count = 1;
    if (!buffer) {
        *size = sizeof kText;
        return 0;
    }
    std::memcpy(buffer, kText, std::min<std::size_t>(*size, sizeof kText));
    return 0;
}

extern "C" ORVIA_EXPORT BOOL uiDevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
    g_control.queriedDevmode = info->pDevMode;
    // The quality is read during the call, so a test need not follow the kept pointer later.
    g_control.queriedQuality = info->pDevMode ? info->pDevMode->dmPrintQuality : 0;
    return g_control.devQueryAnswer;
}

extern "C" ORVIA_EXPORT int uiDrvDocumentEvent(HANDLE, HDC, int event, ULONG, void*, ULONG, void*) {
    // Only the first 32 codes are kept while the count goes on, so a reader must limit the count
    // to 32.
    if (g_control.documentEvents < 32)
        g_control.documentEventCodes[g_control.documentEvents] = event;
    ++g_control.documentEvents;
    return 7;
}

extern "C" ORVIA_EXPORT BOOL uiDrvPrinterEvent(const char16_t*, int event, DWORD, LPARAM) {
    ++g_control.printerEvents;
    g_control.lastPrinterEvent = event;
    // FALSE lets a test see that drventry64 does not hand this answer on.
    return FALSE;
}

extern "C" ORVIA_EXPORT BOOL MFCPropPage(PROPPAGEREQUEST* request) {
    ++g_control.propPageCalls;
    // Copies as many bytes as the control block holds, 112, so the request must be at least that
    // long.
    std::memcpy(g_control.propPageRequest, request, sizeof g_control.propPageRequest);
    return g_control.propPageAnswer;
}
