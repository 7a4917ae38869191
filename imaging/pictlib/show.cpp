// The zoomed copy of CDIB and drawing it: SetZoom and the fit rules, ShowDIB, PrintDIB with
// banding, and cutting out a rectangle.
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/export_faults.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/zoom.h"

#include <cstdint>
#include <cstring>

using namespace orvia::pictlib;

namespace {
// The largest enlarged copy of a bilevel page that is made (64 MB).
constexpr std::uint64_t kLargestBilevelCopy = std::uint64_t(64) << 20;
} // namespace

// A size of (0, 0) means the image's own size; a single zero side changes nothing and still
// returns 1. The outcome is kept in m_nShowState: 1 draws m_pDIB as it is, 2 draws the copy in
// m_pZoomDIB, 3 lets the device stretch m_pDIB to m_sizeShow. A return of 0 leaves the previous
// copy and state in place.
int CDIB::SetZoom(CSize& size) {
    return guarded([&]() -> int {
        LONG a = size.cx, b = size.cy;
        if ((a == 0) != (b == 0)) {
            return 1;
        }
        if (m_pDIB == nullptr) {
            setLastImageError(kErrorNoImage);
            return 0;
        }
        LONG w = m_pDIB->biWidth, h = m_pDIB->biHeight;
        if (a == 0) {
            a = w;
            b = h;
        }
        int bits = m_pDIB->biBitCount;
        bool bilevel = bits == 1 && DIBColorCount(m_pDIB) == 2;
        BITMAPINFOHEADER* zoomed = nullptr;
        // One side grows while the other shrinks: only 1-bit images can do this, through an
        // intermediate bitmap.
        if ((a > w && b < h) || (b > h && a < w)) {
            if (bits != 1 || m_nZoomMode < 0 || m_nZoomMode > 3) {
                return 0;
            }
            // Enlarge the one side first, then reduce to the size by the zoom mode.
            BITMAPINFOHEADER* wide =
                a > w ? EnlargeBilevel(m_pDIB, a, h) : EnlargeBilevel(m_pDIB, w, b);
            if (wide == nullptr) {
                return 0;
            }
            zoomed = ReduceBilevel(wide, a, b, m_nZoomMode);
            FreeDIBBlock(wide);
        } else if (a >= w && b >= h && (a != w || b != h)) {
            // A size of 40000 x 20000 takes 5000 * 20000 = 100 million bytes, over the limit of
            // 67108864, so no copy is made.
            if (bits == 1 && DIBRowBytes(a, 1) * std::uint64_t(b) > kLargestBilevelCopy) {
                // An enlarged copy of that size would cost more than any window shows: the
                // device stretches the page as it is drawn, the part in view only.
                FreeDIBBlock(m_pZoomDIB);
                // The next SetZoom may free m_pZoomDIB again, so it must not keep the freed
                // address.
                m_pZoomDIB = nullptr;
                m_sizeShow = CSize(a, b);
                m_nShowState = 3;
                return 1;
            }
            if (bits == 4 || bits == 8 || bits == 24) {
                zoomed = EnlargeDIB(m_pDIB, a, b);
            } else if (bits == 1) {
                zoomed = EnlargeBilevel(m_pDIB, a, b);
            } else {
                m_sizeShow = CSize(a, b); // the device stretches it
                m_nShowState = 3;
                return 1;
            }
        } else if (a == w && b == h) {
            // At its own size the image needs no copy, except where Dither is going to alter the
            // pixels, which must not happen to m_pDIB itself.
            if (bits == 1 || !m_bPaletteDevice) {
                m_sizeShow = CSize(w, h);
                m_nShowState = 1;
                return 1;
            }
            zoomed = GetCopyOrgDIB();
        } else {
            if (bilevel) {
                if (m_nZoomMode < 0 || m_nZoomMode > 3) {
                    return 0;
                }
                zoomed = ReduceBilevel(m_pDIB, a, b, m_nZoomMode);
            } else {
                zoomed = ReduceDIB(m_pDIB, a, b);
            }
        }
        if (zoomed == nullptr) {
            return 0;
        }
        FreeDIBBlock(m_pZoomDIB);
        m_pZoomDIB = zoomed;
        m_sizeShow = CSize(zoomed->biWidth, zoomed->biHeight);
        m_nShowState = 2;
        // Dither works on m_pZoomDIB and so has to come after the assignment. Its result is not
        // used, and depths other than 8 and 24 bits stay as they are.
        if (bits != 1 && m_bPaletteDevice) {
            Dither();
        }
        return 1;
    });
}

