// Reading one page of a TIFF document file into the holder: the directory through the image
// library's TIFF structure reader, the strips through the shared fax and LZW codecs. Every
// count, offset and size is checked before it is used; rows no strip reaches stay white.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "fax/engine/tiff_page.h"
#include "imaging/codecs/limited_file_source.h"
#include "imaging/codecs/lzw/lzw.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/tiff_format.h"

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
                if (file.Read(top - std::ptrdiff_t(stride) * y, rowBytes) != rowBytes) {
                    if (!bilevel && oneStrip) {
                        SetImageError(kImageErrorDataMissing);
                        return FALSE;
                    }
                    break;
                }
            }
            break;
        case 2:
        case 3:
        case 4:
            if (DecodeFaxStrip(file, top, width, rows, int(tags.compression),
                               tags.msbFirst ? TRUE : FALSE, tags.twoDimensional, limit) != 0)
                return FALSE;
            if (tags.photometric == 1)
                for (std::uint32_t y = 0; y < rows; ++y)
                    invertRow(top - std::ptrdiff_t(stride) * y, stride);
            break;
        case 5: {
            orvia::codecs::LimitedFileSource source(file, limit);
            if (orvia::codecs::lzw::decode(source, top, -std::ptrdiff_t(stride), rowBytes, rows) !=
                orvia::codecs::lzw::Status::Ok) {
                SetImageError(kImageErrorCorrupt);
                return FALSE;
            }
            break;
        }
        default:
            SetImageError(kImageErrorCompression);
            return FALSE;
        }
        for (std::uint32_t y = 0; y < rows; ++y) {
            BYTE* row = top - std::ptrdiff_t(stride) * y;
            const bool differenced = tags.compression == 5 && tags.predictor == 2;
            if (tags.bits == 24) {
                if (differenced)
                    for (std::uint32_t i = 3; i < width * 3; ++i)
                        row[i] = BYTE(row[i] + row[i - 3]);
                for (std::uint32_t x = 0; x < width; ++x)
                    std::swap(row[3 * x], row[3 * x + 2]);
            } else if (!bilevel && differenced) {
                for (std::uint32_t i = 1; i < rowBytes; ++i)
                    row[i] = BYTE(row[i] + row[i - 1]);
            }
        }
        done += rows;
    }
    // Rows that no strip reaches are white: 1 bits when the table has black first.
    if (bilevel && tags.photometric == 1)
        for (std::uint32_t y = done; y < height; ++y)
            std::fill_n(DIBRowFromTop(dib, y), stride, BYTE(0xFF));
    return TRUE;
}

