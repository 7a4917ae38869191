/*
 * Pure integer and floating-point arithmetic for showing a page: it holds no state, so the
 * functions can be called in any order and depend only on their arguments. Zoom ratios are whole
 * percentages, and sizes come from them through one helper that multiplies in 64 bits and
 * truncates. A fit starts with the client size corrected for scroll bars, and the size fitted into
 * it is then turned back into a percentage with an upper limit. The second half uses the page
 * resolution to get from pixels to physical lengths.
 */
#include "VIEWER/Viewer/view_geometry.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace orvia::viewer {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number at the start of the text, saturated so long digit strings cannot overflow.
long long leadingNumber(std::string_view text) {
    // Value is at most 1'000'000'000 before each step, so the multiplication by ten stays far
    // inside 64 bits. Text without a leading digit gives 0.
    long long value = 0;
    for (char c : text) {
        if (!isDigit(c))
            break;
        value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000LL);
    }
    return value;
}

// The product is formed in 64 bits before the division, which truncates toward zero. A zero
// divisor gives 0, so callers may pass an empty shown size.
LONG scaled(LONG value, long long mul, long long div) {
    return div == 0 ? 0 : LONG(std::int64_t(value) * mul / div);
}

} // namespace

int ParseZoomRatio(std::string_view text) {
    const std::size_t n = text.size();
    // A four-character text must end in a percent sign (400% is taken, 1000 is not).
    if (n == 4 && text[3] != '%')
        return -1;
    if (n == 1 && text[0] == '%')
        return -1;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (!isDigit(text[i]) && text[i] != '%')
            return -1;
    // A percent sign ends the number, so "75%" gives 75. Empty text gives 0, which the lower limit
    // then refuses.
    long long value = leadingNumber(text);
    return value >= kMinZoom && value <= kMaxZoom ? int(value) : -1;
}

// Each direction tests only the limit it moves toward, which relies on a delta that is not
// negative: 390 plus 25 gives 400, and 10 minus 25 gives 2.
int StepZoomRatio(int ratio, int command, int delta) {
    if (command == kCmdZoomIn)
        return ratio + delta > kMaxZoom ? kMaxZoom : ratio + delta;
    if (command == kCmdZoomOut)
        return ratio - delta < kMinZoom ? kMinZoom : ratio - delta;
    return ratio;
}

FitClient ScrollBarAllowance(int mode, CSize image, CSize client, CSize previousTotal) {
    FitClient out{client, false};
    if (client.cx <= 0 || client.cy <= 0)
        return out;
    // The axis with the larger quotient limits the fit. An image of 2000 x 1000 in a client of 500
    // x 500 gives 4 and 2, so the width fills up and height is left over.
    const double rW = double(image.cx) / client.cx;
    const double rH = double(image.cy) / client.cy;
    // A bar that goes away gives back 16 pixels, one that appears takes 18.
    auto adjust = [&](LONG& side, int by) {
        side += by;
        out.applied = true;
    };
    switch (mode) {
    case kModeFitWindow:
        // A previous size taller than the client means a vertical bar was taking width; the fitted
        // page no longer needs it. The next test does the same for the horizontal bar.
        if (rW > rH && previousTotal.cy > client.cy)
            adjust(out.client.cx, 16);
        if (rW < rH && previousTotal.cx > client.cx)
            adjust(out.client.cy, 16);
        break;
    case kModeFitWidth:
        // Filling the width now makes the page taller than the client, so a vertical bar is about
        // to appear, unless the previous size already had one. Equal quotients need no correction.
        if (rW < rH && previousTotal.cy <= client.cy)
            adjust(out.client.cx, -18);
        else if (rW > rH && previousTotal.cy > client.cy)
            adjust(out.client.cx, 16);
        break;
    case kModeFitHeight:
        if (rW > rH && previousTotal.cx <= client.cx)
            adjust(out.client.cy, -18);
        else if (rW < rH && previousTotal.cx > client.cx)
            adjust(out.client.cy, 16);
        break;
    default:
        break;
    }
    return out;
}

FitRatio RatioOfFit(CSize image, CSize shown, const RESOLUTION& resolution) {
    FitRatio out;
    if (image.cx <= 0 || image.cy <= 0)
        return out;
    out.valid = true;
    out.shown = shown;
    // Measured on the axis that ShownSizeAtRatio leaves unstretched, so the percentage means the
    // same in both functions.
    out.ratio = resolution.x > resolution.y ? int(std::int64_t(shown.cx) * 100 / image.cx)
                                            : int(std::int64_t(shown.cy) * 100 / image.cy);
    if (out.ratio > kMaxZoom) {
        out.ratio = kMaxZoom;
        // The factor 4 is kMaxZoom / 100 and has to change with it. An image 100 wide shown at 500
        // comes out as 400 percent and 400 wide.
        out.shown = CSize(image.cx * 4, image.cy * 4);
        out.capped = true;
    }
    return out;
}

CSize ShownSizeAtRatio(CSize image, int ratio, const RESOLUTION& resolution) {
    CSize shown(scaled(image.cx, ratio, 100), scaled(image.cy, ratio, 100));
    // A resolution of 0 (unknown) leaves the page as it is rather than dividing by it.
    if (resolution.x > 0 && resolution.y > 0) {
        // With 200 x 100 dots, a shown height of 550 becomes 1100 while the width stays.
        if (resolution.x > resolution.y)
            shown.cy = scaled(shown.cy, resolution.x, resolution.y);
        else if (resolution.x < resolution.y)
            shown.cx = scaled(shown.cx, resolution.y, resolution.x);
    }
    return shown;
}

