// Where named kernel objects live on Linux. Synchronisation objects and file mappings are
// POSIX shared memory whose names carry the sysroot's scope; mailslots and named pipes are
// sockets in <sysroot>/run. All of it is reachable by this user only.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace orvia::kernel {

// The /dev/shm path for a named mutex, event, semaphore or file mapping. Names are
// case-sensitive, as Windows kernel object names are; the "Global\" and "Local\" prefixes
// name the one namespace of this machine. Empty when the name is unusable.
std::optional<std::filesystem::path> sharedObjectPath(const char* name);

// The socket for a "\\.\mailslot\..." or "\\.\pipe\..." name (case-insensitive, as file
// names are on Windows). `prefix` is "mailslot" or "pipe"; empty when the name does not
// start with it or is empty after it.
std::optional<std::filesystem::path> socketPathFor(const char* name, const char* prefix);

// A socket address for `path`. Paths longer than sun_path are reached through an open
// descriptor of their folder (/proc/self/fd/N/...); `folderFd` then holds it and the caller
// closes it after bind or connect.
bool socketAddressFor(const std::filesystem::path& path, sockaddr_un& address, socklen_t& length,
                      int& folderFd);

} // namespace orvia::kernel
