/*
 * Decides whether a job fits the printer's stored tray table, prepares the devmode around device
 * context creation and reset, and runs the model's check before printing. DevQueryPrintEx compares
 * paper, media and source and leaves a mismatch to refuse, which writes the message through
 * FormatMessageText. The pre events of DrvDocumentEvent revise the caller's devmode in place or
 * allocate a new one, and kRebuiltBit in the private part tells the post event which blocks to
 * delete. CheckPriorPrint needs the helper, port and check modules in turn, and lets the job print
 * when one of them cannot be loaded.
 */
#include "driver/ui/panel/pages/spool_entries.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/form_tray.h"
#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/prior_check.h"
#include "driver/ui/panel/core/spool_printer_data.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/core/user_paper.h"
#include "driver/ui/panel/pages/localize.h"
#include "driver/ui/panel/pages/paper_controls.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/msgbox.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace orvia::panel {

namespace {

constexpr short kSourceAuto = 7;
constexpr UINT kNotLoadedAnyTray = 3041, kSourceNotSupported = 3042, kNotLoadedInTray = 3043;
constexpr int kEscapeJobState = 32764;
// The two masks must not overlap: bit 0 marks ownership of the block, bits 1 to 3 (0xE) carry job
// state, and DrvDocumentEvent clears and sets the state bits after it has settled the mark.
constexpr DWORD kRebuiltBit = 1, kJobStateBits = 0xE;

// The built-in texts, used unless the language files give one with the same conversions.
const char* builtInText(UINT id) {
    switch (id) {
    case kNotLoadedAnyTray:
        return "Paper (%s,%s) not loaded in  any tray.";
    case kSourceNotSupported:
        return "%s not supported on the device.";
    default:
        return "Paper(%s,%s) not loaded in %s.";
    }
}

// Collects the character after each percent sign, so two texts can be compared by the arguments
// they take: "Paper(%s,%s) not loaded in %s." gives "sss". A doubled percent sign counts as one
// conversion, and one at the very end is ignored.
std::string conversions(const std::string& format) {
    std::string out;
    for (std::size_t i = 0; i + 1 < format.size(); ++i)
        if (format[i] == '%') {
            out += format[i + 1];
            ++i;
        }
    return out;
}

struct Unload {
    void operator()(HMODULE__* m) const { FreeLibrary(m); }
};
using ModulePtr = std::unique_ptr<HMODULE__, Unload>;

// A zero wOutputPaper means no separate output size is set, so the job's own paper size is the one
// that must be loaded.
std::uint16_t jobPaper(const DRVDEVMODEW& dm) {
    return dm.priv.wOutputPaper ? dm.priv.wOutputPaper : std::uint16_t(dm.dm.dmPaperSize);
}

// A source record's "not used by automatic selection" mark (bit 6 of byte 24).
bool excludedFromAuto(const SpecBinding* b, std::uint16_t tray) {
    std::vector<std::uint8_t> r;
    // querySpec returns 0 on success, so the option units are asked only when the sources have no
    // record for the tray. A tray with no record in either, or with one shorter than 25 bytes,
    // counts as usable.
    if (querySpec(b, MDITEM_SOURCES, tray, 3, r) != 0 &&
        querySpec(b, MDITEM_OPTIONUNITS, tray, 3, r) != 0)
        return false;
    return r.size() > 24 && (r[24] & 0x40);
}

// The name the model data gives an element (a 36-byte record, the name at byte 4).
std::string modelName(const SpecBinding* b, int item, std::uint16_t id, int infoType) {
    std::vector<std::uint8_t> r;
    if (querySpec(b, item, id, infoType, r) != 0 || r.size() <= 4)
        return {};
    const char* name = reinterpret_cast<const char*>(r.data() + 4);
    // A name that fills its whole field has no terminator, so the length is limited to 32 bytes
    // and to what the record really holds.
    return std::string(name, strnlen(name, std::min<std::size_t>(32, r.size() - 4)));
}

// A resource string when the model names one, else the model's own name.
std::string elementName(const CLocalize& localize, std::uint16_t stringId, const SpecBinding* b,
                        int item, std::uint16_t id, int infoType) {
    std::string text;
    if (stringId)
        localize.LoadString(stringId, text);
    return text.empty() ? modelName(b, item, id, infoType) : text;
}

// Returns FALSE on each path, so DevQueryPrintEx can return its result directly. When the data
// file or a module cannot be loaded, the job is still refused, but the caller's buffer and
// cchNeeded stay untouched.
BOOL refuse(DEVQUERYPRINT_INFO* info, UINT message, std::uint16_t paper, std::uint32_t media,
            std::uint16_t source) {
    const HANDLE printer = info->hPrinter;
    std::vector<std::uint8_t> dataFile = LoadDriverDataFile(printer);
    ModulePtr resources(LoadDriverModule(printer, dataFile, kModuleResources));
    ModulePtr helper(LoadDriverModule(printer, dataFile, kModuleDevmodeHelper));
    if (dataFile.empty() || !resources || !helper)
        return FALSE;
    // The binding is made from raw pointers into the module and the data buffer, so both must
    // outlive every use of it below.
    const SpecBinding b = BindSpec(helper.get(), dataFile.data());
    CLocalize localize(resources.get());
    std::string format;
    localize.LoadString(message, format);
    // Arguments are matched by position, so a translated text with other conversions would show
    // them wrongly. One giving "ss" where the built-in text gives "sss" is replaced, and so is an
    // empty, missing string.
    if (conversions(format) != conversions(builtInText(message)))
        format = builtInText(message);
    CUserPaper users;
    users.SetFolder(GetDriverUserFolder(&b));
    users.Load();
    std::string paperName = modelName(&b, MDITEM_PAPERS, paper, 6);
    if (paperName.empty())
        LoadPaperSizeName(paperName, resources.get(), &b, paper, &users);
    const std::string mediaName = elementName(localize, GetMediaTypeWord(&b, std::uint16_t(media)),
                                              &b, MDITEM_MEDIATYPES, std::uint16_t(media), 4);
    std::string sourceName =
        elementName(localize, GetSourceWord(&b, source), &b, MDITEM_SOURCES, source, 4);
    // The source may be an option unit and not a built-in source, the same two places
    // excludedFromAuto looks in.
    if (sourceName.empty())
        sourceName = modelName(&b, MDITEM_OPTIONUNITS, source, 4);
    // Number and order follow the conversions of builtInText for the same message; change the two
    // together.
    std::vector<MessageArg> args;
    if (message == kSourceNotSupported)
        args = {sourceName};
    else if (message == kNotLoadedAnyTray)
        args = {paperName, mediaName};
    else
        args = {paperName, mediaName, sourceName};
    // cchErrorStr counts characters and memset counts bytes, hence the multiplication.
    if (info->pszErrorStr && info->cchErrorStr)
        std::memset(info->pszErrorStr, 0, std::size_t(info->cchErrorStr) * sizeof(WCHAR));
    // A null buffer is passed with capacity 0: nothing is written, but cchNeeded still receives
    // the size, so a caller can ask for it first.
    FormatMessageText(resources.get(), reinterpret_cast<char16_t*>(info->pszErrorStr),
                      info->pszErrorStr ? info->cchErrorStr : 0, &info->cchNeeded, format, args);
    return FALSE;
}

} // namespace

