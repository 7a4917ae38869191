// File handles: CreateFile with the Windows creation dispositions and results, reads and writes,
// the file pointer, size and times. A handle is a FileObject in the handle table, so
// CloseHandle closes the descriptor (and deletes a FILE_FLAG_DELETE_ON_CLOSE file).
#include "platform/base/files.h"

#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/files_internal.h"
#include "platform/base/handles.h"
#include "platform/base/paths.h"
#include "platform/base/stream.h"
#include "platform/base/timing.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvia::base {

// Turns Windows-style file calls into POSIX ones on a descriptor. CreateFile opens, checks and
// locks the file, then hands the descriptor to a FileObject in the handle table; device names
// branch off to openDevice. ReadFile, WriteFile and FlushFileBuffers look a handle up as a Stream,
// so they also serve other stream kinds, while the pointer, size and time functions need a
// FileObject and its descriptor. The file pointer is the descriptor's own kernel offset, shared by
// plain reads, plain writes and seeks. Failures set the last error, mostly translated from errno,
// before returning.
DWORD attributesFromStat(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) {
        return FILE_ATTRIBUTE_DIRECTORY;
    }
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    // One write bit for owner, group or others is enough to keep READONLY off: mode 0444 gives
    // 0x21, mode 0644 gives 0x20. Folders have returned by now, so they never report READONLY.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes;
}

