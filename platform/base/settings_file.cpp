// Locked, atomic writes of settings files. Modes are given to each file and folder as it is
// made, never through the process umask, which other threads share.
#include "platform/base/settings_file.h"

#include "platform/base/errors.h"
#include "platform/base/sysroot.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::base {
namespace {

// Makes the missing folders of `dir`, each 0700; existing folders keep their modes.
void makeFolders(const fs::path& dir) {
    std::error_code ec;
    if (dir.empty() || fs::is_directory(dir, ec)) {
        return;
    }
    // Parents come first because mkdir makes only the last folder of a path. Its result goes
    // unchecked: a folder that another process made in the meantime serves as well, and a real
    // failure shows up when the temporary file can't be made.
    makeFolders(dir.parent_path());
    ::mkdir(dir.c_str(), 0700);
}

// write may take fewer bytes than asked, so each round goes on from `done`. On false, errno tells
// the reason; empty content succeeds without a write.
bool writeAll(int fd, std::string_view content) {
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A zero result sets no errno, so one is supplied here for the caller to report.
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

fs::path canonicalFilePath(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        return path.lexically_normal();
    }
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : canonical;
}

SettingsWriteLock::SettingsWriteLock(const fs::path& canonicalPath) {
    // The hash turns a path of any length, slashes included, into one plain file name. Another
    // spelling of the same file would give another lock, hence the canonical path.
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : canonicalPath.string()) {
        h = (h ^ c) * 1099511628211ULL;
    }
    fs::path lockPath = runDirectory() / ("ini-" + std::to_string(h) + ".lock");
    // O_CLOEXEC matters here: a started program that inherited the descriptor would keep the flock
    // held after this object closes its own.
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd >= 0) {
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

SettingsWriteLock::~SettingsWriteLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool replaceSettingsFile(const fs::path& path, std::string_view content) {
    makeFolders(path.parent_path());
    // rename is atomic only within one file system, so the temporary file sits in the target's
    // folder: app.ini is written as .app.ini.XXXXXX, with the X's filled in by mkostemp.
    std::string temporary =
        (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // made 0600
    if (fd < 0) {
        SetLastError(errorFromErrno(errno));
        return false;
    }
    struct stat st {};
    // The mode is copied before any content goes in. When stat finds no old file, the 0600 stays.
    // fsync comes before the rename so that the new name doesn't reach the disk ahead of its data.
    bool ok = (::stat(path.c_str(), &st) != 0 || ::fchmod(fd, st.st_mode & 07777) == 0) &&
              writeAll(fd, content) && ::fsync(fd) == 0;
    // Saved now, as close and unlink below may change errno.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        SetLastError(errorFromErrno(err));
    }
    return ok;
}

} // namespace orvia::base
