// The document and device property sheets: the entry context a sheet keeps from its start to
// its end, the request that hands the sheet to the UI module's MFCPropPage, and the document
// properties asked for without a sheet.
#include "driver/drventry64/drventry.h"
#include "driver/drventry64/entry_core.h"
#include "driver/include/proppage_request.h"

#include "platform/base/text.h"
#include "platform/spool/driver_calls.h"
#include "platform/spool/winspool.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace orvia::drventry {

namespace {

constexpr LONG kFailure = -1;
constexpr LONG kDevmodeSizeAnswer = LONG(kDriverDevmodeSize);
constexpr UINT kSheetIcon = 64062;
constexpr DWORD kDocumentSheet = 1, kDeviceSheet = 2;
constexpr DWORD kDevmodeOffsetForSetResult = 744, kRecordingCopyTo = 748;

using PropPageRequest = PROPPAGEREQUEST;
using PFN_MFCPropPage = BOOL (*)(PropPageRequest*);

// One sheet's context: the driver modules, the working devmode and the texts the request points
// to. Valid while both marks hold its own address (a stale UserData fails the check).
struct EntryContext {
    const EntryContext* mark = this;
    HANDLE printer;
    DriverBinding binding;
    DRVDEVMODEW working{};
    std::u16string printerName;
    std::u16string portText;
    bool hasPort = false;
    const EntryContext* mark2 = this;

    explicit EntryContext(HANDLE p) : printer(p), binding(p) {}
    bool valid() const { return mark == this && mark2 == this; }
};

HINSTANCE g_module = nullptr;

// PRINTER_INFO_2 of the printer, or nothing.
std::vector<BYTE> printerInfo2(HANDLE printer) {
    DWORD needed = 0;
    GetPrinter(printer, 2, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_2A))
        return {};
    std::vector<BYTE> buf(needed, 0);
    if (!GetPrinter(printer, 2, buf.data(), needed, &needed))
        return {};
    return buf;
}

// Builds the context for a printer and an optional input devmode; null when the printer's
// information cannot be read.
std::unique_ptr<EntryContext> CreateEntryContext(HANDLE printer, const DEVMODEW* input) {
    std::unique_ptr<EntryContext> c;
    try {
        c = std::make_unique<EntryContext>(printer);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const std::vector<BYTE> info = printerInfo2(printer);
    if (info.empty())
        return nullptr;
    const auto* i = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    c->printerName = base::utf8ToUtf16(i->pPrinterName ? i->pPrinterName : "");
    if (i->pPortName && *i->pPortName) {
        const std::string server = i->pServerName ? i->pServerName : "";
        c->portText = base::utf8ToUtf16(server.empty() ? std::string(i->pPortName)
                                                       : server + "\\" + i->pPortName);
        c->hasPort = true;
    }
    FillDefaultDevmode(c->binding, c->working,
                       base::utf8ToUtf16(i->pDriverName ? i->pDriverName : ""));
    if (i->pDevMode) {
        // The stored devmode is the narrow shape; the merge takes it widened.
        const DEVMODEA* a = i->pDevMode;
        const std::size_t held = std::min<std::size_t>(
            std::size_t(a->dmSize) + a->dmDriverExtra,
            info.size() - std::size_t(reinterpret_cast<const BYTE*>(a) - info.data()));
        std::vector<BYTE> wide = spool::widenDevmode(a, held);
        MergeDevmode(c->binding, c->working, reinterpret_cast<const DEVMODEW*>(wide.data()));
    }
    if (input) {
        // A source the caller named that the merge turned into automatic selection stays the
        // caller's.
        MergeDevmode(c->binding, c->working, input);
        const short mergedSource = c->working.dm.dmDefaultSource;
        if ((input->dmFields & DM_DEFAULTSOURCE) && input->dmDefaultSource != mergedSource &&
            mergedSource == DMBIN_AUTO)
            c->working.dm.dmDefaultSource = input->dmDefaultSource;
    }
    MatchDevmodeForm(c->binding, c->working);
    return c;
}

EntryContext* contextOf(const PROPSHEETUI_INFO* info) {
    auto* c = reinterpret_cast<EntryContext*>(info->UserData);
    return c && c->valid() ? c : nullptr;
}

void release(PROPSHEETUI_INFO* info) {
    delete contextOf(info);
    info->UserData = 0;
}

// Hands the sheet to the UI module; false when it refuses or has no MFCPropPage.
bool openPages(EntryContext& c, const PROPSHEETUI_INFO& info, const void* header,
               const DEVMODEW* input, DWORD mode, DWORD kind) {
    auto page = c.binding.uiExport<PFN_MFCPropPage>("MFCPropPage");
    if (!page)
        return false;
    PropPageRequest r{};
    r.size = sizeof r;
    r.entryModule = g_module;
    r.input = input;
    r.working = &c.working.dm;
    r.printerName = c.printerName.c_str();
    r.portText = c.hasPort ? c.portText.c_str() : nullptr;
    r.comPropSheet = info.pfnComPropSheet;
    r.comPropSheetHandle = info.hComPropSheet;
    r.header = header;
    r.mode = mode;
    r.kind = kind;
    r.four = 4;
    r.one = 1;
    return page(&r) != FALSE;
}

LONG infoHeader(EntryContext& c, LPARAM param) {
    auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
    if (!h)
        return kFailure;
    h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
    h->pTitle = c.printerName.data();
    h->hInst = g_module;
    h->IconID = kSheetIcon;
    return 1;
}

// What a header holds of the caller's devmodes: the input's stated size bounded by nothing more
// than the caller's word, as the platform passes it.
std::size_t statedSize(const DEVMODEW* dm) {
    return devmodeBytes(dm);
}

// REASON_INIT, alike for both sheets: the context, kept in UserData while MFCPropPage has the
// sheet; released at once when it refuses.
LONG initSheet(PROPSHEETUI_INFO* info, HANDLE printer, const void* header, const DEVMODEW* input,
               DWORD mode, DWORD kind) {
    auto c = CreateEntryContext(printer, input);
    if (!c)
        return kFailure;
    info->UserData = reinterpret_cast<ULONG_PTR>(c.get());
    info->Result = 0;
    if (openPages(*c, *info, header, input, mode, kind)) {
        c.release();
        return 1;
    }
    info->UserData = 0;
    return kFailure;
}

// The reasons after INIT, alike for both sheets; `applied` runs at SET_RESULT with the outcome.
template <class Applied> LONG laterReason(PROPSHEETUI_INFO* info, LPARAM param, Applied applied) {
    if (info->Reason != PROPSHEETUI_REASON_GET_INFO_HEADER &&
        info->Reason != PROPSHEETUI_REASON_DESTROY && info->Reason != PROPSHEETUI_REASON_SET_RESULT)
        return kFailure;
    EntryContext* c = contextOf(info);
    if (!c)
        return kFailure;
    if (info->Reason == PROPSHEETUI_REASON_GET_INFO_HEADER)
        return infoHeader(*c, param);
    if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
        release(info);
        return 1;
    }
    const auto* result = reinterpret_cast<const SETRESULT_INFO*>(param);
    const LRESULT outcome = result ? result->Result : 0;
    applied(*c, outcome);
    info->Result = ULONG_PTR(outcome);
    return 1;
}

} // namespace

