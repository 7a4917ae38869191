// COrvCfgInfo, per-user settings: launcher, OCR path, the PC's name on the devices, scan
// notice, save folders and custom applications. Missing values get their defaults written
// back, so after the first run a user's registry holds a complete set.
#include "common/OrvCfgInfo.h"

#include "common/CfgValues.h"
#include "common/OrvInfo.h"
#include "common/ProductKey.h"
#include "common/Revision.h"
#include "platform/base/files.h"
#include "platform/base/known_folders.h"
#include "platform/base/make_folders.h"
#include "platform/base/profile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cfg = orvia::common::cfg;
using orvia::common::kProductKey;
using orvia::common::kSettingsKey;

namespace {

// General holds the launcher mode, OCR path and PC name settings. The other two keys each hold a
// save folder, and ScanUnitSettings also the scan notice.
const std::string kGeneralKey = std::string(kSettingsKey) + "\\General";
const std::string kScanUnitKey = std::string(kSettingsKey) + "\\ScanUnitSettings";
const std::string kScanPcKey = std::string(kSettingsKey) + "\\ScanPcSettings";

// Slots 0 to 9, each a pair of values with the slot number appended to their names.
constexpr int kCustomAppCount = 10;
constexpr DWORD kIniTextSize = 260;
constexpr const char* kViewerName = "Orvia Viewer";

// Ids of the defaults (GetDefaultIntData, GetDefaultStrData).
enum DefaultId {
    DEF_LAUNCHERUIMODE = 0,
    DEF_OCRPATH = 1,
    DEF_PCNAME = 2,
    DEF_PCNAME_LISTUP = 3,
    DEF_SAVEFOLDER = 4,
    DEF_SCANNOTICE = 5,
    DEF_CUSTOMAPP = 6,
    DEF_APPNAME0 = 7,
    DEF_APPPATH0 = 8,
};

// The number getters' rule: a stored value is returned as it is (0 when it cannot be read);
// a missing one gets the default, stored through the setter.
template <class Store>
int numberOrDefault(const std::string& key, const char* name, int defaultValue, Store store) {
    // Size 0 counts as missing. The outcome of the store is not looked at: the caller gets the
    // default even when it could not be written, and the next call tries again.
    if (cfg::valueSize(HKEY_CURRENT_USER, key.c_str(), name) != 0) {
        int value = 0;
        return cfg::readDword(HKEY_CURRENT_USER, key.c_str(), name, &value) ? value : 0;
    }
    store(defaultValue);
    return defaultValue;
}

std::string customKeyOf(const CString& tabKey) {
    return std::string(static_cast<const char*>(tabKey));
}

std::string indexed(const char* name, int index) {
    // "CustomAppName" with index 3 becomes "CustomAppName3".
    return name + std::to_string(index);
}

// Copies text with its NUL when it fits the capacity *size; the size becomes length + 1.
bool copyWithNul(const CString& text, char* buffer, DWORD* size) {
    // The NUL counts towards the size, so a 12-character name needs a capacity of 13. When it does
    // not fit, neither the buffer nor the size is touched.
    DWORD needed = DWORD(text.GetLength()) + 1;
    if (*size < needed) {
        return false;
    }
    std::memcpy(buffer, static_cast<const char*>(text), needed);
    *size = needed;
    return true;
}

} // namespace

// ---- defaults ----

CString COrvCfgInfo::GetIniData(const char* key) {
    COrvInfo info;
    CString iniPath = info.GetInstPath() + "\\prefsappInit.ini";
    char text[kIniTextSize] = {};
    // A missing file, section or key gives the empty string, which the callers take as the sign to
    // use their built-in default.
    GetPrivateProfileString("DefaultData", key, "", text, kIniTextSize, iniPath);
    return CString(text);
}

