// Interim implementations of the platform calls declared in PendingPlatform.h. Windows paths
// are taken as the layer takes them: backslashes are folder separators.
#include "common/PendingPlatform.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/sysinfo.h>

namespace orvia::common::pending {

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

BOOL MakeSureDirectoryPathExists(LPCSTR dirPath) {
    if (dirPath == nullptr) {
        return FALSE;
    }
    std::string path(dirPath);
    size_t last = path.find_last_of("\\/");
    if (last == std::string::npos) {
        return TRUE;
    }
    // Each folder on the way, from the root down; one that exists already is fine.
    for (size_t sep = path.find_first_of("\\/", 1); sep != std::string::npos && sep <= last;
         sep = path.find_first_of("\\/", sep + 1)) {
        std::string folder = path.substr(0, sep);
        if (GetFileAttributes(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !CreateDirectory(folder.c_str(), nullptr)) {
            return FALSE;
        }
    }
    DWORD attributes = GetFileAttributes(path.substr(0, last).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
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

} // namespace orvia::common::pending
