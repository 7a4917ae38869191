/*
 * Backs the settings pages with registry values, save folders and window notices. The four support
 * queries differ only in their name tables: supportFlags turns the printer name into a driver name
 * and reads that driver's machine-wide values. The target device, in contrast, is kept per user,
 * under one key for each kind. Folder choices fall back in steps, from the requested folder to the
 * default scan folder and then to the documents folder. Nothing is cached between calls, so each
 * call sees the registry and disk as they are then.
 */
#include "launcher/prefsapp/setting_services.h"

#include "common/OrvInfo.h"
#include "common/RegOpe.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/known_folders.h"
#include "platform/base/make_folders.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/mfc/folder_dialog.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace orvia::launcher {
namespace {

constexpr const char* kDeviceList = "Software\\Arventa\\Orvia\\Device List";
constexpr const char* kSettings = "Software\\Arventa\\Orvia\\Settings";

// N comes from the name table, so result i belongs to names[i]. Flags start at 1 and change only
// on a successful read: with SCANTYPE_COLOR stored as 0 and the rest absent, the scan types give
// {1, 1, 1, 0}. A printer without a driver name gets all ones.
template <size_t N>
std::array<int, N> supportFlags(const char* printerName, const char* const (&names)[N]) {
    std::array<int, N> flags;
    flags.fill(1);
    COrvInfo info;
    std::string driver(info.GetDriverName(printerName));
    if (driver.empty()) {
        return flags;
    }
    std::string key = std::string(kDeviceList) + "\\" + driver + "\\ScanSettingsSupport";
    CRegOpe reg(HKEY_LOCAL_MACHINE);
    for (size_t i = 0; i < N; ++i) {
        DWORD value = 0;
        DWORD type = 0;
        DWORD size = sizeof value;
        if (reg.GetKeyValue(key.c_str(), names[i], &type, reinterpret_cast<BYTE*>(&value), &size,
                            1) &&
            type == REG_DWORD && size == sizeof value) {
            flags[i] = int(value);
        }
    }
    return flags;
}

// Any kind other than 1, not just 2, selects the PC settings.
const char* kindKey(int kind) {
    return kind == 1 ? "Software\\Arventa\\Orvia\\Settings\\ScanUnitSettings"
                     : "Software\\Arventa\\Orvia\\Settings\\ScanPcSettings";
}

// The error_code overload keeps a missing or unreadable path from throwing; it counts as no
// folder.
bool isFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string documentsFolder() {
    char path[MAX_PATH] = {};
    if (SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
        return {};
    }
    return path;
}

} // namespace

bool NotifyWindow(UINT message) {
    const char* cls = message == WM_LPDADMIN_SETTINGS   ? kLpdadminClass
                      : message == WM_LAUNCHER_SETTINGS ? kLauncherClass
                      : message == WM_CAPTURER_SETTINGS ? kCapturerClass
                                                        : nullptr;
    // A null class must not reach FindWindow, which would then match windows of any class.
    if (cls == nullptr) {
        return false;
    }
    HWND window = FindWindow(cls, nullptr);
    // Posting does not wait for the receiver, so true means the notice was queued, not that it was
    // handled.
    return window != nullptr && PostMessage(window, message, 0, 0);
}

std::array<int, 4> GetScanTypeSupport(const char* printerName) {
    static const char* const names[] = {"SCANTYPE_TEXT", "SCANTYPE_GRAPHIC", "SCANTYPE_PHOTO",
                                        "SCANTYPE_COLOR"};
    return supportFlags(printerName, names);
}
std::array<int, 3> GetScanSizeSupport(const char* printerName) {
    static const char* const names[] = {"SCANSIZE_A4", "SCANSIZE_LETTER", "SCANSIZE_LEGAL"};
    return supportFlags(printerName, names);
}
std::array<int, 4> GetFileTypeSupport(const char* printerName) {
    static const char* const names[] = {"FILETYPE_PDF", "FILETYPE_JPEG", "FILETYPE_TIFF",
                                        "FILETYPE_BMP"};
    return supportFlags(printerName, names);
}
std::array<int, 4> GetResolutionSupport(const char* printerName) {
    static const char* const names[] = {"RESOLUTION_100", "RESOLUTION_200", "RESOLUTION_300",
                                        "RESOLUTION_600"};
    return supportFlags(printerName, names);
}

