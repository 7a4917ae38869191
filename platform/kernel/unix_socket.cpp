// Socket and name-claim helpers shared by mailslots and named pipes.
#include "platform/kernel/unix_socket.h"

#include "platform/base/errors.h"
#include "platform/kernel/object_names.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::kernel {
namespace {

// Makes a socket and either binds it to the path or connects it, for bindSocket and connectSocket.
// Returns the descriptor, or -1 with errno set. The folder descriptor from socketAddressFor stays
// open until the bind or connect is done, as the address may go through it.
int socketAt(const fs::path& path, int type, bool bindIt) {
    sockaddr_un address{};
    socklen_t length = 0;
    int folderFd = -1;
    if (!socketAddressFor(path, address, length, folderFd)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    int rc = -1;
    if (fd >= 0) {
        auto* sa = reinterpret_cast<sockaddr*>(&address);
        do {
            rc = bindIt ? ::bind(fd, sa, length) : ::connect(fd, sa, length);
        } while (rc != 0 && errno == EINTR && !bindIt);
    }
    // The closes below may change errno, so the result of the bind or connect is kept and put back
    // last.
    int saved = errno;
    if (folderFd >= 0) {
        ::close(folderFd);
    }
    if (rc != 0 && fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    errno = saved;
    return fd;
}

} // namespace

int bindSocket(const fs::path& path, int type) {
    int fd = socketAt(path, type, true);
    if (fd >= 0) {
        ::chmod(path.c_str(), 0600);
    }
    return fd;
}

int connectSocket(const fs::path& path, int type) {
    return socketAt(path, type, false);
}

bool peerCredentials(int fd, PeerCredentials& peer) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) {
        return false;
    }
    peer.pid = cred.pid;
    peer.uid = cred.uid;
    return true;
}

// True means fd itself has an event, which includes a hang-up or error. A time-out, a failed poll
// or an event on stopFd alone gives false.
bool waitReadable(int fd, const base::Deadline& deadline, int stopFd) {
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        int timeout = -1;
        if (!deadline.infinite()) {
            // Rounding up keeps poll from ending early: 0.4 ms left becomes 1, and a deadline
            // already past becomes 0, which checks once without waiting.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline.at() - std::chrono::steady_clock::now());
            timeout = int(std::max<long long>(0, std::min<long long>(left.count(), 1 << 30)));
        }
        int rc = ::poll(fds, stopFd >= 0 ? 2 : 1, timeout);
        if (rc > 0) {
            return fds[0].revents != 0;
        }
        if (rc == 0 || errno != EINTR) {
            return false;
        }
    }
}

// The lock file, not the socket file, decides who owns the name, and the lock ends when its owner
// dies. The caller must keep the returned descriptor open and pass it to releaseName.
int claimName(const fs::path& path) {
    fs::path lockPath = path.string() + ".lock";
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            errno = EEXIST;
            return -1;
        }
        // The previous owner may have removed the file between our open and our lock.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            ::unlink(path.c_str()); // a socket left behind by an owner that died
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// The lock file is removed while still locked; a claimer that opened it earlier then locks a file
// with link count 0 and tries again.
void releaseName(const fs::path& path, int lockFd) {
    ::unlink(path.c_str());
    ::unlink((path.string() + ".lock").c_str());
    ::close(lockFd);
}

void copyCredentials(const PeerCredentials& peer, DWORD* processId, DWORD* userId) {
    if (processId) {
        *processId = DWORD(peer.pid);
    }
    if (userId) {
        *userId = DWORD(peer.uid);
    }
}

void abandonServer(const fs::path& path, int lockFd, int fd) {
    // Taken first, because the clean-up can overwrite errno, and set last, so the caller sees the
    // cause of the failure.
    DWORD error = base::errorFromErrno(errno);
    if (fd >= 0) {
        ::close(fd);
    }
    releaseName(path, lockFd);
    SetLastError(error);
}

} // namespace orvia::kernel
