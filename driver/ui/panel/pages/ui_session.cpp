/*
 * Builds and owns the state behind a property sheet. CreateUiSession turns a request into a
 * session in a fixed order: data file and binding, working devmode, user papers and resources,
 * then the constraint list, the tracker and the trays, each using what came before. The caller's
 * settings are merged twice, first by the helper module and again once the constraints exist.
 * Pages then call ApplyKinsoku after a change to re-evaluate the list and refresh the cached value
 * lists. Sessions are reference counted and deleted by ReleaseUiSession.
 */
#include "driver/ui/panel/pages/ui_session.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/kinsoku_build.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orvia::panel {

namespace {

// Counts the terminator, so paths are cut to 259 characters.
constexpr std::size_t kMaxPathChars = 260;

// The limit counts UTF-16 units, so the UTF-8 result can have more bytes than that. Reading stops
// at the limit even if no terminator has been met; null gives an empty string.
std::string narrow(LPCWSTR text, std::size_t limit) {
    if (!text)
        return {};
    std::size_t n = 0;
    while (n < limit && text[n])
        ++n;
    return base::utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), n));
}

// Without a list or an item for feature 1 there is nothing to check against, and the paper passes.
// Otherwise it must be known to the item and not prohibited at present.
bool allowedPaper(CKinsokuList* list, int paper) {
    CKinsokuItem* item = list ? list->LookupItem(1) : nullptr;
    if (!item)
        return true;
    return item->FindAtom(std::uint32_t(paper)) && !item->IsProhibited(std::uint32_t(paper));
}

