// Devmode conversion, document and printer events, the printer upgrade and the check that the
// driver's files are all in the driver folder.
#include "driver/drventry64/drventry.h"
#include "driver/drventry64/entry_core.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/data_file.h"
#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace orvia::drventry {

namespace {

// These three codes are consecutive, 0x7FFF being 32767, and DocumentEvent sends them to the
// driver's device context through escape().
constexpr int ESC_SETOUTPUTFILE = 0x7FFF;
constexpr int ESC_ABORTJOB = 32765;
constexpr int ESC_ENDDOCPOST = 32766;
constexpr std::size_t kModuleNameEntry = 40; // i16 key, u32 variant at 4, name at 8
// Public and private sizes written for CDM_CONVERT351. Together they make the 300 bytes that mode
// asks of the caller.
constexpr WORD kSize351 = 188, kExtra351 = 112;

using PFN_uiDrvDocumentEvent = int (*)(HANDLE, HDC, int, ULONG, void*, ULONG, void*);
using PFN_uiDrvPrinterEvent = BOOL (*)(LPCWSTR, int, DWORD, LPARAM);
using PFN_uiDrvConvertDevMode = BOOL (*)(LPCWSTR, const DEVMODEW*, DEVMODEW*, LONG*, DWORD);
using PFN_uiDrvUpgradePrinter = BOOL (*)(DWORD, LPBYTE);

// Only the characters of `s` are lowered, so `tail` has to be given in lower case: "emfplay64.EXE"
// matches ".exe", but a tail of ".EXE" would match nothing.
bool endsWithNoCase(const std::string& s, std::string_view tail) {
    if (s.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

// A driver file by its Windows name: modules and programs by the names they have here, other
// files as they stand. Only bare names are looked for, and only in the driver folder.
bool driverFileExists(const std::string& folder, const std::string& name) {
    // Names can come from the data file, so a separator, a drive colon or a dot name is refused
    // before it could lead the lookup out of the driver folder.
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." ||
        name == "..")
        return false;
    // With the error_code overloads a folder that cannot be read counts as a file not found
    // instead of throwing.
    std::error_code ec;
    const std::filesystem::path dir(base::toNativePath(folder));
    // A program is tried first without its extension, then as named: "emfplay64.EXE" is looked for
    // as "emfplay64" and then as "emfplay64.EXE".
    if (endsWithNoCase(name, ".exe"))
        return std::filesystem::is_regular_file(dir / name.substr(0, name.size() - 4), ec) ||
               std::filesystem::is_regular_file(dir / name, ec);
    // Folder and name are joined as plain text here, so a folder without its trailing separator
    // would run into the name.
    if (endsWithNoCase(name, ".dll"))
        return !base::findModule(folder + name, "").empty();
    return std::filesystem::is_regular_file(dir / name, ec);
}

// The name of a 40-byte module-name entry with its one "%s" filled for variants 6 and 7.
std::string moduleEntryName(const BYTE* e) {
    // Copied out because the entry is a position in a byte buffer, with no promise of DWORD
    // alignment.
    DWORD variant;
    std::memcpy(&variant, e + 4, 4);
    const char* raw = reinterpret_cast<const char*>(e + 8);
    // The name field is the remaining 32 bytes of the entry. A name that fills it has no
    // terminator, and the bound keeps the read from running into the next entry.
    std::string name(raw, strnlen(raw, kModuleNameEntry - 8));
    // For variant 6 a name such as "ab%s.dll" becomes "abA6.dll", for variant 7 "ab36.dll". Other
    // variants keep the text unchanged.
    if (variant == 6 || variant == 7)
        if (auto s = name.find("%s"); s != std::string::npos)
            name.replace(s, 2, variant == 6 ? "A6" : "36");
    return name;
}

// Asks twice: first without a buffer to learn the size, then for the bytes. The query answers 0 on
// success. `out` is left alone when the first call fails, but may hold zeroes or partial data when
// the second does, so callers use it only after true.
bool queryItem(PFN_mdGetMyPrinterInfo query, const void* data, int item, int key,
               std::vector<BYTE>& out) {
    DWORD size = 0, count = 0;
    if (query(data, item, key, 1, nullptr, &size, &count) != 0)
        return false;
    out.assign(size, 0);
    return query(data, item, key, 1, out.data(), &size, &count) == 0;
}

// Runs from the cheapest needs to the data file's own module list and stops at the first file not
// found. `kind` decides how far it goes.
bool driverFilesPresent(HANDLE printer, FileCheckKind kind) {
    DriverBinding b(printer);
    const std::string& folder = b.driverFolder();
    const auto& data = b.dataFileCopy();
    if (data.empty() || folder.empty())
        return false;
    if (!driverFileExists(folder, "rendercore64.DLL"))
        return false;
    HMODULE helper = panel::LoadDriverModuleFrom(folder, data, panel::kModuleDevmodeHelper);
    if (!helper)
        return false;
    struct Unload {
        void operator()(HMODULE__* m) const { FreeLibrary(m); }
    };
    // Declared after the binding, so the helper is unloaded before the binding goes. `query` below
    // points into this module and is valid only while `keep` holds it.
    std::unique_ptr<HMODULE__, Unload> keep(helper);
    for (int index : {panel::kModuleUi, panel::kModuleResources}) {
        const std::string name = panel::GetDriverModuleName(data, index);
        // An empty name means the data file names no such module, which is not counted as a
        // missing file.
        if (!name.empty() && !driverFileExists(folder, name))
            return false;
    }
    // Building defaults needs no more than the files above. The other kinds also need the playback
    // files and the listed modules.
    if (kind == FileCheckKind::DriverDefault)
        return true;
    if (!driverFileExists(folder, "emfplay64.DLL"))
        return false;
    auto query = base::procAs<PFN_mdGetMyPrinterInfo>(helper, "mdGetMyPrinterInfo");
    if (!query)
        return false;
    std::vector<BYTE> names, flags;
    if (!queryItem(query, data.data(), MDITEM_MODULES, 0, names))
        return false;
    // The program is required only when bit 3 of the first byte is set: 0x0C asks for it, 0x04
    // does not. A failed or empty query means it is not required.
    if (queryItem(query, data.data(), 76, 16, flags) && !flags.empty() && (flags[0] & 8) &&
        !driverFileExists(folder, "emfplay64.EXE"))
        return false;
    // The bound leaves out a trailing partial entry: with 100 bytes the entries at 0 and 40 are
    // read, and the one at 80 is not, as it would end at 120.
    for (std::size_t at = 0; at + kModuleNameEntry <= names.size(); at += kModuleNameEntry) {
        std::int16_t key;
        std::memcpy(&key, &names[at], 2);
        // Only entries with keys 27 to 29 have to be present; a missing file under another key
        // does not fail the check.
        if (key < 27 || key > 29)
            continue;
        const std::string name = moduleEntryName(&names[at]);
        if (!name.empty() && !driverFileExists(folder, name))
            return false;
    }
    return true;
}

std::string narrow(LPCWSTR text) {
    return text ? base::utf16ToUtf8(text) : std::string();
}

// Owns a printer handle for one scope. A failed open leaves `h` null, which callers must test.
// Declare it before a DriverBinding made from it, so that the handle outlives the binding.
struct PrinterHandle {
    HANDLE h = nullptr;
    PrinterHandle(const std::string& name, ACCESS_MASK access) {
        PRINTER_DEFAULTSA d{nullptr, nullptr, access};
        if (!OpenPrinter(name.c_str(), &h, &d))
            h = nullptr;
    }
    ~PrinterHandle() {
        if (h)
            ClosePrinter(h);
    }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;
};

// The spooler's note that this driver is a user-mode driver.
void writeUserModeDriver(HANDLE printer) {
    static const char kValue[] = "drventrynt.DLL";
    SetPrinterData(printer, const_cast<LPSTR>("SPLUserModePrinterDriver"), SPOOL_REG_SZ,
                   reinterpret_cast<LPBYTE>(const_cast<char*>(kValue)), sizeof kValue - 1);
}

int escape(HDC hdc, int code, int size, const void* data) {
    return ExtEscape(hdc, code, size, static_cast<LPCSTR>(data), 0, nullptr);
}

} // namespace

// Both texts fall back to an empty string, so a missing resource still brings up the box.
// MB_SERVICE_NOTIFICATION requires the null owner window and lets a service process show the
// message.
bool CheckDriverFiles(HANDLE printer, FileCheckKind kind) {
    if (driverFilesPresent(printer, kind))
        return true;
    const char* caption = orvia::mfc::findString(EntryModule(), kErrorCaption);
    const char* text = orvia::mfc::findString(EntryModule(), kFilesMissing);
    MessageBox(nullptr, text ? text : "", caption ? caption : "",
               MB_ICONHAND | MB_SERVICE_NOTIFICATION);
    return false;
}

int DocumentEvent(HANDLE printer, HDC hdc, int event, ULONG inSize, void* in, ULONG outSize,
                  void* out) {
    // The binding lives for this one call, so the UI module is loaded and freed per forwarded
    // event. Without the export the answer is 0, DOCUMENTEVENT_UNSUPPORTED.
    auto forward = [&]() -> int {
        DriverBinding b(printer);
        auto fn = b.uiExport<PFN_uiDrvDocumentEvent>("uiDrvDocumentEvent");
        return fn ? fn(printer, hdc, event, inSize, in, outSize, out) : 0;
    };
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
        if (!CheckDriverFiles(printer, FileCheckKind::DocumentEvent))
            return DOCUMENTEVENT_FAILURE;
        return forward();
    case DOCUMENTEVENT_STARTDOC: {
        if (!CheckDriverFiles(printer, FileCheckKind::DocumentEvent))
            return DOCUMENTEVENT_FAILURE;
        const auto* doc = static_cast<const DOCINFOW*>(in);
        const char16_t* output = doc ? doc->lpszOutput : nullptr;
        if (output && *output) {
            const std::size_t length = std::char_traits<char16_t>::length(output);
            // The size is in bytes and includes the terminator: a five-character name gives 2 * 5
            // + 2 = 12.
            escape(hdc, ESC_SETOUTPUTFILE, int(2 * length + 2), output);
        } else {
            // Sent even without an output name, with size 0 and no data.
            escape(hdc, ESC_SETOUTPUTFILE, 0, nullptr);
        }
        return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_ENDDOC:
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ABORTDOC:
        escape(hdc, ESC_ABORTJOB, 0, nullptr);
        return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ENDDOCPOST:
        escape(hdc, ESC_ENDDOCPOST, 0, nullptr);
        return DOCUMENTEVENT_SUCCESS;
    default:
        return forward();
    }
}

BOOL ConvertDevMode(LPCWSTR printerName, const DEVMODEW* in, DEVMODEW* out, LONG* needed,
                    DWORD mode) {
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller's capacity is saved first, because `*needed` is overwritten with the required
    // size below.
    const LONG given = *needed;
    switch (mode) {
    case CDM_CONVERT: {
        const std::size_t outBytes = devmodeBytes(out);
        // The output must already state its own sizes, and these must fit the capacity: 1,280
        // stated bytes pass with 1,280 given and fail with 1,000. The sign is tested before the
        // cast, which would turn a negative count into a huge one.
        if (out && given >= 0 && outBytes <= std::size_t(given) &&
            ConvertDevmode(in, devmodeBytes(in), out, outBytes) > 0) {
            *needed = LONG(outBytes);
            return TRUE;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    case CDM_CONVERT351: {
        constexpr LONG kNeeded = kSize351 + kExtra351;
        if (!out || given < kNeeded) {
            *needed = kNeeded;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        // The header is stamped before the conversion, so that the target already states its 188 +
        // 112 shape when ConvertDevmode receives it.
        out->dmSpecVersion = 0x320;
        out->dmSize = kSize351;
        out->dmDriverVersion = 0x350;
        out->dmDriverExtra = kExtra351;
        if (ConvertDevmode(in, devmodeBytes(in), out, kNeeded) > 0) {
            *needed = kNeeded;
            return TRUE;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    case CDM_DRIVER_DEFAULT: {
        constexpr LONG kNeeded = LONG(kDriverDevmodeSize);
        if (!out || given < kNeeded) {
            *needed = kNeeded;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        *needed = kNeeded;
        // Reading the driver's data needs no special rights, so the printer is opened with no
        // access requested.
        PrinterHandle printer(narrow(printerName), 0);
        if (!printer.h)
            return FALSE;
        if (!CheckDriverFiles(printer.h, FileCheckKind::DriverDefault)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        DriverBinding b(printer.h);
        DWORD size = 0;
        // The first call only learns the size. Strings such as pName lie in the same buffer, so
        // `info` has to stay alive while they are read.
        GetPrinterDriver(printer.h, nullptr, 2, nullptr, 0, &size);
        std::vector<BYTE> info(std::max<DWORD>(size, 1), 0);
        if (size >= sizeof(DRIVER_INFO_2A) &&
            GetPrinterDriver(printer.h, nullptr, 2, info.data(), size, &size)) {
            const auto* d = reinterpret_cast<const DRIVER_INFO_2A*>(info.data());
            auto dm = std::make_unique<DRVDEVMODEW>();
            FillDefaultDevmode(b, *dm, base::utf8ToUtf16(d->pName ? d->pName : ""));
            MatchDevmodeForm(b, *dm);
            // Copies all 1,280 bytes, which the capacity test above has already assured.
            std::memcpy(out, dm.get(), sizeof *dm);
            return TRUE;
        }
        // Reached only when the driver information cannot be read; the UI module then does the
        // conversion itself.
        auto fn = b.uiExport<PFN_uiDrvConvertDevMode>("uiDrvConvertDevMode");
        return fn && fn(printerName, in, out, needed, mode) ? TRUE : FALSE;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

BOOL PrinterEvent(LPCWSTR printerName, int event, DWORD flags, LPARAM lParam) {
    const std::string name = narrow(printerName);
    if (event == PRINTER_EVENT_INITIALIZE || event == PRINTER_EVENT_CACHE_REFRESH) {
        // The spooler layer runs every driver call as the calling user: there is no other
        // identity to revert to, so the cache refresh writes with the caller's own rights.
        PrinterHandle p(name, event == PRINTER_EVENT_INITIALIZE ? PRINTER_ALL_ACCESS : 0);
        if (p.h && event == PRINTER_EVENT_INITIALIZE) {
            // A new printer's directory entry follows what the driver now says of it.
            PRINTER_INFO_7A update{nullptr, DSPRINT_UPDATE};
            SetPrinter(p.h, 7, reinterpret_cast<LPBYTE>(&update), 0);
        }
        if (p.h)
            writeUserModeDriver(p.h);
    }
    // The first handle is closed by now. This one serves every event, and only the cache refresh
    // opens it without asking for full access.
    PrinterHandle p(name, event == PRINTER_EVENT_CACHE_REFRESH ? 0 : PRINTER_ALL_ACCESS);
    if (!p.h)
        return TRUE;
    DriverBinding b(p.h);
    // The UI module's answer is dropped: the event reports TRUE whether or not the printer opened
    // or the export exists.
    if (auto fn = b.uiExport<PFN_uiDrvPrinterEvent>("uiDrvPrinterEvent"))
        fn(printerName, event, flags, lParam);
    return TRUE;
}

BOOL UpgradePrinter(DWORD level, LPBYTE info) {
    if (level != 1 || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* up = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
    PrinterHandle p(narrow(up->pPrinterName), PRINTER_ALL_ACCESS);
    if (!p.h) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    writeUserModeDriver(p.h);
    DriverBinding b(p.h);
    // The driver note is already written at this point, so a UI module without this export still
    // counts as a successful upgrade.
    auto fn = b.uiExport<PFN_uiDrvUpgradePrinter>("uiDrvUpgradePrinter");
    return fn ? fn(level, info) : TRUE;
}

} // namespace orvia::drventry