// An entry in the installation's INI file overrides the built-in number. For the scan notice a
// missing entry gives 2, the text "1" gives 1, and text that is no number gives 0 through atoi.
// Ids of text defaults give 0 without reading the file.
int COrvCfgInfo::GetDefaultIntData(int id) {
    const char* key = nullptr;
    int builtIn = 0;
    switch (id) {
    case DEF_LAUNCHERUIMODE:
        key = "INITVAL_LAUNCHERUIMODE";
        break;
    case DEF_PCNAME_LISTUP:
        key = "INITVAL_PCNAME_LISTUP";
        break;
    case DEF_SCANNOTICE:
        key = "INITVAL_SCANNOTICE";
        builtIn = 2;
        break;
    case DEF_CUSTOMAPP:
        key = "INITVAL_CUSTOMAPP";
        break;
    default:
        return 0;
    }
    CString text = GetIniData(key);
    return text.IsEmpty() ? builtIn : std::atoi(text);
}

CString COrvCfgInfo::GetUserProfilePath() {
    char path[MAX_PATH] = {};
    if (SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
        return CString();
    }
    return CString(path);
}

// Collects the text defaults from the installation, the machine's registry and the INI file.
// Asking for the save folder also creates it on disk; an id without a text default gives the empty
// string.
CString COrvCfgInfo::GetDefaultStrData(int id) {
    COrvInfo info;
    switch (id) {
    case DEF_OCRPATH:
        return info.GetOcrPath();
    case DEF_PCNAME: {
        char name[MAX_PATH] = {};
        DWORD size = sizeof name;
        // The name is kept per machine, whereas GetListUpPcName stores its copy per user. Without
        // it the default is empty.
        if (!cfg::readText(HKEY_LOCAL_MACHINE, kProductKey, "OLM Dest Name", name, &size)) {
            return CString();
        }
        return CString(name);
    }
    case DEF_SAVEFOLDER: {
        // A path of this system, as the programs that open the folder (the scan-to-action
        // program, the launcher, the file manager) take it.
        CString folder = GetUserProfilePath() + "/Arventa/Orv/Scan";
        if (GetFileAttributes(folder) == INVALID_FILE_ATTRIBUTES) {
            // MakeSureDirectoryPathExists takes what follows the last separator for a file name,
            // so without the added "/" the Scan folder itself would not be made.
            MakeSureDirectoryPathExists(folder + "/");
        }
        return folder;
    }
    case DEF_APPNAME0: {
        // The viewer type only chooses which INI entry names the application; kViewerName stands
        // in when that entry is missing or empty.
        CString name = GetIniData(info.GetViewerType() == 1 ? "INITVAL_APPNAME_PLORIX"
                                                            : "INITVAL_APPNAME_VIEWER");
        return name.IsEmpty() ? CString(kViewerName) : name;
    }
    case DEF_APPPATH0:
        return info.GetViewerPath();
    default:
        return CString();
    }
}

// ---- General ----

int COrvCfgInfo::GetLauncherUIMode() {
    // The default is worked out before the call, so the INI file is consulted even when the user
    // already has a stored value. The other number getters work the same way.
    return numberOrDefault(kGeneralKey, "LauncherUIMode", GetDefaultIntData(DEF_LAUNCHERUIMODE),
                           [this](int v) { SetLauncherUIMode(v); });
}

BOOL COrvCfgInfo::SetLauncherUIMode(int mode) {
    // Other modes are refused and the stored value stays as it was.
    if (mode != 0 && mode != 1) {
        return FALSE;
    }
    return cfg::writeDword(HKEY_CURRENT_USER, kGeneralKey.c_str(), "LauncherUIMode", mode);
}

BOOL COrvCfgInfo::GetOcrPath(char* buffer, DWORD* size) {
    // A size below 2 leaves no room for a character beside the NUL, so an empty stored path is
    // replaced by the default just like a missing one. The number getters treat only size 0 as
    // missing.
    if (cfg::valueSize(HKEY_CURRENT_USER, kGeneralKey.c_str(), "OcrPath") < 2) {
        SetOcrPath(GetDefaultStrData(DEF_OCRPATH));
    }
    // Reads back from the registry even after storing the default, so the caller gets what is
    // really stored and the result covers both cases.
    return cfg::readText(HKEY_CURRENT_USER, kGeneralKey.c_str(), "OcrPath", buffer, size);
}

BOOL COrvCfgInfo::SetOcrPath(const char* path) {
    if (path == nullptr) {
        return FALSE;
    }
    return cfg::writeText(HKEY_CURRENT_USER, kGeneralKey.c_str(), "OcrPath", path);
}

