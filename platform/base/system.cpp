// Machine, user and program facts with the Windows buffer rules. Folders come from the sysroot
// (sysroot.h); module file names from /proc/self/exe and the dynamic linker.
#include "platform/base/system.h"

#include "platform/base/errors.h"
#include "platform/base/sysroot.h"
#include "platform/base/text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <optional>
#include <string>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace orvia::base;

namespace {

// Copies value with its NUL when it fits: its length; otherwise the size needed with the NUL.
DWORD answerText(const std::string& value, LPSTR buffer, DWORD size) {
    // size counts the NUL. For "/tmp/", 5 characters, a size of 5 answers 6 and writes nothing,
    // while a size of 6 copies the text and answers 5.
    if (buffer == nullptr || value.size() + 1 > size) {
        return DWORD(value.size() + 1);
    }
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return DWORD(value.size());
}

HMODULE programHandle() {
    // dlopen with no name gives the handle of the main program. It is kept so that modulePath can
    // recognise it by comparing pointers.
    static HMODULE handle = reinterpret_cast<HMODULE>(::dlopen(nullptr, RTLD_LAZY));
    return handle;
}

std::string programPath() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).string();
}

std::string modulePath(HMODULE module) {
    if (module == nullptr || module == programHandle()) {
        return programPath();
    }
    link_map* map = nullptr;
    // The dynamic linker's own record of the library holds the path it was loaded from. An empty
    // result tells the callers that the handle led to no file.
    if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return {};
    }
    if (map->l_name == nullptr || *map->l_name == '\0') {
        return programPath(); // the main program's entry has no name
    }
    std::error_code ec;
    // A library may have been loaded by a relative path, which is completed here from the current
    // folder.
    return fs::absolute(map->l_name, ec).string();
}

// The variable's NAME=value entry: the exact spelling first, then any spelling, as Windows
// names are case-insensitive.
const char* findEnvironmentEntry(const char* name) {
    std::size_t length = std::strlen(name);
    const char* caseless = nullptr;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        // Comparing lengths first keeps PATH from matching PATHEXT=, as strncmp looks only at the
        // first `length` characters.
        if (eq == nullptr || std::size_t(eq - *entry) != length) {
            continue;
        }
        if (std::strncmp(*entry, name, length) == 0) {
            return *entry;
        }
        // Only the first caseless match is kept, and the scan goes on because the exact spelling
        // may come later. With Path=a before PATH=b, asking for PATH finds b and asking for path
        // finds a.
        if (caseless == nullptr && lstrcmpi(std::string(*entry, length).c_str(), name) == 0) {
            caseless = *entry;
        }
    }
    return caseless;
}

std::optional<std::string> environmentValue(const char* name) {
    const char* entry = findEnvironmentEntry(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    // The entry is sure to hold a '=', as the search skips those without one. Only the first one
    // separates, so a value may contain more.
    return std::string(std::strchr(entry, '=') + 1);
}

// lengthWithNul affects only the length reported on success: for "anna" it is 5 with it and 4
// without. The size needed on failure counts the NUL either way, here 5.
bool answerName(const std::string& name, LPSTR buffer, LPDWORD size, bool lengthWithNul,
                DWORD tooSmallError) {
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (buffer == nullptr || *size < name.size() + 1) {
        *size = DWORD(name.size() + 1);
        SetLastError(tooSmallError);
        return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = DWORD(name.size() + (lengthWithNul ? 1 : 0));
    return true;
}

bool answerNameW(const std::string& name, LPWSTR buffer, LPDWORD size, bool lengthWithNul,
                 DWORD tooSmallError) {
    // Sizes here count UTF-16 units, not bytes, so the name is converted before any length is
    // compared.
    std::u16string wide = utf8ToUtf16(name);
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (buffer == nullptr || *size < wide.size() + 1) {
        *size = DWORD(wide.size() + 1);
        SetLastError(tooSmallError);
        return false;
    }
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    *size = DWORD(wide.size() + (lengthWithNul ? 1 : 0));
    return true;
}

std::string computerName() {
    char host[256] = {};
    // gethostname need not end a cut name with a NUL. The zeroed array and the byte held back make
    // sure there is one.
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        std::strcpy(host, "localhost");
    }
    // Stops at the first dot, or takes the whole name if there is none. The host
    // build-server-north.lan becomes BUILD-SERVER-NORTH and then, cut to 15 bytes,
    // BUILD-SERVER-NO.
    std::string name(host, std::strcspn(host, "."));
    CharUpper(name.data());
    name.resize(truncatedUtf8Length(name, MAX_COMPUTERNAME_LENGTH));
    return name;
}

} // namespace

DWORD GetTempPath(DWORD bufferLength, LPSTR buffer) {
    fs::path temp = userProfileDirectory() / "Temp";
    std::error_code ec;
    // Makes the folder again if it was deleted after the sysroot was set up.
    fs::create_directories(temp, ec);
    return answerText(temp.string() + "/", buffer, bufferLength);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
    return answerText(systemDirectory().string(), buffer, size);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    return answerText(windowsDirectory().string(), buffer, size);
}

DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
    std::string path = modulePath(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A cut name returns size and a whole one returns less, so the result alone tells them apart.
    // For a path of 10 characters, size 11 gives 10 and the full path, while size 10 also gives 10
    // but with a cut path and the error set.
    if (path.size() + 1 > size) {
        copyTruncatedUtf8(fileName, size, path);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::string path = modulePath(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::u16string wide = utf8ToUtf16(path);
    if (wide.size() + 1 > size) {
        // One unit is left for the NUL. The check above has ruled out size 0, which would wrap
        // around here.
        std::size_t keep = size - 1;
        // A unit from D800 to DBFF is the first half of a pair whose second half would be cut off.
        // For a letter followed by one emoji, 3 units, size 3 gives keep 2; unit 1 is such a half,
        // so only the letter stays.
        if (keep > 0 && wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) {
            --keep; // never half of a surrogate pair
        }
        std::memcpy(fileName, wide.data(), keep * sizeof(char16_t));
        fileName[keep] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return DWORD(wide.size());
}

BOOL GetUserName(LPSTR buffer, LPDWORD size) {
    return answerName(currentUserName(), buffer, size, true, ERROR_INSUFFICIENT_BUFFER);
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
    return answerNameW(currentUserName(), buffer, size, true, ERROR_INSUFFICIENT_BUFFER);
}

BOOL GetComputerName(LPSTR buffer, LPDWORD size) {
    return answerName(computerName(), buffer, size, false, ERROR_BUFFER_OVERFLOW);
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
    return answerNameW(computerName(), buffer, size, false, ERROR_BUFFER_OVERFLOW);
}

DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::optional<std::string> value = environmentValue(name);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // answerText would return 0 here too, but leave an older error code in place, which the caller
    // could take for a missing variable. Without a buffer the call falls through and answers 1,
    // the room for the NUL.
    if (value->empty() && buffer != nullptr && size > 0) {
        buffer[0] = '\0';
        SetLastError(ERROR_SUCCESS); // an empty value is told from a missing one this way
        return 0;
    }
    return answerText(*value, buffer, size);
}

BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value) {
    // A '=' ends the name in an environment entry, so a name can't contain one.
    if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // An existing variable keeps its spelling, as Windows treats names without case.
    std::string spelling = name;
    if (const char* entry = findEnvironmentEntry(name)) {
        // Copied before the environment is changed, since entry points into it. With Path set, a
        // call for PATH then updates Path and adds no second variable.
        spelling.assign(entry, std::strchr(entry, '='));
    }
    // Removing a variable that doesn't exist also succeeds.
    if (value == nullptr) {
        ::unsetenv(spelling.c_str());
        return TRUE;
    }
    if (::setenv(spelling.c_str(), value, 1) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD ExpandEnvironmentStrings(LPCSTR source, LPSTR destination, DWORD size) {
    if (source == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    // Walks the source once. With HOME=/home/anna and no variable x, "100%x%HOME%" first finds the
    // name x, keeps "%x" and stops at the second '%'. That one opens HOME, so the result is
    // "100%x/home/anna". Inserted values aren't scanned again, so a '%' inside a value stays as it
    // is.
    for (const char* p = source; *p;) {
        const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
        // Ordinary characters come through here, and so does a '%' with no other after it.
        if (close == nullptr) {
            out += *p++;
            continue;
        }
        std::string name(p + 1, close);
        std::optional<std::string> value;
        // "%%" gives an empty name, which is never looked up; both signs end up in the output.
        if (!name.empty()) {
            value = environmentValue(name.c_str());
        }
        if (value) {
            out += *value;
            p = close + 1;
        } else {
            // Not a variable: keep "%name" and let the closing '%' open the next one.
            out += '%';
            out += name;
            p = close;
        }
    }
    // Both results count the NUL, so the caller learns that the text didn't fit by finding the
    // result larger than size.
    if (destination == nullptr || out.size() + 1 > size) {
        return DWORD(out.size() + 1);
    }
    std::memcpy(destination, out.c_str(), out.size() + 1);
    return DWORD(out.size() + 1);
}

BOOL GetVersionEx(OSVERSIONINFO* versionInfo) {
    // The caller must fill in the size field first, as it alone tells which of the two records the
    // pointer leads to.
    if (versionInfo == nullptr || (versionInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFO) &&
                                   versionInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEX))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DWORD recordSize = versionInfo->dwOSVersionInfoSize;
    // Clears just the record the caller declared, leaving its size field alone. Going by the
    // larger type would write past the end of a plain OSVERSIONINFO.
    std::memset(reinterpret_cast<char*>(versionInfo) + sizeof(DWORD), 0,
                recordSize - sizeof(DWORD));
    versionInfo->dwMajorVersion = 6;
    versionInfo->dwMinorVersion = 1;
    versionInfo->dwBuildNumber = 7601;
    versionInfo->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::strcpy(versionInfo->szCSDVersion, "Service Pack 1");
    if (recordSize == sizeof(OSVERSIONINFOEX)) {
        // Both records start with the same fields in the same order, so the larger one only adds
        // the members set below.
        auto* ex = reinterpret_cast<OSVERSIONINFOEX*>(versionInfo);
        ex->wServicePackMajor = 1;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0x0100; // VER_SUITE_SINGLEUSERTS, as a desktop reports
        ex->wProductType = VER_NT_WORKSTATION;
    }
    return TRUE;
}

DWORD GetVersion() {
    // The low byte is the major version, the next byte the minor and the high word the build: 7601
    // is 0x1DB1, so the result is 0x1DB10106. The numbers must agree with those in GetVersionEx.
    return 6 | (1 << 8) | (DWORD(7601) << 16);
}
