// Raster transfers: the ternary raster operations on whole pixels, colour conversion between
// monochrome and colour surfaces, stretching with the four stretch modes, and PatBlt, BitBlt,
// StretchBlt and MaskBlt on top of them.
#include "platform/base/errors.h"
#include "platform/gdi/internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace orvia::gdi {

namespace {

bool usesPattern(BYTE code) {
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}
bool usesSource(BYTE code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}
bool usesDestination(BYTE code) {
    return ((code >> 1) & 0x55) != (code & 0x55);
}

const BYTE kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};

// A 1-bit page that halftones colours takes them as RGB until each pixel is set (bitAt).
bool rgbOnPage(const Surface& s) {
    return s.mono() && s.halftone;
}

// Converts a colour to the surface's representation (RGB, or a colour index).
std::uint32_t colourToDest(const Surface& s, COLORREF c) {
    QRgb q = toQRgb(c);
    return s.indexed() && !rgbOnPage(s) ? s.indexOf(q) : (q & 0xFFFFFF);
}

// The bit of an RGB colour at a page pixel, remembering the last colour's answer: a picture's
// pixels repeat their colours.
struct PageBits {
    const Surface& s;
    QRgb last{0x1000000}; // no colour
    bool halftoned{false};
    std::uint32_t index{0};
    std::uint32_t at(QRgb c, int x, int y) {
        if (c != last) {
            last = c;
            halftoned = s.halftone->halftoned(c);
            index = s.indexOf(c);
        }
        return halftoned ? (s.halftone->matrix->whiteRgb(c, x, y) ? 1u : 0u) : index;
    }
};

// The pattern of the DC's brush as a function of device position, in the surface's
// representation.
struct Pattern {
    bool none{true};
    std::uint32_t solid{0};
    int w{0};
    int h{0};
    std::vector<std::uint32_t> px;
    POINT org{0, 0};
    std::uint32_t at(int x, int y) const {
        if (w == 0) {
            return solid;
        }
        int px_ = ((x - org.x) % w + w) % w;
        int py_ = ((y - org.y) % h + h) % h;
        return px[size_t(py_) * w + px_];
    }
};

Pattern patternOf(DeviceContext& dc, const Surface& s) {
    Pattern p;
    p.org = dc.st.brushOrg;
    auto* b = objectAs<BrushObject>(dc.st.brush, Kind::Brush);
    if (!b) {
        return p;
    }
    p.none = false;
    const LOGBRUSH& lb = b->brush;
    if (b->dcBrush) {
        p.solid = colourToDest(s, dc.st.dcBrushColor);
    } else if (lb.lbStyle == BS_SOLID) {
        p.solid = colourToDest(s, lb.lbColor);
    } else if (lb.lbStyle == BS_HATCHED) {
        p.w = p.h = 8;
        std::uint32_t fg = colourToDest(s, lb.lbColor), bg = colourToDest(s, dc.st.bkColor);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                p.px.push_back((kHatch[lb.lbHatch % 6][y] >> (7 - x)) & 1 ? fg : bg);
            }
        }
    } else if (!b->pattern.empty()) {
        p.w = b->patternWidth;
        p.h = b->patternHeight;
        p.px.reserve(b->pattern.size());
        bool monoBoth = b->patternMono && s.bpp == 1 && !rgbOnPage(s);
        std::uint32_t zero = colourToDest(s, dc.st.textColor), one = colourToDest(s, dc.st.bkColor);
        for (std::uint32_t v : b->pattern) {
            if (monoBoth) {
                p.px.push_back(v);
            } else if (b->patternMono) {
                p.px.push_back(v ? one : zero);
            } else {
                p.px.push_back(colourToDest(s, toColorRef(v)));
            }
        }
    } else {
        p.solid = 0; // a null brush patterns as black
    }
    return p;
}

