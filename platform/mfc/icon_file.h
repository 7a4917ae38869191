// Icon and cursor files (ICO, CUR) as resource bundles carry them: a directory of images, each
// a DIB (1, 4, 8, 24 or 32 bits per pixel, its colour rows followed by the AND mask) or a PNG.
// LoadIcon, LoadImage and LoadCursor take the image that fits the size asked for.
#pragma once

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <span>
#include <vector>

namespace orvia::mfc {

struct IconImageInfo {
    int width{};
    int height{};
    int bitsPerPixel{};
};

struct DecodedIcon {
    QImage picture; // ARGB32, transparent where the mask says so; null when none could be read
    QPoint hotspot; // a cursor's hot spot, (0, 0) for an icon
};

// The images the file's directory lists, in its order; empty for a damaged file.
std::vector<IconImageInfo> iconFileImages(std::span<const unsigned char> file);
// The image of the wanted size (exact, else the nearest larger one, else the largest), of the
// deepest colour among those of that size.
DecodedIcon decodeIconFile(std::span<const unsigned char> file, int wantedWidth, int wantedHeight);
// The image at `index` of the directory at its own size; null for a damaged one.
DecodedIcon decodeIconFileImage(std::span<const unsigned char> file, std::size_t index);

} // namespace orvia::mfc
