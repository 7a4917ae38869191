#include "platform/base/sysroot.h"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::base {
namespace {

struct SysrootState {
    std::mutex lock;
    fs::path root;
    std::string scope;
};

SysrootState& state() {
    static SysrootState* s = new SysrootState;
    return *s;
}

fs::path defaultRoot() {
    if (const char* env = std::getenv("ORVIA_SYSROOT"); env && *env) {
        return fs::path(env);
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return fs::path(xdg) / "orvia";
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : "/tmp";
    }
    return fs::path(home) / ".local" / "share" / "orvia";
}

// Makes the folder and its missing parents 0700. A folder that exists keeps its mode: a user
// may have opened it to others on purpose, and the suite never widens what it finds.
void makeDirectory(const fs::path& dir) {
    std::error_code ec;
    if (dir.empty() || fs::is_directory(dir, ec)) {
        return;
    }
    makeDirectory(dir.parent_path());
    ::mkdir(dir.c_str(), 0700);
}

// The run folder holds named objects and sockets: it must be ours and closed to others, or
// another user could put names there first. A folder of ours that others can enter is closed.
void makePrivateDirectory(const fs::path& dir) {
    makeDirectory(dir);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0) {
        ::chmod(dir.c_str(), st.st_mode & 0700);
    }
}

std::string hashScope(const fs::path& root) {
    // FNV-1a over the absolute path and uid: short enough for shm names, stable per sysroot.
    std::uint64_t h = 1469598103934665603ULL;
    std::string key = root.string() + "#" + std::to_string(getuid());
    for (unsigned char c : key) {
        h = (h ^ c) * 1099511628211ULL;
    }
    char buf[17];
    snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

void prepare(const fs::path& requested) {
    auto& s = state();
    std::error_code ec;
    fs::path root = fs::absolute(requested, ec);
    if (ec) {
        root = requested;
    }
    makeDirectory(root);
    root = fs::weakly_canonical(root, ec);
    for (const char* sub : {"registry", "windows/system32", "program", "spool"}) {
        makeDirectory(root / sub);
    }
    makePrivateDirectory(root / "run");
    fs::path profile = root / "users" / currentUserName();
    for (const char* sub : {"Temp", "AppData", "Documents"}) {
        makeDirectory(profile / sub);
    }
    s.root = root;
    s.scope = hashScope(root);
}

} // namespace

const fs::path& sysroot() {
    auto& s = state();
    std::lock_guard guard(s.lock);
    if (s.root.empty()) {
        prepare(defaultRoot());
    }
    return s.root;
}

void setSysroot(const fs::path& root) {
    auto& s = state();
    std::lock_guard guard(s.lock);
    prepare(root);
}

fs::path runDirectory() {
    return sysroot() / "run";
}
fs::path registryDirectory() {
    return sysroot() / "registry";
}
fs::path windowsDirectory() {
    return sysroot() / "windows";
}
fs::path systemDirectory() {
    return sysroot() / "windows" / "system32";
}
fs::path programDirectory() {
    return sysroot() / "program";
}
fs::path spoolDirectory() {
    return sysroot() / "spool";
}
fs::path userProfileDirectory() {
    return sysroot() / "users" / currentUserName();
}

std::string currentUserName() {
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) {
        return pw->pw_name;
    }
    return "uid" + std::to_string(getuid());
}

const std::string& objectScope() {
    sysroot();
    return state().scope;
}

} // namespace orvia::base
