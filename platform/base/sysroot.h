// The sysroot: the one folder that holds all machine state Windows would keep for the suite
// (registry hives, the Windows and program folders, user profiles, spooler, named objects).
#pragma once

#include <filesystem>
#include <string>

namespace orvia::base {

// The sysroot folder: $ORVIA_SYSROOT, else $XDG_DATA_HOME/orvia (~/.local/share/orvia).
// Its missing folders are made 0700 on first use; folders that exist keep their modes, except
// the run folder, which is closed to others.
const std::filesystem::path& sysroot();

// Switches this process to another sysroot (tests that need several in one process).
void setSysroot(const std::filesystem::path& root);

// <sysroot>/run: named kernel objects, published windows and sockets; 0700, owned by the user.
std::filesystem::path runDirectory();
std::filesystem::path registryDirectory();
std::filesystem::path windowsDirectory();
std::filesystem::path systemDirectory();
std::filesystem::path programDirectory();
std::filesystem::path spoolDirectory();
// <sysroot>/users/<name>, with Temp, AppData and Documents inside.
std::filesystem::path userProfileDirectory();

// The Linux login name of this process's user.
std::string currentUserName();

// A short tag unique to this sysroot and user, for names that live outside the sysroot
// folder (POSIX shared memory): two sysroots never see each other's objects.
const std::string& objectScope();

} // namespace orvia::base
