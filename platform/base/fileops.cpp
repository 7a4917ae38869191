// Operations on files and folders by name: delete, copy, move, folders, attributes, temporary
// names, full paths and free space, with the Windows results and error codes.
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/files_internal.h"
#include "platform/base/handles.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace orvia::base;

namespace {

// Lets a function set the error and return in one statement; the false becomes FALSE in those that
// return BOOL.
bool fail(DWORD error) {
    SetLastError(error);
    return false;
}

// Copies the bytes, permissions and last write time of an open file to a new file.
bool copyContents(int in, const struct stat& st, const std::string& target, bool failIfExists) {
    // The umask narrows the mode given here; the fchmod after the copy then sets the source's own
    // bits. With O_EXCL, checking for the target and creating it are one step.
    int out =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC),
               (st.st_mode & 0777) | S_IWUSR);
    if (out < 0) {
        return fail(errno == EEXIST ? DWORD(ERROR_FILE_EXISTS) : errorForPath(errno, target));
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n < 0) {
                // Taken before close, which may change errno.
                DWORD error = errorFromErrno(errno);
                ::close(out);
                return fail(error);
            }
            break;
        }
        // A write may take fewer bytes than asked, so it goes on from where it stopped: after
        // 40000 of 65536 bytes the next call offers the remaining 25536.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w < 0) {
                DWORD error = errorFromErrno(errno);
                ::close(out);
                return fail(error);
            }
            done += w;
        }
    }
    ::fchmod(out, st.st_mode & 07777);
    // Set after the last write, since each write would move the modification time on again. The
    // values come from the fstat made before the reading, so the access time is the one from
    // before the copy.
    timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    // Some file systems report a failed write only at close, so the copy counts as done only when
    // this succeeds.
    if (::close(out) != 0) {
        return fail(errorFromErrno(errno));
    }
    return true;
}

bool copyFileNative(const std::string& source, const std::string& target, bool failIfExists) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return fail(errorForPath(errno, source));
    }
    struct stat st {};
    struct stat targetSt {};
    bool ok = false;
    if (::fstat(in, &st) != 0) {
        // The result of fail isn't needed, as ok is already false. The close below can't disturb
        // the error either: it is kept in the thread's last error, not in errno.
        fail(errorFromErrno(errno));
    } else if (S_ISDIR(st.st_mode)) {
        // Linux opens a folder for reading without complaint, so it has to be turned away here and
        // not by the open.
        fail(ERROR_ACCESS_DENIED);
    } else if (::stat(target.c_str(), &targetSt) == 0 && targetSt.st_dev == st.st_dev &&
               targetSt.st_ino == st.st_ino) {
        // Device and inode are compared, not names, so another spelling, a hard link or a symbolic
        // link to the source is recognised too.
        fail(ERROR_SHARING_VIOLATION); // a file copied onto itself would be emptied
    } else {
        ok = copyContents(in, st, target, failIfExists);
    }
    ::close(in);
    return ok;
}

