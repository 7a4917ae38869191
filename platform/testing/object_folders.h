// The shared-memory folders that hold the named objects of test sysroots (<sysroot>/run/objects
// links to one in /dev/shm). They outlive the sysroot unless removed with it; a test's own one
// carries its process id, so the folders of tests that died are found and removed later.
#pragma once

#include <filesystem>

namespace orvia::testing {

// Makes <sysroot>/run/objects a link to a new folder "orvia-t<pid>-XXXXXX" in `shm`.
void prepareObjectFolder(const std::filesystem::path& sysroot,
                         const std::filesystem::path& shm = "/dev/shm");
// Removes this user's "orvia-t<pid>-*" folders in `shm` whose process is gone.
void sweepStaleObjectFolders(const std::filesystem::path& shm = "/dev/shm");
// Removes a test's temporary area and the shared-memory folder of every sysroot in it.
void removeTestArea(const std::filesystem::path& area);

} // namespace orvia::testing
