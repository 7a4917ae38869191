// Where a page goes on its sheet side: the target rectangle the page's picture is mapped onto
// and the cell it belongs to, for poster tiles, zoom, booklet and n-up (normal and fit too).
// Positions are dots at the collection's resolution; integer divisions truncate.
#include "driver/emfplay/collections.h"
#include "driver/emfplay/job_reader.h"

#include <algorithm>
#include <cmath>

namespace orvia::emfplay {

namespace {

RECT rectOf(int left, int top, int width, int height) {
    return RECT{left, top, left + width, top + height};
}

// Anything other than portrait turns into portrait.
int turned(int orientation) {
    return orientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

} // namespace

// An unknown paper gives a default geometry rather than a partly filled one; the place methods
// test the sizes before dividing by them.
PaperGeometry PageCollection::geometry(int paper, int width, int length, int orientation) const {
    PaperGeometry g;
    if (!reader.paperGeometry(paper, width, length, orientation, wResolution, g)) {
        return PaperGeometry{};
    }
    return g;
}

// The first match wins: poster, then zoom, then booklet, then n-up, which also handles the plain
// single page. Slots count from 1, and zoom ignores them.
Placement PageCollection::place(int slot) {
    if (wPosterCols > 1 || wPosterRows > 1) {
        return placePoster(slot);
    }
    if (dwLayout & kLayoutZoom) {
        return placeZoom(slot);
    }
    if (wBookletType != 0) {
        return placeBooklet(slot);
    }
    return placeNup(slot);
}

// The target is the whole enlarged picture, shifted so that the part for this slot's tile falls on
// the sheet; the rest lies outside the cell. The devmode must be set, as in the other place
// methods.
Placement PageCollection::placePoster(int slot) {
    wScale = 100;
    const DEVMODEA& pub = pubOf(*devmode);
    const PaperGeometry P =
        geometry(pub.dmPaperSize, pub.dmPaperWidth, pub.dmPaperLength, pub.dmOrientation);
    int a = wPosterCols, b = std::max<int>(wPosterRows, 1);
    int sheetOrientation = pub.dmOrientation;
    // An uneven grid uses sheets turned against the page, with the longer count along the page's
    // longer side. A portrait page with 2 columns and 1 row becomes 1 column of 2 landscape
    // sheets.
    if (a != b) {
        sheetOrientation = turned(pub.dmOrientation);
        if ((a > b && pub.dmOrientation != DMORIENT_LANDSCAPE) ||
            (a <= b && pub.dmOrientation != DMORIENT_PORTRAIT)) {
            std::swap(a, b);
        }
    }
    const DevmodeBytes& d = *devmode;
    const bool own = priv16(d, priv::kOutPaper) != 0;
    const PaperGeometry S =
        own ? geometry(priv16(d, priv::kOutPaper), priv16(d, priv::kOutPaperWidth),
                       priv16(d, priv::kOutPaperLength), sheetOrientation)
            : geometry(pub.dmPaperSize, pub.dmPaperWidth, pub.dmPaperLength, sheetOrientation);
    const int o = wPosterOverlap;
    Placement p;
    p.cell = RECT{0, 0, S.w, S.h};
    if (P.w <= 0 || P.h <= 0 || S.w <= 0 || S.h <= 0) {
        p.target = p.cell;
        return p;
    }
    // Percent at which the page fills the joined sheets less their overlaps. For 2 sheets of 5000
    // dots, overlap 100 and a page of 2500, this is (1,000,000 - 10,000) / 2500 = 396. The smaller
    // of the two directions is used, so the picture keeps its proportions.
    const std::int64_t across =
        (std::int64_t(S.w) * a * 100 - std::int64_t(o) * (a - 1) * 100) / P.w;
    const std::int64_t down = (std::int64_t(S.h) * b * 100 - std::int64_t(o) * (b - 1) * 100) / P.h;
    const int scale = int(std::max<std::int64_t>(1, std::min(across, down)));
    wScale2 = WORD(std::min(scale, 0xFFFF));
    const int W = int(std::int64_t(scale) * P.w / 100), H = int(std::int64_t(scale) * P.h / 100);
    if (slot < 1 || slot > a * b) {
        p.target = p.cell;
        return p;
    }
    // Tiles run row by row: with 2 columns, slot 3 is row 2, column 1.
    const int i = (slot - 1) / a + 1, j = (slot - 1) % a + 1;
    // Centres the picture on the joined sheets, then steps back one sheet less the overlap per
    // column. In the example above the picture is 9900 dots wide, so the left edge is 0 for column
    // 1 and -4900 for column 2.
    const int left = (S.w * a - o * (a - 1) - W) / 2 - (S.w - o) * (j - 1);
    const int top = (S.h * b - o * (b - 1) - H) / 2 - (S.h - o) * (i - 1);
    p.target = rectOf(left, top, W, H);
    return p;
}

Placement PageCollection::placeZoom(int) {
    const int z = wZoom ? wZoom : 100;
    // With this feature bit wScale reports 100 while wScale2 still carries the real zoom, so the
    // two must not be swapped.
    wScale = (reader.flPlayerFeatures2 & 0x800) ? 100 : WORD(z);
    wScale2 = WORD(z);
    const DEVMODEA& pub = pubOf(*devmode);
    const DevmodeBytes& d = *devmode;
    const PaperGeometry P =
        geometry(pub.dmPaperSize, pub.dmPaperWidth, pub.dmPaperLength, pub.dmOrientation);
    const PaperGeometry S =
        priv16(d, priv::kOutPaper)
            ? geometry(priv16(d, priv::kOutPaper), priv16(d, priv::kOutPaperWidth),
                       priv16(d, priv::kOutPaperLength), pub.dmOrientation)
            : P;
    rcFullArea = RECT{0, 0, S.w, S.h};
    bFullArea = true;
    const int W = int(std::int64_t(z) * P.w / 100), H = int(std::int64_t(z) * P.h / 100);
    // Negative when the zoomed page is larger than the sheet. Centring then crops both sides
    // alike: 4000 - 6000 gives -2000 and a left edge of -1000.
    const int dx = S.w - W, dy = S.h - H;
    int x = 0, y = 0;
    // The low four bits number the anchors row by row: 0 is top left, 4 the centre, 8 bottom
    // right. Values above 8 fall back to top left.
    switch (wZoomAnchor & 0xF) {
    case 1:
        x = dx / 2;
        break;
    case 2:
        x = dx;
        break;
    case 3:
        y = dy / 2;
        break;
    case 4:
        x = dx / 2;
        y = dy / 2;
        break;
    case 5:
        x = dx;
        y = dy / 2;
        break;
    case 6:
        y = dy;
        break;
    case 7:
        x = dx / 2;
        y = dy;
        break;
    case 8:
        x = dx;
        y = dy;
        break;
    default:
        break;
    }
    Placement p;
    p.target = rectOf(x, y, W, H);
    p.cell = RECT{0, 0, S.w, S.h};
    return p;
}

Placement PageCollection::placeBooklet(int slot) {
    const DEVMODEA& pub = pubOf(*devmode);
    const int outPaper = wOutPaperSize ? wOutPaperSize : pub.dmPaperSize;
    const PaperGeometry P =
        geometry(pub.dmPaperSize, pub.dmPaperWidth, pub.dmPaperLength, pub.dmOrientation);
    const bool portrait = wOrientation == DMORIENT_PORTRAIT;
    const int g = wGutter;
    Placement p;
    if (wNup != 2) {
        // One page per side: the page fills the printable area, scaled to leave the gutter.
        const PaperGeometry S = geometry(outPaper, wOutPaperWidth, wOutPaperLength, wOrientation);
        p.cell = p.target = RECT{0, 0, S.w, S.h};
        if (P.w > 0 && P.h > 0) {
            const std::int64_t across = std::int64_t(portrait ? S.w - g : S.w) * 100 / P.w;
            const std::int64_t down = std::int64_t(portrait ? S.h : S.h - g) * 100 / P.h;
            wScale = WORD(std::clamp<std::int64_t>(std::min(across, down), 1, 0xFFFF));
        }
        return p;
    }
    // Two pages share a sheet turned against wOrientation: side by side for portrait, one above
    // the other otherwise.
    const PaperGeometry S =
        geometry(outPaper, wOutPaperWidth, wOutPaperLength, turned(wOrientation));
    const int columns = portrait ? 2 : 1, rows = portrait ? 1 : 2;
    // Turning needs world transforms in the reader, and the current form can switch it off with
    // the value 2. The page's width and height then trade places in the calculation below.
    const bool turn = wOrientation != WORD(pub.dmOrientation) && reader.hasWorldTransforms() &&
                      !(currentForm && priv16(*devmode, priv::kBookletTurn) == 2);
    const int pw = turn ? P.h : P.w, ph = turn ? P.w : P.h;
    if (slot < 1 || slot > 2 || pw <= 0 || ph <= 0) {
        p.target = p.cell = RECT{0, 0, S.w, S.h};
        return p;
    }
    // Two gutters are taken off the sheet before it is divided, 200 being two times 100 percent.
    // With a sheet of 7000, gutter 100 and page 3400, (700,000 - 20,000) / 2 / 3400 gives 100.
    const double across = (S.w * 100.0 - (portrait ? g * 200.0 : 0)) / columns / pw;
    const double down = (S.h * 100.0 - (portrait ? 0 : g * 200.0)) / rows / ph;
    double scale = std::min(across, down);
    // Four percentage points come off unless the scale is practically 100 or the flag bit is set;
    // 70.7 becomes 66.7. The comparison has a tolerance because the scale is a floating-point
    // value.
    if (std::fabs(scale - 100) >= 0.001 && !(reader.dwItem29 & 0x80)) {
        scale -= 4;
    }
    scale = std::max(scale, 1.0);
    wScale = wScale2 = WORD(std::min(scale, 65535.0));
    const int W = int(pw * scale / 100), H = int(ph * scale / 100);
    const int i = portrait ? 1 : slot, j = portrait ? slot : 1;
    int cx = S.w / columns * j - S.w / 2 / columns;
    int cy = S.h / rows * i - S.h / 2 / rows;
    // Moves the two pages apart from the fold by half a gutter each: on a 7000-dot sheet with
    // gutter 100 the centres go from 1750 and 5250 to 1700 and 5300.
    const int shift = slot == 1 ? -g / 2 : g / 2;
    (portrait ? cx : cy) += shift;
    p.target = rectOf(cx - W / 2, cy - H / 2, W, H);
    p.cell = p.target;
    return p;
}

Placement PageCollection::placeNup(int slot) {
    const DEVMODEA& pub = pubOf(*devmode);
    const DevmodeBytes& d = *devmode;
    PaperGeometry S;
    // Without n-up the sheet is the page's paper, or the output paper when fitting. For 2, 6 and 8
    // pages the sheet is turned against wOrientation; other counts keep it.
    if (wNup == 0) {
        if ((dwLayout & kLayoutFit) && priv16(d, priv::kOutPaper) != 0) {
            S = geometry(priv16(d, priv::kOutPaper), wOutPaperWidth, wOutPaperLength,
                         pub.dmOrientation);
        } else {
            S = geometry(pub.dmPaperSize, pub.dmPaperWidth, pub.dmPaperLength, pub.dmOrientation);
        }
    } else if (wNup == 2 || wNup == 6 || wNup == 8) {
        S = geometry(wOutPaperSize, wOutPaperWidth, wOutPaperLength, turned(wOrientation));
    } else {
        S = geometry(wOutPaperSize, wOutPaperWidth, wOutPaperLength, wOrientation);
    }
    const PaperGeometry P =
        geometry(pub.dmPaperSize, pub.dmPaperWidth, pub.dmPaperLength, pub.dmOrientation);
    rcFullArea = RECT{0, 0, S.w, S.h};
    bFullArea = true;
    int columns = 1, rows = 1;
    if (wNup != 0) {
        grid(columns, rows);
    }
    const bool turn = turnsPage() && !(currentForm && priv16(d, priv::kNupTurn) == 2);
    const int pw = turn ? P.h : P.w, ph = turn ? P.w : P.h;
    Placement p;
    // A slot outside the grid or a page without a size gets the whole sheet, and the scales stay
    // as they were.
    if (slot < 1 || slot > columns * rows || pw <= 0 || ph <= 0) {
        p.target = p.cell = RECT{0, 0, S.w, S.h};
        return p;
    }
    double across = S.w * 100.0 / columns / pw;
    double down = S.h * 100.0 / rows / ph;
    const bool nup = wNup != 0;
    int W, H;
    double scale;
    // Here each direction is scaled on its own, so the page may be distorted to fill its cell, and
    // the smaller percentage is the one recorded. The other branch uses one scale for both
    // directions.
    if (wFit & 1) {
        // The four points come off only for n-up, and not for a page that already fits at 100. A
        // 5000-dot page at 50 percent drops to 46 and becomes 2300 dots wide.
        if (nup && std::fabs(across - 100) >= 0.001) {
            across -= 4;
        }
        if (nup && std::fabs(down - 100) >= 0.001) {
            down -= 4;
        }
        W = int(pw * across / 100);
        H = int(ph * down / 100);
        scale = std::min(across, down);
    } else {
        scale = std::min(across, down);
        if (nup && std::fabs(scale - 100) >= 0.001) {
            scale -= 4;
        }
        W = int(pw * scale / 100);
        H = int(ph * scale / 100);
    }
    wScale = wScale2 = WORD(std::clamp(scale, 1.0, 65535.0));
    const int i = (slot - 1) / columns + 1, j = (slot - 1) % columns + 1;
    const int cx = S.w / columns * j - S.w / 2 / columns;
    const int cy = S.h / rows * i - S.h / 2 / rows;
    p.target = rectOf(cx - W / 2, cy - H / 2, W, H);
    // Multiplying before dividing makes neighbouring cells share their edges and the last one
    // reach the sheet's end: 1000 dots in 3 columns give edges at 0, 333, 666 and 1000.
    p.cell = RECT{(j - 1) * S.w / columns, (i - 1) * S.h / rows, j * S.w / columns, i * S.h / rows};
    return p;
}

} // namespace orvia::emfplay