// Converts a block to the representation of the target surface, using the target DC's text
// and background colours for a monochrome block and the source's background colour for a
// colour block going to a monochrome surface.
void blockToDest(PixelBlock& b, const Surface& s, DeviceContext& dc) {
    // A page that halftones takes a picture's colours, and a monochrome bitmap's bits as they are.
    const bool rgb = rgbOnPage(s) && !(b.bpp == 1 && b.monoBitmap);
    if (b.bpp > 8 && (!s.indexed() || rgb) && !b.monoBitmap) {
        return; // RGB to RGB: nothing to convert
    }
    std::vector<std::uint32_t>& out = b.px;
    auto convert = [&](std::uint32_t v) -> std::uint32_t {
        if (b.bpp == 1 && b.monoBitmap) {
            if (s.bpp == 1) {
                return v & 1;
            }
            return colourToDest(s, v ? dc.st.bkColor : dc.st.textColor);
        }
        QRgb c = b.bpp <= 8
                     ? (b.colors.empty() ? 0 : b.colors[std::min<size_t>(v, b.colors.size() - 1)])
                     : v;
        if (rgb) {
            return c & 0xFFFFFF;
        }
        if (s.bpp == 1 && !b.dibData) {
            return (c & 0xFFFFFF) == (toQRgb(b.bkColor) & 0xFFFFFF) ? 1 : 0;
        }
        return s.indexed() ? s.indexOf(c) : (c & 0xFFFFFF);
    };
    std::uint32_t lastIn = 0, lastOut = convert(0);
    // A row equal to the one before it as it came (a stretched picture repeats its rows) becomes
    // that row as converted.
    const size_t width = b.width > 0 ? size_t(b.width) : out.size();
    std::vector<std::uint32_t> before(width);
    for (size_t start = 0; start < out.size(); start += width) {
        std::uint32_t* line = out.data() + start;
        const size_t n = std::min(width, out.size() - start);
        if (start > 0 && n == width && std::equal(line, line + width, before.begin())) {
            std::copy_n(line - width, width, line);
            continue;
        }
        std::copy_n(line, n, before.begin());
        for (size_t i = 0; i < n; ++i) {
            if (line[i] != lastIn) {
                lastIn = line[i];
                lastOut = convert(lastIn);
            }
            line[i] = lastOut;
        }
    }
}

} // namespace

static std::vector<std::uint32_t>& spareBuffer() {
    thread_local std::vector<std::uint32_t> spare;
    return spare;
}

std::vector<std::uint32_t> takeScratch(std::size_t size) {
    std::vector<std::uint32_t> v;
    v.swap(spareBuffer());
    v.resize(size);
    return v;
}

void giveScratch(std::vector<std::uint32_t>&& buffer) {
    if (buffer.capacity() > spareBuffer().capacity()) {
        spareBuffer().swap(buffer);
    }
}

