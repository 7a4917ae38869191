// Safe replacement of entry and home files through a sibling file and a rename.
#include "VIEWER/Viewer/file_replace.h"

#include "platform/base/files.h"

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

bool ReplaceFileContent(const std::string& source, const std::string& target) {
    char sibling[MAX_PATH];
    if (GetTempFileName(FolderOf(target).c_str(), "Cw", 0, sibling) == 0)
        return false;
    if (!CopyFile(source.c_str(), sibling, FALSE) ||
        !MoveFileEx(sibling, target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFile(sibling);
        return false;
    }
    return true;
}

} // namespace orvia::viewer
