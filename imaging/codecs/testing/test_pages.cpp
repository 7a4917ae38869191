/*
 * Draws synthetic pages in memory for codec tests: one-bit pages of text, halftone or dither, and
 * 8-bit gray or RGB pages. The one-bit drawers set bits in a page that starts all zero, which is
 * white, and the halftone and dither both take their tones from the same formula as the photos.
 * The gray and RGB builder first draws a one-bit text page of the same size, then uses its set
 * bits as an ink mask wherever no photo lies. Randomness comes from generators seeded by the
 * caller's seed, so equal arguments repeat the same page within a build.
 */
#include "imaging/codecs/testing/test_pages.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace orvia::codecs::testing {
namespace {

// Darkness 0 (white) to 1 (black) of a photo-like picture: broad shading, waves and a few
// round shapes, so halftones see every tone.
double photoTone(double x, double y, double w, double h) {
    double t = 0.5 + 0.22 * std::sin(x * 0.011 + 2.0 * std::sin(y * 0.004)) * std::cos(y * 0.009) +
               0.25 * ((x / w + y / h) - 1.0);
    // The discs sit 0.2 of the width apart with radius 0.08, so they never overlap; they darken
    // and lighten in turn, fading to nothing at the rim.
    for (int i = 0; i < 4; ++i) {
        const double cx = w * (0.2 + 0.2 * i), cy = h * (0.3 + 0.13 * i), r = w * 0.08;
        const double d = std::hypot(x - cx, y - cy);
        if (d < r)
            t += 0.3 * (1.0 - d / r) * (i % 2 == 0 ? 1 : -1);
    }
    // Shading and waves alone stay within 0.03 to 0.97, but a disc adds or takes up to 0.3, so the
    // sum can leave the range.
    return std::clamp(t, 0.0, 1.0);
}

// The leftmost dot is the top bit: x = 10 sets 0x20 in byte 1. Nothing is checked here, so callers
// must keep x and y on the page.
void setBlack(BilevelPage& page, std::uint32_t x, std::uint32_t y) {
    page.rows[std::size_t(y) * page.rowBytes + x / 8] |= std::uint8_t(0x80 >> (x % 8));
}

// The right and bottom edges are exclusive, and the rectangle is clipped to the page.
void fillRect(BilevelPage& page, int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y < std::min<int>(int(page.height), y1); ++y)
        for (int x = std::max(0, x0); x < std::min<int>(int(page.width), x1); ++x)
            setBlack(page, std::uint32_t(x), std::uint32_t(y));
}

// Lines of glyph-like shapes (stems, bars and bowls of 3-dot strokes) in 12-point lines at
// 300 dpi, with margins, word gaps and short last lines of paragraphs.
void drawText(BilevelPage& page, unsigned seed) {
    std::mt19937 random(seed);
    const int w = int(page.width), h = int(page.height);
    const int margin = w / 16, pitch = 50, xHeight = 20, stroke = 3;
    int line = 0;
    for (int base = margin + 40; base + 20 < h - margin; base += pitch, ++line) {
        if (line % 9 == 8)
            continue; // paragraph gap
        // Lines run in groups of nine: the eighth stops at half width and the ninth is left blank.
        const int end = line % 9 == 7 ? w / 2 : w - margin;
        // The widest glyph is 21 dots, so the 24-dot check keeps each one short of the line's end.
        for (int x = margin; x + 24 < end;) {
            if (random() % 7 == 0) {
                x += 14; // word gap
                continue;
            }
            const int gw = 12 + int(random() % 10);
            const unsigned shape = unsigned(random());
            // Bit 0 raises the left stem alone, so it shows only when bit 1 is set too.
            const int top = base - xHeight - ((shape & 1) ? 9 : 0);
            if (shape & 2)
                fillRect(page, x, top, x + stroke, base); // left stem
            if (shape & 4)
                fillRect(page, x + gw - stroke, base - xHeight, x + gw, base); // right stem
            if (shape & 8)
                fillRect(page, x, base - xHeight, x + gw, base - xHeight + stroke); // top bar
            if (shape & 16)
                fillRect(page, x, base - stroke, x + gw, base); // bottom bar
            if (shape & 32)
                fillRect(page, x, base - xHeight / 2, x + gw, base - xHeight / 2 + stroke);
            // None of the five stroke bits is set, so without this outline the glyph would be
            // blank or a lone descender.
            if ((shape & 62) == 0) { // a bowl
                fillRect(page, x, base - xHeight, x + stroke, base);
                fillRect(page, x + gw - stroke, base - xHeight, x + gw, base);
                fillRect(page, x, base - xHeight, x + gw, base - xHeight + stroke);
                fillRect(page, x, base - stroke, x + gw, base);
            }
            if (shape & 64) // a descender
                fillRect(page, x + gw - stroke, base, x + gw, base + 9);
            x += gw + 4;
        }
    }
}

// A 45-degree clustered-dot screen of 8-dot cells (about 53 lines an inch at 300 dpi).
void drawHalftone(BilevelPage& page) {
    // A step of 8 dots along a diagonal changes x + y by 8√2; dividing by √2 makes that one full
    // turn of the cosine.
    const double w = page.width, h = page.height, period = 8.0, k = 2 * M_PI / period / M_SQRT2;
    for (std::uint32_t y = 8; y + 8 < page.height; ++y)
        for (std::uint32_t x = 8; x + 8 < page.width; ++x) {
            const double u = (double(x) + y) * k, v = (double(x) - y) * k;
            // The two cosines sum to between -2 and 2, which this maps to 0 to 1, the range of the
            // tones.
            const double threshold = (std::cos(u) + std::cos(v)) / 4 + 0.5;
            if (photoTone(x, y, w, h) > threshold)
                setBlack(page, x, y);
        }
}