// Derives the height from the width and corrects it for unequal resolutions: 1728 x 1100 pixels at
// 200 x 100 dots per inch in a width of 864 give 864 * 1100 * 200 / (1728 * 100) = 1100, where
// square pixels would give 550.
int CDIB::FitWidth(CRect& rect) {
    if (m_pDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return 0;
    }
    LONG W = m_pDIB->biWidth, H = m_pDIB->biHeight;
    LONG cx = rect.Width(), cy;
    if (m_resDIB.x == m_resDIB.y || m_resDIB.unit == 1) {
        cy = LONG((long long)cx * H / W);
    } else {
        cy = LONG(double(cx) * H * m_resDIB.x / (double(W) * m_resDIB.y));
    }
    // A height rounded down to 0 would make SetZoom return without doing anything.
    if (cy < 1) {
        cy = 1;
    }
    CSize s(cx, cy);
    return SetZoom(s);
}

// The counterpart of FitWidth, with the two resolutions in swapped roles because here the width is
// derived.
int CDIB::FitHeight(CRect& rect) {
    if (m_pDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return 0;
    }
    LONG W = m_pDIB->biWidth, H = m_pDIB->biHeight;
    LONG cy = rect.Height(), cx;
    if (m_resDIB.x == m_resDIB.y || m_resDIB.unit == 1) {
        cx = LONG((long long)cy * W / H);
    } else {
        cx = LONG(double(cy) * W * m_resDIB.y / (double(H) * m_resDIB.x));
    }
    if (cx < 1) {
        cx = 1;
    }
    CSize s(cx, cy);
    return SetZoom(s);
}

int CDIB::FitWindow(CRect& rect) {
    if (m_pDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return 0;
    }
    bool same = m_resDIB.x == m_resDIB.y || m_resDIB.unit == 1;
    double x = same ? 1 : m_resDIB.x, y = same ? 1 : m_resDIB.y;
    // The ratios tell how far each side could grow: an image of 1000 x 500 in a window of 800 x
    // 600 gives 0.8 and 1.2, so FitWidth is used and the result is 800 x 400.
    double widthRatio = rect.Width() * x / m_pDIB->biWidth;
    double heightRatio = rect.Height() * y / m_pDIB->biHeight;
    // The smaller ratio limits; when the width could grow more, the height is what limits.
    return widthRatio > heightRatio ? FitHeight(rect) : FitWidth(rect);
}

// Sizes the image to its physical dimensions: 1700 pixels at 200 dots per inch take 1700 * 96 /
// 200 = 816 on a 96-dot screen. Without a usable resolution in unit 2, one image pixel takes one
// device pixel.
int CDIB::FitActual(CDC* dc) {
    if (m_pDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return 0;
    }
    int oldMode = dc->SetMapMode(MM_TEXT);
    LONG W = m_pDIB->biWidth, H = m_pDIB->biHeight;
    LONG cx = W, cy = H;
    if (m_resDIB.unit == 2 && m_resDIB.x != 0 && m_resDIB.y != 0) {
        cx = LONG((long long)W * dc->GetDeviceCaps(LOGPIXELSX) / m_resDIB.x);
        cy = LONG((long long)H * dc->GetDeviceCaps(LOGPIXELSY) / m_resDIB.y);
    }
    dc->SetMapMode(oldMode);
    CSize s(cx, cy);
    return SetZoom(s);
}

