// TIFF structure shared by the reader, the writer and the page editors: tag numbers, field
// types, byte order, and reading of directory entries and the values they point to.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/file.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvia::pictlib::tiff {

inline constexpr WORD kNewSubfileType = 0x00FE;
inline constexpr WORD kImageWidth = 0x0100;
inline constexpr WORD kImageLength = 0x0101;
inline constexpr WORD kBitsPerSample = 0x0102;
inline constexpr WORD kCompression = 0x0103;
inline constexpr WORD kPhotometric = 0x0106;
inline constexpr WORD kFillOrder = 0x010A;
inline constexpr WORD kImageDescription = 0x010E;
inline constexpr WORD kStripOffsets = 0x0111;
inline constexpr WORD kSamplesPerPixel = 0x0115;
inline constexpr WORD kRowsPerStrip = 0x0116;
inline constexpr WORD kStripByteCounts = 0x0117;
inline constexpr WORD kXResolution = 0x011A;
inline constexpr WORD kYResolution = 0x011B;
inline constexpr WORD kPlanarConfiguration = 0x011C;
inline constexpr WORD kT4Options = 0x0124;
inline constexpr WORD kResolutionUnit = 0x0128;
inline constexpr WORD kPredictor = 0x013D;
inline constexpr WORD kColorMap = 0x0140;
inline constexpr WORD kTileWidth = 0x0142;

inline constexpr WORD kTypeByte = 1;
inline constexpr WORD kTypeAscii = 2;
inline constexpr WORD kTypeShort = 3;
inline constexpr WORD kTypeLong = 4;
inline constexpr WORD kTypeRational = 5;

// Directories a chain may hold before it counts as damaged; also ends chains that loop.
inline constexpr DWORD kMaxPages = 65535;

struct Entry {
    WORD tag{0};
    WORD type{0};
    DWORD count{0};
    DWORD value{0};          // a value that fits the field, in host order; else the offset
    BYTE raw[4]{0, 0, 0, 0}; // the field as stored
};

// A TIFF file opened for reading, with its byte order.
class Reader {
public:
    explicit Reader(CFile& file) : m_file(file) {}

    // Reads the 8-byte header; false when the file is shorter. Sets the byte order from "MM".
    bool readHeader(DWORD& firstDirectory, BYTE signature[2]);
    void setBigEndian(bool big) { m_big = big; }
    bool bigEndian() const { return m_big; }

    WORD u16(const BYTE* p) const {
        return m_big ? WORD(p[0] << 8 | p[1]) : WORD(p[1] << 8 | p[0]);
    }
    DWORD u32(const BYTE* p) const {
        return m_big ? DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3]
                     : DWORD(p[3]) << 24 | DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0];
    }

    // Reads the directory at offset: false when cut short or implausibly long.
    bool readDirectory(DWORD offset, std::vector<Entry>& entries, DWORD& next);
    // The offset of the next directory after the one at offset; nullopt when cut short.
    std::optional<DWORD> nextDirectory(DWORD offset);
    // size bytes at offset; false when the file is shorter.
    bool readAt(std::uint64_t offset, std::size_t size, std::vector<BYTE>& out);
    // The values of an entry of SHORT or LONG type (inline or at its offset); false when cut short.
    bool readValues(const Entry& entry, std::vector<DWORD>& out);
    std::uint64_t length() const { return m_file.GetLength(); }
    CFile& file() { return m_file; }

private:
    CFile& m_file;
    bool m_big{false};
};

const Entry* findEntry(const std::vector<Entry>& entries, WORD tag);

// Where directory `page` (from 1) of the chain from `first` stands. Missing: the chain ends
// before it. Looping: the chain comes back to a directory already walked, or runs past
// kMaxPages, before it: the file is damaged, not short. CutShort: a directory on the way is cut
// off by the end of the file (DirectoryCutShort: the page's own directory).
enum class PageLookup { Found, Missing, Looping, CutShort, DirectoryCutShort };
PageLookup findDirectoryOfPage(Reader& reader, DWORD first, DWORD page, DWORD& offset);

// Little-endian output helpers for the writer and the editors.
void putU16(std::vector<BYTE>& out, WORD v);
void putU32(std::vector<BYTE>& out, DWORD v);
void putEntry(std::vector<BYTE>& out, WORD tag, WORD type, DWORD count, DWORD value);

} // namespace orvia::pictlib::tiff
