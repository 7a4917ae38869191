// The frame's exports: the module folder, full paths, the log and the model list's path.
#include "platform/base/system.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"

#include <cstring>
#include <filesystem>

using namespace orvia::setupkit;

extern "C" {

DWORD GetModuleFileDir(HINSTANCE instance, char* out) {
    return guarded([&]() -> DWORD {
        SetupLog(0, "GetModuleFileDir() start.", 0);
        char file[MAX_PATH] = {};
        DWORD length = GetModuleFileName(instance, file, MAX_PATH);
        if (length == 0 || length >= MAX_PATH || !out) {
            return 0;
        }
        std::string folder = std::filesystem::path(file).parent_path().string();
        // Leaves room for the '/' and the closing NUL: the longest folder let through has MAX_PATH
        // - 2 characters, so `out` must hold MAX_PATH.
        if (folder.empty() || folder.size() + 1 >= MAX_PATH) {
            return 0;
        }
        if (folder.back() != '/') {
            folder += '/';
        }
        std::memcpy(out, folder.c_str(), folder.size() + 1);
        // The length of the module's path, not of the folder: "/opt/x/a.so" writes "/opt/x/" and
        // returns 11.
        return length;
    });
}

int Orv_GetFullPath(char* path) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_GetFullPath() start.", 0);
        if (!path || !*path) {
            return 0;
        }
        std::error_code ec;
        // Resolved against the current folder and tidied as text alone, without looking at links:
        // "a/../b" in "/srv" gives "/srv/b".
        std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
        if (ec || full.empty() || full.size() >= MAX_PATH) {
            return 0;
        }
        // Written over the argument, so the caller's buffer must hold MAX_PATH characters however
        // short the path it passes in; on failure it is left as it was.
        std::memcpy(path, full.c_str(), full.size() + 1);
        return 1;
    });
}

int Orv_Log(int level, const char* text, int length) {
    return SetupLog(level, text, length);
}

int Orv_SetAddDrvInfoIniPath(const char* path) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_SetAddDrvInfoIniPath() start.", 0);
        if (!path) {
            return 0;
        }
        setAddDrvInfoIniPath(path);
        return 1;
    });
}

} // extern "C"
