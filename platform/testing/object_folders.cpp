// Clean-up of the shared-memory folders of test sysroots.
#include "platform/testing/object_folders.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::testing {

namespace {

constexpr const char* kPrefix = "orvia-t";

// lstat does not follow links, so a symbolic link to a folder is refused, as is a folder of
// another user.
bool ownFolder(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace

void prepareObjectFolder(const fs::path& sysroot, const fs::path& shm) {
    std::error_code ec;
    if (!fs::is_directory(shm, ec)) {
        return; // the layer makes a plain folder then
    }
    fs::path run = sysroot / "run";
    fs::create_directories(sysroot, ec);
    ::mkdir(run.c_str(), 0700);
    // Process 1234 gets a name like orvia-t1234-AbCdEf; sweepStaleObjectFolders reads the pid back
    // from it, so the two must change together.
    std::string pattern = (shm / (kPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    // This link is how removeTestArea later finds the folder, which lies outside the area.
    fs::create_symlink(pattern, run / "objects", ec);
}

void sweepStaleObjectFolders(const fs::path& shm) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(shm, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0 || !ownFolder(entry.path())) {
            continue;
        }
        // strtol stops at the '-' after the digits; a name with no digits after the prefix gives 0
        // and is skipped.
        long pid = std::strtol(name.c_str() + std::char_traits<char>::length(kPrefix), nullptr, 10);
        // Signal 0 only probes. ESRCH alone means the process is gone; EPERM would mean it lives
        // under another user.
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            fs::remove_all(entry.path(), ec);
        }
    }
}

// Links are followed up before the area goes, because deleting it would lose the only record of
// their targets.
void removeTestArea(const fs::path& area) {
    std::error_code ec;
    // Every sysroot of the area, the tests' own and those of the programs they started.
    for (auto it = fs::recursive_directory_iterator(area, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink(ec) || it->path().filename() != "objects" ||
            it->path().parent_path().filename() != "run") {
            continue;
        }
        fs::path target = fs::read_symlink(it->path(), ec);
        // The prefix is wider than kPrefix, so linked folders without a pid in their name go too.
        if (!ec && target.parent_path() == "/dev/shm" &&
            target.filename().string().rfind("orvia-", 0) == 0 && ownFolder(target)) {
            fs::remove_all(target, ec);
        }
    }
    fs::remove_all(area, ec);
}

} // namespace orvia::testing