void CDIB::ShowDIB(CDC* dc, CPoint& point) {
    if (m_pDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return;
    }
    int oldMode = dc->SetMapMode(MM_TEXT);
    HPALETTE oldPalette = nullptr;
    if (m_hPalette != nullptr) {
        oldPalette = ::SelectPalette(dc->GetSafeHdc(), m_hPalette, FALSE);
        dc->RealizePalette();
    }
    // State 0 means that no size is settled; asking for (0, 0) takes the image's own. If that
    // fails the state stays 0 and nothing is drawn.
    if (m_nShowState == 0) {
        CSize own(0, 0);
        SetZoom(own);
    }
    if (m_nShowState == 1 || m_nShowState == 2) {
        const BITMAPINFOHEADER* shown = m_nShowState == 2 && m_pZoomDIB ? m_pZoomDIB : m_pDIB;
        ::SetDIBitsToDevice(dc->GetSafeHdc(), point.x, point.y, DWORD(shown->biWidth),
                            DWORD(shown->biHeight), 0, 0, 0, UINT(shown->biHeight),
                            DIBBitsAddress(shown), reinterpret_cast<const BITMAPINFO*>(shown),
                            DIB_RGB_COLORS);
    } else if (m_nShowState == 3) {
        dc->SetStretchBltMode(COLORONCOLOR);
        ::StretchDIBits(dc->GetSafeHdc(), point.x, point.y, m_sizeShow.cx, m_sizeShow.cy, 0, 0,
                        m_pDIB->biWidth, m_pDIB->biHeight, DIBBitsAddress(m_pDIB),
                        reinterpret_cast<const BITMAPINFO*>(m_pDIB), DIB_RGB_COLORS, SRCCOPY);
    }
    if (oldPalette != nullptr) {
        ::SelectPalette(dc->GetSafeHdc(), oldPalette, FALSE);
    }
    dc->SetMapMode(oldMode);
}

// Expects MM_TEXT to be set, as positions are device pixels from the top left. An image above
// kBand bytes is sent in several calls: 30000000 bytes make 3 bands. The result is 1 whatever the
// device calls return.
int CDIB::StretchDIBitsPrint(CDC* dc, int cx, int cy, BITMAPINFOHEADER* dib) {
    const std::uint64_t size =
        DIBRowBytes(dib->biWidth, dib->biBitCount) * std::uint64_t(dib->biHeight);
    constexpr std::uint64_t kBand = 14319360;
    int bands = int(size / kBand + (size % kBand ? 1 : 0));
    const BYTE* bits = DIBBitsAddress(dib);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib);
    HDC hdc = dc->GetSafeHdc();
    LONG H = dib->biHeight;
    if (bands <= 1) {
        ::StretchDIBits(hdc, 0, 0, cx, cy, 0, 0, dib->biWidth, H, bits, info, DIB_RGB_COLORS,
                        SRCCOPY);
        return 1;
    }
    for (int n = bands - 1; n >= 0; --n) { // the top band first
        // Source rows count from the bottom but the page from the top, so the highest band lands
        // at position 0.
        LONG y0 = LONG(std::int64_t(n) * H / bands), y1 = LONG(std::int64_t(n + 1) * H / bands);
        int top = cy - int(std::int64_t(cy) * (n + 1) / bands);
        // Both edges come from the same divisions as the neighbour's, so bands meet without gap or
        // overlap: cy = 1000 in 3 bands gives tops 0, 334, 667 and heights 334, 333, 333.
        int height = int(std::int64_t(cy) * (n + 1) / bands - std::int64_t(cy) * n / bands);
        ::StretchDIBits(hdc, 0, top, cx, height, 0, y0, dib->biWidth, y1 - y0, bits, info,
                        DIB_RGB_COLORS, SRCCOPY);
    }
    return 1;
}

