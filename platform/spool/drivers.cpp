// Printer drivers: their records in the registry, their files in the driver folder, and the
// document properties that the driver's UI module answers once it has one.
#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/base/text.h"
#include "platform/spool/driver_calls.h"
#include "platform/spool/driver_ui.h"
#include "platform/spool/info_buffer.h"
#include "platform/spool/model.h"
#include "platform/spool/names.h"
#include "platform/spool/printer_handle.h"
#include "platform/spool/winspool.h"

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <strings.h>

using namespace orvia::spool;
namespace fs = std::filesystem;

namespace {

// <system folder>/spool/drivers/x64/3: the folder every driver's files are copied into.
fs::path driverFolder() {
    fs::path folder = orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

// A driver file is kept by its bare name: whatever folder a caller names, the file is the one
// in the driver folder.
std::string fileName(LPSTR path) {
    if (!path || !*path) {
        return {};
    }
    std::string p(path);
    size_t cut = p.find_last_of("\\/");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

std::string inFolder(const std::string& name) {
    return name.empty() ? std::string() : (driverFolder() / name).string();
}

bool environmentOk(LPSTR environment) {
    return !environment || !*environment || strcasecmp(environment, kEnvironment) == 0;
}

template <class R> void fillDriverCommon(PackedRecord<R>& r, const DriverRecord& d) {
    r.record.cVersion = d.version;
    r.text(offsetof(R, pName), d.name);
    r.text(offsetof(R, pEnvironment), std::string(kEnvironment));
    r.text(offsetof(R, pDriverPath), inFolder(d.driverPath));
    r.text(offsetof(R, pDataFile), inFolder(d.dataFile));
    r.text(offsetof(R, pConfigFile), inFolder(d.configFile));
}

PackedRecord<DRIVER_INFO_2A> driverRecord2(const DriverRecord& d) {
    PackedRecord<DRIVER_INFO_2A> r;
    fillDriverCommon(r, d);
    return r;
}

PackedRecord<DRIVER_INFO_3A> driverRecord3(const DriverRecord& d) {
    PackedRecord<DRIVER_INFO_3A> r;
    fillDriverCommon(r, d);
    r.text(offsetof(DRIVER_INFO_3A, pHelpFile), inFolder(d.helpFile));
    std::string files;
    for (const auto& f : d.dependentFiles) {
        files += inFolder(f);
        files.push_back('\0');
    }
    // The list ends with an empty text: the packer adds the final terminator.
    r.text(offsetof(DRIVER_INFO_3A, pDependentFiles), files);
    r.text(offsetof(DRIVER_INFO_3A, pMonitorName), d.monitorName);
    r.text(offsetof(DRIVER_INFO_3A, pDefaultDataType), d.defaultDataType);
    return r;
}

using DrvDocumentPropertySheetsFn = LONG (*)(PROPSHEETUI_INFO* propSheetInfo, LPARAM param);

// The wide driver devmode's size in the narrow shape: the names are half as wide.
constexpr LONG kNarrowing = LONG(sizeof(DEVMODEW) - sizeof(DEVMODEA));

using CommonPropertySheetFn = LONG (*)(HWND, LONG (*)(PROPSHEETUI_INFO*, LPARAM), LPARAM, LPDWORD);

// The printing preferences as a sheet: the common property sheet of the windowing layer, found
// in the process (a program with windows links it; a process without one shows nothing). 1 for
// OK, 2 for Cancel, -1 when no sheet could be shown.
LONG promptDocumentProperties(DrvDocumentPropertySheetsFn sheets, HWND owner,
                              DOCUMENTPROPERTYHEADER& header) {
    // dlsym in place of loading the common sheet's module: it is linked by the caller or absent.
    auto common =
        reinterpret_cast<CommonPropertySheetFn>(dlsym(RTLD_DEFAULT, "CommonPropertySheetUIW"));
    if (!common) {
        return sheets(nullptr, reinterpret_cast<LPARAM>(&header)) > 0 ? 1 : -1;
    }
    DWORD result = 0;
    const LONG shown = common(owner, sheets, reinterpret_cast<LPARAM>(&header), &result);
    if (shown < 0) {
        return -1;
    }
    return shown == 1 && result == 1 ? 1 : 2;
}

// DocumentProperties through the driver, as the platform asks it without a property sheet:
// the narrow input devmode widened, the driver's wide answer narrowed into the caller's buffer.
LONG driverDocumentProperties(DrvDocumentPropertySheetsFn sheets, HWND hwnd, HANDLE printer,
                              const std::string& name, DEVMODEA* out, DEVMODEA* in, DWORD mode) {
    std::u16string wideName = orvia::base::utf8ToUtf16(name);
    std::vector<BYTE> wideIn;
    if ((mode & DM_IN_BUFFER) && in) {
        wideIn = widenDevmode(in, std::size_t(in->dmSize) + in->dmDriverExtra);
    }
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = wideName.data();
    header.pdmIn = wideIn.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(wideIn.data());
    LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    if (size <= 0) {
        return -1;
    }
    if (mode == 0) {
        return size - kNarrowing;
    }
    std::vector<BYTE> wideOut(std::size_t(std::max<LONG>(size, sizeof(DEVMODEW))), 0);
    header.pdmOut = reinterpret_cast<DEVMODEW*>(wideOut.data());
    header.cbOut = DWORD(wideOut.size());
    header.fMode = ((mode & DM_OUT_BUFFER) && out ? DM_COPY : DM_UPDATE) | (mode & DM_USER_DEFAULT);
    if (mode & DM_IN_PROMPT) {
        // The sheet fills the output only when the user chose OK.
        const LONG shown = promptDocumentProperties(sheets, hwnd, header);
        if (shown != 1) {
            return shown == 2 ? 2 : -1;
        }
    } else if (sheets(nullptr, reinterpret_cast<LPARAM>(&header)) <= 0) {
        return -1;
    }
    if ((mode & DM_OUT_BUFFER) && out) {
        std::vector<BYTE> narrow = narrowDevmode(header.pdmOut, wideOut.size());
        std::memcpy(out, narrow.data(), std::min<std::size_t>(narrow.size(), size - kNarrowing));
    }
    return 1; // IDOK
}

DEVMODEA defaultDevmode(const std::string& printer) {
    DEVMODEA d{};
    std::strncpy(reinterpret_cast<char*>(d.dmDeviceName), printer.c_str(), CCHDEVICENAME - 1);
    d.dmSpecVersion = DM_SPECVERSION;
    d.dmSize = sizeof(DEVMODEA);
    d.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLOR;
    d.dmOrientation = DMORIENT_PORTRAIT;
    d.dmPaperSize = 9; // A4
    d.dmCopies = 1;
    d.dmColor = 1;
    return d;
}

} // namespace

BOOL AddPrinterDriver(LPSTR serverName, DWORD level, LPBYTE driverInfo) {
    if ((serverName && *serverName) || !driverInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level != 2 && level != 3) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    const auto* i = reinterpret_cast<const DRIVER_INFO_3A*>(driverInfo);
    if (!i->pName || !validModelName(i->pName) || !environmentOk(i->pEnvironment)) {
        SetLastError(i->pName ? ERROR_INVALID_ENVIRONMENT : ERROR_INVALID_PARAMETER);
        if (i->pName && !validModelName(i->pName)) {
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        return FALSE;
    }
    DriverRecord d;
    d.name = i->pName;
    d.version = i->cVersion ? i->cVersion : 3;
    d.driverPath = fileName(i->pDriverPath);
    d.dataFile = fileName(i->pDataFile);
    d.configFile = fileName(i->pConfigFile);
    if (level == 3) {
        d.helpFile = fileName(i->pHelpFile);
        for (const char* f = i->pDependentFiles; f && *f; f += std::strlen(f) + 1) {
            d.dependentFiles.push_back(fileName(const_cast<LPSTR>(f)));
        }
        if (i->pMonitorName && *i->pMonitorName) {
            if (!validModelName(i->pMonitorName)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            d.monitorName = i->pMonitorName;
        }
        d.defaultDataType = i->pDefaultDataType ? i->pDefaultDataType : "";
    }
    return saveDriver(d) ? TRUE : FALSE;
}

BOOL GetPrinterDriver(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                      LPDWORD needed) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return FALSE;
    }
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!environmentOk(environment)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    auto p = loadPrinter(h->printer);
    if (!p) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    auto d = loadDriver(p->driver);
    if (!d) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    if (level == 2) {
        return packRecords(std::vector{driverRecord2(*d)}, buffer, size, needed, nullptr);
    }
    if (level == 3) {
        return packRecords(std::vector{driverRecord3(*d)}, buffer, size, needed, nullptr);
    }
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
}

BOOL EnumPrinterDrivers(LPSTR serverName, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                        LPDWORD needed, LPDWORD returned) {
    if ((serverName && *serverName) || !needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!environmentOk(environment)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    std::vector<DriverRecord> drivers;
    for (const auto& name : driverNames()) {
        if (auto d = loadDriver(name)) {
            drivers.push_back(std::move(*d));
        }
    }
    if (level == 2 || level == 3) {
        auto pack = [&](auto make) {
            std::vector<decltype(make(drivers.front()))> records;
            for (const auto& d : drivers) {
                records.push_back(make(d));
            }
            return packRecords(records, buffer, size, needed, returned);
        };
        if (drivers.empty()) {
            *needed = 0;
            *returned = 0;
            return TRUE;
        }
        return level == 2 ? pack(driverRecord2) : pack(driverRecord3);
    }
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
}

BOOL DeletePrinterDriver(LPSTR serverName, LPSTR environment, LPSTR driverName) {
    if ((serverName && *serverName) || !driverName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!environmentOk(environment)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    if (!loadDriver(driverName)) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    // A driver a printer still uses stays; its files are never the spooler's to delete here.
    if (!printersOfDriver(driverName).empty()) {
        SetLastError(ERROR_PRINTER_DRIVER_IN_USE);
        return FALSE;
    }
    LONG rc = RegDeleteTree(HKEY_LOCAL_MACHINE, driverKey(driverName).c_str());
    RegDeleteKey(HKEY_LOCAL_MACHINE, driverKey(driverName).c_str());
    if (rc != ERROR_SUCCESS) {
        SetLastError(DWORD(rc));
        return FALSE;
    }
    return TRUE;
}

BOOL GetPrinterDriverDirectory(LPSTR serverName, LPSTR environment, DWORD level, LPBYTE buffer,
                               DWORD size, LPDWORD needed) {
    if ((serverName && *serverName) || !needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (!environmentOk(environment)) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    std::string folder = driverFolder().string();
    *needed = DWORD(folder.size() + 1);
    if (!buffer || size < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return TRUE;
}

LONG DocumentProperties(HWND hwnd, HANDLE printer, LPSTR deviceName, DEVMODEA* out, DEVMODEA* in,
                        DWORD mode) {
    PrinterHandle* h = lookupHandle(printer);
    if (!h) {
        return -1;
    }
    auto p = loadPrinter(h->printer);
    auto d = p ? loadDriver(p->driver) : std::nullopt;
    if (!p || !d) {
        SetLastError(p ? ERROR_UNKNOWN_PRINTER_DRIVER : ERROR_INVALID_PRINTER_NAME);
        return -1;
    }
    // The driver's configuration module answers when it has the entry point. A module the
    // driver names that cannot be loaded is a broken driver: its settings are not to be had,
    // and standing in for them would print without what the user chose.
    DriverConfigModule module(p->name);
    if (module.loadError()) {
        SetLastError(module.loadError());
        return -1;
    }
    if (auto sheets = module.entry<DrvDocumentPropertySheetsFn>("DrvDocumentPropertySheets")) {
        return driverDocumentProperties(sheets, hwnd, printer, p->name, out, in, mode);
    }
    // A driver without one: the printer's stored devmode (or a plain default) is the answer,
    // changed by the public fields an input devmode sets.
    std::string stored = p->devmode;
    if (stored.size() < sizeof(DEVMODEA)) {
        DEVMODEA def = defaultDevmode(p->name);
        stored.assign(reinterpret_cast<const char*>(&def), sizeof def);
    }
    if (mode == 0) {
        return LONG(stored.size());
    }
    if ((mode & DM_IN_BUFFER) && in && in->dmSize == sizeof(DEVMODEA)) {
        // The public part of the input replaces ours; our private part stays.
        std::memcpy(stored.data(), in, sizeof(DEVMODEA));
        auto* merged = reinterpret_cast<DEVMODEA*>(stored.data());
        merged->dmDriverExtra = WORD(stored.size() - sizeof(DEVMODEA));
    }
    if ((mode & DM_OUT_BUFFER) && out) {
        std::memcpy(out, stored.data(), stored.size());
    }
    return 1; // IDOK
}
