// Files, folders and their attributes with the Windows functions' results and error codes.
// Every path goes through toNativePath (paths.h); device names ("\\.\pipe\...") go to the
// opener registered for them (stream.h). File handles are closed with CloseHandle.
//
// Attributes: FILE_ATTRIBUTE_READONLY is the absence of write permission; a folder reports
// FILE_ATTRIBUTE_DIRECTORY, a file FILE_ATTRIBUTE_ARCHIVE (as a written file on Windows).
// Share modes: a handle opened with share mode 0 excludes every other open of the file by the
// suite (an advisory lock), and is refused while another handle is open; other share modes
// let opens proceed together.
#pragma once

#include "platform/base/types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000;
inline constexpr DWORD GENERIC_ALL = 0x10000000;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x0002;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x0004;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x0020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x0100;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

inline constexpr DWORD FILE_CASE_SENSITIVE_SEARCH = 0x00000001;
inline constexpr DWORD FILE_CASE_PRESERVED_NAMES = 0x00000002;
inline constexpr DWORD FILE_UNICODE_ON_DISK = 0x00000004;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// OpenFile, the old way to open, test or delete a file by name.
using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
inline constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr UINT OF_SHARE_DENY_READ = 0x0030;
inline constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
inline constexpr UINT OF_PARSE = 0x0100;
inline constexpr UINT OF_DELETE = 0x0200;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_EXIST = 0x4000;
inline constexpr DWORD OFS_MAXPATHNAME = 128;
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
};
static_assert(sizeof(OFSTRUCT) == 136 && offsetof(OFSTRUCT, szPathName) == 8);
using LPOFSTRUCT = OFSTRUCT*;

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATA) == 320 && offsetof(WIN32_FIND_DATA, cFileName) == 44);
using WIN32_FIND_DATAA = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                  LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                  DWORD flagsAndAttributes, HANDLE templateFile);
// At the end of a file ReadFile succeeds with 0 bytes read.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);
// Returns the new position's low part; INVALID_SET_FILE_POINTER with a last error other than
// NO_ERROR on failure (the last error is NO_ERROR on success).
DWORD SetFilePointer(HANDLE file, LONG distanceToMove, LPLONG distanceToMoveHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer,
                      DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
// Creation time is the file's birth time where the file system keeps one, else its last write.
BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime,
                 LPFILETIME lastWriteTime);
// The creation time cannot be set on Linux and is ignored.
BOOL SetFileTime(HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime);

// OF_EXIST opens and closes again (a result other than HFILE_ERROR means the file is there);
// OF_DELETE deletes; OF_PARSE only fills the full path; otherwise the file is opened (created
// with OF_CREATE) and the result is a handle for CloseHandle. reOpenBuff gets the full path
// (cut to 128 bytes) and, on failure, the error in nErrCode.
HFILE OpenFile(LPCSTR fileName, LPOFSTRUCT reOpenBuff, UINT style);
BOOL DeleteFile(LPCSTR fileName);
BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
BOOL MoveFile(LPCSTR existingFileName, LPCSTR newFileName);
// A move within a file system is a rename, so MOVEFILE_REPLACE_EXISTING replaces the target
// atomically (a save through a temporary file never leaves a half-written target);
// MOVEFILE_WRITE_THROUGH also syncs the target's folder.
// MOVEFILE_DELAY_UNTIL_REBOOT is not supported (ERROR_NOT_SUPPORTED): nothing here runs
// "at the next start".
BOOL MoveFileEx(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
BOOL RemoveDirectory(LPCSTR pathName);
DWORD GetFileAttributes(LPCSTR fileName);
BOOL SetFileAttributes(LPCSTR fileName, DWORD fileAttributes);

// Names are matched by matchesWildcard (paths.h): without case, '*' and '?' by characters.
// Entries come in the order of their names without case, as NTFS lists them, "." and ".."
// included where the pattern matches them.
HANDLE FindFirstFile(LPCSTR fileName, LPWIN32_FIND_DATA findFileData);
BOOL FindNextFile(HANDLE findFile, LPWIN32_FIND_DATA findFileData);
BOOL FindClose(HANDLE findFile);

// Makes "<path><prefix, 3 characters><4 hex digits>.tmp". With unique 0 the number is chosen
// at random and the file is created exclusively (empty); otherwise the name is only formed.
// tempFileName needs MAX_PATH bytes. Returns the number used, 0 on failure.
UINT GetTempFileName(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName);
// The absolute Linux path of fileName, "." and ".." resolved. Returns its length without the
// NUL, or the size needed with the NUL when the buffer is too small. *filePart points at the
// last component in buffer (NULL when the path ends with a separator).
DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                        PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);
// The file system of the folder's mount: its Linux type name ("ext4", "tmpfs" ...), its
// longest file name and flags; the volume name is empty and the serial is the file system id.
BOOL GetVolumeInformation(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                          LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                          LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer,
                          DWORD fileSystemNameSize);

// The spellings with the A suffix that some callers use.
inline HANDLE CreateFileA(LPCSTR n, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f,
                          HANDLE t) {
    return CreateFile(n, a, s, sa, d, f, t);
}
inline BOOL DeleteFileA(LPCSTR n) {
    return DeleteFile(n);
}
inline BOOL CopyFileA(LPCSTR a, LPCSTR b, BOOL f) {
    return CopyFile(a, b, f);
}
inline BOOL MoveFileA(LPCSTR a, LPCSTR b) {
    return MoveFile(a, b);
}
inline BOOL MoveFileExA(LPCSTR a, LPCSTR b, DWORD f) {
    return MoveFileEx(a, b, f);
}
inline BOOL CreateDirectoryA(LPCSTR n, LPSECURITY_ATTRIBUTES sa) {
    return CreateDirectory(n, sa);
}
inline BOOL RemoveDirectoryA(LPCSTR n) {
    return RemoveDirectory(n);
}
inline DWORD GetFileAttributesA(LPCSTR n) {
    return GetFileAttributes(n);
}
inline BOOL SetFileAttributesA(LPCSTR n, DWORD a) {
    return SetFileAttributes(n, a);
}
inline HANDLE FindFirstFileA(LPCSTR n, LPWIN32_FIND_DATA d) {
    return FindFirstFile(n, d);
}
inline BOOL FindNextFileA(HANDLE h, LPWIN32_FIND_DATA d) {
    return FindNextFile(h, d);
}
inline UINT GetTempFileNameA(LPCSTR p, LPCSTR x, UINT u, LPSTR o) {
    return GetTempFileName(p, x, u, o);
}
inline DWORD GetFullPathNameA(LPCSTR n, DWORD l, LPSTR b, LPSTR* f) {
    return GetFullPathName(n, l, b, f);
}
inline BOOL GetDiskFreeSpaceExA(LPCSTR d, PULARGE_INTEGER a, PULARGE_INTEGER t, PULARGE_INTEGER f) {
    return GetDiskFreeSpaceEx(d, a, t, f);
}
inline BOOL GetVolumeInformationA(LPCSTR r, LPSTR v, DWORD vs, LPDWORD s, LPDWORD m, LPDWORD f,
                                  LPSTR n, DWORD ns) {
    return GetVolumeInformation(r, v, vs, s, m, f, n, ns);
}
