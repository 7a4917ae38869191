// Reading one page of a TIFF document file into the holder: the directory through the image
// library's TIFF structure reader, the strips through the shared fax and LZW codecs. Every
// count, offset and size is checked before it is used; rows no strip reaches stay white.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "fax/engine/tiff_page.h"
#include "imaging/codecs/limited_file_source.h"
#include "imaging/codecs/lzw/lzw.h"
#include "imaging/codecs/lzw/predictor.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/tiff_format.h"
#include "imaging/pictlib/tiff_page_tags.h"

#include <algorithm>

using namespace orvia::faxengine;
using namespace orvia::pictlib::tiff;

namespace {

constexpr DWORD kMaxSide = 65535;
constexpr DWORD kT4TwoDimensional = 1;
constexpr DWORD kT4Uncompressed = 2;

BITMAPINFOHEADER* fail(DWORD code, BITMAPINFOHEADER* dib = nullptr) {
    if (code != 0)
        SetImageError(code);
    FreeDIB(dib);
    return nullptr;
}

void invertRow(BYTE* row, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; ++i)
        row[i] = BYTE(~row[i]);
}

// Rows first..end (from the top) of a 1-bit page whose table has black first become white. The
// rows lie bottom-up in one block, so they are filled at once.
void fillWhiteRows(BITMAPINFOHEADER* dib, std::uint32_t first, std::uint32_t end,
                   std::uint32_t stride) {
    if (first >= end)
        return;
    std::fill_n(DIBRowFromTop(dib, end - 1), std::size_t(stride) * (end - first), BYTE(0xFF));
}

} // namespace

BOOL CFaxImage::ReadStrips(CFile& file, const TiffPageTags& tags, BITMAPINFOHEADER* dib) {
    const std::uint32_t width = tags.width, height = tags.height;
    const int dibBits = dib->biBitCount;
    const std::uint32_t stride = DIBStride(width, dibBits);
    const std::uint32_t rowBytes = (std::uint32_t(tags.bits) * width + 7) / 8;
    const bool oneStrip = tags.stripOffsets.size() == 1;
    const bool bilevel = tags.bits == 1;
    std::uint32_t done = 0;
    for (std::size_t strip = 0; strip < tags.stripOffsets.size(); ++strip) {
        if (done == height)
            break;
        const DWORD offset = tags.stripOffsets[strip];
        const std::uint64_t limit =
            tags.stripByteCounts.empty() ? UINT64_MAX : tags.stripByteCounts[strip];
        const std::uint32_t rows = oneStrip && tags.compression == 1
                                       ? height
                                       : std::min<std::uint32_t>(tags.rowsPerStrip, height - done);
        BYTE* top = DIBRowFromTop(dib, done);
        file.Seek(offset, CFile::begin);
        switch (tags.compression) {
        case 1:
            for (std::uint32_t y = 0; y < rows; ++y) {
                BYTE* row = top - std::ptrdiff_t(stride) * y;
                if (file.Read(row, rowBytes) != rowBytes) {
                    if (!bilevel && oneStrip) {
                        SetImageError(kImageErrorDataMissing);
                        return FALSE;
                    }
                    break;
                }
                // Bilevel rows stored first dot in the least significant bit are turned
                // around, as the coded strips are.
                if (bilevel && !tags.msbFirst)
                    reverseBitOrder(row, rowBytes);
            }
            break;
        case 2:
        case 3:
        case 4: {
            std::uint32_t reached = 0;
            if (DecodeFaxStrip(file, top, width, rows, int(tags.compression),
                               tags.msbFirst ? TRUE : FALSE, tags.twoDimensional, limit,
                               &reached) != 0)
                return FALSE;
            // Only the rows the data reached are turned around; the rest of the strip is white
            // as it stands, however many rows the page claims for a few bytes of data.
            if (tags.photometric == 1) {
                for (std::uint32_t y = 0; y < reached; ++y)
                    invertRow(top - std::ptrdiff_t(stride) * y, stride);
                fillWhiteRows(dib, done + reached, done + rows, stride);
            }
            break;
        }
        case 5: {
            // The codec undoes the predictor and turns RGB into BGR as each row comes out.
            using orvia::codecs::lzw::RowFinish;
            const bool differenced = tags.predictor == 2;
            RowFinish finish = RowFinish::AsCoded;
            if (tags.bits == 24)
                finish = differenced ? RowFinish::UndifferencedBgr : RowFinish::Bgr;
            else if (!bilevel && differenced)
                finish = RowFinish::Undifferenced;
            orvia::codecs::LimitedFileSource source(file, limit);
            if (orvia::codecs::lzw::decode(source, top, -std::ptrdiff_t(stride), rowBytes, rows,
                                           finish) != orvia::codecs::lzw::Status::Ok) {
                SetImageError(kImageErrorCorrupt);
                return FALSE;
            }
            break;
        }
        default:
            SetImageError(kImageErrorCompression);
            return FALSE;
        }
        // Uncompressed colour rows are stored RGB; DIB rows are BGR.
        if (tags.compression == 1 && tags.bits == 24)
            for (std::uint32_t y = 0; y < rows; ++y)
                orvia::codecs::lzw::rgbToBgr(top - std::ptrdiff_t(stride) * y, width, false);
        done += rows;
    }
    // Rows that no strip reaches are white: 1 bits when the table has black first.
    if (bilevel && tags.photometric == 1)
        fillWhiteRows(dib, done, height, stride);
    return TRUE;
}

