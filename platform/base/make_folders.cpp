// MakeSureDirectoryPathExists over the layer's CreateDirectory, one folder at a time from the
// root down; a folder that exists already is passed over.
#include "platform/base/make_folders.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"

#include <string>

// Walks the separators from left to right, creating each missing prefix so that a parent exists
// before its child, then checks that the last prefix really is a folder.
BOOL MakeSureDirectoryPathExists(LPCSTR dirPath) {
    if (dirPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path(dirPath);
    const std::size_t last = path.find_last_of("\\/");
    if (last == std::string::npos)
        return TRUE;
    // The search starts at 1 so that a leading separator does not yield an empty folder name.
    for (std::size_t sep = path.find_first_of("\\/", 1); sep != std::string::npos && sep <= last;
         sep = path.find_first_of("\\/", sep + 1)) {
        const std::string folder = path.substr(0, sep);
        if (GetFileAttributes(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !CreateDirectory(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return FALSE;
    }
    // The loop also passes over a plain file of that name; this check refuses it.
    const DWORD attributes = GetFileAttributes(path.substr(0, last).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