bool combine(DeviceContext& dc, const QRect& dest, PixelBlock* block, BYTE rop3,
             const PixelBlock* mask, BYTE backRop3) {
    Surface* s = dc.surface();
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    s->pull();
    QRegion vis = visibleRegion(dc).intersected(dest);
    bool needP = usesPattern(rop3) || (mask && usesPattern(backRop3));
    bool needS = usesSource(rop3) || (mask && usesSource(backRop3));
    Pattern pat = needP ? patternOf(dc, *s) : Pattern{};
    const std::uint32_t* src = nullptr;
    // The source's and the pattern's values are colours still on a page that halftones them.
    const bool srcRgb = needS && block && rgbOnPage(*s) && !(block->bpp == 1 && block->monoBitmap);
    const bool patRgb = needP && rgbOnPage(*s) && !pat.none;
    if (needS && block) {
        blockToDest(*block, *s, dc);
        src = block->px.data();
    }
    // A printer whose driver draws blits takes the call (the source in the page's values).
    if (dc.kind == DcKind::Printer &&
        printerRouteBlit(dc, dest, vis, src, rop3, mask, mask ? backRop3 : rop3)) {
        if (block) {
            giveScratch(std::move(block->px));
        }
        return true;
    }
    std::uint32_t keep = s->indexed() ? ((1u << s->bpp) - 1) : 0xFFFFFFu;
    size_t ncolors = s->colors.size();
    const bool mono = s->mono();
    PageBits srcBits{*s}, patBits{*s};
    // Where a pixel's result depends on its source pixel alone (no mask, no destination, no
    // pattern or screen that changes down the surface), a row whose source row is the one above's
    // is the row above: a stretched picture's rows repeat, and are copied rather than worked out.
    const bool rowsStandAlone =
        !mask && !srcRgb && !patRgb && !usesDestination(rop3) && (!needP || pat.w == 0);
    auto repeatsRowAbove = [&](const QRect& r, int y) {
        if (!rowsStandAlone || y == r.top()) {
            return false;
        }
        if (!src) {
            return true;
        }
        const std::uint32_t* in =
            src + size_t(y - dest.top()) * size_t(block->width) + size_t(r.left() - dest.left());
        return std::equal(in, in + r.width(), in - block->width);
    };
    auto copyRowAbove = [&](const QRect& r, int y) {
        if (mono) {
            static const std::uint8_t same[2] = {0, 1};
            copyMonoBits(s->image.scanLine(y), r.left(), s->image.constScanLine(y - 1),
                         int(s->image.bytesPerLine()), r.left(), r.width(), same);
            return;
        }
        const auto* above = reinterpret_cast<const QRgb*>(s->image.constScanLine(y - 1));
        std::copy(above + r.left(), above + r.right() + 1,
                  reinterpret_cast<QRgb*>(s->image.scanLine(y)) + r.left());
    };
    if (mono && src && !mask && rop3 == 0xCC) {
        // A copy onto a 1-bit page (a page-sized picture): the source's indexes are the bits.
        for (const QRect& r : vis) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                if (repeatsRowAbove(r, y)) {
                    copyRowAbove(r, y);
                    continue;
                }
                uchar* bits = s->image.scanLine(y);
                const std::uint32_t* in = src + size_t(y - dest.top()) * size_t(block->width);
                for (int x = r.left(); x <= r.right(); ++x) {
                    const std::uint32_t v = in[x - dest.left()];
                    setMonoBit(bits, x, srcRgb ? srcBits.at(v, x, y) : v);
                }
            }
        }
        s->push();
        giveScratch(std::move(block->px));
        return true;
    }
    for (const QRect& r : vis) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            if (repeatsRowAbove(r, y)) {
                copyRowAbove(r, y);
                continue;
            }
            uchar* bits = s->image.scanLine(y);
            auto* line = reinterpret_cast<QRgb*>(bits);
            int by = y - dest.top();
            for (int x = r.left(); x <= r.right(); ++x) {
                int bx = x - dest.left();
                std::uint32_t sv = 0;
                if (src) {
                    sv = src[size_t(by) * block->width + bx];
                }
                BYTE code = rop3;
                if (mask && !(mask->px[size_t(by) * mask->width + bx] & 1)) {
                    code = backRop3;
                }
                std::uint32_t pv = needP ? pat.at(x, y) : 0;
                if (srcRgb) {
                    sv = srcBits.at(sv, x, y);
                }
                if (patRgb) {
                    pv = patBits.at(pv, x, y);
                }
                if (mono) {
                    // A 1-bit page: the bit is the colour index.
                    setMonoBit(bits, x, rop3Apply(code, pv, sv, monoBit(bits, x)));
                    continue;
                }
                std::uint32_t dv;
                if (s->indexed()) {
                    dv = s->indexOf(line[x]);
                } else {
                    dv = line[x] & 0xFFFFFF;
                }
                std::uint32_t res = rop3Apply(code, pv, sv, dv) & keep;
                if (s->indexed()) {
                    line[x] = s->colors[std::min<size_t>(res, ncolors - 1)];
                } else {
                    line[x] = res | 0xFF000000u;
                }
            }
        }
    }
    s->push();
    if (block) {
        giveScratch(std::move(block->px));
    }
    return true;
}

PixelBlock stretchBlock(const RowSource& src, int sx, int sy, int sw, int sh, int dw, int dh,
                        int mode, bool flipX, bool flipY) {
    return stretchBlock(src, sx, sy, sw, sh, dw, dh, QRect(0, 0, std::max(dw, 0), std::max(dh, 0)),
                        mode, flipX, flipY);
}

