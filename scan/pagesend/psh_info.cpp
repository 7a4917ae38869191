/*
 * Moves one PSH_INFO between memory and disk as its raw bytes, so the struct's layout is the file
 * format. The reader fills a local record and copies it to the caller only once the checks have
 * passed, so a refused file leaves the caller's buffer as it was. The writer fills the target in
 * place, so a failed write can leave a partial file, which the reader's size check refuses.
 */
#include "scan/pagesend/psh_info.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool terminated(const char (&field)[260]) {
    return std::memchr(field, 0, sizeof field) != nullptr;
}

} // namespace

int ReadPshFile(const char* path, PSH_INFO* info) {
    if (path == nullptr || info == nullptr) {
        return kPshInvalid;
    }
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return kPshCannotOpen;
    }
    struct stat st {};
    // These checks use the open descriptor, not the path, so the file examined is the one read
    // below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return kPshCannotOpen;
    }
    if (st.st_size != off_t(sizeof(PSH_INFO))) {
        ::close(fd);
        return kPshInvalid;
    }
    PSH_INFO read{};
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&read);
    // One read may bring fewer bytes than asked; end of file and errors both end the loop, and the
    // count test turns them into kPshInvalid.
    while (got < sizeof read) {
        ssize_t n = ::read(fd, bytes + got, sizeof read - got);
        if (n <= 0) {
            break;
        }
        got += size_t(n);
    }
    ::close(fd);
    if (got != sizeof read || std::memcmp(read.version, kPshVersion, 3) != 0 ||
        !terminated(read.saveFolder) || !terminated(read.customApp)) {
        return kPshInvalid;
    }
    *info = read;
    return kPshValid;
}

bool WritePshFile(const std::string& path, const PSH_INFO& info) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const char*>(&info);
    size_t put = 0;
    while (put < sizeof info) {
        ssize_t n = ::write(fd, bytes + put, sizeof info - put);
        if (n <= 0) {
            break;
        }
        put += size_t(n);
    }
    return ::close(fd) == 0 && put == sizeof info;
}
