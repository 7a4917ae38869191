// The library-wide values: the module is found from an address inside it, the system's facts
// from the platform's version call; a native 64-bit build keeps its drivers under "Windows x64".
#include "setup/setupkit/library.h"

#include "platform/base/module.h"
#include "platform/base/system.h"

#include <mutex>

namespace orvia::setupkit {

namespace {

// Fills the structure that library() keeps for the rest of the run. A system call that fails
// leaves the matching fields at their defaults instead of reporting an error.
LibraryFacts InitOsFacts() {
    LibraryFacts f;
    f.module = base::instanceOf(reinterpret_cast<const void*>(&InitOsFacts));
    char file[MAX_PATH] = {};
    // On failure the folder stays empty, so the INI paths built from it become bare file names.
    if (GetModuleFileName(f.module, file, MAX_PATH) > 0) {
        f.folder = std::filesystem::path(file).parent_path();
    }
    OSVERSIONINFO v{};
    // GetVersionEx reads this size to tell which structure it was given and fails if it is not set
    // first.
    v.dwOSVersionInfoSize = sizeof v;
    if (GetVersionEx(&v)) {
        f.nt = v.dwPlatformId == VER_PLATFORM_WIN32_NT;
        f.majorVersion = v.dwMajorVersion;
        f.minorVersion = v.dwMinorVersion;
        f.buildNumber = v.dwBuildNumber;
        f.servicePack = v.szCSDVersion;
        // Off NT the high word of the build number repeats the version: 0x045A0BB8 shifted right
        // by 16 is 0x045A, and its low byte 0x5A is 90.
        if (!f.nt && f.majorVersion == 4 && ((f.buildNumber >> 16) & 0xFF) == 90) {
            f.minorVersion = 90;
        }
        switch (v.dwPlatformId) {
        case VER_PLATFORM_WIN32s:
        case VER_PLATFORM_WIN32_WINDOWS:
            f.environment = "Windows 4.0";
            break;
        default:
            // The pointer size is that of this build, not of the system it runs on.
            f.environment = sizeof(void*) == 8 ? "Windows x64" : "Windows NT x86";
            break;
        }
    } else {
        f.nt = true;
        f.environment = "Windows x64";
    }
    return f;
}

std::mutex& pathLock() {
    static std::mutex m;
    return m;
}
std::string& pathValue() {
    static std::string p;
    return p;
}

} // namespace

const LibraryFacts& library() {
    // Built once, even when several threads ask first together; the reference stays valid until
    // the program ends.
    static const LibraryFacts facts = InitOsFacts();
    return facts;
}

std::string environmentOr(const char* requested) {
    return requested && *requested ? std::string(requested) : library().environment;
}

std::string addDrvInfoIniPath() {
    std::lock_guard lock(pathLock());
    return pathValue();
}

void setAddDrvInfoIniPath(const std::string& path) {
    std::lock_guard lock(pathLock());
    pathValue() = path;
}

std::filesystem::path setupkitIniPath() {
    return library().folder / "setupkit.ini";
}

namespace {
std::filesystem::path& modelTypeOverride() {
    static std::filesystem::path path;
    return path;
}
} // namespace

std::filesystem::path modelTypeIniPath() {
    std::lock_guard lock(pathLock());
    // The first library() call may happen while the lock is held, so InitOsFacts must never take
    // pathLock.
    return modelTypeOverride().empty() ? library().folder / "ModelType.ini" : modelTypeOverride();
}

void setModelTypeIniPathForTests(const std::filesystem::path& path) {
    std::lock_guard lock(pathLock());
    modelTypeOverride() = path;
}

int SetupLog(int, const char*, int) {
    return 0;
}

} // namespace orvia::setupkit