DWORD errorForPath(int err, const std::string& nativePath) {
    if (err == ENOENT) {
        // ENOENT alone does not tell whether the file or a folder above it is missing, so the
        // parent is looked up. For "a/b.txt" without folder "a" the result is
        // ERROR_PATH_NOT_FOUND; with it, ERROR_FILE_NOT_FOUND. A bare name has an empty parent and
        // counts as a missing file.
        std::filesystem::path parent = std::filesystem::path(nativePath).parent_path();
        struct stat st {};
        if (!parent.empty() && (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
            return ERROR_PATH_NOT_FOUND;
        }
        return ERROR_FILE_NOT_FOUND;
    }
    // Linux reports EISDIR when a folder is opened for writing. This gives the same error
    // CreateFile returns for a folder opened read-only without FILE_FLAG_BACKUP_SEMANTICS.
    if (err == EISDIR) {
        return ERROR_ACCESS_DENIED;
    }
    return errorFromErrno(err);
}

namespace {

// Owns the descriptor from construction to destruction. The access flags are kept beside it
// because they can be narrower than the descriptor's mode: a handle opened with no access rights
// still has a readable descriptor.
class FileObject final : public KernelObject, public Stream {
public:
    FileObject(int fd, std::string path, bool canRead, bool canWrite, bool deleteOnClose)
        : m_fd(fd), m_path(std::move(path)), m_canRead(canRead), m_canWrite(canWrite),
          m_deleteOnClose(deleteOnClose) {}
    // The name is removed while the descriptor, and with it the flock, is still held; closing the
    // descriptor then ends this object's hold on the file.
    ~FileObject() override {
        if (m_deleteOnClose) {
            ::unlink(m_path.c_str());
        }
        ::close(m_fd);
    }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int fd() const { return m_fd; }
    bool canWrite() const { return m_canWrite; }

    BOOL read(void* buffer, DWORD size, DWORD* transferred, OVERLAPPED* overlapped) override {
        *transferred = 0;
        if (!m_canRead) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        auto* p = static_cast<char*>(buffer);
        // -1 means no OVERLAPPED was given: read then uses and advances the file pointer, while
        // pread works at the given offset and leaves the pointer where it was.
        off_t at = overlapped ? offsetOf(*overlapped) : -1;
        DWORD done = 0;
        // The kernel may deliver less than asked, so the loop goes on until the buffer is full or
        // the file ends. Asking for 100 bytes with 30 left reads 30, then 0, and succeeds with 30.
        // An error midway returns FALSE but still reports the bytes already read.
        while (done < size) {
            ssize_t r = at >= 0 ? ::pread(m_fd, p + done, size - done, at + done)
                                : ::read(m_fd, p + done, size - done);
            // A signal interrupted the call before it moved any data, so the same range is tried
            // again.
            if (r < 0 && errno == EINTR) {
                continue;
            }
            if (r < 0) {
                *transferred = done;
                SetLastError(errorFromErrno(errno));
                return FALSE;
            }
            if (r == 0) {
                break;
            }
            done += DWORD(r);
        }
        *transferred = done;
        if (overlapped) {
            overlapped->Internal = 0;
            overlapped->InternalHigh = done;
            // Asking for zero bytes is not an end-of-file condition, hence the test on size. A
            // positioned read that gets only part of its bytes still succeeds.
            if (done == 0 && size > 0) {
                SetLastError(ERROR_HANDLE_EOF); // a positioned read past the end fails
                return FALSE;
            }
        }
        return TRUE;
    }

    BOOL write(const void* buffer, DWORD size, DWORD* transferred,
               OVERLAPPED* overlapped) override {
        *transferred = 0;
        if (!m_canWrite) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        auto* p = static_cast<const char*>(buffer);
        off_t at = overlapped ? offsetOf(*overlapped) : -1;
        DWORD done = 0;
        // Partial writes are continued from where they stopped. If an error comes after 4096 of
        // 10000 bytes, the call fails and reports 4096, and those bytes stay in the file.
        while (done < size) {
            ssize_t r = at >= 0 ? ::pwrite(m_fd, p + done, size - done, at + done)
                                : ::write(m_fd, p + done, size - done);
            if (r < 0 && errno == EINTR) {
                continue;
            }
            if (r < 0) {
                *transferred = done;
                SetLastError(errorFromErrno(errno));
                return FALSE;
            }
            done += DWORD(r);
        }
        *transferred = done;
        if (overlapped) {
            overlapped->Internal = 0;
            overlapped->InternalHigh = done;
        }
        return TRUE;
    }

    // fsync returns once the kernel has passed the file's data and metadata to the storage device;
    // there is no user-space buffer in this class to empty first.
    BOOL flush() override {
        if (::fsync(m_fd) != 0) {
            SetLastError(errorFromErrno(errno));
            return FALSE;
        }
        return TRUE;
    }

private:
    static off_t offsetOf(const OVERLAPPED& o) {
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. OffsetHigh 1 with Offset 0x10 gives 0x100000010.
        return off_t((std::uint64_t(o.OffsetHigh) << 32) | o.Offset);
    }

    int m_fd;
    std::string m_path;
    bool m_canRead;
    bool m_canWrite;
    bool m_deleteOnClose;
};

// Used by the functions that need a real descriptor. The returned shared_ptr keeps the object, and
// so the descriptor, alive for the length of the call even if the handle is closed meanwhile. On
// null the last error is already set, so callers just return their failure value.
std::shared_ptr<FileObject> fileFromHandle(HANDLE handle) {
    auto file = handleAs<FileObject>(handle);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return file;
}

// The position a move would reach; ERROR_NEGATIVE_SEEK before the start of the file.
bool seekTarget(int fd, std::int64_t distance, DWORD method, std::int64_t& target) {
    // Only computes; the file pointer stays put until moveTo, so a refused move changes nothing.
    // FILE_BEGIN keeps the base at 0.
    std::int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = ::lseek(fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st {};
        base = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (base < 0) {
        SetLastError(errorFromErrno(errno));
        return false;
    }
    // With the pointer at 10, a distance of -20 from FILE_CURRENT gives -10 and is refused. A
    // target beyond the end is allowed; the file does not grow until something is written there.
    target = base + distance;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    return true;
}

// Kept apart from seekTarget so that SetFilePointer can reject a target in between, before the
// pointer moves.
bool moveTo(int fd, std::int64_t target) {
    if (::lseek(fd, off_t(target), SEEK_SET) < 0) {
        SetLastError(errorFromErrno(errno));
        return false;
    }
    return true;
}

// Opens without creating, or creates exclusively, until one of them wins a race with another
// process; `existed` tells which.
int openOrCreate(const std::string& path, int flags, mode_t mode, bool& existed) {
    // A single open with O_CREAT would not tell whether the file was already there. ENOENT leads
    // to the exclusive create; EEXIST from that means the file appeared in between, so the plain
    // open is tried again. Other errors, including ENOENT from the create when the folder is
    // missing, return at once with errno intact.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), flags);
        if (fd >= 0 || errno != ENOENT) {
            existed = fd >= 0;
            return fd;
        }
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) {
            existed = false;
            return fd;
        }
    }
    // The loop is bounded so that a file which keeps appearing and vanishing cannot hold the
    // caller forever; errno is set for errorForPath.
    errno = EEXIST;
    return -1;
}

} // namespace
} // namespace orvia::base

using namespace orvia::base;

