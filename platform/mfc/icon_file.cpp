// The ICO and CUR reader: the directory, then one image as a DIB with its mask, or a PNG.
// Every offset and size is checked against the file, so a damaged file gives no picture.
#include "platform/mfc/icon_file.h"

#include <cstring>

namespace orvia::mfc {

namespace {

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeader = 40;

// Puts the low byte first whatever the host's byte order. There is no range check here: the caller
// must already know that `at + 1` (`at + 3` for the 32-bit read) lies inside `f`.
std::uint32_t iconU16(std::span<const unsigned char> f, std::size_t at) {
    return std::uint32_t(f[at]) | std::uint32_t(f[at + 1]) << 8;
}
std::uint32_t iconU32(std::span<const unsigned char> f, std::size_t at) {
    return iconU16(f, at) | iconU16(f, at + 2) << 16;
}

// An entry leaves iconDirectory only once its offset and size lie inside the file, so decodeEntry
// takes its bytes without another test. Width and height are the directory's claim; the decoded
// picture can have other dimensions.
struct IconEntry {
    int width, height;
    int bits;       // from the image itself where the directory leaves it open
    int hotX, hotY; // a cursor's hot spot
    std::size_t size, offset;
};

bool isPngImage(std::span<const unsigned char> image) {
    static const unsigned char magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return image.size() >= 8 && std::memcmp(image.data(), magic, 8) == 0;
}

// The directory; empty when the file is not an icon or cursor file or an entry lies outside it.
std::vector<IconEntry> iconDirectory(std::span<const unsigned char> f) {
    // The length test must come first, because the reads of the header words rely on it.
    if (f.size() < kDirectoryHeader || iconU16(f, 0) != 0) {
        return {};
    }
    // 1 is an icon file, 2 a cursor file. The whole table must fit before any entry is read: three
    // images need 6 + 3 * 16 = 54 bytes.
    const std::uint32_t kind = iconU16(f, 2);
    const std::size_t count = iconU16(f, 4);
    if ((kind != 1 && kind != 2) || count == 0 ||
        f.size() < kDirectoryHeader + count * kEntrySize) {
        return {};
    }
    std::vector<IconEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kDirectoryHeader + i * kEntrySize;
        IconEntry e{};
        // One byte cannot hold 256, so a stored 0 stands for it.
        e.width = f[at] ? f[at] : 256;
        e.height = f[at + 1] ? f[at + 1] : 256;
        e.size = iconU32(f, at + 8);
        e.offset = iconU32(f, at + 12);
        // The offset is tested first so that the subtraction cannot wrap, and comparing the size
        // with what remains avoids a sum. One bad entry rejects the whole file, not just that
        // image.
        if (e.offset > f.size() || e.size > f.size() - e.offset || e.size < 8) {
            return {};
        }
        const auto image = f.subspan(e.offset, e.size);
        // In a cursor these two words are the hot spot. In an icon file they mean something else,
        // so there the hot spot stays (0, 0).
        if (kind == 2) {
            e.hotX = int(iconU16(f, at + 4));
            e.hotY = int(iconU16(f, at + 6));
        }
        if (isPngImage(image)) {
            // A PNG is not decoded here; it simply ranks with the deepest DIBs when decodeIconFile
            // compares colour depth.
            e.bits = 32;
        } else if (image.size() >= kInfoHeader) {
            // The 40-byte minimum is what lets decodeDib read its fixed header fields without
            // checking the length again.
            e.bits = int(iconU16(image, 14));
        } else {
            return {};
        }
        entries.push_back(e);
    }
    return entries;
}

// A DIB image with its AND mask: the header's height counts both.
QImage decodeDib(std::span<const unsigned char> image) {
    const std::uint32_t headerSize = iconU32(image, 0);
    const auto width = std::int32_t(iconU32(image, 4));
    const auto doubled = std::int32_t(iconU32(image, 8));
    const int bits = int(iconU16(image, 14));
    const std::uint32_t compression = iconU32(image, 16);
    // Only uncompressed images up to 256 pixels a side pass; 512 is that limit with the mask's
    // half of the height added. The bounds also keep the size sums below small.
    if (headerSize < kInfoHeader || headerSize > image.size() || width <= 0 || width > 256 ||
        doubled <= 0 || doubled > 512 || compression != 0 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        return {};
    }
    const int height = doubled / 2;
    // A count of 0 means a full palette, and one too large for the depth is treated the same way:
    // 4 bits give 16 colours. Deeper images have no table to index.
    std::size_t colours = bits <= 8 ? iconU32(image, 32) : 0;
    if (bits <= 8 && (colours == 0 || colours > (1u << bits))) {
        colours = std::size_t(1) << bits;
    }
    const std::size_t tableAt = headerSize;
    // Rows are padded to four bytes. At width 17 and 24 bits, 408 bits round up to 13 words, so 52
    // bytes; the mask row of 17 bits takes 4.
    const std::size_t rowBytes = (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4;
    const std::size_t maskRow = (std::size_t(width) + 31) / 32 * 4;
    const std::size_t bitsAt = tableAt + colours * 4;
    const std::size_t maskAt = bitsAt + rowBytes * std::size_t(height);
    if (maskAt > image.size()) {
        return {};
    }
    // A 32-bit image may leave its mask out; any other needs it.
    const bool hasMask = maskAt + maskRow * std::size_t(height) <= image.size();
    if (!hasMask && bits != 32) {
        return {};
    }
    // Some 32-bit images leave every alpha byte at 0 and would come out invisible. Alpha therefore
    // counts only if at least one byte is set; otherwise the mask decides, or the picture is
    // opaque when it has none.
    bool anyAlpha = false;
    if (bits == 32) {
        for (int y = 0; y < height && !anyAlpha; ++y) {
            for (int x = 0; x < width; ++x) {
                if (image[bitsAt + std::size_t(y) * rowBytes + std::size_t(x) * 4 + 3] != 0) {
                    anyAlpha = true;
                    break;
                }
            }
        }
    }
    QImage out(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up.
        const std::size_t row = bitsAt + std::size_t(height - 1 - y) * rowBytes;
        const std::size_t mrow = maskAt + std::size_t(height - 1 - y) * maskRow;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            std::uint32_t b = 0, g = 0, r = 0, a = 255;
            if (bits <= 8) {
                const std::size_t bit = std::size_t(x) * std::size_t(bits);
                // Pixels are packed from the high bits down. With 4 bits and x = 3, bit is 12:
                // byte 1, shifted by 8 - 4 - 4 = 0, which picks the low half.
                const unsigned v =
                    (image[row + bit / 8] >> (8 - bits - int(bit % 8))) & ((1u << bits) - 1);
                // An index beyond a short colour table stays black instead of reading pixel data
                // as a colour.
                if (v < colours) {
                    const std::size_t c = tableAt + std::size_t(v) * 4;
                    b = image[c];
                    g = image[c + 1];
                    r = image[c + 2];
                }
            } else {
                const std::size_t p = row + std::size_t(x) * std::size_t(bits / 8);
                b = image[p];
                g = image[p + 1];
                r = image[p + 2];
                if (bits == 32 && anyAlpha) {
                    a = image[p + 3];
                }
            }
            // Where real alpha is in use the mask is ignored, so soft edges are not cut off.
            // Otherwise a set mask bit makes the pixel transparent.
            if (hasMask && !(bits == 32 && anyAlpha)) {
                if ((image[mrow + std::size_t(x) / 8] >> (7 - x % 8)) & 1) {
                    a = 0;
                }
            }
            line[x] = a ? qRgba(int(r), int(g), int(b), int(a)) : 0;
        }
    }
    return out;
}

// `e` must come from iconDirectory on this same file. The hot spot is in the image's own pixels,
// and a PNG that cannot be read gives a null picture.
DecodedIcon decodeEntry(std::span<const unsigned char> file, const IconEntry& e) {
    const auto image = file.subspan(e.offset, e.size);
    DecodedIcon d;
    if (isPngImage(image)) {
        d.picture = QImage::fromData(image.data(), int(image.size()), "PNG")
                        .convertToFormat(QImage::Format_ARGB32);
    } else {
        d.picture = decodeDib(image);
    }
    d.hotspot = QPoint(e.hotX, e.hotY);
    return d;
}

} // namespace

