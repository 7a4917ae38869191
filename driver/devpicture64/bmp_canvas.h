// A small 8-bit palette canvas that writes itself as a bottom-up BMP file: the pictures the
// driver's resource modules carry are drawn with it from a few rectangles and gradients.
#pragma once

#include <cstdint>
#include <vector>

namespace orvia::drvart {

struct Rgb {
    std::uint8_t r, g, b;
};

class BmpCanvas {
public:
    // `bits` 8 (256 colours), 4 (16) or 1 (2); every pixel starts as palette entry 0.
    BmpCanvas(int width, int height, int bits = 8);

    // Adds a colour to the palette (or finds it); its index.
    int color(Rgb rgb);
    void fill(int left, int top, int right, int bottom, Rgb rgb);
    // A vertical gradient from `top` to `bottom` colour over the rectangle.
    void gradient(int left, int top, int right, int bottom, Rgb from, Rgb to);
    void frame(int left, int top, int right, int bottom, Rgb rgb);
    void pixel(int x, int y, Rgb rgb);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The whole file: BITMAPFILEHEADER, BITMAPINFOHEADER, palette, rows bottom-up.
    std::vector<unsigned char> bmpFile() const;

private:
    int m_width, m_height, m_bits;
    std::vector<Rgb> m_palette;
    std::vector<std::uint8_t> m_pixels; // palette indexes, top row first
};

} // namespace orvia::drvart