BITMAPINFOHEADER* CFaxImage::ReadBilevelStrips(CFile& file, const TiffPageTags& tags) {
    BITMAPINFOHEADER* dib = CreateDIB(LONG(tags.width), LONG(tags.height), 1);
    if (dib == nullptr)
        return nullptr;
    const bool blackFirst = tags.photometric == 1;
    DIBColorTable(dib)[0] = blackFirst ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{255, 255, 255, 0};
    DIBColorTable(dib)[1] = blackFirst ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
    if (!ReadStrips(file, tags, dib))
        return fail(0, dib);
    return dib;
}

BITMAPINFOHEADER* CFaxImage::ReadGrayStrips(CFile& file, const TiffPageTags& tags) {
    BITMAPINFOHEADER* dib = CreateDIB(LONG(tags.width), LONG(tags.height), tags.bits);
    if (dib == nullptr)
        return nullptr;
    const int entries = 1 << tags.bits;
    for (int i = 0; i < entries; ++i) {
        BYTE level = BYTE(i * 255 / (entries - 1));
        if (tags.photometric == 0)
            level = BYTE(255 - level);
        DIBColorTable(dib)[i] = RGBQUAD{level, level, level, 0};
    }
    if (!ReadStrips(file, tags, dib))
        return fail(0, dib);
    return dib;
}

BITMAPINFOHEADER* CFaxImage::ReadPaletteStrips(CFile& file, const TiffPageTags& tags) {
    BITMAPINFOHEADER* dib = CreateDIB(LONG(tags.width), LONG(tags.height), tags.bits);
    if (dib == nullptr)
        return nullptr;
    // A map with more colours than the depth has entries fills the table and no further.
    const std::size_t colours = tags.colorMap.size() / 3;
    const std::size_t kept = std::min<std::size_t>(colours, std::size_t(1) << tags.bits);
    for (std::size_t i = 0; i < kept; ++i)
        DIBColorTable(dib)[i] =
            RGBQUAD{BYTE(tags.colorMap[2 * colours + i] >> 8),
                    BYTE(tags.colorMap[colours + i] >> 8), BYTE(tags.colorMap[i] >> 8), 0};
    if (!ReadStrips(file, tags, dib))
        return fail(0, dib);
    return dib;
}

BITMAPINFOHEADER* CFaxImage::ReadRGBStrips(CFile& file, const TiffPageTags& tags) {
    BITMAPINFOHEADER* dib = CreateDIB(LONG(tags.width), LONG(tags.height), 24);
    if (dib == nullptr)
        return nullptr;
    if (!ReadStrips(file, tags, dib))
        return fail(0, dib);
    return dib;
}

