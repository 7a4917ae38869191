/*
 * Draws flat pictures as palette indexes in memory and turns them into the bytes of a BMP file.
 * Gradients, frames and single pixels all come down to fill, which gets an index from color and
 * writes it over the clipped rectangle. Pixels stay one index per byte, top row first, until
 * bmpFile packs them to the chosen depth and flips the rows. Palette entries are added in order of
 * first use and not removed, so drawing order decides which colours get a place.
 */
#include "driver/devpicture64/bmp_canvas.h"

#include <algorithm>
#include <cstring>

namespace orvia::drvart {

// A size under 1 becomes 1, and a depth other than 4 or 1 becomes 8. Black takes entry 0, so the
// zeroed pixels start black.
BmpCanvas::BmpCanvas(int width, int height, int bits)
    : m_width(std::max(1, width)), m_height(std::max(1, height)),
      m_bits(bits == 4 || bits == 1 ? bits : 8), m_palette{{0, 0, 0}},
      m_pixels(std::size_t(m_width) * std::size_t(m_height), 0) {}

int BmpCanvas::color(Rgb rgb) {
    for (std::size_t i = 0; i < m_palette.size(); ++i)
        if (m_palette[i].r == rgb.r && m_palette[i].g == rgb.g && m_palette[i].b == rgb.b)
            return int(i);
    // At 1 bit the limit is 2: black and the first other colour fit, and a third gets index 1.
    // Indexes thus always fit the depth bmpFile packs them to.
    const std::size_t limit = std::size_t(1) << m_bits;
    if (m_palette.size() == limit)
        return int(limit - 1); // a full palette reuses its last colour
    m_palette.push_back(rgb);
    return int(m_palette.size() - 1);
}

void BmpCanvas::fill(int left, int top, int right, int bottom, Rgb rgb) {
    // Looked up before clipping, so even a rectangle wholly off the canvas can take a palette
    // entry.
    const int index = color(rgb);
    const int x0 = std::max(0, left), x1 = std::min(right, m_width);
    const int y0 = std::max(0, top), y1 = std::min(bottom, m_height);
    // Without this a negative width, cast to size_t, would give memset a huge length.
    if (x0 >= x1)
        return;
    // Row by row with memset: every module that carries pictures draws them all as it loads.
    for (int y = y0; y < y1; ++y)
        std::memset(m_pixels.data() + std::size_t(y) * std::size_t(m_width) + std::size_t(x0),
                    index, std::size_t(x1 - x0));
}

void BmpCanvas::gradient(int left, int top, int right, int bottom, Rgb from, Rgb to) {
    // One less than the row count, so the last row gets exactly `to`: five rows from 0 to 100 give
    // 0, 25, 50, 75, 100. The max avoids dividing by zero for a single row.
    const int span = std::max(1, bottom - top - 1);
    for (int y = top; y < bottom; ++y) {
        auto mix = [&](std::uint8_t a, std::uint8_t b) {
            return std::uint8_t(a + (int(b) - int(a)) * (y - top) / span);
        };
        fill(left, y, right, y + 1, {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)});
    }
}

void BmpCanvas::frame(int left, int top, int right, int bottom, Rgb rgb) {
    fill(left, top, right, top + 1, rgb);
    fill(left, bottom - 1, right, bottom, rgb);
    fill(left, top, left + 1, bottom, rgb);
    fill(right - 1, top, right, bottom, rgb);
}

void BmpCanvas::pixel(int x, int y, Rgb rgb) {
    fill(x, y, x + 1, y + 1, rgb);
}

std::vector<unsigned char> BmpCanvas::bmpFile() const {
    const std::size_t colors = std::size_t(1) << m_bits;
    // Rows are padded to four bytes: 10 pixels at 4 bits are 40 bits, (40 + 31) / 32 = 2, so 8
    // bytes.
    const std::size_t stride = ((std::size_t(m_width) * std::size_t(m_bits) + 31) / 32) * 4;
    const std::size_t offset = 14 + 40 + colors * 4;
    const std::size_t size = offset + stride * std::size_t(m_height);
    // Header fields, palette entries and row padding not written below stay zero.
    std::vector<unsigned char> out(size, 0);
    auto put16 = [&](std::size_t at, unsigned v) {
        out[at] = (unsigned char)v;
        out[at + 1] = (unsigned char)(v >> 8);
    };
    auto put32 = [&](std::size_t at, unsigned long v) {
        for (int i = 0; i < 4; ++i)
            out[at + std::size_t(i)] = (unsigned char)(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, size);
    put32(10, offset);
    put32(14, 40);
    put32(18, unsigned(m_width));
    put32(22, unsigned(m_height)); // positive: bottom-up
    put16(26, 1);
    put16(28, unsigned(m_bits));
    put32(34, stride * std::size_t(m_height));
    put32(38, 2835);
    put32(42, 2835);
    put32(46, colors);
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        out[54 + i * 4] = m_palette[i].b;
        out[54 + i * 4 + 1] = m_palette[i].g;
        out[54 + i * 4 + 2] = m_palette[i].r;
    }
    for (int y = 0; y < m_height; ++y) {
        unsigned char* row = out.data() + offset + std::size_t(m_height - 1 - y) * stride;
        const std::uint8_t* in = m_pixels.data() + std::size_t(y) * std::size_t(m_width);
        if (m_bits == 8) {
            std::memcpy(row, in, std::size_t(m_width));
        } else if (m_bits == 4) {
            // Two pixels a byte, the first in the high half.
            int x = 0;
            for (; x + 1 < m_width; x += 2)
                row[x / 2] = (unsigned char)(in[x] << 4 | in[x + 1]);
            if (x < m_width)
                row[x / 2] = (unsigned char)(in[x] << 4);
        } else {
            // Eight pixels a byte, the first in the top bit.
            for (int x = 0; x < m_width; x += 8) {
                unsigned bits = 0;
                // A width of 10 leaves n = 2 for the second byte, filling bits 7 and 6.
                const int n = std::min(8, m_width - x);
                for (int i = 0; i < n; ++i)
                    bits |= unsigned(in[x + i] & 1) << (7 - i);
                row[x / 8] = (unsigned char)bits;
            }
        }
    }
    return out;
}

} // namespace orvia::drvart
