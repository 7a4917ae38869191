// CFile and CFileException: a file opened the way MFC opens one. Open reports its failure as a
// CFileException cause; reads, writes and seeks throw CFileException (by value), which callers
// catch inside each of their operations.
#pragma once

#include "platform/base/types.h"

#include <string>

class CFileException {
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException() = default;
    explicit CFileException(int cause) : m_cause(cause) {}
    static int causeFromErrno(int err);

    int m_cause{none};
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0040,
        modeNoTruncate = 0x2000,
        modeCreate = 0x1000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // The name is a Windows path or a Linux one, taken as every file function of the layer
    // takes it.
    BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Reads up to count bytes; fewer at the end of the file.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    ULONGLONG GetLength() const;
    ULONGLONG GetPosition() const;
    const std::string& GetFilePath() const { return m_path; }

private:
    int m_fd{-1};
    std::string m_path;
};
