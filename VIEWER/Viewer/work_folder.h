// The Viewer's per-process work folder "<temp>/pcfax/pfv<pid>" where the entries' work copies
// live, and the sweep of folders that dead Viewers left behind.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::viewer {

// Makes the folder; empty when there is no temporary folder.
std::string CreateWorkFolder();
// Empties and removes it; false for an empty name.
bool RemoveWorkFolder(const std::string& folder);
// Deletes the files of a folder (not its subfolders).
void DeleteFolderFiles(const std::string& folder);
// Whether the folder has been unchanged for 48 whole hours at `now` (FILETIME units).
bool IsStaleFolder(const std::string& folder, ULONGLONG now);
// Removes the folders "pfv<pid>" under the work folder's parent whose Viewer no longer runs and
// which are stale; folders of running Viewers and any other folder are kept. False when the
// parent cannot be listed.
bool SweepStaleWorkFolders(const std::string& workFolder, ULONGLONG now);
// The current time in FILETIME units.
ULONGLONG FileTimeNow();

} // namespace orvia::viewer
