// The image library's entries into the shared fax and LZW codecs, in the library's terms:
// DIB rows, CFile and the last-error value.
#pragma once

#include "imaging/codecs/byte_source.h"
#include "imaging/codecs/limited_file_source.h"
#include "platform/gdi/bitmap.h"
#include "platform/mfc/file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvia::pictlib {

using orvia::codecs::LimitedFileSource;

// Strip length when the file gives none: read on to the end of the file.
inline constexpr std::uint64_t kNoByteLimit = UINT64_MAX;

// TIFF fax codings: 2 MH without EOL, 3 T.4 (one-dimensional, or two-dimensional when
// twoDimensional), 4 T.6. Decodes lines from the top row of a bottom-up 1-bit DIB downward,
// reading at most byteLimit bytes. Negative with the last error set (2003) for damage that
// fails the page and for unknown codings; 0 otherwise, with 2003 stored when damage or the end
// of the data stopped the strip early (the rows decoded before it are kept).
int FaxDecodeFile(CFile& file, BYTE* topRow, LONG width, DWORD lines, int coding, int bitOrder,
                  bool twoDimensional = false, std::uint64_t byteLimit = kNoByteLimit);

// Decodes a coded page (type 0 rows, 1 MH, 2 MR, 3 MMR) of `length` bytes into a new 1-bit DIB
// with the table (white, black); none with the last error set. A page that damage or the end
// of its data cut short is kept with 2003 stored.
BITMAPINFOHEADER* FaxDecodeMemory(const BYTE* data, std::size_t length, LONG width, DWORD lines,
                                  int type, int bitOrder);

// Codes 1-bit rows (bit 1 black, or bit 0 with zeroIsBlack) as one T.6 strip with the first
// pixel of each byte in its least significant bit; the output grows as needed and its length is
// a multiple of 4.
DWORD MmrEncodeDIB(const BYTE* topRow, DWORD rowBits, DWORD firstColumn, DWORD firstRow,
                   DWORD width, DWORD rows, std::vector<BYTE>& output, bool zeroIsBlack = false);

// LZW strip of `rows` rows of a DIB at `bits` per pixel, decoded from the file's position,
// reading at most byteLimit bytes; horizontal differencing undone when `differenced`, and 24-bit
// rows turned from RGB into BGR.
int LzwDecodeStrip(CFile& file, BYTE* topRow, LONG width, DWORD rows, int bits,
                   std::uint64_t byteLimit = kNoByteLimit, bool differenced = false);
// LZW coding of a 1-, 4- or 8-bit DIB's rows, top row first.
std::vector<BYTE> LzwEncodeDIB(const BITMAPINFOHEADER* dib);
// LZW coding of a 24-bit DIB as RGB rows with horizontal differencing (TIFF predictor 2).
std::vector<BYTE> LzwEncodeRgbDIB(const BITMAPINFOHEADER* dib);

} // namespace orvia::pictlib
