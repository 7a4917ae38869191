// Small helpers for the Unix sockets behind mailslots and named pipes.
#pragma once

#include "platform/base/timing.h"
#include "platform/base/types.h"

#include <filesystem>
#include <sys/types.h>

namespace orvia::kernel {

struct PeerCredentials {
    pid_t pid{0};
    uid_t uid{0};
};

// Binds or connects a new socket of `type` (SOCK_DGRAM, SOCK_SEQPACKET) to a path; -1 with
// errno set on failure.
int bindSocket(const std::filesystem::path& path, int type);
int connectSocket(const std::filesystem::path& path, int type);

// The process at the other end of a connected socket, from the kernel.
bool peerCredentials(int fd, PeerCredentials& peer);
// Hands the ids to whichever of the two outputs the caller asked for.
void copyCredentials(const PeerCredentials& peer, DWORD* processId, DWORD* userId);

// Waits until fd is readable (or stopFd, when given, is); false on time-out.
bool waitReadable(int fd, const base::Deadline& deadline, int stopFd = -1);

// Exclusive ownership of a name for as long as the returned descriptor stays open (a flock
// on `<path>.lock`); -1 when another process owns it. Dies with its process.
int claimName(const std::filesystem::path& path);
// Gives the name up: removes the socket and the lock file, then closes the lock.
void releaseName(const std::filesystem::path& path, int lockFd);
// Undoes a server whose socket could not be made or set up: closes the socket (when there is
// one), gives the name up and sets the last error from errno as the failure left it.
void abandonServer(const std::filesystem::path& path, int lockFd, int fd);

} // namespace orvia::kernel
