// Watermarks: a text with its font, colour, angle and position drawn across a page, filled,
// outlined or transparent, with an optional circle or rectangle around it.
#include "driver/emfplay/collections.h"
#include "driver/emfplay/job_reader.h"

#include "platform/gdi/gdi.h"
#include "platform/mfc/dialog.h"

#include <cmath>
#include <cstring>

namespace orvia::emfplay {

namespace {

// The record's fields at their offsets in the 1,060-byte form.
constexpr std::size_t kText = 68;
// A 60-byte LOGFONT that ends where kPoints begins.
constexpr std::size_t kFont = 132;
constexpr std::size_t kPoints = 192;
constexpr std::size_t kColor = 196;
// The offsets from the page centre, in percent of the page or in 0.1 mm depending on flag 0x40.
constexpr std::size_t kX = 200;
constexpr std::size_t kY = 204;
constexpr std::size_t kFrame = 208;
constexpr std::size_t kStyle = 210;
constexpr std::size_t kPages = 212;
constexpr std::size_t kFront = 214;

// Reads a field by its offset in the current form. In the other form everything from offset 64 on
// lies 4 bytes earlier, so kPoints is read at 188 instead of 192. The copy avoids any alignment
// demand on the record.
template <class T> T field(const BYTE* record, std::size_t offset, bool current) {
    T v;
    std::memcpy(&v, record + offset - (!current && offset >= 64 ? 4 : 0), sizeof v);
    return v;
}

int truncToward0(double v) {
    return int(std::trunc(v));
}

} // namespace

// Draws `text` centred at (x, y), turned by `angle` radians; its width and height in `size`.
void DrawRotatedText(HDC hdc, const RECT& clip, const std::string& text, int x, int y, double angle,
                     SIZE& size) {
    (void)clip;
    size = SIZE{0, 0};
    // The extent is that of the level text whatever the font's escapement, which is why the caller
    // can build the frame from it and turn it itself.
    GetTextExtentPoint32(hdc, text.c_str(), int(text.size()), &size);
    SetTextAlign(hdc, TA_CENTER | TA_BOTTOM);
    // The reference point is the middle of the text's bottom edge, so it moves half the height
    // towards the text's own underside. With a height of 60, level text moves 30 down, and text at
    // 45 degrees moves 21 right and 21 down.
    TextOut(hdc, x + truncToward0(size.cy * std::sin(angle) / 2),
            y + truncToward0(size.cy * std::cos(angle) / 2), text.c_str(), int(text.size()));
}

// Returns 1 on every path, so the result doesn't tell whether anything was drawn. All reasons to
// skip are checked before the DC is touched; after that, the selected objects and modes are put
// back at the end.
int PageCollection::drawWatermark(HDC hdc, const RECT& rectIn, UINT pass) {
    if (!devmode) {
        return 1;
    }
    const bool current = currentForm;
    const DWORD flags = current ? flWatermark : priv32(*devmode, priv::kWatermarkFlags);
    const BYTE* record = current ? watermark.data() : privAt(*devmode, priv::kWatermark);
    // One byte longer than the field and zeroed, so a text that fills all 64 bytes is still
    // terminated.
    char textBuf[65] = {};
    std::memcpy(textBuf, record + kText - (current ? 0 : 4), 64);
    const std::string text(textBuf);
    if (!(flags & 2) || text.empty()) {
        return 1;
    }
    bool outline, transparent, inFront;
    WORD frame = 0;
    bool pageOk;
    // This form keeps its choices in the flags: it is always in front, has no frame, and bit 4
    // limits it to page 1. Transparency is inverted here: a clear bit 8 means transparent.
    if (!current) {
        outline = (flags & 0x10) != 0;
        transparent = !(flags & 0x8);
        inFront = true;
        pageOk = !(flags & 4) || nPage == 1;
    } else {
        const WORD style = field<WORD>(record, kStyle, true);
        outline = style & 1;
        transparent = (style & 2) != 0;
        inFront = field<WORD>(record, kFront, true) == 1;
        frame = field<WORD>(record, kFrame, true);
        const WORD pages = field<WORD>(record, kPages, true);
        // 1 is all but the first page, 2 the first only, 3 odd and 4 even pages. Any other value,
        // 0 included, means every page.
        switch (pages) {
        case 1:
            pageOk = nPage != 1;
            break;
        case 2:
            pageOk = nPage == 1;
            break;
        case 3:
            pageOk = nPage % 2 == 1;
            break;
        case 4:
            pageOk = nPage % 2 == 0;
            break;
        default:
            pageOk = true;
            break;
        }
    }
    // Some models restrict the special styles in this graphics mode. The limits come from the
    // halftone record, or from the flags of the quality record when the halftone answer is too
    // short to hold them.
    if ((outline || transparent || frame) && (priv32(*devmode, priv::kCaps2) & 0x10000) &&
        priv16(*devmode, priv::kGraphicsMode) == 1) {
        DWORD limits = 0;
        std::vector<BYTE> halftone =
            reader.queryAll(MDITEM_HALFTONES, priv16(*devmode, priv::kHalftone), 4);
        if (halftone.size() >= 8) {
            std::memcpy(&limits, halftone.data() + 4, 4);
        } else {
            std::vector<BYTE> quality =
                reader.queryAll(MDITEM_QUALITIES, priv16(*devmode, priv::kQuality), 1);
            if (quality.size() >= 20) {
                std::memcpy(&limits, quality.data() + 16, 4);
            }
        }
        // Without bit 0x8000000 outline and frame are dropped, and transparency too if 0x40000 is
        // set. If neither query gave a long enough answer, limits is 0: outline and frame go,
        // transparency stays.
        if (!(limits & 0x8000000)) {
            outline = false;
            frame = 0;
            if (limits & 0x40000) {
                transparent = false;
            }
        }
    }
    // The pass must match the side asked for: a watermark in front needs bit 8 set in pass, one
    // behind needs it clear.
    if (!pageOk || inFront != ((pass & 8) != 0)) {
        return 1;
    }
    RECT rect = rectIn;
    // In this case the text is centred on the full area and may be drawn beyond the target region,
    // so clipping is removed.
    if (dwLayout == kLayoutZoom && bFullArea && (reader.flPlayerFeatures2 & 0x800)) {
        rect = rcFullArea;
        SelectClipRgn(hdc, nullptr);
    } else {
        SelectClipRgn(hdc, hrgnTarget);
    }
    LOGFONT lf;
    std::memcpy(&lf, record + kFont - (current ? 0 : 4), sizeof lf);
    // The name comes straight from the record and may fill the array without a terminator.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    const int points = field<int>(record, kPoints, current);
    const COLORREF color = field<COLORREF>(record, kColor, current);
    const int xOffset = field<int>(record, kX, current);
    const int yOffset = field<int>(record, kY, current);
    // Points to pixels with the scale in percent, hence 72 * 100. 40 points at scale 100 and 96
    // dpi give -53; the negative sign asks for character height rather than cell height.
    lf.lfHeight = -MulDiv(wScale * points, GetDeviceCaps(hdc, LOGPIXELSY), 7200);
    lf.lfWidth = 0;
    const double angle = lf.lfEscapement * 0.0017453292522222222;
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ oldFont = SelectObject(hdc, font);
    const COLORREF oldColor = SetTextColor(hdc, color);
    // Keeps the background box of the characters off the page, and out of the path recorded below.
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    if (flags & 0x40) {
        // Tenths of a millimetre, 254 to the inch, shrunk with the page: 254 at scale 50 and 600
        // dpi moves 300 pixels. The 64-bit product keeps large offsets from overflowing.
        cx += int(std::int64_t(xOffset) * wScale / 100 * GetDeviceCaps(hdc, LOGPIXELSX) / 254);
        cy += int(std::int64_t(yOffset) * wScale / 100 * GetDeviceCaps(hdc, LOGPIXELSY) / 254);
    } else {
        cx += int(std::int64_t(xOffset) * (rect.right - rect.left) / 100);
        cy += int(std::int64_t(yOffset) * (rect.bottom - rect.top) / 100);
    }
    // Grows with the text but never vanishes: 40 points at scale 100 give 3 pixels, 10 points
    // would give 0 and are raised to 1.
    const int lineWidth = std::max(1, wScale * points / 1200);
    SIZE size{};
    if (outline || transparent) {
        // Inside the path bracket the text is recorded as outlines instead of being drawn. It is
        // still measured, so size is valid for the frame on either route.
        BeginPath(hdc);
        DrawRotatedText(hdc, rect, text, cx, cy, angle, size);
        EndPath(hdc);
        // R2_MASKPEN ands the colour with what is on the page, so black content under a grey
        // watermark stays black. R2_COPYPEN covers it.
        const int oldRop = SetROP2(hdc, transparent ? R2_MASKPEN : R2_COPYPEN);
        if (outline) {
            HPEN pen = CreatePen(PS_SOLID, lineWidth, color);
            HGDIOBJ old = SelectObject(hdc, pen);
            StrokePath(hdc);
            SelectObject(hdc, old);
            DeleteObject(pen);
        } else {
            HPEN pen = CreatePen(PS_SOLID, 1, color);
            HBRUSH brush = CreateSolidBrush(color);
            HGDIOBJ oldPen = SelectObject(hdc, pen);
            HGDIOBJ oldBrush = SelectObject(hdc, brush);
            FillPath(hdc);
            SelectObject(hdc, oldBrush);
            SelectObject(hdc, oldPen);
            DeleteObject(brush);
            DeleteObject(pen);
        }
        SetROP2(hdc, oldRop);
    } else {
        DrawRotatedText(hdc, rect, text, cx, cy, angle, size);
    }
    if (current && frame != 0) {
        double w = size.cx, h = size.cy;
        // Slanted letters reach past the measured width, so the frame is widened by about 0.31 of
        // the height.
        if (lf.lfItalic) {
            w += 0.309017 * h;
        }
        const int oldRop = SetROP2(hdc, transparent ? R2_MASKPEN : R2_COPYPEN);
        HPEN pen = CreatePen(PS_SOLID, lineWidth, color);
        HGDIOBJ oldPen = SelectObject(hdc, pen);
        // A hollow brush, because the frame is drawn after the text and would otherwise paint over
        // it.
        HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
        if (frame == 1) {
            // Half the diagonal, so the circle passes through the corners of the text box at any
            // angle: 80 by 60 gives radius 50.
            const int r = int(std::sqrt(w * w + h * h) / 2);
            Ellipse(hdc, cx - r, cy - r, cx + r, cy + r);
        } else if (frame == 2) {
            const double c = std::cos(angle), s = std::sin(angle);
            POINT pts[4];
            const double dx[4] = {-w / 2, w / 2, w / 2, -w / 2};
            const double dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
            for (int i = 0; i < 4; ++i) {
                // Turns each corner counterclockwise about the centre, with y growing downwards.
                // At 90 degrees the top left corner of a 200 by 60 box, (-100, -30), lands at
                // (-30, +100), as for text that reads upwards.
                pts[i].x = LONG(std::lround(cx + dx[i] * c + dy[i] * s));
                pts[i].y = LONG(std::lround(cy - dx[i] * s + dy[i] * c));
            }
            Polygon(hdc, pts, 4);
        }
        SelectObject(hdc, oldBrush);
        SelectObject(hdc, oldPen);
        DeleteObject(pen);
        SetROP2(hdc, oldRop);
    }
    // Leaves the DC clipped to hrgnClip, whichever region was chosen for the watermark.
    SelectClipRgn(hdc, hrgnClip);
    SetBkMode(hdc, oldMode);
    SetTextColor(hdc, oldColor);
    SelectObject(hdc, oldFont);
    DeleteObject(font);
    return 1;
}

} // namespace orvia::emfplay
