// Halftoning of colours onto a two-colour device: an ordered threshold matrix tiled from the
// device's origin. One implementation for the graphics layer (a printer page whose driver asks
// for halftoned colours) and the driver engine (EngStretchBlt in its halftone mode).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace orvia::gdi {

class Halftone {
public:
    // A dispersed ordered pattern of size x size cells (1 to 16); each grey level L covers
    // (255 - L) / 255 of a cell in black, to the nearest of its size x size + 1 steps.
    static std::shared_ptr<const Halftone> ordered(int size);
    // A device's own matrix: width x height threshold bytes row by row; a pixel is white where
    // its grey level exceeds the threshold. Black stays black and white white whatever the
    // bytes hold. Null for an empty matrix.
    static std::shared_ptr<const Halftone> fromThresholds(int width, int height,
                                                          const std::uint8_t* thresholds);

    // The grey level (0 black to 255 white) of a colour 0x00RRGGBB (or 0x00BBGGRR: the weights
    // are read from the red-first order).
    static int levelOfRgb(std::uint32_t rgb) {
        const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return int((r * 299 + g * 587 + b * 114 + 500) / 1000);
    }

    // True where a pixel of grey level 0..255 at device pixel (x, y) is white.
    bool white(int level, long x, long y) const {
        const long cx = ((x % m_width) + m_width) % m_width;
        const long cy = ((y % m_height) + m_height) % m_height;
        return std::uint32_t(level) * 257u > m_thresholds[std::size_t(cy * m_width + cx)];
    }
    bool whiteRgb(std::uint32_t rgb, long x, long y) const { return white(levelOfRgb(rgb), x, y); }

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    Halftone(int width, int height) : m_width(width), m_height(height) {}
    int m_width{1};
    int m_height{1};
    // Thresholds on the scale of level x 257 (0 to 65534), so that level 0 is never above one
    // and level 255 always is.
    std::vector<std::uint32_t> m_thresholds;
};

} // namespace orvia::gdi