// Builds the whole text as UTF-8, converts it once, and only then cuts it to the buffer, so
// lengths count UTF-16 units. A text of 10 units with capacity 5 sets needed to 11, writes 4 units
// and a terminator, and returns 4.
int FormatMessageText(HINSTANCE resources, char16_t* out, DWORD capacity, DWORD* needed,
                      const std::string& format, const std::vector<MessageArg>& args) {
    std::string text;
    std::size_t next = 0;
    // Uses up one argument per conversion, even when its type turns out not to fit, so the later
    // conversions keep their own arguments. Returns null once the list is exhausted.
    auto take = [&]() -> const MessageArg* { return next < args.size() ? &args[next++] : nullptr; };
    auto number = [&](const MessageArg* a) -> long {
        return a && std::holds_alternative<long>(*a) ? std::get<long>(*a) : 0;
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
            continue;
        }
        const char c = format[++i];
        char buf[32];
        switch (c) {
        case 's':
            if (const MessageArg* a = take(); a && std::holds_alternative<std::string>(*a))
                text += std::get<std::string>(*a);
            break;
        // Without a resource module the argument is still taken, to keep the rest in step. The
        // zeroed buffer makes a string that cannot be loaded insert nothing.
        case '!': {
            char s[257] = {};
            if (resources)
                LoadString(resources, UINT(number(take())), s, sizeof s);
            else
                take();
            text += s;
            break;
        }
        case 'c':
        case 'd':
        case 'u':
        case 'x':
        case 'X': {
            const MessageArg* a = take();
            if (!a || !std::holds_alternative<long>(*a))
                break;
            const long v = std::get<long>(*a);
            if (c == 'c')
                std::snprintf(buf, sizeof buf, "%c", char(v));
            else if (c == 'd')
                std::snprintf(buf, sizeof buf, "%ld", v);
            else
                std::snprintf(buf, sizeof buf,
                              c == 'u'   ? "%lu"
                              : c == 'x' ? "%lx"
                                         : "%lX",
                              static_cast<unsigned long>(v));
            text += buf;
            break;
        }
        default:
            text += c;
        }
    }
    const std::u16string wide = base::utf8ToUtf16(text);
    // Set before the capacity test, so a call without a buffer still learns the size.
    if (needed)
        *needed = DWORD(wide.size() + 1);
    if (!out || capacity == 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(wide.size(), capacity - 1);
    std::copy_n(wide.begin(), n, out);
    out[n] = 0;
    return int(n);
}

