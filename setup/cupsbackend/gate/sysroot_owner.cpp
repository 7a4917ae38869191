// Finding the sysroot's owner and becoming that account.
#include "setup/cupsbackend/gate/sysroot_owner.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvia::cupsbackend {

namespace {

// Whether an account other than root may change what lies in the folder or file: write access
// for others, or for a group other than root's, unless a sticky folder keeps others' entries.
bool openToOthers(const struct stat& st) {
    if (st.st_uid != 0) {
        return true;
    }
    const bool writable = (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != 0);
    return writable && !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX));
}

// Every folder from / down to `real` (a path without links) is root's and closed to others.
bool rootsAllTheWay(const std::string& real, std::string* why) {
    std::string prefix = "/";
    std::size_t at = 0;
    for (;;) {
        struct stat st {};
        if (lstat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || openToOthers(st)) {
            *why = "the folder " + prefix + " of the sysroot of root's may be changed by others";
            return false;
        }
        if (at >= real.size()) {
            return true;
        }
        std::size_t next = real.find('/', at + 1);
        if (next == std::string::npos) {
            next = real.size();
        }
        prefix = real.substr(0, next);
        at = next;
    }
}

} // namespace

std::optional<SysrootOwner> openSysroot(const std::string& path, std::string* why) {
    SysrootOwner owner;
    struct Folder {
        int fd;
        ~Folder() {
            if (fd >= 0) {
                close(fd);
            }
        }
    } folder{open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    struct stat st {};
    if (folder.fd < 0 || fstat(folder.fd, &st) != 0) {
        *why = "the printer's sysroot " + path + " is missing";
        return std::nullopt;
    }
    auto fail = [&](std::string text) {
        *why = std::move(text);
        return std::nullopt;
    };
    struct passwd* pw = getpwuid(st.st_uid);
    if (!pw) {
        return fail("the owner (uid " + std::to_string(st.st_uid) + ") of the sysroot " + path +
                    " has no account");
    }
    owner.uid = st.st_uid;
    owner.gid = pw->pw_gid;
    owner.name = pw->pw_name;
    owner.home = pw->pw_dir;
    owner.path = path;
    if (owner.uid == 0) {
        // Root acts here as root: the path must lead where it led when the folder was opened,
        // and nobody else may put a program of theirs in root's way.
        char real[PATH_MAX];
        if (!realpath(path.c_str(), real)) {
            return fail("the sysroot " + path + " cannot be resolved");
        }
        std::string problem;
        if (!rootsAllTheWay(real, &problem)) {
            return fail(problem);
        }
        struct stat named {};
        if (stat(real, &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
            return fail("the sysroot " + path + " changed while it was opened");
        }
        for (const char* part : {"program", "program/orviacups"}) {
            struct stat p {};
            if (fstatat(folder.fd, part, &p, AT_SYMLINK_NOFOLLOW) == 0 && openToOthers(p)) {
                return fail(std::string("the ") + part + " of the sysroot of root's " + real +
                            " may be changed by others");
            }
        }
        owner.path = real;
    }
    return owner;
}

bool becomeOwner(const SysrootOwner& owner, std::string* why) {
    if (geteuid() == owner.uid && getuid() == owner.uid) {
        return true;
    }
    if (geteuid() != 0) {
        struct passwd* me = getpwuid(geteuid());
        *why = "the backend runs as " + std::string(me ? me->pw_name : std::to_string(geteuid())) +
               ", neither root nor " + owner.name + ", the owner of the sysroot " + owner.path;
        return false;
    }
    if (initgroups(owner.name.c_str(), owner.gid) != 0 || setgid(owner.gid) != 0 ||
        setuid(owner.uid) != 0) {
        *why = "the backend could not become " + owner.name + ": " + std::strerror(errno);
        return false;
    }
    // The change is for good: the ids all the owner's, and root out of reach.
    if (getuid() != owner.uid || geteuid() != owner.uid || getgid() != owner.gid ||
        getegid() != owner.gid || setuid(0) == 0) {
        *why = "the backend could not give up root for " + owner.name;
        return false;
    }
    return true;
}

} // namespace orvia::cupsbackend