// The order matters: open, refuse folders, lock, truncate, register. Until the FileObject exists,
// each failing branch after the open has to close the descriptor itself. The unnamed security
// attributes and template handle have no effect.
HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
    if (fileName == nullptr || *fileName == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (isDeviceName(fileName)) {
        return openDevice(fileName, desiredAccess, shareMode, creationDisposition,
                          flagsAndAttributes);
    }
    const bool canRead = desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
    const bool canWrite =
        desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
    // ftruncate needs a writable descriptor, so this combination is refused before the file is
    // touched.
    if (creationDisposition == TRUNCATE_EXISTING && !canWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // With neither access right the file is opened O_RDONLY: ReadFile and WriteFile are refused by
    // the object's flags, but size and time queries work. O_CLOEXEC keeps the descriptor from
    // passing to programs started with exec.
    int flags = O_CLOEXEC | (canRead && canWrite ? O_RDWR : (canWrite ? O_WRONLY : O_RDONLY));
    // The mode counts only when the file is created, and the umask still applies. With 0444 the
    // creating handle can write; later opens are the ones restricted.
    mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    std::string path = toNativePath(fileName);

    int fd = -1;
    bool existed = false;
    switch (creationDisposition) {
    case CREATE_NEW:
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd < 0 && errno == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        fd = openOrCreate(path, flags, mode, existed);
        break;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
        fd = ::open(path.c_str(), flags);
        existed = fd >= 0;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (fd < 0) {
        SetLastError(errorForPath(errno, path));
        return INVALID_HANDLE_VALUE;
    }

    // Linux lets a folder be opened read-only, so the open alone does not reject it.
    struct stat st {};
    ::fstat(fd, &st);
    if (S_ISDIR(st.st_mode) && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Share mode 0 asks for the file alone: an exclusive lock against every other handle.
    if (::flock(fd, (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Emptying waits until the lock is held. Opening with O_TRUNC instead would wipe a file that
    // another handle holds exclusively, even though this call is then refused.
    if (existed &&
        (creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING)) {
        if (::ftruncate(fd, 0) != 0) {
            // Saved first because close may change errno.
            DWORD error = errorFromErrno(errno);
            ::close(fd);
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
    }
    std::string absolute = path;
    // The unlink happens much later, in the destructor; a relative path would then point elsewhere
    // if the working directory had changed.
    if (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) {
        std::error_code ec;
        absolute = std::filesystem::absolute(path, ec).string();
    }
    // From here the FileObject owns the descriptor, and its destructor closes it.
    HANDLE handle = registerHandle(std::make_shared<FileObject>(
        fd, absolute, canRead, canWrite, (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0));
    bool reportExisting =
        existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    // The last error carries information on success too: OPEN_ALWAYS on an existing file returns a
    // valid handle with ERROR_ALREADY_EXISTS, on a new one ERROR_SUCCESS. It is set last so that
    // no earlier step can overwrite it.
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped) {
    // Cleared up front so that the early failures below also report 0 bytes.
    if (bytesRead) {
        *bytesRead = 0;
    }
    auto stream = handleAs<Stream>(file);
    if (!stream) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (buffer == nullptr && bytesToRead > 0) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // The stream always gets a valid counter, so its implementations need not handle a null
    // bytesRead.
    DWORD transferred = 0;
    BOOL ok = stream->read(buffer, bytesToRead, &transferred, overlapped);
    if (bytesRead) {
        *bytesRead = transferred;
    }
    completeOverlapped(overlapped, ok, transferred);
    return ok;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
    if (bytesWritten) {
        *bytesWritten = 0;
    }
    auto stream = handleAs<Stream>(file);
    if (!stream) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (buffer == nullptr && bytesToWrite > 0) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    DWORD transferred = 0;
    BOOL ok = stream->write(buffer, bytesToWrite, &transferred, overlapped);
    if (bytesWritten) {
        *bytesWritten = transferred;
    }
    // Runs after failed writes as well as successful ones, with the final result and count.
    completeOverlapped(overlapped, ok, transferred);
    return ok;
}

DWORD SetFilePointer(HANDLE file, LONG distanceToMove, LPLONG distanceToMoveHigh,
                     DWORD moveMethod) {
    auto f = fileFromHandle(file);
    if (!f) {
        return INVALID_SET_FILE_POINTER;
    }
    // Both halves go through uint32 so that a negative low part does not sign-extend over the high
    // one. High -1 with low -16 gives -16, but high 0 with low -16 gives 4294967280. Without a
    // high part, the low one is a signed distance.
    std::int64_t distance =
        distanceToMoveHigh
            ? std::int64_t((std::uint64_t(std::uint32_t(*distanceToMoveHigh)) << 32) |
                           std::uint32_t(distanceToMove))
            : std::int64_t(distanceToMove);
    std::int64_t target = 0;
    if (!seekTarget(f->fd(), distance, moveMethod, target)) {
        return INVALID_SET_FILE_POINTER;
    }
    // The largest position allowed here is 0xFFFFFFFE, as 0xFFFFFFFF is the failure value.
    // Checking before moveTo leaves the pointer unmoved on failure.
    if (!distanceToMoveHigh && target > 0xFFFFFFFELL) {
        SetLastError(ERROR_INVALID_PARAMETER); // the position would not fit the result
        return INVALID_SET_FILE_POINTER;
    }
    if (!moveTo(f->fd(), target)) {
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceToMoveHigh) {
        *distanceToMoveHigh = LONG(target >> 32);
    }
    // With a high part the low half may be 0xFFFFFFFF on success, and only the last error tells
    // that from a failure. Position 0x100000005 returns 5 and stores 1 in the high part.
    SetLastError(NO_ERROR);
    return DWORD(target & 0xFFFFFFFF);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer,
                      DWORD moveMethod) {
    auto f = fileFromHandle(file);
    std::int64_t target = 0;
    if (!f || !seekTarget(f->fd(), distanceToMove.QuadPart, moveMethod, target) ||
        !moveTo(f->fd(), target)) {
        return FALSE;
    }
    if (newFilePointer) {
        newFilePointer->QuadPart = target;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        return INVALID_FILE_SIZE;
    }
    if (fileSizeHigh) {
        *fileSizeHigh = DWORD(size.HighPart);
    }
    // A file of 4294967295 bytes has a low part equal to INVALID_FILE_SIZE, so callers need this
    // to recognise success.
    SetLastError(NO_ERROR);
    return size.LowPart;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize) {
    auto f = fileFromHandle(file);
    if (!f) {
        return FALSE;
    }
    struct stat st {};
    if (::fstat(f->fd(), &st) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    if (fileSize) {
        fileSize->QuadPart = st.st_size;
    }
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
    auto f = fileFromHandle(file);
    if (!f) {
        return FALSE;
    }
    if (!f->canWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Works both ways: with the pointer at 10 a 40-byte file is cut to 10 bytes, at 100 it grows
    // to 100 with zeros. The pointer itself does not move.
    off_t at = ::lseek(f->fd(), 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(f->fd(), at) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    auto stream = handleAs<Stream>(file);
    if (!stream) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return stream->flush();
}

BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime,
                 LPFILETIME lastWriteTime) {
    auto f = fileFromHandle(file);
    if (!f) {
        return FALSE;
    }
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH makes statx query the descriptor itself, so a renamed or
    // deleted file still answers.
    if (::statx(f->fd(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    auto nanos = [](const statx_timestamp& t) {
        return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    if (creationTime) {
        *creationTime =
            fileTimeFromUnixNanos(nanos((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime));
    }
    if (lastAccessTime) {
        *lastAccessTime = fileTimeFromUnixNanos(nanos(sx.stx_atime));
    }
    if (lastWriteTime) {
        *lastWriteTime = fileTimeFromUnixNanos(nanos(sx.stx_mtime));
    }
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime) {
    auto f = fileFromHandle(file);
    if (!f) {
        return FALSE;
    }
    auto toTimespec = [](const FILETIME* t) {
        // UTIME_OMIT tells futimens to leave that time alone, which is how a null pointer keeps
        // its old value.
        timespec ts{0, UTIME_OMIT};
        if (t) {
            std::int64_t n = unixNanosFromFileTime(*t);
            ts.tv_sec = n / 1000000000;
            ts.tv_nsec = n % 1000000000;
            // Division rounds toward zero, so times before 1970 give a negative remainder, which
            // futimens rejects. For -1500000000 ns the split is -1 s and -500000000 ns, corrected
            // to -2 s and 500000000 ns.
            if (ts.tv_nsec < 0) {
                ts.tv_nsec += 1000000000;
                ts.tv_sec -= 1;
            }
        }
        return ts;
    };
    timespec times[2] = {toTimespec(lastAccessTime), toTimespec(lastWriteTime)};
    if (::futimens(f->fd(), times) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
