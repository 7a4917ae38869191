// The pending-operations list: lines of "delete<TAB>path" or "rename<TAB>source<TAB>target",
// appended under a lock so that two installers of one sysroot never mix their lines.
#include "platform/setup/pending_operations.h"

#include "platform/base/paths.h"
#include "platform/base/sysroot.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace orvia::setupapi {
namespace {

// Tabs and line breaks separate the list's entries, so a path holding one would be read back as
// different fields or lines.
bool usablePath(const std::string& path) {
    return !path.empty() && path.find_first_of("\t\r\n") == std::string::npos;
}

// Gives an empty string on failure, which usablePath then rejects. Dots are resolved by text
// alone, without looking at links: "/a/b/../c" becomes "/a/c".
std::string absoluteNative(const std::string& path) {
    std::error_code ec;
    fs::path native = fs::absolute(orvia::base::toNativePath(path), ec);
    return ec ? std::string() : native.lexically_normal().string();
}

// Locks a separate ".lock" file because runPendingOperations removes the list itself; a lock on
// the list would stay with the removed file. Closing the descriptor releases the lock.
class ListLock {
public:
    explicit ListLock(const fs::path& list) {
        fs::path lockFile = list;
        lockFile += ".lock";
        m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_EX);
        }
    }
    ~ListLock() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd{-1};
};

bool appendLine(const std::string& line) {
    fs::path list = pendingOperationsFile();
    std::error_code ec;
    // The lock file lies in the same folder, so the folder has to exist before ListLock opens it.
    // A failure here shows up as a lock that is not held.
    fs::create_directories(list.parent_path(), ec);
    ListLock lock(list);
    if (!lock.held()) {
        return false;
    }
    std::ofstream out(list, std::ios::app | std::ios::binary);
    out << line << '\n';
    // Flushing first lets a failed write show in the returned state. The stream is declared after
    // the lock, so it closes before the lock is released.
    out.flush();
    return bool(out);
}

// Keeps empty parts, so a line always gives one part more than it has tabs; the caller tells
// operations apart by that count as well as by the first word.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        parts.push_back(line.substr(start, tab - start));
    }
    parts.push_back(line.substr(start));
    return parts;
}

} // namespace

fs::path pendingOperationsFile() {
    return orvia::base::sysroot() / "pending-operations";
}

bool scheduleDelete(const std::string& path) {
    std::string native = usablePath(path) ? absoluteNative(path) : std::string();
    // Checked again after conversion: the result is empty on failure, and making a path absolute
    // can bring in folder names with a tab or line break.
    return usablePath(native) && appendLine("delete\t" + native);
}

bool scheduleRename(const std::string& source, const std::string& target) {
    std::string from = usablePath(source) ? absoluteNative(source) : std::string();
    std::string to = usablePath(target) ? absoluteNative(target) : std::string();
    return usablePath(from) && usablePath(to) && appendLine("rename\t" + from + "\t" + to);
}

int runPendingOperations() {
    fs::path list = pendingOperationsFile();
    ListLock lock(list);
    std::ifstream in(list, std::ios::binary);
    if (!in) {
        return 0;
    }
    int done = 0;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> parts = splitTabs(line);
        std::error_code ec;
        // Only absolute paths, as the scheduling functions wrote them.
        auto absolute = [](const std::string& p) { return !p.empty() && p.front() == '/'; };
        // A deletion is of a file; a folder of that name stays.
        if (parts.size() == 2 && parts[0] == "delete" && absolute(parts[1]) &&
            !fs::is_directory(fs::symlink_status(parts[1], ec))) {
            // Removes a symbolic link itself, even one to a folder, since symlink_status does not
            // follow it. A missing file gives false without an error and is not counted.
            if (fs::remove(parts[1], ec) && !ec) {
                ++done;
            }
        } else if (parts.size() == 3 && parts[0] == "rename" && absolute(parts[1]) &&
                   absolute(parts[2])) {
            // An existing file at the target is replaced.
            fs::rename(parts[1], parts[2], ec);
            if (!ec) {
                ++done;
            }
        }
    }
    in.close();
    std::error_code ec;
    // The list goes while the lock object is still alive, so a line another installer is waiting
    // to append goes into a new list instead of vanishing with this one.
    fs::remove(list, ec);
    return done;
}

} // namespace orvia::setupapi