// Lacking information never blocks a job: without a devmode or any stored tray entry the answer is
// TRUE. In an entry, paper 0 or media 0 matches whatever the job asks for.
BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
    if (!info || !info->pDevMode)
        return TRUE;
    SpoolPrinterData data(info->hPrinter);
    CFormTrayEx trays(&data);
    trays.Load(nullptr);
    if (trays.Entries().empty())
        return TRUE;
    // The job's devmode in the driver's shape, read no further than it reaches.
    bool hadPrivate = false;
    const DEVMODEW* given = info->pDevMode;
    const DRVDEVMODEW job =
        CopyIntoDriverShape(given, std::size_t(given->dmSize) + given->dmDriverExtra, hadPrivate);
    const std::uint16_t paper = jobPaper(job);
    const auto media = std::uint16_t(job.dm.dmMediaType);
    const auto source = std::uint16_t(job.dm.dmDefaultSource);
    // A job naming a source is judged by that tray alone, even if another tray holds the right
    // paper. A tray set to paper 9 refuses a job for paper 5 with kNotLoadedInTray; a source
    // without an entry gives kSourceNotSupported.
    if (job.dm.dmDefaultSource != kSourceAuto) {
        const FORMTRAYENTRY* e = trays.Find(source);
        if (!e)
            return refuse(info, kSourceNotSupported, paper, media, source);
        if (e->paper != 0 && std::uint16_t(e->paper) != paper)
            return refuse(info, kNotLoadedInTray, paper, media, source);
        if (e->media == 0 || std::uint16_t(e->media) == media)
            return TRUE;
        return refuse(info, kNotLoadedInTray, paper, media, source);
    }
    auto spec = LoadedSpec::ForPrinter(info->hPrinter);
    // One tray must satisfy both paper and media; the right paper in one and the right media in
    // another is not enough. Without model data no tray is skipped.
    for (const FORMTRAYENTRY& e : trays.Entries()) {
        if (spec && excludedFromAuto(spec->Binding(), e.tray))
            continue;
        if ((e.paper == 0 || std::uint16_t(e.paper) == paper) &&
            (e.media == 0 || std::uint16_t(e.media) == media))
            return TRUE;
    }
    return refuse(info, kNotLoadedAnyTray, paper, media, source);
}

// The order of the tests matters: null first, then IsDriverDevmode, and only then the private
// part, which another driver's devmode may not have.
bool IsRebuiltDevmode(const DEVMODEW* dm) {
    const auto* d = reinterpret_cast<const DRVDEVMODEW*>(dm);
    return dm && IsDriverDevmode(*d) && (d->priv.dwState & kRebuiltBit);
}

bool IsSourceAvailableForPrinter(HANDLE printer, short source) {
    auto spec = LoadedSpec::ForPrinter(printer);
    if (!spec || spec->DataFile().empty())
        return false;
    SpoolPrinterData data(printer);
    CInstalledOptions options(&data, spec->Binding());
    return IsPaperSourceAvailable({spec->Binding(), &options}, std::uint16_t(source));
}

int DrvDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG inSize, void* in, ULONG outSize,
                     void* out) {
    if (event == DOCUMENTEVENT_CREATEDCPOST || event == DOCUMENTEVENT_RESETDCPOST) {
        DEVMODEW* dm = nullptr;
        // The input holds a pointer to the devmode, not the devmode itself. If it is too small, dm
        // stays null and nothing is freed.
        if (in && inSize >= sizeof dm)
            std::memcpy(&dm, in, sizeof dm);
        // Only the pre event's own blocks carry the mark: it clears it on devmodes it revises
        // in place.
        if (IsRebuiltDevmode(dm))
            delete reinterpret_cast<DRVDEVMODEW*>(dm);
        return 1;
    }
    if (event != DOCUMENTEVENT_CREATEDCPRE && event != DOCUMENTEVENT_RESETDCPRE)
        return 0;
    // The create event wraps the devmode pointer in a structure, while the reset event passes the
    // bare pointer.
    DEVMODEW* dm = nullptr;
    if (event == DOCUMENTEVENT_CREATEDCPRE && in && inSize >= sizeof(DOCEVENT_CREATEDCPRE))
        dm = static_cast<DOCEVENT_CREATEDCPRE*>(in)->pdm;
    else if (event == DOCUMENTEVENT_RESETDCPRE && in && inSize >= sizeof dm)
        std::memcpy(&dm, in, sizeof dm);
    if (!out || outSize < sizeof(DEVMODEW*) || !dm)
        return 0;
    // Revising may turn the source into automatic, so an available source the caller asked for is
    // kept here; 0 means there is nothing to put back. dmPrintQuality directly follows
    // dmDefaultSource, so a dmSize reaching it proves the source field is present.
    short remembered = 0;
    if (dm->dmSize >= offsetof(DEVMODEW, dmPrintQuality) && (dm->dmFields & DM_DEFAULTSOURCE) &&
        IsSourceAvailableForPrinter(printer, dm->dmDefaultSource))
        remembered = dm->dmDefaultSource;
    const std::vector<std::uint8_t> dataFile = LoadDriverDataFile(printer);
    const std::size_t held = std::size_t(dm->dmSize) + dm->dmDriverExtra;
    DRVDEVMODEW* result = nullptr;
    // The signature is read only after both sizes match, since a smaller devmode has no private
    // part to read.
    const bool foreign =
        dm->dmSize != sizeof(DEVMODEW) || dm->dmDriverExtra != DRVPRIVATE_SIZE ||
        reinterpret_cast<const DRVDEVMODEW*>(dm)->priv.dwSignature != DRVPRIVATE_SIGNATURE;
    if (foreign) {
        // This block outlives the call: it belongs to the driver until the post event deletes it.
        result = new (std::nothrow) DRVDEVMODEW{};
        if (!result)
            return 0;
        bool hadPrivate = false;
        *result = CopyIntoDriverShape(dm, held, hadPrivate);
        // Both revise calls write into result, so the job's own settings are saved first. The fill
        // call gets no source devmode, and the merge then applies the saved settings on top.
        if (!dataFile.empty()) {
            DRVDEVMODEW source = *result;
            UiReviseDevmodeEx(printer, dataFile.data(), nullptr, result, kReviseFill);
            AdoptDefaultsPrivate(source, hadPrivate, *result);
            UiReviseDevmodeEx(printer, dataFile.data(), &source, result, kReviseMerge);
        }
        result->priv.dwState |= kRebuiltBit;
    } else {
        result = reinterpret_cast<DRVDEVMODEW*>(dm);
        if (!dataFile.empty()) {
            // The revision writes into the caller's block, so it reads the job's settings from a
            // copy.
            const DRVDEVMODEW copy = *result;
            UiReviseDevmodeEx(printer, dataFile.data(), &copy, result, kReviseMerge);
        }
        // This memory belongs to the caller. A mark left over in a copied devmode would make the
        // post event delete a block that was not allocated here.
        result->priv.dwState &= ~kRebuiltBit;
    }
    // For example, source 2 asked for and available, but revised to 7, becomes 2 again. A revision
    // to any other source stands.
    if (remembered && result->dm.dmDefaultSource == kSourceAuto && remembered != kSourceAuto)
        result->dm.dmDefaultSource = remembered;
    // State bits arriving in the devmode are dropped; on a reset they are taken from the device
    // context instead. The mask keeps a returned 0xF from setting the ownership bit.
    result->priv.dwState &= ~kJobStateBits;
    if (event == DOCUMENTEVENT_RESETDCPRE && hdc) {
        DWORD state = 0;
        if (ExtEscape(hdc, kEscapeJobState, 0, nullptr, sizeof state,
                      reinterpret_cast<LPSTR>(&state)) > 0)
            result->priv.dwState |= state & kJobStateBits;
    }
    DEVMODEW* handed = &result->dm;
    std::memcpy(out, &handed, sizeof handed);
    return 1;
}