// A rename changes the folder, so it is the folder that is synced. A failure isn't reported,
// because the move itself has already happened.
void syncFolderOf(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    // A bare file name has an empty parent path, which means the current folder.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Four uppercase digits from the low 16 bits: 0x1A gives "001A" and 0x12345 gives "2345".
std::string hex4(UINT value) {
    char text[8];
    std::snprintf(text, sizeof text, "%.4X", value & 0xFFFF);
    return text;
}

UINT randomUnique() {
    std::uint16_t value = 0;
    // Zero is drawn again because GetTempFileName returns the number and uses 0 for failure; the
    // result is between 1 and 65535.
    while (value == 0) {
        if (::getrandom(&value, sizeof value, 0) != sizeof value) {
            value = std::uint16_t(::rand()); // getrandom does not fail for two bytes in practice
        }
    }
    return value;
}

bool writeName(const std::string& name, LPSTR out) {
    // The terminator counts, so a name may have at most MAX_PATH - 1 characters; a longer one
    // leaves the buffer untouched.
    if (name.size() + 1 > MAX_PATH) {
        return fail(ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    return true;
}

} // namespace

HFILE OpenFile(LPCSTR fileName, LPOFSTRUCT reOpenBuff, UINT style) {
    if (fileName == nullptr || reOpenBuff == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    std::memset(reOpenBuff, 0, sizeof *reOpenBuff);
    reOpenBuff->cBytes = sizeof *reOpenBuff;
    reOpenBuff->fFixedDisk = 1;
    char full[4096];
    // GetFullPathName returns 0 on failure and the needed size when the buffer is too small. In
    // both cases the name is recorded as the caller gave it.
    DWORD n = GetFullPathName(fileName, sizeof full, full, nullptr);
    copyTruncatedUtf8(reOpenBuff->szPathName, sizeof reOpenBuff->szPathName,
                      n > 0 && n < sizeof full ? full : fileName);
    // Call it straight after the failing call, while the thread's last error still belongs to that
    // call.
    auto failed = [&]() {
        reOpenBuff->nErrCode = WORD(GetLastError());
        return HFILE_ERROR;
    };
    // Only fills in the structure; the file is neither opened nor looked for.
    if (style & OF_PARSE) {
        return 0;
    }
    if (style & OF_DELETE) {
        return DeleteFile(fileName) ? 1 : failed();
    }
    // OF_READ is zero and can't be tested as a flag, so reading is what remains when neither of
    // the other two is set.
    DWORD access = (style & OF_READWRITE) ? GENERIC_READ | GENERIC_WRITE
                   : (style & OF_WRITE)   ? GENERIC_WRITE
                                          : GENERIC_READ;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // The share styles are values of one field and not separate flags, so the field is masked out
    // and compared whole.
    if ((style & 0x70) == OF_SHARE_EXCLUSIVE) {
        share = 0;
    }
    HANDLE h = CreateFile(fileName, access, share, nullptr,
                          (style & OF_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return failed();
    }
    // The open was only a test that the file can be opened; 1 reports success and isn't a handle.
    if (style & OF_EXIST) {
        CloseHandle(h);
        return 1;
    }
    return HFILE(reinterpret_cast<std::intptr_t>(h)); // handles are small numbers
}

BOOL DeleteFile(LPCSTR fileName) {
    if (fileName == nullptr) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    std::string path = toNativePath(fileName);
    struct stat st {};
    // lstat looks at a symbolic link itself, so a link to a folder or to a read-only file can be
    // deleted, and only the link goes.
    if (::lstat(path.c_str(), &st) != 0) {
        return fail(errorForPath(errno, path));
    }
    // Windows refuses to delete a folder or a read-only file through DeleteFile.
    if (S_ISDIR(st.st_mode) ||
        (S_ISREG(st.st_mode) && (attributesFromStat(st) & FILE_ATTRIBUTE_READONLY))) {
        return fail(ERROR_ACCESS_DENIED);
    }
    if (::unlink(path.c_str()) != 0) {
        return fail(errorForPath(errno, path));
    }
    return TRUE;
}

BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    if (existingFileName == nullptr || newFileName == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    return copyFileNative(toNativePath(existingFileName), toNativePath(newFileName),
                          failIfExists != FALSE);
}

BOOL MoveFile(LPCSTR existingFileName, LPCSTR newFileName) {
    // Without the replace flag an existing target makes the move fail; the copy flag lets a file
    // move to another file system.
    return MoveFileEx(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileEx(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        return fail(ERROR_NOT_SUPPORTED);
    }
    if (existingFileName == nullptr || newFileName == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    std::string source = toNativePath(existingFileName);
    std::string target = toNativePath(newFileName);
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) {
        return fail(errorForPath(errno, source));
    }
    const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
    struct stat targetSt {};
    bool targetExists = ::lstat(target.c_str(), &targetSt) == 0;
    // A target that is the same file as the source isn't a conflict at this point; the rename
    // calls decide what happens to it.
    if (targetExists && !(targetSt.st_dev == st.st_dev && targetSt.st_ino == st.st_ino)) {
        if (!replace) {
            return fail(ERROR_ALREADY_EXISTS);
        }
        if (S_ISDIR(targetSt.st_mode) || S_ISDIR(st.st_mode)) {
            return fail(ERROR_ACCESS_DENIED);
        }
    }
    // RENAME_NOREPLACE makes the kernel refuse a target that appeared after the check above, where
    // a plain rename would silently overwrite it.
    int r = replace
                ? ::rename(source.c_str(), target.c_str())
                : ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    // EINVAL also comes when a folder is moved into itself; the plain rename then fails the same
    // way and its errno is reported below.
    if (r != 0 && errno == EINVAL && !replace) {
        r = ::rename(source.c_str(), target.c_str()); // a file system without NOREPLACE
    }
    if (r == 0) {
        if (flags & MOVEFILE_WRITE_THROUGH) {
            syncFolderOf(target); // the rename itself reaches the disk before we answer
        }
        return TRUE;
    }
    if (errno == EEXIST) {
        return fail(ERROR_ALREADY_EXISTS);
    }
    // EXDEV, a target on another file system, is the one failure that can still be handled by
    // copying.
    if (errno != EXDEV) {
        return fail(errorForPath(errno, target));
    }
    // Another file system: files may be copied and the original deleted, folders not.
    if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode)) {
        return fail(ERROR_NOT_SAME_DEVICE);
    }
    // copyFileNative has already set the last error, and the source is removed only after a
    // complete copy.
    if (!copyFileNative(source, target, !replace)) {
        return FALSE;
    }
    ::unlink(source.c_str());
    return TRUE;
}

// The security attributes are ignored; the new folder gets mode 0777 less the umask.
BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
    if (pathName == nullptr) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    std::string path = toNativePath(pathName);
    if (::mkdir(path.c_str(), 0777) != 0) {
        // With mkdir, ENOENT and ENOTDIR are about the parent folders, so both become
        // ERROR_PATH_NOT_FOUND; the shared table would turn ENOENT into a missing file.
        return fail(errno == EEXIST                         ? DWORD(ERROR_ALREADY_EXISTS)
                    : (errno == ENOENT || errno == ENOTDIR) ? DWORD(ERROR_PATH_NOT_FOUND)
                                                            : errorFromErrno(errno));
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR pathName) {
    if (pathName == nullptr) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    std::string path = toNativePath(pathName);
    if (::rmdir(path.c_str()) != 0) {
        // ENOTDIR has two causes: the path names something that isn't a folder (stat succeeds), or
        // a part before the last isn't one (stat fails).
        if (errno == ENOTDIR) {
            struct stat st {};
            return fail(::stat(path.c_str(), &st) == 0 ? DWORD(ERROR_DIRECTORY)
                                                       : DWORD(ERROR_PATH_NOT_FOUND));
        }
        // POSIX allows either errno value for a folder that still has entries.
        return fail(errno == ENOTEMPTY || errno == EEXIST ? DWORD(ERROR_DIR_NOT_EMPTY)
                                                          : errorForPath(errno, path));
    }
    return TRUE;
}

DWORD GetFileAttributes(LPCSTR fileName) {
    if (fileName == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string path = toNativePath(fileName);
    struct stat st {};
    // stat follows symbolic links, so the attributes are the target's, and a link whose target is
    // gone fails.
    if (::stat(path.c_str(), &st) != 0) {
        SetLastError(errorForPath(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesFromStat(st);
}

// Only the read-only attribute has an effect; the other bits are accepted and ignored.
BOOL SetFileAttributes(LPCSTR fileName, DWORD fileAttributes) {
    if (fileName == nullptr) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    std::string path = toNativePath(fileName);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return fail(errorForPath(errno, path));
    }
    if (S_ISDIR(st.st_mode)) {
        return TRUE; // read-only means nothing for a folder on Windows either
    }
    mode_t mode = st.st_mode & 07777;
    // Setting read-only takes the write bit from everyone, while clearing it gives it back to the
    // owner alone: 0664 becomes 0444 and then 0644.
    mode = (fileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0) {
        return fail(errorFromErrno(errno));
    }
    return TRUE;
}

UINT GetTempFileName(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName) {
    if (pathName == nullptr || tempFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = pathName;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') {
        // The separator added follows the caller's own style: "C:\temp" gets a backslash, while
        // "/tmp" or a name without any separator gets a slash.
        bool windowsStyle =
            folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
        folder += windowsStyle ? '\\' : '/';
    }
    // Up to three whole characters of the prefix.
    std::string prefix;
    if (prefixString) {
        const char* end = prefixString;
        // CharNext steps over whole characters, so a multibyte one isn't cut in half. "report"
        // gives the prefix "rep", and a shorter prefix is used as it is.
        for (int i = 0; i < 3 && *end; ++i) {
            end = CharNext(end);
        }
        prefix.assign(prefixString, end);
    }
    struct stat st {};
    std::string nativeFolder = toNativePath(folder.empty() ? "." : folder);
    if (::stat(nativeFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    if (unique != 0) {
        // With a number from the caller only the name is built, such as "rep001A.tmp"; no file is
        // created and none is looked for.
        return writeName(folder + prefix + hex4(unique) + ".tmp", tempFileName) ? unique : 0;
    }
    // A random number for each try: names that cannot be guessed, created exclusively.
    for (int attempt = 0; attempt < 0x20000; ++attempt) {
        UINT number = randomUnique();
        std::string name = folder + prefix + hex4(number) + ".tmp";
        // Checked before the file is created, so none is left behind under a name that can't be
        // returned; the writeName below then can't fail.
        if (name.size() + 1 > MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::string path = toNativePath(name);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            writeName(name, tempFileName);
            return number;
        }
        // Only a name already taken is worth another number; any other error would come again on
        // each try.
        if (errno != EEXIST) {
            SetLastError(errorForPath(errno, path));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

// Works on the text alone: the file needn't exist and symbolic links aren't resolved, so "/a/../b"
// becomes "/b".
DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
    if (fileName == nullptr || *fileName == '\0') {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    fs::path path = toNativePath(fileName);
    std::error_code ec;
    if (path.is_relative()) {
        path = fs::current_path(ec) / path;
    }
    std::string full = path.lexically_normal().string();
    // The two results differ by the terminator: "/tmp/a" returns 7 when the buffer is missing or
    // too small, and 6 once it is copied. When it doesn't fit, neither the buffer nor filePart is
    // written.
    if (full.size() + 1 > bufferLength || buffer == nullptr) {
        return DWORD(full.size() + 1);
    }
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (filePart) {
        // For "/tmp/a" the last slash is at 4, so the file part starts at buffer + 5; for "/tmp/"
        // nothing follows the slash and filePart becomes null.
        std::size_t slash = full.rfind('/');
        *filePart = slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
    }
    return DWORD(full.size());
}

BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                        PULARGE_INTEGER totalNumberOfBytes,
                        PULARGE_INTEGER totalNumberOfFreeBytes) {
    std::string path = toNativePath(directoryName ? directoryName : ".");
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) {
        return fail(errorForPath(errno, path));
    }
    if (freeBytesAvailableToCaller) {
        // f_bavail leaves out the blocks reserved for privileged users, which f_bfree below
        // includes, so this figure can be the smaller one. statvfs counts blocks in units of
        // f_frsize, and 2,000,000 blocks of 4096 bytes are 8,192,000,000 bytes, hence the 64-bit
        // product.
        freeBytesAvailableToCaller->QuadPart = ULONGLONG(vfs.f_bavail) * vfs.f_frsize;
    }
    if (totalNumberOfBytes) {
        totalNumberOfBytes->QuadPart = ULONGLONG(vfs.f_blocks) * vfs.f_frsize;
    }
    if (totalNumberOfFreeBytes) {
        totalNumberOfFreeBytes->QuadPart = ULONGLONG(vfs.f_bfree) * vfs.f_frsize;
    }
    return TRUE;
}