BITMAPINFOHEADER* CFaxImage::ReadTIFF(CFile& file, int pageNumber) {
    ClearImageError();
    if (pageNumber <= 0)
        return nullptr;
    try {
        Reader reader(file);
        DWORD first = 0;
        BYTE signature[2];
        if (!reader.readHeader(first, signature))
            return nullptr;
        PageTags page;
        switch (readPageTags(reader, first, DWORD(pageNumber), page)) {
        case PageLookup::Found:
            break;
        case PageLookup::Looping:
            // A chain that comes back on itself is damage; a caller tells it from a short file.
            return fail(kImageErrorCorrupt);
        case PageLookup::Missing:
        case PageLookup::CutShort:
            return nullptr; // no such page
        case PageLookup::DirectoryCutShort:
            return fail(kImageErrorDataMissing);
        }
        TiffPageTags tags;
        tags.width = page.width;
        tags.height = page.height;
        if (!page.knownSamples())
            return fail(kImageErrorFormat);
        tags.bits = page.bits();
        tags.compression = page.compression.value_or(0);
        tags.photometric = page.photometric;
        // FillOrder 0 takes the first dot from the least significant bit here, as 2 does; the
        // image library's reader takes 0 the other way.
        tags.msbFirst = page.fillOrder != 2u && page.fillOrder != 0u;
        tags.predictor = page.predictor;
        if (tags.compression == 0 || tags.compression > 5)
            return fail(kImageErrorCompression);
        if (tags.compression == 3) {
            // Two-dimensional pages go to the two-dimensional decoder; the uncompressed mode
            // of T.4 is not decoded at all.
            if ((page.t4Options & kT4Uncompressed) != 0)
                return fail(kImageErrorCompression);
            tags.twoDimensional = (page.t4Options & kT4TwoDimensional) != 0;
        }

        if (page.description && page.description->count > 0) {
            std::vector<BYTE> bytes;
            if (!readDescription(reader, *page.description, bytes))
                return fail(kImageErrorDataMissing);
            if (!ReplaceDescription(bytes.data(), std::uint32_t(bytes.size())))
                return nullptr;
        } else {
            m_nDescriptionLength = 0;
        }
        for (auto [entry, target] : {std::pair{&page.xResolution, &m_nXResolution},
                                     std::pair{&page.yResolution, &m_nYResolution}}) {
            if (!*entry)
                continue;
            DWORD numerator = 0, denominator = 0;
            if (!readRational(reader, **entry, numerator, denominator))
                return fail(kImageErrorDataMissing);
            if (denominator == 0)
                return fail(kImageErrorCorrupt);
            *target = LONG(std::min<DWORD>(numerator / denominator, 0x7FFFFFFF));
        }
        m_nResolutionUnit = page.resolutionUnit;

        // Sizes that a 16-bit field would wrap are refused, not cut.
        if (tags.width == 0 || tags.height == 0 || tags.width > kMaxSide || tags.height > kMaxSide)
            return fail(kImageErrorFormat);
        tags.rowsPerStrip = page.rowsInStrip();
        if (!page.stripOffsets || page.stripOffsets->count == 0)
            return fail(kImageErrorFormat);
        if (!readStripLists(reader, page, tags.stripOffsets, tags.stripByteCounts))
            return fail(kImageErrorDataMissing);

        if (tags.bits == 1)
            return ReadBilevelStrips(file, tags);
        if (tags.compression != 1 && tags.compression != 5)
            return fail(kImageErrorCompression);
        switch (tags.photometric) {
        case 0:
        case 1:
            if (tags.bits != 4 && tags.bits != 8)
                return fail(kImageErrorFormat);
            return ReadGrayStrips(file, tags);
        case 3:
            if (tags.bits != 4 && tags.bits != 8)
                return fail(kImageErrorFormat);
            if (!page.colorMap)
                return nullptr;
            if (!reader.readValues(*page.colorMap, tags.colorMap) || tags.colorMap.size() < 3)
                return fail(kImageErrorDataMissing);
            return ReadPaletteStrips(file, tags);
        case 2:
            if (tags.bits != 24 && tags.bits != 8)
                return fail(kImageErrorFormat);
            tags.bits = 24;
            return ReadRGBStrips(file, tags);
        default:
            return nullptr;
        }
    } catch (const CFileException& e) {
        return fail(kImageErrorFile + e.m_cause);
    }
}
