/*
 * Turns scanned page images on disk into what the PDF layer embeds. A TIFF is decoded through
 * libtiff into packed 1-bit rows; a JPEG is only walked marker by marker for its size and density.
 * Both paths refuse oversized or unsuitable files with an empty optional, and both bring
 * resolution to one convention: dots per inch, negated when the file gives only a ratio.
 */
#include "platform/pdf/image_files.h"

#include <cstdarg>
#include <fstream>
#include <iterator>
#include <memory>
#include <tiffio.h>

namespace orvia::pdf {
namespace {

// Page files are single scanned pages; anything larger is refused rather than read.
constexpr std::uintmax_t MaxFileBytes = 256u << 20;
// Also holds the width to 4,096,000,000, the height being at least 1, so that width + 7 in the
// stride still fits 32 bits.
constexpr std::uint64_t MaxPixels = 64000ull * 64000ull;

// An empty file gives an empty vector; one that shrinks after its size was taken fails the read.
std::optional<std::vector<std::uint8_t>> readWhole(const std::filesystem::path& file) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size > MaxFileBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

// libtiff reports through these; a damaged page is refused, not half embedded, and nothing is
// printed on the caller's terminal.
int noteError(TIFF*, void* failed, const char*, const char*, va_list) {
    *static_cast<bool*>(failed) = true;
    // Nonzero tells libtiff the message is dealt with, so its global handler is not called as
    // well.
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

} // namespace

std::optional<BilevelPage> readBilevelTiff(const std::filesystem::path& file) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size > MaxFileBytes)
        return std::nullopt;
    // Declared before tif and so destroyed after it: the error handler holds this address and may
    // still write to it while TIFFClose runs.
    bool failed = false;
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                         TIFFOpenOptionsFree);
    if (!options)
        return std::nullopt;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), noteError, &failed);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(MaxFileBytes));
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpenExt(file.c_str(), "r", options.get()));
    if (!tif || failed)
        return std::nullopt;
    auto field16 = [&](ttag_t tag, std::uint16_t fallback) {
        std::uint16_t v = fallback;
        return TIFFGetField(tif.get(), tag, &v) == 1 ? v : fallback;
    };
    BilevelPage page;
    std::uint32_t width = 0, height = 0, group4 = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    std::uint16_t compression = field16(TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // A file without the tag gets 0xFFFF, which fails the range test below: which bit is black is
    // never assumed.
    std::uint16_t photometric = field16(TIFFTAG_PHOTOMETRIC, 0xFFFF);
    if (width == 0 || height == 0 || TIFFIsTiled(tif.get()) ||
        field16(TIFFTAG_BITSPERSAMPLE, 1) != 1 || field16(TIFFTAG_SAMPLESPERPIXEL, 1) != 1 ||
        (compression != COMPRESSION_NONE && compression != COMPRESSION_CCITTFAX4) ||
        photometric > PHOTOMETRIC_MINISBLACK || std::uint64_t{width} * height > MaxPixels)
        return std::nullopt;
    if (compression == COMPRESSION_CCITTFAX4 &&
        TIFFGetField(tif.get(), TIFFTAG_GROUP4OPTIONS, &group4) == 1 &&
        (group4 & GROUP4OPT_UNCOMPRESSED) != 0)
        return std::nullopt; // T.6 with uncompressed mode
    page.info.width = width;
    page.info.height = height;
    page.blackIs1 = photometric == PHOTOMETRIC_MINISWHITE;
    float x = 0, y = 0;
    // Unless both tags are present, both resolutions stay 0. 100 dots per centimetre become 254
    // per inch.
    if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &x) == 1 &&
        TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &y) == 1) {
        std::uint16_t unit = field16(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (unit == RESUNIT_CENTIMETER) {
            x *= 2.54f;
            y *= 2.54f;
        } else if (unit == RESUNIT_NONE) {
            x = -x;
            y = -y;
        }
        page.info.resx = x;
        page.info.resy = y;
    }
    // libtiff hands every row most significant bit first, whatever the file's fill order.
    std::size_t stride = (width + 7) / 8;
    // TIFFReadScanline writes as many bytes as libtiff computes for a row; a larger count than the
    // stride would run past the buffer on the last row.
    if (static_cast<std::size_t>(TIFFScanlineSize(tif.get())) != stride)
        return std::nullopt;
    page.rows.assign(stride * height, 0);
    for (std::uint32_t row = 0; row < height; ++row)
        if (TIFFReadScanline(tif.get(), page.rows.data() + stride * row, row, 0) != 1 || failed)
            return std::nullopt;
    return page;
}

std::optional<ImageInfo> readJpegInfo(const std::filesystem::path& file) {
    auto bytes = readWhole(file);
    if (!bytes || bytes->size() < 4 || (*bytes)[0] != 0xFF || (*bytes)[1] != 0xD8)
        return std::nullopt;
    const auto& b = *bytes;
    ImageInfo info;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF)
            return std::nullopt;
        std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        // The length counts its own two bytes but not the marker's: 16 at offset 2 puts the next
        // marker at 2 + 2 + 16 = 20 and leaves 14 bytes from seg on.
        std::size_t length = b[at + 2] << 8 | b[at + 3];
        if (length < 2 || at + 2 + length > b.size())
            return std::nullopt;
        const std::uint8_t* seg = b.data() + at + 4;
        // The five compared bytes include the zero that ends JFIF. A length of 16 covers seg up to
        // index 13, beyond the unit and density bytes at 7 to 11.
        if (marker == 0xE0 && length >= 16 && std::equal(seg, seg + 5, "JFIF")) {
            float x = static_cast<float>(seg[8] << 8 | seg[9]);
            float y = static_cast<float>(seg[10] << 8 | seg[11]);
            switch (seg[7]) {
            case 1:
                info.resx = x;
                info.resy = y;
                break;
            case 2:
                info.resx = x * 2.54f;
                info.resy = y * 2.54f;
                break;
            default:
                info.resx = -x;
                info.resy = -y;
                break;
            }
        }
        // 0xC0 to 0xCF start a frame, except 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC
        // (arithmetic coding conditioning).
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 8)
                return std::nullopt;
            info.height = seg[1] << 8 | seg[2];
            info.width = seg[3] << 8 | seg[4];
            if (info.width == 0 || info.height == 0)
                return std::nullopt;
            // Returning here keeps the walk out of the compressed scan data, which is not made of
            // length-prefixed segments. A density counts only if its segment came earlier.
            return info;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace orvia::pdf