PixelBlock stretchBlock(const RowSource& src, int sx, int sy, int sw, int sh, int dw, int dh,
                        QRect window, int mode, bool flipX, bool flipY) {
    window = window.intersected(QRect(0, 0, std::max(dw, 0), std::max(dh, 0)));
    int ww = window.width(), wh = window.height();
    PixelBlock out;
    out.width = ww;
    out.height = wh;
    out.bkColor = src.bkColor;
    out.monoBitmap = src.monoBitmap;
    out.dibData = src.dibData;
    bool reduceX = sw > dw, reduceY = sh > dh;
    bool average = mode == HALFTONE && (reduceX || reduceY);
    bool merge = (mode == BLACKONWHITE || mode == WHITEONBLACK) && (reduceX || reduceY);
    if ((average || merge) && src.bpp <= 8) {
        // Averages fall between the table's colours; AND and OR act on colours, so black
        // (or white) survives whatever index it has.
        out.bpp = 32;
    } else {
        out.bpp = src.bpp;
        out.colors = src.colors;
    }
    out.px = takeScratch(static_cast<size_t>(ww) * static_cast<size_t>(wh));
    if (ww <= 0 || wh <= 0 || sw <= 0 || sh <= 0) {
        std::fill(out.px.begin(), out.px.end(), 0u);
        return out;
    }
    std::vector<std::uint32_t> row(static_cast<size_t>(src.width));
    int cached = -1;
    auto fetch = [&](int y) -> const std::uint32_t* {
        if (y < 0 || y >= src.height) {
            return nullptr;
        }
        if (y != cached) {
            src.row(y, row.data());
            cached = y;
        }
        return row.data();
    };
    auto pixel = [&](const std::uint32_t* r, int x) -> std::uint32_t {
        return (r && x >= 0 && x < src.width) ? r[x] : 0;
    };
    // A source position: the rectangle's origin and an offset into it, held to the int range
    // (a metafile may put the origin near its end).
    auto at = [](int base, int offset) {
        return int(std::clamp<std::int64_t>(std::int64_t(base) + offset,
                                            std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max()));
    };
    // Span of source columns/rows for each destination column/row.
    auto spanStart = [](int i, int s, int d) { return int(std::int64_t(i) * s / d); };
    auto spanEnd = [](int i, int s, int d) {
        int e = int(std::int64_t(i + 1) * s / d);
        int b = int(std::int64_t(i) * s / d);
        return e > b ? e : b + 1;
    };
    auto centre = [](int i, int s, int d) {
        return int((2 * std::int64_t(i) + 1) * s / (2 * std::int64_t(d)));
    };
    // Only the window's columns and rows are worked out: a destination far larger than what
    // can be seen costs what is seen. Column k of the window is destination column colOf(k).
    auto colOf = [&](int k) { return flipX ? dw - 1 - (window.x() + k) : window.x() + k; };
    std::vector<int> mapX(static_cast<size_t>(ww));
    for (int k = 0; k < ww; ++k) {
        mapX[size_t(k)] = at(sx, centre(colOf(k), sw, dw));
    }
    auto toRgb = [&](std::uint32_t v) -> QRgb {
        return src.bpp <= 8
                   ? (src.colors.empty() ? 0
                                         : src.colors[std::min<size_t>(v, src.colors.size() - 1)]) &
                         0xFFFFFF
                   : v;
    };
    // The source rows the previous output row was made of: an output row made of the same rows
    // is the same row (an enlargement repeats each source row), and is copied.
    int lastY0 = 0, lastY1 = 0;
    for (int oy = 0; oy < wh; ++oy) {
        int oj = window.y() + oy;
        int j = flipY ? dh - 1 - oj : oj;
        std::uint32_t* o = out.px.data() + size_t(oy) * size_t(ww);
        int y0, y1;
        if (!average && !merge) {
            y0 = at(sy, centre(j, sh, dh));
            y1 = at(y0, 1);
        } else {
            y0 = reduceY ? at(sy, spanStart(j, sh, dh)) : at(sy, centre(j, sh, dh));
            y1 = reduceY ? at(sy, spanEnd(j, sh, dh)) : at(y0, 1);
        }
        if (oy > 0 && y0 == lastY0 && y1 == lastY1) {
            std::copy_n(o - ww, ww, o);
            continue;
        }
        lastY0 = y0;
        lastY1 = y1;
        if (!average && !merge) {
            const std::uint32_t* r = fetch(y0);
            for (int k = 0; k < ww; ++k) {
                o[k] = pixel(r, mapX[size_t(k)]);
            }
            continue;
        }
        // Only the source's own rows and columns are visited: a span that reaches beyond them
        // (a record may claim a source of any size) counts its outside pixels at once, as the
        // colour of pixel value 0 they read as, so a claim costs nothing it does not cover.
        const std::int64_t rows = std::int64_t(y1) - y0;
        const int iy0 = std::clamp(y0, 0, src.height), iy1 = std::clamp(y1, iy0, src.height);
        const std::int64_t rowsOutside = rows - (iy1 - iy0);
        const QRgb outside = toRgb(0);
        auto columns = [&](int k, int& x0, int& x1, int& ix0, int& ix1) {
            x0 = reduceX ? at(sx, spanStart(colOf(k), sw, dw)) : mapX[size_t(k)];
            x1 = reduceX ? at(sx, spanEnd(colOf(k), sw, dw)) : at(x0, 1);
            ix0 = std::clamp(x0, 0, src.width);
            ix1 = std::clamp(x1, ix0, src.width);
        };
        // The span's rows in runs of equal rows, each run read once with the number of rows it
        // stands for: the sums are those of every row, at the cost of the distinct ones.
        auto eachRun = [&](auto&& take) {
            for (int y = iy0; y < iy1;) {
                int end = y + 1;
                while (end < iy1 && src.sameRows && src.sameRows(end - 1, end)) {
                    ++end;
                }
                take(fetch(y), double(end - y));
                y = end;
            }
        };
        if (merge) {
            bool andMode = mode == BLACKONWHITE;
            std::vector<std::uint32_t> acc(static_cast<size_t>(ww), andMode ? ~0u : 0u);
            auto combine = [&](size_t k, std::uint32_t v) {
                acc[k] = andMode ? acc[k] & v : acc[k] | v;
            };
            // AND and OR take a repeated row as once.
            eachRun([&](const std::uint32_t* r, double) {
                for (int k = 0; k < ww; ++k) {
                    int x0, x1, ix0, ix1;
                    columns(k, x0, x1, ix0, ix1);
                    for (int x = ix0; x < ix1; ++x) {
                        combine(size_t(k), toRgb(pixel(r, x)));
                    }
                    if (std::int64_t(x1) - x0 > ix1 - ix0) {
                        combine(size_t(k), outside);
                    }
                }
            });
            for (int k = 0; k < ww; ++k) {
                if (rowsOutside > 0) {
                    combine(size_t(k), outside);
                }
                o[k] = acc[size_t(k)] & 0xFFFFFFu;
            }
            continue;
        }
        // Sums in doubles: exact for any span a real source has, and no overflow for a claimed
        // one.
        std::vector<double> sr(static_cast<size_t>(ww)), sg(static_cast<size_t>(ww)),
            sb(static_cast<size_t>(ww)), n(static_cast<size_t>(ww));
        auto add = [&](size_t k, QRgb c, double count) {
            sr[k] += qRed(c) * count;
            sg[k] += qGreen(c) * count;
            sb[k] += qBlue(c) * count;
            n[k] += count;
        };
        eachRun([&](const std::uint32_t* r, double run) {
            for (int k = 0; k < ww; ++k) {
                int x0, x1, ix0, ix1;
                columns(k, x0, x1, ix0, ix1);
                for (int x = ix0; x < ix1; ++x) {
                    add(size_t(k), toRgb(pixel(r, x)), run);
                }
                add(size_t(k), outside, run * double(std::int64_t(x1) - x0 - (ix1 - ix0)));
            }
        });
        for (int k = 0; k < ww; ++k) {
            if (rowsOutside > 0) {
                int x0, x1, ix0, ix1;
                columns(k, x0, x1, ix0, ix1);
                add(size_t(k), outside, double(rowsOutside) * double(std::int64_t(x1) - x0));
            }
            const double c = n[size_t(k)] > 0 ? n[size_t(k)] : 1;
            auto mean = [&](double sum) {
                return int(std::min(255.0, std::floor((sum + std::floor(c / 2)) / c)));
            };
            o[k] = qRgb(mean(sr[size_t(k)]), mean(sg[size_t(k)]), mean(sb[size_t(k)])) & 0xFFFFFF;
        }
    }
    return out;
}