BOOL COrvCfgInfo::GetListUpPcName(char* buffer, DWORD* size) {
    // As with the OCR path, an empty name counts as missing. While the machine has no name to
    // offer, an empty text is stored and each call asks for the default again.
    if (cfg::valueSize(HKEY_CURRENT_USER, kGeneralKey.c_str(), "PcName") < 2) {
        SetListUpPcName(GetDefaultStrData(DEF_PCNAME));
    }
    return cfg::readText(HKEY_CURRENT_USER, kGeneralKey.c_str(), "PcName", buffer, size);
}

BOOL COrvCfgInfo::SetListUpPcName(const char* name) {
    if (name == nullptr) {
        return FALSE;
    }
    return cfg::writeText(HKEY_CURRENT_USER, kGeneralKey.c_str(), "PcName", name);
}

int COrvCfgInfo::GetPcNameListUp() {
    return numberOrDefault(kGeneralKey, "PcNameListUp", GetDefaultIntData(DEF_PCNAME_LISTUP),
                           [this](int v) { SetPcNameListUp(v); });
}

BOOL COrvCfgInfo::SetPcNameListUp(int flag) {
    // Any number is accepted here, unlike the launcher mode.
    return cfg::writeDword(HKEY_CURRENT_USER, kGeneralKey.c_str(), "PcNameListUp", flag);
}

// ---- scans started at the device ----

int COrvCfgInfo::GetScanNoticeMode() {
    return numberOrDefault(kScanUnitKey, "ScanNotice", GetDefaultIntData(DEF_SCANNOTICE),
                           [this](int v) { SetScanNoticeMode(v); });
}

BOOL COrvCfgInfo::SetScanNoticeMode(int mode) {
    return cfg::writeDword(HKEY_CURRENT_USER, kScanUnitKey.c_str(), "ScanNotice", mode);
}

// Gives the stored folder if it exists or can be made again; otherwise the default folder is
// returned and also stored in place of the old setting. On input *size is the buffer's capacity,
// on output it describes the text.
BOOL COrvCfgInfo::GetSaveFolder(TYPE_SHEET sheet, char* buffer, DWORD* size) {
    if (buffer == nullptr || size == nullptr) {
        return FALSE;
    }
    const std::string& key = sheet == SHEET_SCANUNIT ? kScanUnitKey : kScanPcKey;
    // Kept aside because readText is handed the size pointer and may change it, while the code
    // below still needs the real capacity.
    DWORD capacity = *size;
    if (cfg::readText(HKEY_CURRENT_USER, key.c_str(), "SaveFolder", buffer, size)) {
        // With kOlderRevision set, a stored path is returned without regard to whether the folder
        // exists.
        if (GetFileAttributes(buffer) != INVALID_FILE_ATTRIBUTES || orvia::common::kOlderRevision) {
            return TRUE;
        }
        // A stored folder that went away is made again, and keeps the trailing separator.
        size_t length = std::strlen(buffer);
        // Room for the added separator and a new NUL: the 4 characters of "/a/b" need a capacity
        // of at least 6. With less, the default folder is used.
        if (length + 2 <= capacity) {
            buffer[length] = '/';
            buffer[length + 1] = 0;
            *size = DWORD(length + 1);
            if (MakeSureDirectoryPathExists(buffer) &&
                GetFileAttributes(buffer) != INVALID_FILE_ATTRIBUTES) {
                return TRUE;
            }
        }
    }
    CString folder = GetDefaultStrData(DEF_SAVEFOLDER);
    // A capacity of 0 leaves the buffer untouched, yet the default is still stored. A short buffer
    // gets as much of the path as fits with its NUL, while the full path goes to the registry.
    if (capacity > 0) {
        std::snprintf(buffer, capacity, "%s", static_cast<const char*>(folder));
        *size = DWORD(std::min<size_t>(size_t(folder.GetLength()) + 1, capacity));
    }
    return SetSaveFolder(sheet, folder);
}

BOOL COrvCfgInfo::SetSaveFolder(TYPE_SHEET sheet, const char* folder) {
    if (folder == nullptr) {
        return FALSE;
    }
    // Every sheet other than SHEET_SCANUNIT uses the PC key. GetSaveFolder makes the same choice,
    // and the two must agree or a stored folder would not be found again.
    const std::string& key = sheet == SHEET_SCANUNIT ? kScanUnitKey : kScanPcKey;
    return cfg::writeText(HKEY_CURRENT_USER, key.c_str(), "SaveFolder", folder);
}