// Floyd-Steinberg error diffusion: changes on almost every few dots.
void drawDithered(BilevelPage& page) {
    const std::uint32_t w = page.width, h = page.height;
    // Two rows of errors swap roles by the parity of y. Each has a spare cell at both ends, so the
    // spill past the first and last dot needs no test.
    std::vector<float> error(std::size_t(w + 2) * 2, 0.0f);
    for (std::uint32_t y = 0; y < h; ++y) {
        float* now = &error[std::size_t(y % 2) * (w + 2) + 1];
        float* below = &error[std::size_t((y + 1) % 2) * (w + 2) + 1];
        // This buffer still holds the errors of the row before, and must be emptied before new
        // ones are added.
        std::fill(below - 1, below + w + 1, 0.0f);
        for (std::uint32_t x = 0; x < w; ++x) {
            const float want = float(photoTone(x, y, w, h)) + now[x];
            const float got = want > 0.5f ? 1.0f : 0.0f;
            if (got > 0)
                setBlack(page, x, y);
            const float e = want - got;
            now[x + 1] += e * 7 / 16;
            // The cast matters at x = 0, where an unsigned x - 1 would wrap instead of reaching
            // the spare cell at -1.
            below[int(x) - 1] += e * 3 / 16;
            below[x] += e * 5 / 16;
            below[x + 1] += e * 1 / 16;
        }
    }
}

// A scanner's noise: a few levels either way.
class Noise {
public:
    // A zero state would stay zero for good under the shifts and xors; a 32-bit seed can't clear
    // the constant's upper half.
    explicit Noise(unsigned seed) : m_state(0x9E3779B97F4A7C15ull ^ seed) {}
    int next(int spread) {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        // A spread of 3 takes the remainder by 7, 0 to 6, and shifts it to -3 to 3.
        return int(m_state % unsigned(2 * spread + 1)) - spread;
    }

private:
    std::uint64_t m_state;
};

std::uint8_t clampByte(int v) {
    return std::uint8_t(std::clamp(v, 0, 255));
}

} // namespace

const char* nameOf(BilevelKind kind) {
    switch (kind) {
    case BilevelKind::Text:
        return "text";
    case BilevelKind::Halftone:
        return "halftone";
    case BilevelKind::Dithered:
        return "dithered";
    }
    return "?";
}

BilevelPage bilevelPage(BilevelKind kind, std::uint32_t width, std::uint32_t height,
                        unsigned seed) {
    // Rows are padded to whole bytes: 803 dots take 101 bytes, and the last 5 bits stay zero.
    BilevelPage page{width, height, (std::size_t(width) + 7) / 8, {}};
    page.rows.assign(page.rowBytes * height, 0);
    switch (kind) {
    case BilevelKind::Text:
        drawText(page, seed);
        break;
    case BilevelKind::Halftone:
        drawHalftone(page);
        break;
    case BilevelKind::Dithered:
        drawDithered(page);
        break;
    }
    return page;
}

const char* nameOf(ContoneKind kind) {
    return kind == ContoneKind::Letter ? "letter" : "photo";
}

// A letter: paper with noise, grey-black text with soft edges and a colour photo in its upper
// half. A photo: the picture over the whole page.
ContonePage contonePage(ContoneKind kind, std::uint32_t width, std::uint32_t height, int samples,
                        unsigned seed) {
    ContonePage page{width, height, samples, {}};
    page.rows.assign(page.rowBytes() * height, 0);
    BilevelPage text = bilevelPage(BilevelKind::Text, width, height, seed);
    Noise noise(seed);
    const double w = width, h = height;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = &page.rows[std::size_t(y) * page.rowBytes()];
        const std::uint8_t* ink = &text.rows[std::size_t(y) * text.rowBytes];
        for (std::uint32_t x = 0; x < width; ++x) {
            int rgb[3];
            const bool inPhoto =
                kind == ContoneKind::Photo ||
                (y > height / 8 && y < height / 3 && x > width / 2 && x < width - width / 16);
            if (inPhoto) {
                const double t = photoTone(x, y, w, h);
                rgb[0] = int(255 * (1 - t));
                rgb[1] = int(255 * (1 - t) * (0.6 + 0.4 * std::sin(x * 0.003)));
                // Squaring the tone leaves midtones bluish: t = 0.5 gives red 127 but blue 191
                // before noise.
                rgb[2] = int(255 * (1 - t * t));
                for (int& c : rgb)
                    c += noise.next(3);
            } else if (ink[x / 8] & (0x80 >> (x % 8))) {
                rgb[0] = rgb[1] = 35 + noise.next(2);
                rgb[2] = 45 + noise.next(2);
            } else {
                rgb[0] = 250 + noise.next(1);
                rgb[1] = 248 + noise.next(1);
                rgb[2] = 242 + noise.next(1);
            }
            if (samples == 3) {
                for (int c = 0; c < 3; ++c)
                    row[3 * x + c] = clampByte(rgb[c]);
            } else {
                // The weights add up to 256, so the shift restores the 0 to 255 scale: paper of
                // 250, 248, 242 becomes 247. Clamping is still needed, as noise can push photo
                // values past either end.
                row[x] = clampByte((rgb[0] * 77 + rgb[1] * 150 + rgb[2] * 29) >> 8);
            }
        }
    }
    return page;
}

} // namespace orvia::codecs::testing