bool printerStretchOwnSize(DeviceContext& dc, const QRect& dest, PixelBlock& own) {
    Surface* s = dc.surface();
    if (!s) {
        return false;
    }
    blockToDest(own, *s, dc);
    return printerRouteStretch(dc, dest, own);
}

} // namespace orvia::gdi

using namespace orvia::gdi;

namespace orvia::gdi {
// A destination of negative width or height runs back from its origin, which stays inside.
QRect mirroredRect(DeviceContext& dc, int x, int y, int width, int height) {
    // A negative extent covers the pixels from start + extent + 1 up to start; the sums are made
    // wide, since a metafile may put both at the ends of the coordinates.
    auto span = [](int start, int extent, int& from, int& to) {
        long long a = start, b = (long long)start + extent;
        if (extent < 0) {
            a = b + 1;
            b = (long long)start + 1;
        }
        from = fitInt(a);
        to = fitInt(b);
    };
    int l, r, t, b;
    span(x, width, l, r);
    span(y, height, t, b);
    return deviceRect(dc, l, t, r, b);
}

QRect seenPart(DeviceContext& dc, const QRect& r) {
    return visibleRegion(dc).boundingRect().intersected(r);
}
} // namespace orvia::gdi

static BYTE ropCode(DWORD rop) {
    return BYTE((rop >> 16) & 0xFF);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::PatBlt, .v = {x, y, width, height, int(rop)}});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    BYTE code = ropCode(rop);
    if (usesSource(code)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    QRect r = deviceRect(*dc, x, y, farEdge(x, width), farEdge(y, height));
    return combine(*dc, r, nullptr, code) ? TRUE : FALSE;
}