// ---- custom applications ----

int COrvCfgInfo::GetCurrentCustomAppNum(const char* printerName) {
    if (printerName == nullptr) {
        // 0 is also the number of the viewer's entry.
        return 0;
    }
    COrvInfo info;
    // The key is derived from the driver name, not the printer name, so printers with the same
    // driver name share one list and one current number.
    std::string key = customKeyOf(GetTabRegKey(PAGESEND_CUSTOM, info.GetDriverName(printerName)));
    return numberOrDefault(key, "CustomAppNum", GetDefaultIntData(DEF_CUSTOMAPP),
                           [&](int v) { SetCurrentCustomAppNum(v, printerName); });
}

BOOL COrvCfgInfo::SetCurrentCustomAppNum(int index, const char* printerName) {
    if (printerName == nullptr) {
        return FALSE;
    }
    COrvInfo info;
    std::string key = customKeyOf(GetTabRegKey(PAGESEND_CUSTOM, info.GetDriverName(printerName)));
    return cfg::writeDword(HKEY_CURRENT_USER, key.c_str(), "CustomAppNum", index);
}

// Reads one name and path pair. With useDefaults set, an entry that is incomplete or unreadable is
// answered with the installed viewer's name and path, which are not stored under that index.
BOOL COrvCfgInfo::GetSpecifyCustomAppInfo(char* name, DWORD* nameSize, char* path, DWORD* pathSize,
                                          const char* printerName, int index, int useDefaults) {
    if (name == nullptr || nameSize == nullptr || path == nullptr || pathSize == nullptr ||
        printerName == nullptr) {
        return FALSE;
    }
    COrvInfo info;
    std::string key = customKeyOf(GetTabRegKey(PAGESEND_CUSTOM, info.GetDriverName(printerName)));
    std::string nameValue = indexed("CustomAppName", index);
    std::string pathValue = indexed("CustomAppPath", index);

    // Entry 0 is the installed viewer: it is refreshed from the installation on every read.
    if (index == 0) {
        // Arrays of one element make SetCustomAppInfo write slot 0 only; slots 1 to 9 keep their
        // values.
        CStringArray names, paths;
        names.Add(GetDefaultStrData(DEF_APPNAME0));
        paths.Add(GetDefaultStrData(DEF_APPPATH0));
        SetCustomAppInfo(&names, &paths, printerName);
    }
    // Either value missing makes the whole entry missing, so a name never comes back without its
    // path. Slot 0 was written just above and is judged by the reads alone.
    bool missing =
        index != 0 && (cfg::valueSize(HKEY_CURRENT_USER, key.c_str(), nameValue.c_str()) == 0 ||
                       cfg::valueSize(HKEY_CURRENT_USER, key.c_str(), pathValue.c_str()) == 0);
    // The reads get the size pointers and may change them; the defaults below must be measured
    // against the full buffers.
    DWORD nameCapacity = *nameSize, pathCapacity = *pathSize;
    BOOL nameRead =
        cfg::readText(HKEY_CURRENT_USER, key.c_str(), nameValue.c_str(), name, nameSize);
    BOOL pathRead =
        cfg::readText(HKEY_CURRENT_USER, key.c_str(), pathValue.c_str(), path, pathSize);
    BOOL result = !missing && nameRead && pathRead;
    if (!result && useDefaults) {
        CString defaultName = GetDefaultStrData(DEF_APPNAME0);
        CString defaultPath = GetDefaultStrData(DEF_APPPATH0);
        *nameSize = nameCapacity;
        *pathSize = pathCapacity;
        // Both must fit before either is copied, so that the caller never gets the default name
        // beside another entry's path. If one does not fit, the failed result stands.
        if (DWORD(defaultName.GetLength()) + 1 <= nameCapacity &&
            DWORD(defaultPath.GetLength()) + 1 <= pathCapacity) {
            copyWithNul(defaultName, name, nameSize);
            copyWithNul(defaultPath, path, pathSize);
            return TRUE;
        }
    }
    return result;
}

