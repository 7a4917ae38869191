// FindFirstFile / FindNextFile: a snapshot of a folder's matching names, in the order NTFS
// lists them (by upper-cased name), each looked up again as it is handed out.
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/files_internal.h"
#include "platform/base/handles.h"
#include "platform/base/paths.h"
#include "platform/base/sysroot.h"
#include "platform/base/text.h"
#include "platform/base/timing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

using namespace orvia::base;

namespace {

// Lists a folder by reading, filtering and sorting its names once, then walking that list.
// FindFirstFile splits the path into folder and pattern, builds the list and takes the first entry
// before registering a handle; FindNextFile continues from the position kept in the object.
// Attributes, times and sizes are read only when an entry is handed out, so they are current,
// while names created after the snapshot do not appear.
class FindObject final : public KernelObject {
public:
    FindObject(std::string folder, std::vector<std::string> names)
        : m_folder(std::move(folder)), m_names(std::move(names)) {}

    // Fills data with the next entry that still exists; false when none is left.
    bool next(WIN32_FIND_DATA* data) {
        // The position advances even when fill fails, so a vanished entry is skipped once and not
        // retried.
        while (m_next < m_names.size()) {
            if (fill(m_names[m_next++], data)) {
                return true;
            }
        }
        return false;
    }

private:
    bool fill(const std::string& name, WIN32_FIND_DATA* data) const {
        std::string path = m_folder + "/" + name;
        struct statx sx {};
        // Flags of 0 make statx follow symbolic links: a link reports its target's data, and one
        // whose target is missing is skipped like a deleted file. Failure returns before data is
        // touched.
        if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
            return false;
        }
        // attributesFromStat looks only at st_mode, so no other field needs filling.
        struct stat st {};
        st.st_mode = sx.stx_mode;
        auto nanos = [](const statx_timestamp& t) {
            return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
        };
        std::memset(data, 0, sizeof *data);
        data->dwFileAttributes = attributesFromStat(st);
        data->ftCreationTime =
            fileTimeFromUnixNanos(nanos((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime));
        data->ftLastAccessTime = fileTimeFromUnixNanos(nanos(sx.stx_atime));
        data->ftLastWriteTime = fileTimeFromUnixNanos(nanos(sx.stx_mtime));
        if (!S_ISDIR(sx.stx_mode)) {
            // A size of 5 GiB, 0x140000000, is stored as high 1 and low 0x40000000. Folders keep
            // the zeros from the memset.
            data->nFileSizeHigh = DWORD(sx.stx_size >> 32);
            data->nFileSizeLow = DWORD(sx.stx_size & 0xFFFFFFFF);
        }
        copyTruncatedUtf8(data->cFileName, sizeof data->cFileName, name);
        return true;
    }

    std::string m_folder;
    std::vector<std::string> m_names;
    std::size_t m_next{0};
};

// NTFS keeps names in the order of their upper-cased UTF-16 form.
std::u16string sortKey(const std::string& name) {
    std::string upper = name;
    CharUpper(upper.data());
    // Code unit order differs from UTF-8 byte order: U+1F600 starts with 0xD83D and sorts before
    // U+FF21, though its UTF-8 bytes sort after.
    return utf8ToUtf16(upper);
}

// Compares the file system's identity of the two folders rather than their spelling. Errors, such
// as the empty parent of ".", give false.
bool isDriveRoot(const std::string& folder) {
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(folder).parent_path(),
                                       sysroot() / "drives", ec);
}

} // namespace

HANDLE FindFirstFile(LPCSTR fileName, LPWIN32_FIND_DATA findFileData) {
    if (fileName == nullptr || findFileData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = toNativePath(fileName);
    std::size_t slash = path.rfind('/');
    std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a separator names no entry to look for.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? DWORD(ERROR_PATH_NOT_FOUND)
                                                         : errorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    const bool driveRoot = isDriveRoot(folder);
    std::vector<std::pair<std::u16string, std::string>> found;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (driveRoot && (name == "." || name == "..")) {
            continue; // the root of a drive has no such entries on Windows
        }
        if (matchesWildcard(pattern, name)) {
            // std::move is only a cast here; the string is moved inside emplace_back, after
            // sortKey has read it.
            found.emplace_back(sortKey(name), std::move(name));
        }
    }
    ::closedir(dir);
    // Pairs compare by key first, then by the real name, which gives "A" and "a" in one folder a
    // fixed order.
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& entry : found) {
        names.push_back(std::move(entry.second));
    }
    auto object = std::make_shared<FindObject>(folder, std::move(names));
    // No handle exists yet, so on failure the object is simply freed and the caller has nothing to
    // close.
    if (!object->next(findFileData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return registerHandle(std::move(object));
}

BOOL FindNextFile(HANDLE findFile, LPWIN32_FIND_DATA findFileData) {
    auto object = handleAs<FindObject>(findFile);
    if (!object || findFileData == nullptr) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->next(findFileData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE findFile) {
    // The type check keeps this function from closing other kinds of handle, such as one from
    // CreateFile.
    if (!handleAs<FindObject>(findFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(findFile);
}