void StoreDevice(const std::string& printerName, int kind) {
    CRegOpe reg(HKEY_CURRENT_USER);
    reg.SetKeyValue(kindKey(kind), "PrinterDriver", REG_SZ,
                    reinterpret_cast<const BYTE*>(printerName.c_str()), DWORD(printerName.size()),
                    1);
}

std::string GetStoredDevice(int kind) {
    CRegOpe reg(HKEY_CURRENT_USER);
    DWORD size = reg.GetKeyValueSize(kindKey(kind), "PrinterDriver", 0);
    if (size == 0) {
        return {};
    }
    // The spare zero byte ends the text even if the value was stored without a terminator;
    // StoreDevice passes the length without one.
    std::vector<BYTE> data(size + 1, 0);
    DWORD type = 0;
    if (!reg.GetKeyValue(nullptr, "PrinterDriver", &type, data.data(), &size, 1) ||
        type != REG_SZ) {
        return {};
    }
    return reinterpret_cast<const char*>(data.data());
}

std::string DefaultScanFolder() {
    std::string documents = documentsFolder();
    // Without this check a failed documents lookup would yield "/Arventa/Orv/Scan" at the file
    // system root.
    return documents.empty() ? std::string() : documents + "/Arventa/Orv/Scan";
}

// Creates the folder as a side effect. Empty or relative input such as "scans" is replaced by the
// default scan folder.
std::string NormalizeSaveFolder(const std::string& folder) {
    std::string native = base::toNativePath(folder);
    if (native.empty() || native[0] != '/') {
        native = DefaultScanFolder();
    }
    std::error_code ec;
    if (!isFolder(native)) {
        fs::create_directories(native, ec);
    }
    // Creation errors are ignored above because this second look decides, which also covers a path
    // taken by a plain file.
    if (!isFolder(native)) {
        native = DefaultScanFolder();
        fs::create_directories(native, ec);
        if (!isFolder(native)) {
            return documentsFolder();
        }
    }
    return fs::weakly_canonical(native, ec).string();
}

namespace {
int CALLBACK selectStart(HWND browser, UINT msg, LPARAM, LPARAM start) {
    // The selection can be set only once the dialog exists; TRUE marks the start value as a path
    // string instead of an item list.
    if (msg == BFFM_INITIALIZED) {
        SendMessage(browser, BFFM_SETSELECTION, TRUE, start);
    }
    return 0;
}
} // namespace

std::string BrowseFolder(HWND owner, const std::string& start, const std::string& title) {
    std::string from = base::toNativePath(start);
    if (!isFolder(from)) {
        from = NormalizeSaveFolder(DefaultScanFolder());
    }
    char name[MAX_PATH] = {};
    BROWSEINFO info{owner,
                    nullptr,
                    name,
                    title.c_str(),
                    BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE,
                    selectStart,
                    reinterpret_cast<LPARAM>(from.c_str()),
                    0};
    LPITEMIDLIST chosen = SHBrowseForFolder(&info);
    if (chosen == nullptr) {
        return start;
    }
    char path[MAX_PATH] = {};
    BOOL ok = SHGetPathFromIDList(chosen, path);
    // The caller owns the item list, so it is freed before either result is returned.
    CoTaskMemFree(chosen);
    return ok && path[0] ? std::string(path) : start;
}

void DeleteLegacyScanKeys() {
    HKEY key = nullptr;
    std::string pc = std::string(kSettings) + "\\ScanPcSettings";
    if (RegOpenKeyEx(HKEY_CURRENT_USER, pc.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return;
    }
    // Results are ignored, so absent subkeys are simply passed over. ScanPcSettings itself and its
    // values, such as PrinterDriver, stay.
    for (const char* name : {"Viewer", "File", "E-mail", "OCR", "Custom"}) {
        RegDeleteKey(key, name);
    }
    RegCloseKey(key);
}

bool HasNetworkDevice() {
    CRegOpe reg(HKEY_LOCAL_MACHINE);
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    // Unlike the support flags, a missing value here means no, and so does any number other than
    // 1.
    return reg.GetKeyValue(kDeviceList, "Network", &type, reinterpret_cast<BYTE*>(&value), &size,
                           1) &&
           type == REG_DWORD && value == 1;
}

} // namespace orvia::launcher
