// PCX images (1, 4, 8 and 24 bits per pixel) and multi-page DCX files whose pages are PCX
// images behind a table of page offsets. The module keeps its own last-error value, which the
// callers copy into the library's when an operation fails.
#pragma once

#include "imaging/pictlib/dib.h"
#include "platform/gdi/bitmap.h"
#include "platform/mfc/file.h"

#include <cstdint>

namespace orvia::pictlib {

// The 128-byte file header, little-endian.
#pragma pack(push, 1)
struct PCX_HEADER {
    BYTE manufacturer;
    BYTE version;
    BYTE encoding;
    BYTE bitsPerPixel;
    WORD xmin;
    WORD ymin;
    WORD xmax;
    WORD ymax;
    WORD hDpi;
    WORD vDpi;
    BYTE colormap[48];
    BYTE reserved;
    BYTE planes;
    WORD bytesPerLine;
    BYTE filler[60];
};
struct DCX_HEADER {
    DWORD magic;
    DWORD pageOffsets[1024];
};
#pragma pack(pop)
static_assert(sizeof(PCX_HEADER) == 128 && offsetof(PCX_HEADER, colormap) == 16);
static_assert(offsetof(PCX_HEADER, planes) == 65 && offsetof(PCX_HEADER, bytesPerLine) == 66);
static_assert(sizeof(DCX_HEADER) == 4100 && offsetof(DCX_HEADER, pageOffsets) == 4);

inline constexpr DWORD kDcxMagic = 0x3ADE68B1;
inline constexpr int kDcxMaxWrittenPages = 1023;

// The module's value; a store also goes to the calling thread's cell, which callers sharing the
// routines across threads (the fax engine) read and keep instead.
DWORD PcxGetError();
void PcxClearError();
void PcxSetError(DWORD code);
DWORD PcxThreadError();
void PcxSetThreadError(DWORD code);

// Bits per pixel of a (bits per plane, planes) layout: 1, 4, 8, 24, or 0 when not supported.
int PcxBitCount(int bitsPerPlane, int planes);

BITMAPINFOHEADER* PcxLoad(CFile& file, RESOLUTION& resolution);
// Reads the PCX image at pageOffset whose bytes run pageLength bytes (0: to the end of file).
BITMAPINFOHEADER* PcxReadImage(CFile& file, std::uint64_t pageLength, std::uint64_t pageOffset,
                               RESOLUTION& resolution);
int PcxStore(CFile& file, const BITMAPINFOHEADER* dib, const RESOLUTION& resolution);
int PcxWriteImage(CFile& file, const BITMAPINFOHEADER* dib, std::uint64_t offset,
                  const RESOLUTION& resolution);

BITMAPINFOHEADER* DcxReadPage(CFile& file, int page, RESOLUTION& resolution);
int DcxAppendPage(CFile& file, const BITMAPINFOHEADER* dib, const RESOLUTION& resolution);
int DcxGetPageCount(CFile& file);

} // namespace orvia::pictlib
