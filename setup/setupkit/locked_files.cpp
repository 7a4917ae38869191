// Files in use and protected registry keys: what cannot be deleted or replaced now is put on the
// suite's pending-operations list, done at its next start. Registry keys here carry no access
// lists, so a tree goes when its key opens.
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/setup/pending_operations.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

using namespace orvia::setupkit;
namespace fs = std::filesystem;

namespace {

// Two paths on one file system ("drive"): the folder of the target decides where it lands.
bool sameFileSystem(const std::string& source, const std::string& target) {
    fs::path from = orvia::base::toNativePath(source);
    fs::path to = fs::absolute(fs::path(orvia::base::toNativePath(target))).parent_path();
    struct stat a {
    }, b{};
    return ::stat(from.c_str(), &a) == 0 && ::stat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev;
}

// The file beside the target that takes the source until the next start: its base name with
// ".tmp".
std::string besideTarget(const std::string& target) {
    fs::path to = orvia::base::toNativePath(target);
    return (to.parent_path() / to.stem()).string() + ".tmp";
}

bool keyExists(HKEY parent, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKey(parent, name, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

int deleteTree(HKEY root, const char* subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
        RegOpenKey(root, subKey, &key) != ERROR_SUCCESS) {
        return 0;
    }
    char child[256];
    while (RegEnumKey(key, 0, child, sizeof child) == ERROR_SUCCESS) {
        // A child that stays would be found first again: stop rather than loop.
        if (!deleteTree(key, child) || keyExists(key, child)) {
            break;
        }
    }
    RegCloseKey(key);
    RegDeleteKey(root, subKey);
    return 1;
}

} // namespace

extern "C" {

int Orv_DeleteLockedFile(const char* path) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_DeleteLockedFile() start.", 0);
        if (!path || !*path) {
            return 0;
        }
        if (DeleteFile(path)) {
            return 1;
        }
        return orvia::setupapi::scheduleDelete(path) ? 1 : 0;
    });
}

int Orv_MyMoveFileEx(const char* path) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_MyMoveFileEx() start.", 0);
        return path && orvia::setupapi::scheduleDelete(path) ? 1 : 0;
    });
}

int Orv_CopyLockedFile(const char* source, const char* target) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_CopyLockedFile() start.", 0);
        if (!source || !target || !*source || !*target) {
            return 0;
        }
        orvia::setupapi::scheduleDelete(target);
        if (sameFileSystem(source, target)) {
            return orvia::setupapi::scheduleRename(source, target) ? 1 : 0;
        }
        std::string temporary = besideTarget(target);
        if (!MoveFileEx(source, temporary.c_str(),
                        MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING)) {
            return 1;
        }
        return orvia::setupapi::scheduleRename(temporary, target) ? 1 : 0;
    });
}

int Orv_DeleteTreeRegKey(HKEY root, const char* subKey) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_DeleteTreeRegKey() start.", 0);
        // An empty path names the root itself, which is never removed.
        if (!subKey || !*subKey) {
            return 0;
        }
        return deleteTree(root, subKey);
    });
}

} // extern "C"