BOOL COrvCfgInfo::GetCurrentCustomAppName(const char* printerName, char* buffer, DWORD* size) {
    // The caller wants only the name, but GetSpecifyCustomAppInfo refuses null pointers and reads
    // both halves, so the path goes to a scratch buffer.
    char path[MAX_PATH] = {};
    DWORD pathSize = sizeof path;
    // The final 1 asks for defaults: if the current number points to an entry that has since been
    // removed, the viewer's name is returned.
    return GetSpecifyCustomAppInfo(buffer, size, path, &pathSize, printerName,
                                   GetCurrentCustomAppNum(printerName), 1);
}

BOOL COrvCfgInfo::GetCurrentCustomAppPath(const char* printerName, char* buffer, DWORD* size) {
    char name[MAX_PATH] = {};
    DWORD nameSize = sizeof name;
    // Takes the same entry and the same defaults as GetCurrentCustomAppName, so the name and the
    // path match as long as the settings do not change between the two calls.
    return GetSpecifyCustomAppInfo(name, &nameSize, buffer, size, printerName,
                                   GetCurrentCustomAppNum(printerName), 1);
}

BOOL COrvCfgInfo::GetCustomAppInfo(CStringArray* names, CStringArray* paths,
                                   const char* printerName) {
    if (names == nullptr || paths == nullptr || printerName == nullptr) {
        return FALSE;
    }
    // Appends to the arrays without emptying them first and skips incomplete slots, since 0 is
    // passed for useDefaults. Positions can therefore differ from slot numbers: with slots 0, 1
    // and 3 filled, slot 3 lands third. Reading slot 0 also rewrites it from the installation.
    for (int index = 0; index < kCustomAppCount; ++index) {
        char name[MAX_PATH] = {};
        char path[MAX_PATH] = {};
        DWORD nameSize = sizeof name, pathSize = sizeof path;
        if (GetSpecifyCustomAppInfo(name, &nameSize, path, &pathSize, printerName, index, 0)) {
            names->Add(CString(name));
            paths->Add(CString(path));
        }
    }
    return TRUE;
}

// Writes the pairs to the slots from 0 upwards, at most ten. Slots beyond the given count are not
// cleared, so a shorter list needs ResetCustomAppInfo first if the old tail is to go.
BOOL COrvCfgInfo::SetCustomAppInfo(CStringArray* names, CStringArray* paths,
                                   const char* printerName) {
    if (names == nullptr || paths == nullptr || printerName == nullptr) {
        return FALSE;
    }
    // Never past the shorter array: a path is written only with its name.
    INT_PTR count =
        std::min<INT_PTR>({names->GetSize(), paths->GetSize(), INT_PTR(kCustomAppCount)});
    // An empty list writes nothing and reports failure; the stored entries stay.
    if (count == 0) {
        return FALSE;
    }
    COrvInfo info;
    std::string key = customKeyOf(GetTabRegKey(PAGESEND_CUSTOM, info.GetDriverName(printerName)));
    BOOL result = FALSE;
    for (INT_PTR index = 0; index < count; ++index) {
        cfg::writeText(HKEY_CURRENT_USER, key.c_str(), indexed("CustomAppName", int(index)).c_str(),
                       names->GetAt(index));
        result = cfg::writeText(HKEY_CURRENT_USER, key.c_str(),
                                indexed("CustomAppPath", int(index)).c_str(), paths->GetAt(index));
    }
    return result;
}

BOOL COrvCfgInfo::ResetCustomAppInfo(const char* printerName) {
    if (printerName == nullptr) {
        return FALSE;
    }
    COrvInfo info;
    std::string key = customKeyOf(GetTabRegKey(PAGESEND_CUSTOM, info.GetDriverName(printerName)));
    // Clears all ten pairs but leaves CustomAppNum alone. Slot 0 comes back with the next read,
    // which stores the viewer again.
    for (int index = 0; index < kCustomAppCount; ++index) {
        for (const char* name : {"CustomAppName", "CustomAppPath"}) {
            // A missing value simply fails to delete.
            CRegOpe(HKEY_CURRENT_USER).DeleteKeyValue(key.c_str(), indexed(name, index).c_str());
        }
    }
    return TRUE;
}
