// Pieces the file functions share: attributes and times from stat, and the Windows error for
// a failed path operation.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <sys/stat.h>

namespace orvia::base {

// FILE_ATTRIBUTE_DIRECTORY for a folder; ARCHIVE, plus READONLY without write permission,
// for anything else.
DWORD attributesFromStat(const struct stat& st);

// The Windows error for errno after an operation on path: a missing file is
// ERROR_FILE_NOT_FOUND, a missing folder on the way ERROR_PATH_NOT_FOUND.
DWORD errorForPath(int err, const std::string& nativePath);

} // namespace orvia::base
