// Registered window messages: one shared list per sysroot (<sysroot>/run/windows/messages),
// locked while read and extended, so every process maps a name to the same number.
#include "platform/base/errors.h"
#include "platform/window/message.h"
#include "platform/window/published.h"
#include "platform/window/window_table.h"

#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvia::window;

namespace {

// Maps a message name to a number given by its line in the shared file, counting from 0xC000, so
// the third line is 0xC002. A lookup tries the in-process cache first, then reads the file under
// an exclusive lock and appends the name if it is absent. Lines must therefore never be removed or
// reordered, or running processes would disagree on the numbers.
constexpr UINT kFirst = 0xC000;
constexpr UINT kLast = 0xFFFF;

std::mutex g_lock;
std::map<std::string, UINT>& cache() {
    static auto* m = new std::map<std::string, UINT>;
    return *m;
}

} // namespace

UINT RegisterWindowMessage(LPCSTR name) {
    // A newline would split one name into two lines and shift the numbers of later names.
    if (!name || !*name || std::string(name).find('\n') != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Names differing only in ASCII case share one number.
    std::string key = upperAscii(name);
    std::lock_guard guard(g_lock);
    if (auto it = cache().find(key); it != cache().end()) {
        return it->second;
    }
    auto path = windowsRunDirectory() / "messages";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastError(orvia::base::errorFromErrno(errno));
        return 0;
    }
    struct stat st {};
    // The lock is taken before reading and held through the append, so two processes cannot give
    // the same number to different names.
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || flock(fd, LOCK_EX) != 0) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        text.append(buf, static_cast<std::size_t>(n));
    }
    UINT id = kFirst;
    UINT found = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            break; // a partial last line: ignore it, as if never written
        }
        std::string line = text.substr(start, end - start);
        cache().emplace(line, id);
        if (line == key) {
            found = id;
        }
        ++id;
        start = end + 1;
    }
    // Once 0xFFFF is taken, id is 0x10000 and the call fails without writing.
    if (!found && id <= kLast) {
        // Cuts off a partial last line so the new name does not join it: with "A\nB\nCd", start is
        // 4, and the new name becomes line three, 0xC002.
        if (ftruncate(fd, static_cast<off_t>(start)) == 0 && lseek(fd, 0, SEEK_END) >= 0) {
            std::string line = key + "\n";
            if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
                found = id;
                cache().emplace(key, id);
            }
        }
    }
    flock(fd, LOCK_UN);
    close(fd);
    if (!found) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return found;
}
