// GetVolumeInformation: the file system that holds a folder, from the kernel's mount table.
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/files_internal.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>

namespace {

// Mount points in /proc/self/mounts write blanks and the like as octal escapes.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // "\040" is octal for 32, a blank, so "/mnt/my\040disk" becomes "/mnt/my disk". A
        // backslash with fewer than three characters after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += char(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The type of the mount whose point is the longest prefix of the real path.
std::string fileSystemType(const std::string& realPath) {
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    std::string best;
    std::size_t bestLength = 0;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type)) {
            continue;
        }
        // Unescaping has to follow the split into fields, or a blank in the mount point would be
        // taken for a separator.
        point = unescapeMountField(point);
        // The character after the prefix must be a slash, so "/home2/x" does not count as under
        // "/home". The root needs its own case because its slash is already part of the prefix.
        bool under = realPath == point || point == "/" ||
                     (realPath.compare(0, point.size(), point) == 0 &&
                      realPath.size() > point.size() && realPath[point.size()] == '/');
        // On equal length the later line wins, since a later mount on the same point covers the
        // earlier one.
        if (under && point.size() >= bestLength) {
            best = type;
            bestLength = point.size();
        }
    }
    // Also the answer when the mount table cannot be opened, as the loop then reads no line.
    return best.empty() ? "unknown" : best;
}

} // namespace

BOOL GetVolumeInformation(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                          LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                          LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer,
                          DWORD fileSystemNameSize) {
    // Without a root path the current folder is asked about.
    std::string path = orvia::base::toNativePath(rootPathName ? rootPathName : ".");
    struct statvfs vfs {};
    char real[PATH_MAX];
    // Symbolic links are resolved first, because a link's own path could match a different mount
    // than its target does.
    if (::statvfs(path.c_str(), &vfs) != 0 || ::realpath(path.c_str(), real) == nullptr) {
        SetLastError(orvia::base::errorForPath(errno, path));
        return FALSE;
    }
    std::string type = fileSystemType(real);
    // Both sizes are checked before any output is written. The type "ext4" needs 5 bytes with its
    // NUL; a smaller buffer fails the call instead of receiving a cut name.
    if ((volumeNameBuffer && volumeNameSize < 1) ||
        (fileSystemNameBuffer && fileSystemNameSize < type.size() + 1)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    // No label is looked up; the volume name is returned empty.
    if (volumeNameBuffer) {
        volumeNameBuffer[0] = '\0';
    }
    if (fileSystemNameBuffer) {
        orvia::base::copyTruncatedUtf8(fileSystemNameBuffer, fileSystemNameSize, type);
    }
    if (volumeSerialNumber) {
        *volumeSerialNumber = DWORD(vfs.f_fsid);
    }
    if (maximumComponentLength) {
        *maximumComponentLength = DWORD(vfs.f_namemax);
    }
    // These flags are fixed and do not depend on the file system found.
    if (fileSystemFlags) {
        *fileSystemFlags =
            FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    }
    return TRUE;
}
