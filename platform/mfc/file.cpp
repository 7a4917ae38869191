// CFile over a POSIX descriptor: the one place the MFC layer opens files itself; errno values
// become CFileException causes.
#include "platform/mfc/file.h"

#include "platform/base/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Wraps one descriptor at a time: Open stores it in m_fd, the transfer and position calls work on
// it, and Close or the destructor gives it back, with -1 meaning closed. Open returns FALSE and
// fills the optional error object, while the later calls throw. Both routes use causeFromErrno,
// except that a failed lseek is reported directly as badSeek. Read and Write loop until the whole
// count is moved, so callers don't see partial transfers from the system.
int CFileException::causeFromErrno(int err) {
    switch (err) {
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    case ESPIPE:
    case EINVAL:
        return badSeek;
    case EIO:
        return hardIO;
    case ETXTBSY:
        return sharingViolation;
    default:
        return genericException;
    }
}

CFile::~CFile() {
    Close();
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
    // An object can be reused: the previous descriptor is closed first, so even a failed Open
    // leaves the object closed.
    Close();
    int flags = O_CLOEXEC;
    // modeRead is 0 and can't be tested as a bit, so read-only is what remains. For example
    // modeCreate | modeWrite (0x1001) gives O_WRONLY, O_CREAT and O_TRUNC.
    if (openFlags & modeReadWrite)
        flags |= O_RDWR;
    else if (openFlags & modeWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate))
            flags |= O_TRUNC;
    }
    if (fileName == nullptr) {
        if (error != nullptr)
            error->m_cause = CFileException::badPath;
        return FALSE;
    }
    const std::string path = orvia::base::toNativePath(fileName);
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        if (error != nullptr) {
            // A file to be created whose folder is missing is a bad path, not a missing file.
            bool missingFolder = errno == ENOENT && (openFlags & modeCreate);
            error->m_cause =
                missingFolder ? CFileException::badPath : CFileException::causeFromErrno(errno);
        }
        return FALSE;
    }
    // POSIX lets a directory be opened read-only, so it has to be detected afterwards. Opening one
    // for writing already fails with EISDIR, which maps to the same cause.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        if (error != nullptr)
            error->m_cause = CFileException::accessDenied;
        return FALSE;
    }
    // The members change only once nothing can fail. m_path outlives Close, so GetFilePath still
    // gives the last file opened.
    m_fd = fd;
    m_path = path;
    return TRUE;
}

void CFile::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

UINT CFile::Read(void* buffer, UINT count) {
    auto* out = static_cast<char*>(buffer);
    UINT done = 0;
    // One read may return less than asked for, so the loop goes on until count is reached or a
    // read of 0 marks the end. A signal (EINTR) only repeats the call.
    while (done < count) {
        ssize_t got = ::read(m_fd, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException(CFileException::causeFromErrno(errno));
        }
        if (got == 0)
            break;
        done += static_cast<UINT>(got);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count) {
    const auto* in = static_cast<const char*>(buffer);
    UINT done = 0;
    // Continues after a short write from the first unwritten byte. If a later round fails, the
    // bytes already written stay in the file and the exception doesn't tell how many.
    while (done < count) {
        ssize_t put = ::write(m_fd, in + done, count - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException(CFileException::causeFromErrno(errno));
        }
        done += static_cast<UINT>(put);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    // A value other than end or current counts from the beginning.
    int whence = from == end ? SEEK_END : from == current ? SEEK_CUR : SEEK_SET;
    off_t at = ::lseek(m_fd, offset, whence);
    if (at < 0)
        throw CFileException(CFileException::badSeek);
    return static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetLength() const {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        throw CFileException(CFileException::causeFromErrno(errno));
    return static_cast<ULONGLONG>(info.st_size);
}

ULONGLONG CFile::GetPosition() const {
    // Moving by 0 from the current place changes nothing and returns the offset.
    off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0)
        throw CFileException(CFileException::badSeek);
    return static_cast<ULONGLONG>(at);
}
