// File operations put off until the suite's next start, for files a running program holds: a
// list in the sysroot ("pending-operations"), one operation a line, done in order and then
// removed by runPendingOperations.
#pragma once

#include <filesystem>
#include <string>

namespace orvia::setupapi {

// The list's file in the current sysroot.
std::filesystem::path pendingOperationsFile();

// Appends the deletion of `path`, or its move onto `target`; Windows-form paths are taken as the
// file functions take them and stored absolute. False when the list cannot be written or a path
// is empty or holds a line break or tab (the list's separators).
bool scheduleDelete(const std::string& path);
bool scheduleRename(const std::string& source, const std::string& target);

// Does what the list holds, in order (a deletion of a missing file and a failed move are passed
// over, as at a system start), then removes the list. The number of operations done.
int runPendingOperations();

} // namespace orvia::setupapi
