// The image library's entries into the shared fax and LZW codecs, in the library's terms:
// DIB rows, CFile and the last-error value.
#pragma once

#include "imaging/codecs/byte_source.h"
#include "imaging/shim/cfile.h"
#include "platform/gdi/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvia::pictlib {

// Reads a file from its current position for a decoder, at most `limit` bytes (a strip's byte
// count), so that a cut strip ends where its data end instead of running on into whatever
// follows it in the file. File errors throw CFileException.
class LimitedFileSource final : public orvia::codecs::ByteSource {
public:
    LimitedFileSource(orvia::imaging_shim::CFile& file, std::uint64_t limit)
        : m_file(file), m_left(limit) {}
    std::size_t read(std::uint8_t* buffer, std::size_t size) override {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_left));
        if (wanted == 0)
            return 0;
        const std::size_t got = m_file.Read(buffer, static_cast<UINT>(wanted));
        m_left -= got;
        return got;
    }

private:
    orvia::imaging_shim::CFile& m_file;
    std::uint64_t m_left;
};

// Strip length when the file gives none: read on to the end of the file.
inline constexpr std::uint64_t kNoByteLimit = UINT64_MAX;

// TIFF fax codings: 2 MH without EOL, 3 T.4 (one-dimensional, or two-dimensional when
// twoDimensional), 4 T.6. Decodes lines from the top row of a bottom-up 1-bit DIB downward,
// reading at most byteLimit bytes. 0, or negative with the last error set (2003 for damage,
// for a strip that ends before its lines without RTC or EOFB, and for unknown codings).
int FaxDecodeFile(orvia::imaging_shim::CFile& file, BYTE* topRow, LONG width, DWORD lines,
                  int coding, int bitOrder, bool twoDimensional = false,
                  std::uint64_t byteLimit = kNoByteLimit);

// Decodes a coded page (type 0 rows, 1 MH, 2 MR, 3 MMR) of `length` bytes into a new 1-bit DIB
// with the table (white, black); none with the last error set.
BITMAPINFOHEADER* FaxDecodeMemory(const BYTE* data, std::size_t length, LONG width, DWORD lines,
                                  int type, int bitOrder);

// Codes 1-bit rows (bit 1 black) as one T.6 strip with the first pixel of each byte in its least
// significant bit; the output grows as needed and its length is a multiple of 4.
DWORD MmrEncodeDIB(const BYTE* topRow, DWORD rowBits, DWORD firstColumn, DWORD firstRow,
                   DWORD width, DWORD rows, std::vector<BYTE>& output);

// LZW strip of `rows` rows of a DIB at `bits` per pixel, decoded from the file's position,
// reading at most byteLimit bytes.
int LzwDecodeStrip(orvia::imaging_shim::CFile& file, BYTE* topRow, LONG width, DWORD rows, int bits,
                   std::uint64_t byteLimit = kNoByteLimit);
// LZW coding of a 1-, 4- or 8-bit DIB's rows, top row first.
std::vector<BYTE> LzwEncodeDIB(const BITMAPINFOHEADER* dib);
// LZW coding of a 24-bit DIB as RGB rows with horizontal differencing (TIFF predictor 2).
std::vector<BYTE> LzwEncodeRgbDIB(const BITMAPINFOHEADER* dib);

} // namespace orvia::pictlib