std::string helpFileOf(HANDLE printer) {
    DWORD needed = 0;
    // This first call has no buffer and is expected to fail; it serves to learn the size.
    GetPrinterDriver(printer, nullptr, 3, nullptr, 0, &needed);
    if (!needed)
        return {};
    std::vector<BYTE> buf(needed, 0);
    if (!GetPrinterDriver(printer, nullptr, 3, buf.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const DRIVER_INFO_3A*>(buf.data());
    // pHelpFile points into the local buffer, so the text is copied before the buffer goes.
    std::string help = info->pHelpFile ? info->pHelpFile : "";
    return help.substr(0, kMaxPathChars - 1);
}

} // namespace

// Users go before what they use: the tracker holds the list and the features, and the features
// hold the options. The modules are freed last, after the localisation built on the resource
// module. The printer handle belongs to the caller and stays open.
UISESSION::~UISESSION() {
    tracker.reset();
    list.reset();
    formTray.reset();
    features.reset();
    options.reset();
    users.reset();
    localize.reset();
    if (resources)
        FreeLibrary(resources);
    if (helper)
        FreeLibrary(helper);
}

// Returns the length of the path, or 0 with the path empty.
std::size_t GetSpecDataFilePath(const SpecBinding* binding, std::string& path) {
    path.clear();
    std::vector<std::uint8_t> name;
    if (querySpec(binding, 5, 0, 1, name) != 0 || name.empty())
        return 0;
    // The answer may lack a terminator, so the search for one ends at its size.
    const std::string file(reinterpret_cast<const char*>(name.data()),
                           strnlen(reinterpret_cast<const char*>(name.data()), name.size()));
    // The model names a file of the driver folder, never a path.
    if (file.empty() || file.find_first_of("/\\:") != std::string::npos || file == "..")
        return 0;
    std::string folder;
    if (!GetOwnModuleDir(binding, folder))
        return 0;
    path = (folder + file).substr(0, kMaxPathChars - 1);
    return path.size();
}

// The cached pointers belong to items of the list and must not outlive it. A feature the list does
// not have gets null.
bool RefreshKinsokuItems(UISESSION* s) {
    if (!s || !s->list)
        return false;
    for (int i = 0; i < 5; ++i) {
        CKinsokuItem* item = s->list->LookupItem(kSessionValueFeatures[i]);
        s->valueLists[i] = item ? item->GetValueList() : nullptr;
    }
    return true;
}

// A null devmode means the session's own working one. The value lists are fetched again after the
// evaluation so that pages do not keep old ones. The result is 0 in each case.
int ApplyKinsoku(UISESSION* s, DRVDEVMODEW* devmode, int force) {
    if (!s)
        return 0;
    if (s->list)
        s->list->Evaluate(devmode ? devmode : &s->working, force);
    RefreshKinsokuItems(s);
    return 0;
}

UISESSION* CreateUiSession(const PROPPAGEREQUEST* r) {
    if (!r)
        return nullptr;
    std::unique_ptr<UISESSION> s(new (std::nothrow) UISESSION);
    if (!s)
        return nullptr;
    s->mode = r->mode;
    s->destination = r->working;
    s->source = r->input;
    const auto* header = static_cast<const std::uint8_t*>(r->header);
    if (header) {
        // The header is read by offset: the printer handle at 8 and, for documents, the output
        // size at 40. A device header has no such size, so outputSize is left alone there.
        std::memcpy(&s->printer, header + 8, sizeof s->printer);
        if (r->kind == PROPPAGE_DOCUMENT)
            std::memcpy(&s->outputSize, header + 40, sizeof s->outputSize);
    }
    s->printerName = narrow(r->printerName, 1024);
    s->portName = narrow(r->portText, 255);
    s->sheetFunction = r->comPropSheet;
    s->sheetHandle = r->comPropSheetHandle;
    s->standalone = r->comPropSheet ? 0 : 1;
    s->wordA = r->four;
    s->wordB = r->one;
    s->kind = r->kind;

    s->dataFile = LoadDriverDataFile(s->printer);
    s->helper = LoadDriverModule(s->printer, s->dataFile, kModuleDevmodeHelper);
    // The binding points into dataFile, which must not be resized or replaced for the rest of the
    // session.
    s->binding = BindSpec(s->helper, s->dataFile.empty() ? nullptr : s->dataFile.data());
    const SpecBinding* b = &s->binding;
    if (auto info = GetPrinterDriverInfo(s->printer))
        GetPrinterIPAddress(b, info->driverPath, s->portName, s->ipAddress, sizeof s->ipAddress);
    if (!s->dataFile.empty())
        BuildDefaultDevmode(s->printer, s->dataFile.data(), &s->defaults);
    std::memset(s->defaults.priv.bReserved936, 0, sizeof s->defaults.priv.bReserved936);
    // A printer without a stored devmode of this driver starts from the driver's defaults.
    if (!s->printer || !GetPrinterDevmode(s->printer, &s->working) || !IsDriverDevmode(s->working))
        s->working = s->defaults;
    // Start holds the wanted settings and working the devmode they are merged into; without a
    // caller's devmode the two begin equal.
    DRVDEVMODEW start = s->working;
    if (r->input) {
        // The caller's devmode as far as it really holds one; another driver's gets ours.
        bool hadPrivate = false;
        start = CopyIntoDriverShape(
            r->input, std::size_t(r->input->dmSize) + r->input->dmDriverExtra, hadPrivate);
        AdoptDefaultsPrivate(start, hadPrivate, s->defaults);
    }
    if (!s->dataFile.empty())
        ReviseWithHelper(b, nullptr, &start, &s->working, kReviseMerge);
    GetSpecDataFilePath(b, s->specFilePath);
    s->helpFile = helpFileOf(s->printer);
    s->userFolder = GetDriverUserFolder(b);
    s->users = std::make_unique<CUserPaper>();
    s->users->SetFolder(s->userFolder);
    s->users->Load();
    s->resources = LoadDriverModule(s->printer, s->dataFile, kModuleResources);
    // From here on MFC loads dialogs and strings from the driver's resource module by default.
    if (s->resources)
        AfxSetResourceHandle(s->resources);
    s->localize = std::make_unique<CLocalize>(s->resources);
    if (s->resources && !s->localize->IsCacheCurrent())
        s->localize->BuildCache();
    // The options and the tray data both keep this pointer, so it is created before them.
    s->printerData = std::make_unique<SpoolPrinterData>(s->printer);
    s->options = std::make_unique<CInstalledOptions>(s->printerData.get(), b);
    s->features = std::make_unique<FeatureContext>(FeatureContext{b, s->options.get()});
    s->list = BuildAllKinsoku(*s->features, s->users.get(), &s->working);
    // For example, user paper 600 that nobody defined is replaced by the model's default paper.
    // This has to wait for the list, and it must come before the second merge, which would
    // otherwise carry the refused paper into working.
    if (!allowedPaper(s->list.get(), start.dm.dmPaperSize)) {
        start.dm.dmPaperSize = short(GetDefaultPaperSize(b, (start.priv.wUnits & 2) != 0));
        // The lengths in start described the refused paper, so their field bits go and the sizes
        // of the new paper are written below.
        start.dm.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
        std::uint16_t w = 0, l = 0;
        if (GetPaperSizeDimensions(b, start.dm.dmPaperSize, &w, &l)) {
            start.dm.dmPaperWidth = short(w);
            start.dm.dmPaperLength = short(l);
        }
    }
    ReviseContext context{s->printer,     b,          s->features.get(), s->list.get(),
                          s->users.get(), s->portName};
    ReviseUiDevmode(context, &start, &s->working, kReviseMerge);
    RefreshKinsokuItems(s.get());
    s->tracker = std::make_unique<CTrackDM>(b, s->list.get(), s->features.get());
    // Loaded after the last revision, so the tracker starts from the settings the pages will show.
    s->tracker->Load(&s->working);
    s->formTray = std::make_unique<CFormTrayEx>(s->printerData.get());
    s->formTray->Load(s->users.get());
    std::vector<std::uint8_t> answer;
    s->longPaper = querySpec(b, MDITEM_LONGPAPER, 0, 1, answer) == 0 ? 1 : 0;
    s->item48Flag = querySpec(b, MDITEM_IMAGEREDUCTION, 0, 1, answer) == 0 && !answer.empty()
                        ? answer[0] & 1
                        : 0;
    // Ownership passes to the caller, who gives it back through ReleaseUiSession.
    return s.release();
}

void AddSessionRef(UISESSION* s) {
    if (s)
        ++s->references;
}

// At a count of 0 nothing is subtracted and the session is deleted, so a creator that never added
// a reference frees it with one call.
void ReleaseUiSession(UISESSION* s) {
    if (!s)
        return;
    if (s->references > 0)
        --s->references;
    if (s->references == 0)
        delete s;
}

// The file name parameter is unnamed and does not appear in the message. The English texts stay
// wherever the localisation is null or has no string for the id.
void ReportMissingFile(HWND owner, const char*, const CLocalize* localize) {
    std::string caption = "Error";
    std::string text = "Cannot find the necessary files.\r\nInstall the printer driver again.";
    if (localize) {
        std::string t;
        if (localize->LoadString(20022, t) > 0)
            caption = t;
        if (localize->LoadString(20023, t) > 0)
            text = t;
    }
    // Without an owner window there is nothing to be modal to, so the box is made system modal.
    MessageBox(owner, text.c_str(), caption.c_str(),
               MB_OK | MB_ICONERROR | (owner ? 0 : MB_SYSTEMMODAL));
}

} // namespace orvia::panel