// Each failure to prepare the check returns 1, so only RunPriorCheck can cancel the job. The
// caller's devmode must be at least a full DEVMODEW, as that many bytes are copied from it.
int CheckPriorPrint(HANDLE printer, const char16_t* port, DEVMODEW* devmode, DRVPRIVATE* priv,
                    const void* dataFile, DWORD mode) {
    if (!devmode || !priv || !(priv->dwCaps3 & 8) || priv->wPriorCheck == 0 || !dataFile)
        return 1;
    auto info = GetPrinterDriverInfo(printer);
    if (!info)
        return 1;
    const auto* data = static_cast<const std::uint8_t*>(dataFile);
    ModulePtr helper(LoadDriverModuleFrom(info->driverPath, data, DeclaredDataFileSize(dataFile),
                                          kModuleDevmodeHelper));
    if (!helper)
        return 1;
    const SpecBinding b = BindSpec(helper.get(), dataFile);
    std::vector<std::uint8_t> general, flags;
    querySpec(&b, 71, 0, 1, general);
    const bool localExports = readAt<std::uint32_t>(general, 0) & 2;
    const std::string portName = port ? base::utf16ToUtf8(port) : std::string();
    PORTSELECTION record{};
    // One byte more than the 128 given to QueryPortIPAddress, so the last zero always ends the
    // text.
    char address[129] = {};
    {
        // The port module is needed only for this lookup and is freed at the end of the block;
        // record and address live on for the check.
        ModulePtr portQuery(LoadSpecModule(&b, 1));
        if (!portQuery)
            return 1;
        const bool byRecord =
            querySpec(&b, 51, 0, 1, flags) == 0 && !flags.empty() && (flags[0] & 2);
        const bool found = byRecord ? CallMakeSelPortInfo(portName, &record,
                                                          base::procAs<MakeSelPortInfoFn>(
                                                              portQuery.get(), "MPMakeSelPortInfo"))
                                    : QueryPortIPAddress(portQuery.get(), portName, address, 128);
        if (!found)
            return 1;
    }
    // With any other mode the port lookup is the last step, and no question is put to the user.
    if (mode != 1)
        return 1;
    ModulePtr resources(LoadDriverModuleFrom(info->driverPath, data, DeclaredDataFileSize(dataFile),
                                             kModuleResources));
    CLocalize localize(resources.get());
    ModulePtr check(LoadSpecModule(&b, 2));
    // The module's request and answer carry the check's codes word for word.
    auto askModule = [](const PRIORCHECKREQUEST& r, PRIORCHECKANSWER& a, auto call) {
        PRECHECKREQUEST request{std::int16_t(r.paper), std::int16_t(r.tray)};
        PRECHECKRESULT result{};
        const int done = int(call(&request, &result));
        a = {std::uint16_t(result.deviceStatus), result.result, std::uint16_t(result.noPaper),
             std::uint16_t(result.paper)};
        return done;
    };
    // Stays empty when the check module or its export is missing, which the test below turns into
    // permission to print.
    PriorCheckQuery query;
    if (check) {
        if (localExports) {
            if (auto fn = base::procAs<PFN_MPPreCheck>(check.get(), "MPPreCheck"))
                query = [&, fn](const PRIORCHECKREQUEST& r, PRIORCHECKANSWER& a) {
                    return askModule(r, a, [&](PRECHECKREQUEST* q, PRECHECKRESULT* out) {
                        return fn(&record, q, out);
                    });
                };
        } else if (auto fn = base::procAs<PFN_PreCheck>(check.get(), "PreCheck")) {
            query = [&, fn](const PRIORCHECKREQUEST& r, PRIORCHECKANSWER& a) {
                return askModule(r, a, [&](PRECHECKREQUEST* q, PRECHECKRESULT* out) {
                    return fn(address, q, out);
                });
            };
        }
    }
    if (!query)
        return 1;
    auto text = [&](unsigned id) {
        std::string t;
        localize.LoadString(id, t);
        return t;
    };
    const std::string caption = text(20021).empty() ? "Printing Error" : text(20021);
    // The box has no owner window and carries the service flag because this can run in a service,
    // which has no window of its own on the user's desktop. Anything but Yes counts as no.
    auto ask = [&](unsigned, const std::string& message) {
        return MessageBox(nullptr, message.c_str(), caption.c_str(),
                          MB_YESNO | MB_ICONEXCLAMATION | MB_SERVICE_NOTIFICATION) == IDYES;
    };
    CUserPaper users;
    users.SetFolder(GetDriverUserFolder(&b));
    users.Load();
    DRVDEVMODEW job{};
    std::memcpy(&job.dm, devmode, sizeof(DEVMODEW));
    job.priv = *priv;
    const int result = RunPriorCheck(&b, &users, job, query, ask, text);
    // The check works on a local copy, and only these three fields travel back; its other changes
    // to the job are dropped.
    priv->wColorMode = job.priv.wColorMode;
    priv->wColor302 = job.priv.wColor302;
    devmode->dmICMMethod = job.dm.dmICMMethod;
    return result;
}

} // namespace orvia::panel