std::vector<IconImageInfo> iconFileImages(std::span<const unsigned char> file) {
    std::vector<IconImageInfo> out;
    for (const IconEntry& e : iconDirectory(file)) {
        out.push_back({e.width, e.height, e.bits});
    }
    return out;
}

DecodedIcon decodeIconFile(std::span<const unsigned char> file, int wantedWidth, int wantedHeight) {
    const std::vector<IconEntry> entries = iconDirectory(file);
    // Points into `entries`, which must stay unchanged until the chosen image is decoded.
    const IconEntry* best = nullptr;
    // Exact size first, then the smallest larger one (scaled down looks better than up), then
    // the largest; among equal sizes the deepest colour.
    auto rank = [&](const IconEntry& e) {
        if (e.width == wantedWidth && e.height == wantedHeight) {
            return 0;
        }
        return e.width >= wantedWidth && e.height >= wantedHeight ? 1 : 2;
    };
    auto better = [&](const IconEntry& e, const IconEntry& than) {
        if (rank(e) != rank(than)) {
            return rank(e) < rank(than);
        }
        if (e.width != than.width) {
            return rank(e) == 1 ? e.width < than.width : e.width > than.width;
        }
        return e.bits > than.bits;
    };
    // The comparison is strict, so of two entries equal in rank, width and depth the earlier one
    // in the file is kept.
    for (const IconEntry& e : entries) {
        if (!best || better(e, *best)) {
            best = &e;
        }
    }
    if (!best) {
        return {};
    }
    DecodedIcon d = decodeEntry(file, *best);
    // This goes by the decoded size, not the directory's. The hot spot shrinks or grows with the
    // picture and is cut to whole pixels: from 64 to 32, 11 becomes 5.
    if (!d.picture.isNull() &&
        (d.picture.width() != wantedWidth || d.picture.height() != wantedHeight) &&
        wantedWidth > 0 && wantedHeight > 0) {
        const double sx = double(wantedWidth) / d.picture.width();
        const double sy = double(wantedHeight) / d.picture.height();
        d.picture = d.picture.scaled(wantedWidth, wantedHeight, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
        d.hotspot = QPoint(int(best->hotX * sx), int(best->hotY * sy));
    }
    return d;
}

DecodedIcon decodeIconFileImage(std::span<const unsigned char> file, std::size_t index) {
    const std::vector<IconEntry> entries = iconDirectory(file);
    return index < entries.size() ? decodeEntry(file, entries[index]) : DecodedIcon{};
}

} // namespace orvia::mfc