// A block of the source DC's pixels for the device rectangle of a transfer.
bool orvia::gdi::sourceBlock(HDC src, int xSrc, int ySrc, int wSrc, int hSrc, int dw, int dh,
                             const QRect& window, int mode, bool flipX, bool flipY,
                             PixelBlock& out) {
    DeviceContext* sdc = dcOf(src);
    Surface* ss = sdc ? sdc->surface() : nullptr;
    if (!ss) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    ss->pull();
    QRect sr = deviceRect(*sdc, xSrc, ySrc, farEdge(xSrc, wSrc), farEdge(ySrc, hSrc));
    RowSource rows = surfaceRows(*ss, sdc->st.bkColor);
    out = stretchBlock(rows, sr.left(), sr.top(), sr.width(), sr.height(), dw, dh, window, mode,
                       flipX, flipY);
    return true;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop) {
    if (auto* r = recorderOf(dest)) {
        return r->record(dest, {.op = RecordedOp::StretchBlt,
                                .v = {x, y, width, height, xSrc, ySrc, wSrc, hSrc, int(rop)},
                                .source = src});
    }
    DeviceContext* dc = dcOf(dest);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    BYTE code = ropCode(rop);
    QRect r = mirroredRect(*dc, x, y, width, height);
    if (!usesSource(code)) {
        return combine(*dc, r, nullptr, code) ? TRUE : FALSE;
    }
    bool flipX = (width < 0) != (wSrc < 0), flipY = (height < 0) != (hSrc < 0);
    int sx = wSrc < 0 ? farEdge(xSrc, wSrc) : xSrc, sy = hSrc < 0 ? farEdge(ySrc, hSrc) : ySrc;
    const int sw = fitInt(std::llabs(wSrc)), sh = fitInt(std::llabs(hSrc));
    PixelBlock block;
    // A printer whose driver stretches gets the source at its own size.
    if (dc->kind == DcKind::Printer && code == 0xCC && !flipX && !flipY && dc->surface()) {
        PixelBlock own;
        int ow = sw, oh = sh;
        if (DeviceContext* sdc = dcOf(src)) {
            QRect sr = deviceRect(*sdc, sx, sy, farEdge(sx, ow), farEdge(sy, oh));
            ow = sr.width();
            oh = sr.height();
        }
        if (ow > 0 && oh > 0 && (ow != r.width() || oh != r.height()) &&
            sourceBlock(src, sx, sy, sw, sh, ow, oh, QRect(0, 0, ow, oh), COLORONCOLOR, false,
                        false, own) &&
            printerStretchOwnSize(*dc, r, own)) {
            return TRUE;
        }
    }
    QRect seen = seenPart(*dc, r);
    if (seen.isEmpty()) {
        return TRUE;
    }
    if (!sourceBlock(src, sx, sy, sw, sh, r.width(), r.height(), seen.translated(-r.topLeft()),
                     dc->st.stretchMode, flipX, flipY, block)) {
        return FALSE;
    }
    return combine(*dc, seen, &block, code) ? TRUE : FALSE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    // A copy is a stretch with the same logical extents on both sides: where the two DCs map
    // them to different device sizes (a scaling mapping mode, a reduced or turned page), the
    // picture is stretched to the destination's device rectangle, not copied pixel for pixel.
    if (!recorderOf(dest) && usesSource(ropCode(rop))) {
        // A source that is turned or sheared has no rectangle to copy from.
        DeviceContext* sdc = dcOf(src);
        if (sdc && sdc->st.graphicsMode == GM_ADVANCED &&
            (sdc->st.world.m12() != 0 || sdc->st.world.m21() != 0)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
             HBITMAP mask, int xMask, int yMask, DWORD rop4) {
    if (!mask) {
        return BitBlt(dest, x, y, width, height, src, xSrc, ySrc, rop4 & 0x00FFFFFF);
    }
    if (auto* r = recorderOf(dest)) {
        return r->record(dest, {.op = RecordedOp::MaskBlt,
                                .v = {x, y, width, height, xSrc, ySrc, xMask, yMask, int(rop4)},
                                .source = src,
                                .object = mask});
    }
    DeviceContext* dc = dcOf(dest);
    auto* mb = objectAs<BitmapObject>(mask, Kind::Bitmap);
    if (!dc || !mb || mb->surface.bpp != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE fore = ropCode(rop4), back = BYTE((rop4 >> 24) & 0xFF);
    QRect r = deviceRect(*dc, x, y, farEdge(x, width), farEdge(y, height));
    QRect seen = seenPart(*dc, r);
    if (seen.isEmpty()) {
        return TRUE;
    }
    QRect window = seen.translated(-r.topLeft());
    mb->surface.pull();
    PixelBlock maskBlock =
        stretchBlock(surfaceRows(mb->surface, 0xFFFFFF), xMask, yMask, r.width(), r.height(),
                     r.width(), r.height(), window, COLORONCOLOR, false, false);
    PixelBlock block;
    bool needS = usesSource(fore) || usesSource(back);
    if (needS) {
        DeviceContext* sdc = dcOf(src);
        Surface* ss = sdc ? sdc->surface() : nullptr;
        if (!ss) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        ss->pull();
        QRect sr = deviceRect(*sdc, xSrc, ySrc, farEdge(xSrc, width), farEdge(ySrc, height));
        block = stretchBlock(surfaceRows(*ss, sdc->st.bkColor), sr.left(), sr.top(), r.width(),
                             r.height(), r.width(), r.height(), window, COLORONCOLOR, false, false);
    }
    return combine(*dc, seen, needS ? &block : nullptr, fore, &maskBlock, back) ? TRUE : FALSE;
}