void SetEntryModule(HINSTANCE module) {
    g_module = module;
}

HINSTANCE EntryModule() {
    return g_module;
}

LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info ? info->lParamInit : param);
    if (!header)
        return kFailure;
    if (!info) {
        header->cbOut = DWORD(kDriverDevmodeSize);
        if (header->fMode == 0 || !header->pdmOut)
            return kDevmodeSizeAnswer;
        auto c = CreateEntryContext(header->hPrinter, header->pdmIn);
        if (!c)
            return kFailure;
        if (header->fMode & (DM_UPDATE | DM_COPY))
            CopyDevmodeOut(c->working, header->pdmIn, statedSize(header->pdmIn), header->pdmOut,
                           kDriverDevmodeSize);
        return 1;
    }
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
        if (!CheckDriverFiles(header->hPrinter, FileCheckKind::DocumentSheet))
            return kFailure;
        return initSheet(info, header->hPrinter, header, header->pdmIn, header->fMode,
                         kDocumentSheet);
    }
    return laterReason(info, param, [header](EntryContext& c, LRESULT outcome) {
        if (outcome != 1 || !(header->fMode & (DM_UPDATE | DM_COPY)))
            return;
        auto* priv = reinterpret_cast<BYTE*>(&c.working.priv);
        std::memcpy(priv + kRecordingCopyTo, priv + kDevmodeOffsetForSetResult, 4);
        DecideEmfRecording(c.working);
        if (header->pdmOut)
            CopyDevmodeOut(c.working, header->pdmIn, statedSize(header->pdmIn), header->pdmOut,
                           kDriverDevmodeSize, true);
    });
}

LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param) {
    if (!info)
        return kFailure;
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    if (!header)
        return kFailure;
    if (info->Reason == PROPSHEETUI_REASON_INIT)
        return initSheet(info, header->hPrinter, header, nullptr, header->Flags, kDeviceSheet);
    return laterReason(info, param, [](EntryContext&, LRESULT) {});
}

} // namespace orvia::drventry
