// Writing files that hold settings (INI files): one writer at a time per file across processes,
// and a whole-file replacement that readers see either before or after, never half-way. A new
// file is readable by its user alone; an existing one keeps the mode it has.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <string_view>

namespace orvia::base {

// One spelling per file: the absolute path with '.', '..' and links resolved, also for a
// file that does not exist yet. Writers lock and write by this name.
std::filesystem::path canonicalFilePath(const std::filesystem::path& path);

// Holds the cross-process write lock of one file, named by its canonical path.
class SettingsWriteLock {
public:
    explicit SettingsWriteLock(const std::filesystem::path& canonicalPath);
    ~SettingsWriteLock();
    SettingsWriteLock(const SettingsWriteLock&) = delete;
    SettingsWriteLock& operator=(const SettingsWriteLock&) = delete;

private:
    int m_fd{-1};
};

// Replaces the file with `content` through a temporary file beside it. Missing folders are
// made 0700 and a new file 0600. On failure the old file stays as it was, the last error is
// set and the result is false.
bool replaceSettingsFile(const std::filesystem::path& path, std::string_view content);

} // namespace orvia::base
