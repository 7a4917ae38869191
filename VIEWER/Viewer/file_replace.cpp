// Safe replacement of entry and home files through a sibling file and a rename.
#include "VIEWER/Viewer/file_replace.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace orvia::viewer {

std::string FolderOf(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

std::string NameOf(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The new file takes the place of the user's: it gets the old one's permissions, owner and
// group, which a rename would otherwise replace with the fresh file's private ones. The file
// layer has no call for owner and group, so they are set here on the Linux file.
void TakeOverAccess(const std::string& fresh, const std::string& old) {
    const std::string target = orvia::base::toNativePath(old);
    const std::string made = orvia::base::toNativePath(fresh);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return;
    // Another owner's file can only be given its group when it is one of ours; what the system
    // refuses stays the user's own.
    if (::chown(made.c_str(), st.st_uid, st.st_gid) != 0)
        (void)::chown(made.c_str(), uid_t(-1), st.st_gid);
    ::chmod(made.c_str(), st.st_mode & 07777);
}

} // namespace

bool ReplaceFileContent(const std::string& source, const std::string& target,
                        const std::string& accessOf) {
    // A read-only file is the user's word that it stays as it is: it is never replaced.
    const DWORD attributes = GetFileAttributes(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    char sibling[MAX_PATH];
    if (GetTempFileName(FolderOf(target).c_str(), "Cw", 0, sibling) == 0)
        return false;
    if (!CopyFile(source.c_str(), sibling, FALSE)) {
        const DWORD error = GetLastError();
        DeleteFile(sibling);
        SetLastError(error);
        return false;
    }
    if (!accessOf.empty())
        TakeOverAccess(sibling, accessOf);
    else if (exists)
        TakeOverAccess(sibling, target);
    if (!MoveFileEx(sibling, target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        DeleteFile(sibling);
        SetLastError(error);
        return false;
    }
    return true;
}

} // namespace orvia::viewer