CPoint CentringOrigin(CSize client, CSize shown) {
    return CPoint(shown.cx < client.cx ? (client.cx - shown.cx) / 2 : 0,
                  shown.cy < client.cy ? (client.cy - shown.cy) / 2 : 0);
}

bool CheckRegionRect(CRect& rect, CSize shown) {
    // A rectangle that merely touches an edge passes: with a shown width of 100, 100..150 is
    // clipped to 100..100 and the result is true.
    if (rect.left > shown.cx || rect.top > shown.cy || rect.right < 0 || rect.bottom < 0) {
        rect = CRect(0, 0, 0, 0);
        return false;
    }
    rect.left = std::max<LONG>(rect.left, 0);
    rect.top = std::max<LONG>(rect.top, 0);
    rect.right = std::min<LONG>(rect.right, shown.cx);
    rect.bottom = std::min<LONG>(rect.bottom, shown.cy);
    return true;
}

// Each edge is truncated on its own; with an image 1728 wide shown at 864, a left edge of 100
// becomes 200.
CRect ViewToImageRect(const CRect& rect, CSize image, CSize shown) {
    return CRect(scaled(rect.left, image.cx, shown.cx), scaled(rect.top, image.cy, shown.cy),
                 scaled(rect.right, image.cx, shown.cx), scaled(rect.bottom, image.cy, shown.cy));
}

CRect ImageToViewRect(const CRect& rect, CSize image, CSize shown, const RESOLUTION& stored,
                      const RESOLUTION& page) {
    if (image.cx <= 0 || image.cy <= 0)
        return CRect(0, 0, 0, 0);
    double fx = double(shown.cx) / image.cx, fy = double(shown.cy) / image.cy;
    // The region's coordinates count dots of the stored resolution, so page / stored first brings
    // them to this page's pixels: stored at 200 and shown on a 400 page, they double. One zero
    // among the four values drops this factor on both axes.
    if (stored.x != 0 && stored.y != 0 && page.x != 0 && page.y != 0) {
        fx *= double(page.x) / stored.x;
        fy *= double(page.y) / stored.y;
    }
    return CRect(LONG(rect.left * fx), LONG(rect.top * fy), LONG(rect.right * fx),
                 LONG(rect.bottom * fy));
}

bool GotoPageKeyAccepted(std::string_view text, char digit, int pageCount) {
    if (!isDigit(digit))
        return false;
    // Keeping two characters limits the result to three digits. "12" and '3' make 123, which is
    // refused when there are only 100 pages.
    std::string typed(text.substr(0, std::min<std::size_t>(text.size(), 2)));
    typed += digit;
    long long page = leadingNumber(typed);
    return page > 0 && page <= pageCount;
}

} // namespace orvia::viewer

namespace orvia::viewer {

namespace {

struct PaperRow {
    int width, height; // millimetres
    UINT stringId;
};
// Every row is upright, width before height, and the first match wins. The order matters because
// tolerances overlap: 210 x 288 mm fits both 3006 and 3018 and is reported as 3006.
constexpr PaperRow kPapers[] = {
    {420, 594, 3004}, {297, 420, 3005}, {210, 297, 3006}, {148, 210, 3007}, {105, 148, 3008},
    {515, 728, 3012}, {364, 515, 3013}, {257, 364, 3014}, {182, 257, 3015}, {128, 182, 3016},
    {216, 279, 3018}, {216, 356, 3019}, {279, 432, 3020}, {55, 91, 3021}};

// Both bounds are exclusive: a paper side of 210 accepts 201 to 219 mm.
bool Near(int size, int paper) {
    return paper - 10 < size && size < paper + 10;
}

} // namespace

std::optional<PaperSize> PaperSizeOf(const RESOLUTION& r, CSize pixels) {
    if (r.x <= 0 || r.y <= 0 || (r.unit != 2 && r.unit != 3))
        return std::nullopt;
    auto mm = [&](LONG count, LONG resolution) {
        const long long n = count;
        // At 200 dots per inch, 1654 pixels give 1654 * 254 / 200 = 2100 tenths, hence 210 mm.
        return int(r.unit == 2 ? n * 254 / resolution / 10 : n * 10 / resolution);
    };
    const int width = mm(pixels.cx, r.x), height = mm(pixels.cy, r.y);
    for (const PaperRow& row : kPapers)
        if (Near(width, row.width) && Near(height, row.height))
            return PaperSize{row.stringId, false};
    // Same table with the sides swapped, tried only after no upright row matched.
    for (const PaperRow& row : kPapers)
        if (Near(height, row.width) && Near(width, row.height))
            return PaperSize{row.stringId, true};
    return std::nullopt;
}

bool ConvertRectUnits(bool toPixels, const RESOLUTION& r, const RECT& in, RECT& out) {
    if (r.x <= 0 || r.y <= 0 || (r.unit != 2 && r.unit != 3))
        return false;
    const bool inch = r.unit == 2;
    // Multiplying first keeps the precision: 1200 units at 200 dots per inch are 200 pixels, and
    // at 100 per centimetre 254.
    auto convert = [&](LONG value, LONG resolution) {
        const long long v = value;
        // 1/1200 inch is 2.54 / 1200 cm: per centimetre the factor is 254 / 120000.
        if (toPixels)
            return LONG(inch ? v * resolution / 1200 : v * resolution * 254 / 120000);
        return LONG(inch ? v * 1200 / resolution : v * 120000 / 254 / resolution);
    };
    // The whole result is built before it is assigned, so in and out may be the same rectangle. On
    // failure out is left untouched.
    out = RECT{convert(in.left, r.x), convert(in.top, r.y), convert(in.right, r.x),
               convert(in.bottom, r.y)};
    return true;
}

} // namespace orvia::viewer