BITMAPINFOHEADER* CFaxImage::ReadBilevelStrips(CFile& file, const TiffPageTags& tags) {
    BITMAPINFOHEADER* dib = CreateDIB(LONG(tags.width), LONG(tags.height), 1);
    if (dib == nullptr)
        return nullptr;
    const bool blackFirst = tags.photometric == 1;
    DIBColors(dib)[0] = blackFirst ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{255, 255, 255, 0};
    DIBColors(dib)[1] = blackFirst ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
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
        DIBColors(dib)[i] = RGBQUAD{level, level, level, 0};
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
        DIBColors(dib)[i] =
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
        std::optional<DWORD> at = directoryOfPage(reader, first, DWORD(pageNumber));
        if (!at)
            return nullptr; // no such page
        std::vector<Entry> entries;
        DWORD next = 0;
        if (!reader.readDirectory(*at, entries, next))
            return fail(kImageErrorDataMissing);

        TiffPageTags tags;
        const Entry *description = nullptr, *xResolution = nullptr, *yResolution = nullptr,
                    *strips = nullptr, *colorMap = nullptr;
        DWORD unit = 2, t4Options = 0;
        bool rowsGiven = false;
        for (const Entry& e : entries) {
            switch (e.tag) {
            case kImageWidth:
                tags.width = e.value;
                break;
            case kImageLength:
                tags.height = e.value;
                break;
            case kBitsPerSample:
                if (e.count == 1)
                    tags.bits = int(e.value);
                else if (e.count == 3)
                    tags.bits = 24;
                else
                    return fail(kImageErrorFormat);
                break;
            case kCompression:
                tags.compression = e.value;
                break;
            case kPhotometric:
                tags.photometric = e.value;
                break;
            case kFillOrder:
                tags.msbFirst = e.value != 2 && e.value != 0;
                break;
            case kImageDescription:
                description = &e;
                break;
            case kStripOffsets:
                strips = &e;
                break;
            case kRowsPerStrip:
                tags.rowsPerStrip = e.value;
                rowsGiven = true;
                break;
            case kXResolution:
                xResolution = &e;
                break;
            case kYResolution:
                yResolution = &e;
                break;
            case kResolutionUnit:
                unit = e.value;
                break;
            case kPredictor:
                tags.predictor = e.value;
                break;
            case kColorMap:
                colorMap = &e;
                break;
            case kT4Options:
                t4Options = e.value;
                break;
            default:
                break;
            }
        }
        if (tags.compression == 0 || tags.compression > 5)
            return fail(kImageErrorCompression);
        if (tags.compression == 3) {
            // Two-dimensional pages go to the two-dimensional decoder; the uncompressed mode
            // of T.4 is not decoded at all.
            if ((t4Options & kT4Uncompressed) != 0)
                return fail(kImageErrorCompression);
            tags.twoDimensional = (t4Options & kT4TwoDimensional) != 0;
        }

        if (description != nullptr && description->count > 0) {
            std::vector<BYTE> bytes;
            if (description->count <= 4)
                bytes.assign(description->raw, description->raw + description->count);
            else if (!reader.readAt(description->value, description->count, bytes))
                return fail(kImageErrorDataMissing);
            if (!ReplaceDescription(bytes.data(), std::uint32_t(bytes.size())))
                return nullptr;
        } else {
            m_nDescriptionLength = 0;
        }
        for (auto [entry, target] :
             {std::pair{xResolution, &m_nXResolution}, std::pair{yResolution, &m_nYResolution}}) {
            if (entry == nullptr)
                continue;
            std::vector<BYTE> rational;
            if (!reader.readAt(entry->value, 8, rational))
                return fail(kImageErrorDataMissing);
            const DWORD numerator = reader.u32(rational.data());
            const DWORD denominator = reader.u32(rational.data() + 4);
            if (denominator == 0)
                return fail(kImageErrorCorrupt);
            *target = LONG(std::min<DWORD>(numerator / denominator, 0x7FFFFFFF));
        }
        m_nResolutionUnit = unit;

        // Sizes that a 16-bit field would wrap are refused, not cut.
        if (tags.width == 0 || tags.height == 0 || tags.width > kMaxSide || tags.height > kMaxSide)
            return fail(kImageErrorFormat);
        if (!rowsGiven || tags.rowsPerStrip == 0 || tags.rowsPerStrip > tags.height)
            tags.rowsPerStrip = tags.height;
        if (strips == nullptr || strips->count == 0)
            return fail(kImageErrorFormat);
        if (strips->count > reader.length() / 4 + 1 ||
            !reader.readValues(*strips, tags.stripOffsets))
            return fail(kImageErrorDataMissing);

        // Strips are read no further than their byte counts say, when the counts are usable,
        // so a cut strip does not run on into whatever follows it in the file.
        if (const Entry* counts = findEntry(entries, kStripByteCounts);
            counts != nullptr && counts->count == strips->count) {
            std::vector<DWORD> values;
            if (reader.readValues(*counts, values))
                tags.stripByteCounts = std::move(values);
        }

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
            if (colorMap == nullptr)
                return nullptr;
            if (!reader.readValues(*colorMap, tags.colorMap) || tags.colorMap.size() < 3)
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
