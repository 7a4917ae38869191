// The sysroot a queue's job goes into, and the account that may act in it: where the backend
// that the CUPS server starts as root gives up root before anything of the sysroot is touched.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace orvia::cupsbackend {

struct SysrootOwner {
    std::string path; // as the programs of the job are to name it
    uid_t uid{0};
    gid_t gid{0}; // the account's own group
    std::string name;
    std::string home;
};

// Finds the sysroot's owner, an account of this machine, from the folder itself (opened once). A
// sysroot of root's is taken only where no other account can change what its path leads to (every
// folder on the way root's, and others' writes kept out or the folder sticky) nor its program
// folder and backend program; `why` says what is wrong.
std::optional<SysrootOwner> openSysroot(const std::string& path, std::string* why);

// Becomes the owner, with that account's groups only and for good (root cannot be regained);
// true at once when this process is the owner. False, with `why`, when it is neither root nor
// the owner, or the change failed.
bool becomeOwner(const SysrootOwner& owner, std::string* why);

} // namespace orvia::cupsbackend
