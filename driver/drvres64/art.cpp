// The bitmaps of the driver's property sheet, drawn when the module loads: page previews on a
// green ground, layouts, arrows, staple marks and punch holes, trays and the rest, each at the
// size and colour depth its id has. Grey variants are the colour drawing in greys. The icons
// and the cursor are files drawn by art/draw_art.py.
#include "driver/devpicture64/bmp_canvas.h"
#include "driver/drvres64/resource_tables.h"

#include <algorithm>
#include <deque>
#include <vector>

extern const std::span<const IconResource> kDrvresIcons;
extern const std::span<const CursorResource> kDrvresCursors;

namespace orvia::drvres {

namespace {

using drvart::BmpCanvas;
using drvart::Rgb;

enum class Subject {
    Arrow,        // a downward arrow on green
    PreviewFrame, // a light-blue screen above a grey bar
    Panel,        // an empty framed panel
    Banner,       // dark blue with coloured blocks
    Ground,       // the green preview ground
    Page,         // a green page with a turned-up corner
    BlankPage,    // a white page
    Sample,       // a page with a picture and text lines
    Grid,         // a sheet of n x m page previews
    OrderArrow,   // page-order arrows
    FitPage,      // a page with arrows at its corners
    Cross,        // a red cross
    Staple,       // staple marks on a page
    Punch,        // punch holes on a page
};

struct Picture {
    UINT id;
    int width, height, bits;
    Subject subject;
    int a = 0, b = 0; // the subject's detail: columns and rows, a direction, a position
    bool grey = false;
};

constexpr int kLandW = 162, kLandH = 108, kPortW = 116, kPortH = 158;
constexpr Rgb kGreen{0x4C, 0xA0, 0x5C}, kWhite{0xFF, 0xFF, 0xFF}, kDark{0x30, 0x30, 0x38};
constexpr Rgb kRed{0xD0, 0x20, 0x20}, kBlue{0x30, 0x60, 0xC8}, kSky{0xA8, 0xD4, 0xF4};

Rgb tone(Rgb c, bool grey) {
    if (!grey)
        return c;
    const auto y = std::uint8_t((c.r * 30 + c.g * 59 + c.b * 11) / 100);
    return {y, y, y};
}

void page(BmpCanvas& c, int l, int t, int r, int b, Rgb paper, bool grey) {
    c.fill(l, t, r, b, tone(paper, grey));
    c.frame(l, t, r, b, tone(kDark, grey));
}

void arrow(BmpCanvas& c, int cx, int cy, int size, int direction, Rgb color) {
    // 0 down, 1 up, 2 right, 3 left: a shaft and a head of shrinking lines.
    for (int i = 0; i < size; ++i) {
        const int half = i < size / 2 ? size / 8 : (size - i) / 2;
        const int along = i - size / 2;
        switch (direction) {
        case 0:
            c.fill(cx - half, cy + along, cx + half + 1, cy + along + 1, color);
            break;
        case 1:
            c.fill(cx - half, cy - along, cx + half + 1, cy - along + 1, color);
            break;
        case 2:
            c.fill(cx + along, cy - half, cx + along + 1, cy + half + 1, color);
            break;
        default:
            c.fill(cx - along, cy - half, cx - along + 1, cy + half + 1, color);
            break;
        }
    }
}

std::vector<unsigned char> draw(const Picture& p) {
    BmpCanvas c(p.width, p.height, p.bits);
    const int w = p.width, h = p.height;
    const bool g = p.grey;
    switch (p.subject) {
    case Subject::Arrow:
        c.fill(0, 0, w, h, kGreen);
        arrow(c, w / 2, h / 2, h - 8, 0, kWhite);
        break;
    case Subject::PreviewFrame:
        c.fill(0, 0, w, h, {0xC0, 0xC0, 0xC0});
        c.fill(6, 6, w - 6, h - 40, kSky);
        c.fill(6, h - 34, w - 6, h - 6, {0x80, 0x80, 0x80});
        break;
    case Subject::Panel:
        c.fill(0, 0, w, h, {0xEE, 0xE4, 0xCC});
        c.frame(7, 37, w - 7, h - 51, {0xA0, 0x98, 0x80});
        break;
    case Subject::Banner:
        c.fill(0, 0, w, h, {0x10, 0x1C, 0x50});
        for (int i = 0; i < 6; ++i)
            c.fill(
                20 + i * 40, h - 60, 50 + i * 40, h - 30,
                {std::uint8_t(60 + i * 30), std::uint8_t(200 - i * 25), std::uint8_t(90 + i * 20)});
        c.fill(20, 20, 120, 50, kWhite); // the logo's place
        break;
    case Subject::Ground:
        c.fill(0, 0, w, h, kGreen);
        break;
    case Subject::Page:
        c.fill(0, 0, w, h, kGreen);
        page(c, w / 6, h / 10, w - w / 6, h - h / 10, kWhite, false);
        c.fill(w - w / 6 - 12, h / 10, w - w / 6, h / 10 + 12, {0xD0, 0xD0, 0xD0});
        break;
    case Subject::BlankPage:
        c.fill(0, 0, w, h, kWhite);
        c.frame(0, 0, w, h, kDark);
        break;
    case Subject::Sample:
        page(c, 0, 0, w, h, kWhite, g);
        c.fill(w / 8, h / 8, w / 2, h / 2, tone(kBlue, g));
        c.fill(w / 4, h / 4, w / 2 - 4, h / 2 - 4, tone(kRed, g));
        for (int y = h / 2 + 6; y < h - 6; y += 6)
            c.fill(w / 8, y, w - w / 8, y + 2, tone(kDark, g));
        break;
    case Subject::Grid: {
        c.fill(0, 0, w, h, tone(kGreen, g));
        const int cols = p.a, rows = p.b;
        const int cw = (w - 8) / cols, ch = (h - 8) / rows;
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < cols; ++col) {
                const int l = 4 + col * cw, t = 4 + r * ch;
                page(c, l + 1, t + 1, l + cw - 1, t + ch - 1, kWhite, g);
                c.fill(l + cw / 4, t + ch / 4, l + cw / 2, t + ch / 2, tone(kBlue, g));
            }
        break;
    }
    case Subject::OrderArrow:
        c.fill(0, 0, w, h, kGreen);
        if (p.a < 4) {
            arrow(c, w / 2, h / 2, std::min(w, h) - 10, p.a, kWhite);
        } else { // zig-zag: rows or columns joined by a diagonal
            const int order = p.a - 4;
            const bool rowsFirst = order < 2;
            for (int i = 0; i < 2; ++i) {
                if (rowsFirst)
                    c.fill(w / 6, h / 3 + i * h / 3 - 1, w - w / 6, h / 3 + i * h / 3 + 2, kWhite);
                else
                    c.fill(w / 3 + i * w / 3 - 1, h / 6, w / 3 + i * w / 3 + 2, h - h / 6, kWhite);
            }
            arrow(c, w / 2, h / 2, std::min(w, h) / 2, order % 2 ? 3 : 2, kWhite);
        }
        break;
    case Subject::FitPage:
        page(c, 4, 4, w - 4, h - 4, kWhite, g);
        c.fill(w / 3, h / 3, w - w / 3, h - h / 3, tone(kBlue, g));
        for (int i = 0; i < 4; ++i)
            c.fill(i % 2 ? w - 8 : 2, i / 2 ? h - 8 : 2, (i % 2 ? w - 8 : 2) + 6,
                   (i / 2 ? h - 8 : 2) + 6, tone(kRed, g));
        break;
    case Subject::Cross:
        c.fill(0, 0, w, h, kWhite);
        for (int i = 4; i < w - 4; ++i) {
            c.fill(i - 3, i - 3, i + 3, i + 3, kRed);
            c.fill(w - i - 3, i - 3, w - i + 3, i + 3, kRed);
        }
        break;
    case Subject::Staple: {
        c.fill(0, 0, w, h, kGreen);
        page(c, 8, 8, w - 8, h - 8, kWhite, false);
        // 0 top left, 1 top right, 2 left edge, 3 right edge, 4 top edge, 5 centre fold
        auto mark = [&](int x, int y, bool across) {
            c.fill(x, y, x + (across ? 14 : 3), y + (across ? 3 : 14), kDark);
        };
        switch (p.b) {
        case 0:
            mark(12, 12, true);
            break;
        case 1:
            mark(w - 26, 12, true);
            break;
        case 2:
            mark(12, h / 3, false), mark(12, 2 * h / 3 - 14, false);
            break;
        case 3:
            mark(w - 15, h / 3, false), mark(w - 15, 2 * h / 3 - 14, false);
            break;
        case 4:
            mark(w / 3, 12, true), mark(2 * w / 3 - 14, 12, true);
            break;
        default:
            mark(w / 2 - 1, h / 3, false), mark(w / 2 - 1, 2 * h / 3 - 14, false);
            break;
        }
        break;
    }
    case Subject::Punch: {
        c.fill(0, 0, w, h, kGreen);
        page(c, 8, 8, w - 8, h - 8, kWhite, false);
        const int holes = p.b, edge = p.a; // edge 0 left, 1 top, 2 right
        for (int i = 0; i < holes; ++i) {
            const int along = (i + 1) * (edge == 1 ? w : h) / (holes + 1);
            const int x = edge == 0 ? 14 : edge == 2 ? w - 20 : along - 3;
            const int y = edge == 1 ? 14 : along - 3;
            c.fill(x, y, x + 6, y + 6, kDark);
        }
        break;
    }
    }
    return c.bmpFile();
}

// Landscape and portrait sizes of a page family.
Picture land(UINT id, Subject s, int bits = 8) {
    return {id, kLandW, kLandH, bits, s};
}
Picture port(UINT id, Subject s, int bits = 8) {
    return {id, kPortW, kPortH, bits, s};
}

std::vector<Picture> pictures() {
    std::vector<Picture> v;
    v.push_back({2500, 38, 63, 8, Subject::Arrow});
    v.push_back({2510, 260, 374, 8, Subject::PreviewFrame});
    v.push_back({2511, 260, 338, 8, Subject::PreviewFrame});
    v.push_back({2512, 215, 227, 8, Subject::Panel});
    v.push_back({2521, 289, 255, 8, Subject::Banner});
    v.push_back({2530, 8, 8, 8, Subject::Ground});
    v.push_back(land(2540, Subject::Page));
    v.push_back(port(2541, Subject::Page));
    v.push_back(land(2550, Subject::BlankPage, 4));
    v.push_back(port(2551, Subject::BlankPage, 4));
    v.push_back({2560, 142, 88, 8, Subject::Sample});
    v.push_back({2561, 142, 88, 8, Subject::Sample, 0, 0, true});
    v.push_back({2562, 96, 138, 8, Subject::Sample});
    v.push_back({2563, 96, 138, 8, Subject::Sample, 0, 0, true});
    // Pages per sheet: landscape colour and grey, portrait colour and grey, per count.
    const int grids[6][2] = {{2, 1}, {2, 2}, {3, 2}, {4, 2}, {3, 3}, {4, 4}};
    for (int n = 0; n < 6; ++n)
        for (int k = 0; k < 4; ++k) {
            Picture p = k < 2 ? land(UINT(2564 + 4 * n + k), Subject::Grid)
                              : port(UINT(2564 + 4 * n + k), Subject::Grid);
            p.a = k < 2 ? grids[n][0] : grids[n][1];
            p.b = k < 2 ? grids[n][1] : grids[n][0];
            p.grey = k % 2 == 1;
            v.push_back(p);
        }
    for (int d = 0; d < 4; ++d) { // down, up (portrait); right, left (landscape)
        Picture p = d < 2 ? port(UINT(2600 + d), Subject::OrderArrow, d < 3 ? 4 : 8)
                          : land(UINT(2600 + d), Subject::OrderArrow, d < 3 ? 4 : 8);
        p.a = d;
        v.push_back(p);
    }
    for (int z = 0; z < 8; ++z) {
        Picture p = z < 4 ? port(UINT(2604 + z), Subject::OrderArrow)
                          : land(UINT(2604 + z), Subject::OrderArrow);
        p.a = 4 + z % 4;
        v.push_back(p);
    }
    v.push_back({2620, 36, 48, 8, Subject::FitPage});
    v.push_back({2621, 36, 48, 8, Subject::FitPage, 0, 0, true});
    // Posters: 1 x 2 portrait, 2 x 1 landscape, then landscape and portrait pairs of 2, 3, 4.
    auto poster = [&](UINT id, bool landscape, int cols, int rows, bool grey) {
        Picture p = landscape ? land(id, Subject::Grid) : port(id, Subject::Grid);
        p.a = cols;
        p.b = rows;
        p.grey = grey;
        v.push_back(p);
    };
    poster(2630, false, 1, 2, false);
    poster(2631, false, 1, 2, true);
    poster(2632, true, 2, 1, false);
    poster(2633, true, 2, 1, true);
    for (int n = 2; n <= 4; ++n) {
        const UINT base = UINT(2634 + 4 * (n - 2));
        poster(base, true, n, n, false);
        poster(base + 1, true, n, n, true);
        poster(base + 2, false, n, n, false);
        poster(base + 3, false, n, n, true);
    }
    // Zoom previews: landscape pair, portrait pair, for each of six sizes.
    const int zoomLand[6][2] = {{33, 20}, {67, 40}, {101, 60}, {202, 121}, {337, 202}, {472, 283}};
    const int zoomPort[6][2] = {{22, 32}, {44, 65}, {66, 98}, {133, 196}, {222, 327}, {311, 458}};
    for (int s = 0; s < 6; ++s)
        for (int k = 0; k < 4; ++k) {
            const int* size = k < 2 ? zoomLand[s] : zoomPort[s];
            v.push_back(
                {UINT(2651 + 4 * s + k), size[0], size[1], 8, Subject::Sample, 0, 0, k % 2 == 1});
        }
    v.push_back({2680, 48, 48, 4, Subject::Cross});
    for (int pos = 0; pos < 6; ++pos)
        for (int k = 0; k < 2; ++k) {
            const UINT id = UINT(2800 + 2 * pos + k);
            Picture p = k == 0 ? land(id, Subject::Staple, id >= 2810 ? 8 : 4)
                               : port(id, Subject::Staple, id >= 2810 ? 8 : 4);
            p.b = pos;
            v.push_back(p);
        }
    for (int edge = 0; edge < 3; ++edge) // left, top, right
        for (int holes = 2; holes <= 4; ++holes)
            for (int k = 0; k < 2; ++k) {
                const UINT id = UINT(2851 + edge * 6 + (holes - 2) * 2 + k);
                Picture p = k == 0 ? land(id, Subject::Punch, 4) : port(id, Subject::Punch, 4);
                p.a = edge;
                p.b = holes;
                v.push_back(p);
            }
    return v;
}

struct Art {
    std::deque<std::vector<unsigned char>> files;
    std::vector<BitmapResource> table;
    Art() {
        for (const Picture& p : pictures()) {
            files.push_back(draw(p));
            table.push_back({p.id, files.back()});
        }
    }
};

} // namespace

std::span<const BitmapResource> pictureTable() {
    static const Art art;
    return art.table;
}

std::span<const IconResource> iconTable() {
    return kDrvresIcons;
}

std::span<const CursorResource> cursorTable() {
    return kDrvresCursors;
}

} // namespace orvia::drvres
