// Where named kernel objects live on Linux: synchronisation objects and file mappings are
// files in shared memory reached through <sysroot>/run/objects, mailslots and named pipes
// sockets in <sysroot>/run/mailslot and <sysroot>/run/pipe. Each folder is the user's own and
// closed to others, so no other user can reach an object or put a name there first.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace orvia::kernel {

// The file of a named mutex, event, semaphore or file mapping. Names are case-sensitive, as
// Windows kernel object names are; the "Global\" and "Local\" prefixes name the one
// namespace of the sysroot. Empty when the name is unusable (ERROR_INVALID_NAME) or the folder
// is not this user's alone (ERROR_ACCESS_DENIED).
std::optional<std::filesystem::path> sharedObjectPath(const char* name, DWORD* error = nullptr);

// The socket for a "\\.\mailslot\..." or "\\.\pipe\..." name (case-insensitive, as file
// names are on Windows). `prefix` is "mailslot" or "pipe"; empty when the name does not
// start with it or is empty after it, or when the folder is not this user's alone.
std::optional<std::filesystem::path> socketPathFor(const char* name, const char* prefix);

// A socket address for `path`. Paths longer than sun_path are reached through an open
// descriptor of their folder (/proc/self/fd/N/...); `folderFd` then holds it and the caller
// closes it after bind or connect.
bool socketAddressFor(const std::filesystem::path& path, sockaddr_un& address, socklen_t& length,
                      int& folderFd);

} // namespace orvia::kernel