// A fit other than 0 scales the image to the page with its proportions kept; 0 prints it at its
// own resolution and cuts off what does not fit at the right and bottom.
int CDIB::PrintDIB(CDC* dc, int fit) {
    if (m_pDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return 0;
    }
    int oldMode = dc->SetMapMode(MM_TEXT);
    const int horz = dc->GetDeviceCaps(HORZRES), vert = dc->GetDeviceCaps(VERTRES);
    const int lpx = dc->GetDeviceCaps(LOGPIXELSX), lpy = dc->GetDeviceCaps(LOGPIXELSY);
    const LONG W = m_pDIB->biWidth, H = m_pDIB->biHeight;
    int result = 1;
    if (fit != 0) {
        // The height weighed for printers whose dots are not square: 1000 rows at 600 dots per
        // inch across and 300 down count as 500.
        LONG t = std::max<LONG>(1, LONG(double(H) * lpy / lpx));
        LONG cx, cy;
        double x = m_resDIB.x, y = m_resDIB.y;
        // Resolutions of 0 cannot weigh the sides: they count as equal.
        if (m_resDIB.x == m_resDIB.y || m_resDIB.x <= 0 || m_resDIB.y <= 0) {
            if (double(horz) / W > double(vert) / t) {
                cx = LONG((long long)W * vert / t);
                cy = vert;
            } else {
                cx = horz;
                cy = LONG((long long)t * horz / W);
            }
        } else if (horz * x / (W * y) > double(vert) / t) {
            cx = LONG(double(W) * vert * y / (double(t) * x));
            cy = vert;
        } else {
            cx = horz;
            cy = LONG(double(t) * horz * x / (double(W) * y));
        }
        cx = std::min<LONG>(cx, horz);
        cy = std::min<LONG>(cy, vert);
        dc->SetStretchBltMode(COLORONCOLOR);
        StretchDIBitsPrint(dc, cx, cy, m_pDIB);
    } else {
        RESOLUTION saved = m_resDIB;
        if (m_resDIB.unit != 2 || m_resDIB.x == 0 || m_resDIB.y == 0) {
            // 72 dots per inch stand in for a missing resolution, so the divisions below do not
            // meet a zero. m_resDIB is changed only for the time of the call, and each later way
            // out must restore it.
            m_resDIB = {72, 72, 2};
        }
        LONG cx = LONG((long long)W * lpx / m_resDIB.x);
        LONG cy = LONG((long long)H * lpy / m_resDIB.y);
        BITMAPINFOHEADER* part = nullptr;
        if (cx > horz || cy > vert) {
            // 1000 pixels at 200 dots per inch need 3000 dots at 600; with 2400 on the page the
            // first 800 are printed.
            LONG pw = cx > horz ? std::min<LONG>(W, LONG(double(W) * horz / cx)) : W;
            LONG ph = cy > vert ? std::min<LONG>(H, LONG(double(H) * vert / cy)) : H;
            CRect r(0, 0, pw, ph);
            part = GetRectDIB(r);
            if (part == nullptr) {
                m_resDIB = saved;
                dc->SetMapMode(oldMode);
                return 0;
            }
            cx = LONG((long long)pw * lpx / m_resDIB.x);
            cy = LONG((long long)ph * lpy / m_resDIB.y);
        }
        cx = std::min<LONG>(cx, horz);
        cy = std::min<LONG>(cy, vert);
        dc->SetStretchBltMode(COLORONCOLOR);
        StretchDIBitsPrint(dc, cx, cy, part ? part : m_pDIB);
        FreeDIBBlock(part);
        m_resDIB = saved;
    }
    dc->SetMapMode(oldMode);
    return result;
}

// The rectangle counts from the top left, with right and bottom just outside it; an empty one or
// one reaching past the image is refused. The caller has to free the returned block.
BITMAPINFOHEADER* CDIB::GetRectDIB(CRect& rect) {
    if (m_pDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return nullptr;
    }
    LONG W = m_pDIB->biWidth, H = m_pDIB->biHeight;
    if (rect.Width() < 0 || rect.Height() < 0 || rect.Width() > W || rect.Height() > H ||
        rect.left < 0 || rect.top < 0 || rect.right > W || rect.bottom > H || rect.Width() == 0 ||
        rect.Height() == 0) {
        setLastImageError(kErrorRectangle);
        return nullptr;
    }
    int bits = m_pDIB->biBitCount;
    BITMAPINFOHEADER* out = NewPackedDIB(rect.Width(), rect.Height(), bits, 0);
    if (out == nullptr) {
        return nullptr;
    }
    if (bits <= 8) {
        std::memcpy(DIBColorTable(out), DIBColorTable(m_pDIB),
                    (std::size_t(1) << bits) * sizeof(RGBQUAD));
    }
    std::size_t inStride = std::size_t(DIBRowBytes(W, bits));
    std::size_t outStride = std::size_t(DIBRowBytes(rect.Width(), bits));
    std::size_t rowBytes = std::size_t((std::uint64_t(rect.Width()) * bits + 7) / 8);
    std::size_t first = std::size_t(std::uint64_t(rect.left) * bits / 8); // byte holding rect.left
    for (LONG k = 0; k < rect.Height(); ++k) {
        // Both bitmaps are stored bottom up: with H = 100 and rect.top = 10 the first row comes
        // from memory row 89 and goes to the last row of the result.
        const BYTE* in = DIBBitsAddress(m_pDIB) + inStride * std::size_t(H - 1 - (rect.top + k));
        BYTE* o = DIBBitsAddress(out) + outStride * std::size_t(rect.Height() - 1 - k);
        // Keeps the copy from running past the end of the source row.
        std::size_t n = std::min(rowBytes, inStride - first);
        std::memcpy(o, in + first, n);
    }
    return out;
}
