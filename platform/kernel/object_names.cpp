// Name rules for named kernel objects: escaped file names for shared-memory objects, short
// hashed file names for sockets (socket paths are limited to 108 bytes), the device prefixes,
// and the private folders under <sysroot>/run that hold them.
#include "platform/kernel/object_names.h"

#include "platform/base/errors.h"
#include "platform/base/sysroot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::kernel {
namespace {

std::string hashHex(const std::string& text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h = (h ^ c) * 1099511628211ULL;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') {
            a = char(a - 'A' + 'a');
        }
        if (b >= 'A' && b <= 'Z') {
            b = char(b - 'A' + 'a');
        }
        if (a != b) {
            return false;
        }
    }
    return true;
}

std::string devicePrefix(const char* prefix) {
    return std::string("\\\\.\\") + prefix + "\\";
}

bool hasDevicePrefix(const char* name, const char* prefix) {
    return name != nullptr && startsWithNoCase(name, devicePrefix(prefix));
}

// A folder that only this user can add names to: ours and closed to others (a link is
// followed; the link itself lies in the run folder, where only we can change it).
bool isPrivateFolder(const fs::path& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

bool isPrivateRun(const fs::path& run) {
    struct stat st {};
    return ::lstat(run.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::optional<fs::path> privateFolder(const char* sub) {
    fs::path run = base::runDirectory();
    fs::path folder = run / sub;
    ::mkdir(folder.c_str(), 0700);
    if (!isPrivateRun(run) || !isPrivateFolder(folder)) {
        return std::nullopt;
    }
    return folder;
}

// <sysroot>/run/objects links to a folder in shared memory made with an unpredictable name,
// so the objects stay in memory, as Windows keeps them, and no other user can make a name
// there first. The link is made again when its folder went (after a restart). Without shared
// memory, run/objects is a plain folder.
std::optional<fs::path> objectFolder() {
    fs::path run = base::runDirectory();
    fs::path link = run / "objects";
    if (!isPrivateRun(run)) {
        return std::nullopt;
    }
    if (isPrivateFolder(link)) {
        return link;
    }
    // One process of the sysroot makes the folder; the others wait and take it.
    int lock =
        ::open((run / "objects.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        return std::nullopt;
    }
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st {};
    bool missing = ::lstat(link.c_str(), &st) != 0;
    struct stat target {};
    bool dangling =
        !missing && S_ISLNK(st.st_mode) && ::stat(link.c_str(), &target) != 0 && errno == ENOENT;
    if (missing || dangling) {
        char memory[] = "/dev/shm/orvia-XXXXXX";
        fs::path fresh = run / "objects.new";
        ::unlink(fresh.c_str());
        if (::mkdtemp(memory) != nullptr && ::symlink(memory, fresh.c_str()) == 0) {
            ::rename(fresh.c_str(), link.c_str());
        } else {
            ::unlink(link.c_str());
            ::mkdir(link.c_str(), 0700);
        }
    }
    ::close(lock);
    return isPrivateFolder(link) ? std::optional<fs::path>(link) : std::nullopt;
}

} // namespace

std::optional<fs::path> sharedObjectPath(const char* name, DWORD* error) {
    DWORD ignored = 0;
    DWORD& err = error != nullptr ? *error : ignored;
    err = ERROR_INVALID_NAME;
    if (name == nullptr) {
        return std::nullopt;
    }
    std::string text = name;
    for (const char* scope : {"Global\\", "Local\\"}) {
        if (text.rfind(scope, 0) == 0) {
            text.erase(0, std::strlen(scope));
            break;
        }
    }
    if (text.empty() || text.size() >= MAX_PATH || text.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    std::string escaped;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-' || c == '.') {
            escaped += char(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            escaped += buf;
        }
    }
    if (escaped.size() > 180) {
        escaped = "h" + hashHex(text);
    }
    auto folder = objectFolder();
    if (!folder) {
        err = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    return *folder / escaped;
}

std::optional<fs::path> socketPathFor(const char* name, const char* prefix) {
    if (!hasDevicePrefix(name, prefix)) {
        return std::nullopt;
    }
    std::string rest = std::string(name).substr(devicePrefix(prefix).size());
    if (rest.empty() || rest.size() >= MAX_PATH) {
        return std::nullopt;
    }
    for (char& c : rest) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    auto folder = privateFolder(prefix);
    if (!folder) {
        return std::nullopt;
    }
    return *folder / hashHex(rest);
}

bool socketAddressFor(const fs::path& path, sockaddr_un& address, socklen_t& length,
                      int& folderFd) {
    folderFd = -1;
    address = {};
    address.sun_family = AF_UNIX;
    std::string target = path.string();
    if (target.size() >= sizeof address.sun_path) {
        folderFd = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) {
            return false;
        }
        target = "/proc/self/fd/" + std::to_string(folderFd) + "/" + path.filename().string();
        if (target.size() >= sizeof address.sun_path) {
            ::close(folderFd);
            folderFd = -1;
            return false;
        }
    }
    std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
    length = socklen_t(offsetof(sockaddr_un, sun_path) + target.size() + 1);
    return true;
}

} // namespace orvia::kernel
