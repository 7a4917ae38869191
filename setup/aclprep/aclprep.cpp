// Folders every user of the suite may write to, the test of that access, and local ports.
#include "setup/aclprep/aclprep.h"

#include "platform/base/errors.h"
#include "platform/base/export_guard.h"
#include "platform/base/paths.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"

#include <acl/libacl.h>
#include <cerrno>
#include <filesystem>
#include <sys/acl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct Faults {
    template <class R> R operator()(orvia::base::ExportFault) const noexcept { return R{}; }
};

constexpr mode_t kFolderMode = S_ISGID | S_IRWXU | S_IRWXG;

// What is made inside the folder gives its group read, write and execute.
bool setGroupDefaultAcl(const fs::path& folder) {
    acl_t acl = acl_from_text("u::rwx,g::rwx,o::---,m::rwx");
    if (!acl) {
        return false;
    }
    bool ok = acl_set_file(folder.c_str(), ACL_TYPE_DEFAULT, acl) == 0 &&
              acl_set_file(folder.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    acl_free(acl);
    return ok;
}

bool makeLevel(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) {
        if (errno == EEXIST) {
            struct stat st {};
            // A level that exists keeps its own access; a file in its place fails.
            return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        return false;
    }
    // The mode first (the setgid bit), then the ACL; a file system without ACLs keeps the mode.
    if (::chmod(folder.c_str(), kFolderMode) != 0) {
        return false;
    }
    return setGroupDefaultAcl(folder) || errno == ENOTSUP || errno == EOPNOTSUPP;
}

// The group class's permissions: the ACL's group-owner entry limited by its mask, or the mode.
int groupAccess(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) {
        return -2;
    }
    acl_t acl = acl_get_file(path, ACL_TYPE_ACCESS);
    if (!acl) {
        return (st.st_mode & S_IRWXG) == S_IRWXG ? 0 : -1;
    }
    bool group = false, mask = true;
    acl_entry_t entry;
    for (int id = ACL_FIRST_ENTRY; acl_get_entry(acl, id, &entry) == 1; id = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t set;
        if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &set) != 0) {
            continue;
        }
        bool all = acl_get_perm(set, ACL_READ) == 1 && acl_get_perm(set, ACL_WRITE) == 1 &&
                   acl_get_perm(set, ACL_EXECUTE) == 1;
        if (tag == ACL_GROUP_OBJ) {
            group = all;
        } else if (tag == ACL_MASK) {
            mask = all;
        }
    }
    acl_free(acl);
    return group && mask ? 0 : -1;
}

} // namespace

extern "C" {

int CreateDirAddAcl(const char* path) {
    return orvia::base::exportGuard(Faults{}, [&]() -> int {
        if (!path || !*path) {
            return 0;
        }
        fs::path folder = orvia::base::toNativePath(path);
        if (!folder.is_absolute()) {
            return 0;
        }
        // Every level from the top down: the whole path must be there afterwards.
        fs::path level;
        for (const auto& part : folder.lexically_normal()) {
            level /= part;
            if (part == level.root_path() || part.empty()) {
                continue;
            }
            if (!makeLevel(level)) {
                return 0;
            }
        }
        return 1;
    });
}

int GetAccess(const char* objectName) {
    return orvia::base::exportGuard(Faults{}, [&]() -> int {
        if (!objectName || !*objectName) {
            return -2;
        }
        return groupAccess(orvia::base::toNativePath(objectName).c_str());
    });
}

int CreatePortNT(const char* portName) {
    return orvia::base::exportGuard(Faults{}, [&]() -> int {
        PORT_INFO_1A port{const_cast<LPSTR>(portName)};
        if (AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&port),
                      const_cast<LPSTR>(orvia::spool::kLocalPortMonitor))) {
            return 0;
        }
        DWORD error = GetLastError();
        return error ? int(error) : int(ERROR_INVALID_PARAMETER);
    });
}

} // extern "C"
