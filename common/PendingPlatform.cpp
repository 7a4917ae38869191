// Interim implementations of the platform calls declared in PendingPlatform.h. Windows paths
// are taken as the layer takes them: backslashes are folder separators.
#include "common/PendingPlatform.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

namespace orvia::common::pending {

std::string nativePath(const char* path) {
    std::string p(path ? path : "");
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

namespace {

// Copies text and its NUL into a caller's buffer of size characters, as the Windows calls
// that answer with text do.
BOOL copyOut(const std::string& text, LPSTR out, DWORD size) {
    if (out == nullptr || text.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return TRUE;
}

struct Territory {
    const char* code;
    int country;
};
// Telephone country codes, which is what Windows reports as a locale's country.
constexpr Territory kTerritories[] = {
    {"US", 1},   {"CA", 1},   {"PR", 1},   {"GB", 44},  {"IE", 353}, {"DE", 49},  {"AT", 43},
    {"CH", 41},  {"FR", 33},  {"BE", 32},  {"NL", 31},  {"LU", 352}, {"IT", 39},  {"ES", 34},
    {"PT", 351}, {"SE", 46},  {"NO", 47},  {"DK", 45},  {"FI", 358}, {"IS", 354}, {"PL", 48},
    {"CZ", 420}, {"SK", 421}, {"HU", 36},  {"GR", 30},  {"TR", 90},  {"RU", 7},   {"UA", 380},
    {"IL", 972}, {"ZA", 27},  {"EG", 20},  {"IN", 91},  {"CN", 86},  {"TW", 886}, {"HK", 852},
    {"JP", 81},  {"KR", 82},  {"SG", 65},  {"MY", 60},  {"TH", 66},  {"PH", 63},  {"ID", 62},
    {"VN", 84},  {"AU", 61},  {"NZ", 64},  {"MX", 52},  {"BR", 55},  {"AR", 54},  {"CL", 56},
    {"CO", 57},  {"VE", 58},  {"PE", 51},  {"CU", 53},  {"GT", 502}, {"SV", 503}, {"HN", 504},
    {"NI", 505}, {"CR", 506}, {"PA", 507}, {"BO", 591}, {"EC", 593}, {"PY", 595}, {"UY", 598},
};

// The territory of a locale name such as "de_DE.UTF-8@euro"; empty for "C" and "POSIX".
std::string territoryOf(const char* locale) {
    if (locale == nullptr) {
        return {};
    }
    std::string name(locale);
    size_t underscore = name.find('_');
    if (underscore == std::string::npos) {
        return {};
    }
    std::string territory = name.substr(underscore + 1, 2);
    std::transform(territory.begin(), territory.end(), territory.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return territory;
}

} // namespace

DWORD GetFileAttributes(LPCSTR fileName) {
    struct stat st {};
    if (fileName == nullptr || *fileName == 0 || ::stat(nativePath(fileName).c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                        ULARGE_INTEGER* totalBytes, ULARGE_INTEGER* totalFreeBytes) {
    struct statvfs vfs {};
    std::string path = directoryName ? nativePath(directoryName) : std::string(".");
    if (::statvfs(path.c_str(), &vfs) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (freeBytesAvailableToCaller) {
        freeBytesAvailableToCaller->QuadPart = ULONGLONG(vfs.f_bavail) * vfs.f_frsize;
    }
    if (totalBytes) {
        totalBytes->QuadPart = ULONGLONG(vfs.f_blocks) * vfs.f_frsize;
    }
    if (totalFreeBytes) {
        totalFreeBytes->QuadPart = ULONGLONG(vfs.f_bfree) * vfs.f_frsize;
    }
    return TRUE;
}

BOOL GetVolumeInformation(LPCSTR rootPathName, LPSTR volumeName, DWORD volumeNameSize,
                          LPDWORD serialNumber, LPDWORD maxComponentLength, LPDWORD fileSystemFlags,
                          LPSTR fileSystemName, DWORD fileSystemNameSize) {
    std::error_code ec;
    std::filesystem::path root =
        std::filesystem::weakly_canonical(rootPathName ? nativePath(rootPathName) : ".", ec);
    if (ec || !std::filesystem::exists(root, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // The file system is that of the longest mount point holding the folder.
    std::ifstream mounts("/proc/self/mounts");
    std::string line, best, bestType;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type;
        fields >> device >> mountPoint >> type;
        std::string r = root.string();
        bool under = r == mountPoint || mountPoint == "/" ||
                     (r.rfind(mountPoint, 0) == 0 && r.size() > mountPoint.size() &&
                      r[mountPoint.size()] == '/');
        if (under && mountPoint.size() >= best.size()) {
            best = mountPoint;
            bestType = type;
        }
    }
    if (volumeName && !copyOut("", volumeName, volumeNameSize)) {
        return FALSE;
    }
    if (serialNumber) {
        *serialNumber = 0;
    }
    if (maxComponentLength) {
        *maxComponentLength = 255;
    }
    if (fileSystemFlags) {
        *fileSystemFlags = 0x1 | 0x2; // case-sensitive search, case-preserved names
    }
    if (fileSystemName && !copyOut(bestType, fileSystemName, fileSystemNameSize)) {
        return FALSE;
    }
    return TRUE;
}

BOOL MakeSureDirectoryPathExists(LPCSTR dirPath) {
    if (dirPath == nullptr) {
        return FALSE;
    }
    std::string path = nativePath(dirPath);
    size_t last = path.rfind('/');
    if (last == std::string::npos || last == 0) {
        return TRUE;
    }
    std::error_code ec;
    std::filesystem::path folder(path.substr(0, last));
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec) ? TRUE : FALSE;
}

LONG SHGetFolderPath(void*, int folder, HANDLE, DWORD, LPSTR path) {
    if (path == nullptr || folder != CSIDL_PERSONAL) {
        return LONG(0x80070057); // E_INVALIDARG
    }
    std::string documents = (orvia::base::userProfileDirectory() / "Documents").string();
    if (documents.size() >= MAX_PATH) {
        return LONG(0x80004005); // E_FAIL
    }
    std::memcpy(path, documents.c_str(), documents.size() + 1);
    return 0;
}

BOOL GetVersionEx(OSVERSIONINFOA* info) {
    if (info == nullptr || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The suite's newest system: Windows Vista.
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 6002;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::strcpy(info->szCSDVersion, "Service Pack 2");
    return TRUE;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (status == nullptr) {
        return;
    }
    struct sysinfo si {};
    ::sysinfo(&si);
    SIZE_T total = SIZE_T(si.totalram) * si.mem_unit;
    SIZE_T avail = SIZE_T(si.freeram + si.bufferram) * si.mem_unit;
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwTotalPhys = total;
    status->dwAvailPhys = avail;
    status->dwMemoryLoad = total ? DWORD((total - std::min(avail, total)) * 100 / total) : 0;
    status->dwTotalPageFile = total + SIZE_T(si.totalswap) * si.mem_unit;
    status->dwAvailPageFile = avail + SIZE_T(si.freeswap) * si.mem_unit;
    status->dwTotalVirtual = SIZE_T(1) << 47;
    status->dwAvailVirtual = status->dwTotalVirtual;
}

int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size) {
    if (locale != LOCALE_SYSTEM_DEFAULT || type != LOCALE_ICOUNTRY || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* name = std::getenv("LC_ALL");
    if (name == nullptr || *name == 0) {
        name = std::getenv("LANG");
    }
    std::string territory = territoryOf(name);
    int country = 1; // the C locale answers as the United States does
    if (!territory.empty()) {
        auto it = std::find_if(std::begin(kTerritories), std::end(kTerritories),
                               [&](const Territory& t) { return territory == t.code; });
        if (it == std::end(kTerritories)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        country = it->country;
    }
    std::string text = std::to_string(country);
    if (size == 0) {
        return int(text.size() + 1);
    }
    if (data == nullptr || !copyOut(text, data, DWORD(size))) {
        return 0;
    }
    return int(text.size() + 1);
}

bool GetPrinterDriverName(const char* printerName, std::string* driverName) {
    if (printerName == nullptr || *printerName == 0 || driverName == nullptr) {
        return false;
    }
    std::string key =
        std::string("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\") + printerName;
    HKEY printer = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &printer) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0, size = 0;
    bool ok = false;
    if (RegQueryValueEx(printer, "Printer Driver", nullptr, &type, nullptr, &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
        std::string text(size + 1, '\0');
        if (RegQueryValueEx(printer, "Printer Driver", nullptr, &type,
                            reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
            text.resize(std::strlen(text.c_str()));
            *driverName = text;
            ok = true;
        }
    }
    RegCloseKey(printer);
    return ok;
}

} // namespace orvia::common::pending
