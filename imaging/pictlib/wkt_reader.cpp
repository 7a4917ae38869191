// The fax application's document files: pages of a 62-byte header and their coded data, read
// one page at a time into a 1-bit image. Header numbers are checked against the file and the
// image limits before they size anything.
#include "imaging/pictlib/codec_glue.h"
#include "imaging/pictlib/format_readers.h"
#include "imaging/pictlib/last_error.h"

#include <cstring>
#include <vector>

namespace orvia::pictlib {
namespace {

#pragma pack(push, 1)
struct FAX_PAGE_HEADER {
    char tag[2];
    DWORD dataLength;
    DWORD width;
    DWORD lines;
    WORD pages;
    WORD unused16;
    WORD bitOrder;
    WORD horizontalDensity;
    WORD verticalDensity;
    BYTE reserved[38];
};
#pragma pack(pop)
static_assert(sizeof(FAX_PAGE_HEADER) == 62 && offsetof(FAX_PAGE_HEADER, width) == 6);
static_assert(offsetof(FAX_PAGE_HEADER, pages) == 14 && offsetof(FAX_PAGE_HEADER, bitOrder) == 18);
static_assert(offsetof(FAX_PAGE_HEADER, verticalDensity) == 22);

int decoderType(const char tag[2]) {
    if (tag[0] == 'M' && tag[1] == 'H')
        return 1;
    if (tag[0] == 'M' && tag[1] == 'R')
        return 2;
    if (tag[0] == 'M' && tag[1] == 'Z')
        return 3;
    return 0; // "WQ" and anything else: uncompressed rows
}

// The page's resolution from its densities. A density of 0, where the choice divides by it,
// counts as the ratio being unknown: the standard choices of each row are taken.
RESOLUTION resolutionOf(unsigned h, unsigned v) {
    if (v > 200)
        return h != 0 && v / h == 1 ? RESOLUTION{400, 400, 2} : RESOLUTION{200, 400, 2};
    if (v == 0 || h / v < 2)
        return RESOLUTION{200, 200, 2};
    return h <= 200 ? RESOLUTION{200, 100, 2} : RESOLUTION{400, 200, 2};
}

} // namespace

BITMAPINFOHEADER* WktReadPage(CFile& file, int page, RESOLUTION& resolution) {
    setLastImageError(kErrorNone);
    FAX_PAGE_HEADER header;
    file.SeekToBegin();
    if (file.Read(&header, sizeof(header)) != sizeof(header)) {
        setLastImageError(kErrorFormat);
        return nullptr;
    }
    if (page < 1 || page > header.pages) {
        setLastImageError(kErrorShortFile);
        return nullptr;
    }
    const std::uint64_t length = file.GetLength();
    std::uint64_t at = 0;
    for (int n = 1;; ++n) {
        file.Seek(static_cast<LONGLONG>(at), CFile::begin);
        if (file.Read(&header, sizeof(header)) != sizeof(header)) {
            setLastImageError(kErrorShortFile);
            return nullptr;
        }
        at += sizeof(header);
        if (n == page)
            break;
        at += header.dataLength;
        if (at > length) {
            setLastImageError(kErrorShortFile);
            return nullptr;
        }
    }
    if (header.width == 0 || header.width > 65535 || header.lines == 0 || header.lines > 65535) {
        setLastImageError(kErrorDamaged);
        return nullptr;
    }
    // The data length is believed only as far as the file goes: a page cut short keeps the
    // lines its data reach, and the damage is reported.
    const bool cut = header.dataLength > length - at;
    const std::size_t available = static_cast<std::size_t>(cut ? length - at : header.dataLength);
    std::vector<BYTE> data(available);
    if (file.Read(data.data(), static_cast<UINT>(available)) != available) {
        setLastImageError(kErrorDamaged);
        return nullptr;
    }
    BITMAPINFOHEADER* dib =
        FaxDecodeMemory(data.data(), data.size(), static_cast<LONG>(header.width), header.lines,
                        decoderType(header.tag), header.bitOrder);
    if (dib != nullptr && cut)
        setLastImageError(kErrorDamaged);
    resolution = resolutionOf(header.horizontalDensity, header.verticalDensity);
    return dib;
}

DWORD WktGetPageCount(CFile& file) {
    FAX_PAGE_HEADER header;
    file.SeekToBegin();
    if (file.Read(&header, sizeof(header)) != sizeof(header))
        return 0;
    return header.pages;
}

} // namespace orvia::pictlib
