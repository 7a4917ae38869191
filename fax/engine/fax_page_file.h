// CFaxPageFile: a received fax page as a small single-page TIFF file with a fixed directory of
// 18 entries, written from one page of a received document and read back. The directory's
// values live in the object (one page's record, not shared between objects or threads).
#pragma once

#include <cstdint>

#include "platform/base/types.h"
#include "platform/mfc/file.h"

struct FAXPAGEVALUES {
    WORD width, length, bitsPerSample, compression, photometric, fillOrder;
    DWORD stripOffset;
    WORD samplesPerPixel, rowsPerStrip;
    DWORD stripByteCount;
    DWORD xResolution[2], yResolution[2];
    WORD resolutionUnit;
    WORD pageNumber, pageCount;
    char dateTime[20];
};

class CFaxPageFile {
public:
    // Where the parts of a page file lie.
    static constexpr DWORD kXResolutionAt = 254;
    static constexpr DWORD kYResolutionAt = 262;
    static constexpr DWORD kDateTimeAt = 270;
    // The strip follows the date text (270 to 289), so the two never overlap.
    static constexpr DWORD kStripAt = 290;

    ~CFaxPageFile();

    BOOL Create(LPCSTR path);
    BOOL WriteDirectory();
    BOOL WriteStrip(const BYTE* data, DWORD length);
    ULONGLONG GetLength() const;
    BOOL Close();
    BOOL OpenForRead(LPCSTR path);
    BOOL ReadDirectory();
    BOOL ReadStrip(BYTE* buffer, DWORD length);

    FAXPAGEVALUES m_values{};

private:
    CFile m_file;
    bool m_open{false};
};
