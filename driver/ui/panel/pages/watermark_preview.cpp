// The watermark preview: its page layout, its drawing and dragging the text.
#include "driver/ui/panel/pages/watermark_preview.h"

#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/watermark_store.h"
#include "driver/ui/panel/pages/draw_helpers.h"
#include "driver/ui/panel/pages/ui_session.h"
#include "driver/ui/panel/pages/watermark_dialog.h"

#include "platform/mfc/control.h"
#include "platform/mfc/mouse.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvia::panel {

namespace {

// Slightly below the true value, so the sine or cosine that should vanish at a right angle comes
// out as a tiny fraction. The added 0.5 and the truncation in WatermarkSquareCorners still make it
// 0.
constexpr double kPreviewPi = 3.1415926;

// Callers that add 0.5 first round positive values to the nearest, while negative ones end nearer
// to zero: 3.6 gives 4, -3.6 gives -3.
int towardZero(double v) {
    return int(std::trunc(v));
}

// Polyline does not close a figure, so the first corner is repeated. It uses the selected pen and
// fills nothing.
void drawFrame(HDC dc, int left, int top, int right, int bottom) {
    const POINT corners[5] = {
        {left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
    ::Polyline(dc, corners, 5);
}

} // namespace

RECT WatermarkPageRect(int clientWidth, int clientHeight, std::uint16_t maxWidth,
                       std::uint16_t maxLength, std::uint16_t paperWidth,
                       std::uint16_t paperLength) {
    // The limits are divisors below. The empty rectangle makes painting and dragging do nothing.
    if (maxWidth == 0 || maxLength == 0 || clientWidth <= 0 || clientHeight <= 0) {
        return RECT{};
    }
    // Pixels per 1000 paper units, the smaller of both directions so that the largest paper fits.
    // A 200 x 300 client with limits 2970 x 4318 gives min(67, 69) = 67; a 2100 x 2970 paper is
    // then 140 x 198 pixels, at (30, 51) to (170, 249).
    const long scale =
        std::min(long(clientWidth) * 1000 / maxWidth, long(clientHeight) * 1000 / maxLength);
    const int width = int(long(paperWidth) * scale / 1000);
    const int height = int(long(paperLength) * scale / 1000);
    return RECT{clientWidth / 2 - width / 2, clientHeight / 2 - height / 2,
                clientWidth / 2 + width / 2, clientHeight / 2 + height / 2};
}

std::array<POINT, 5> WatermarkSquareCorners(int cx, int cy, int width, int height, int angle) {
    // The second angle is the direction of the text's height, a quarter turn on from its baseline.
    const double a = angle * kPreviewPi / 180.0, across = (angle + 90) * kPreviewPi / 180.0;
    // Half the width, stretched by a tenth, split into its vertical and horizontal parts. Client y
    // grows downwards, so the corners subtract the sine on the side where the text rises.
    const int s = towardZero(1.1 * width * std::sin(a) * 0.5 + 0.5);
    const int c = towardZero(1.1 * width * std::cos(a) * 0.5 + 0.5);
    int p = towardZero(height * std::sin(across) * 0.5 + 0.5);
    int q = towardZero(height * std::cos(across) * 0.5 + 0.5);
    // Level or upright text gets a little room above and below it.
    if (q == 0 && angle % 180 == 0) {
        // For a 100 x 20 text at angle 0, c is 55 and p grows from 10 to 12, so the box spans cx ±
        // 55 and cy ± 12. The angle is tested too because q can also round to 0 for a low,
        // slightly turned text.
        p = towardZero(1.2 * height * std::sin(across) * 0.5 + 0.5);
    } else if (p == 0 && angle % 90 == 0) {
        q = towardZero(1.2 * height * std::cos(across) * 0.5 + 0.5);
    }
    return {POINT{cx - c + q, cy + s - p}, POINT{cx + c + q, cy - s - p},
            POINT{cx + c - q, cy - s + p}, POINT{cx - c - q, cy + s + p},
            POINT{cx - c + q, cy + s - p}};
}

void DrawWatermarkPreview(HDC dc, const RECT& client, const RECT& page, const DRVDEVMODEW& dm,
                          std::uint16_t paperWidth, std::uint16_t paperLength, bool halftone) {
    // The paper sides come in as portrait, so in landscape the page's width stands for the paper's
    // length. This is the divisor of the font's scale.
    const int extent = dm.dm.dmOrientation == 1 ? paperWidth : paperLength;
    const int pageWidth = page.right - page.left, pageHeight = page.bottom - page.top;
    if (pageWidth <= 0 || pageHeight <= 0 || extent == 0) {
        return;
    }
    HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    ::FillRect(dc, &client, face);
    ::DeleteObject(face);
    HPEN frame = ::CreatePen(PS_SOLID, 2, kWatermarkFrameColour);
    HGDIOBJ oldPen = ::SelectObject(dc, frame);
    // The hollow brush keeps the round border drawn further down from filling over the text.
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
    // Drawn before the white page, which covers all but its right and bottom edges; these remain
    // as a shadow.
    drawFrame(dc, page.left + 3, page.top + 3, page.right + 2, page.bottom + 2);
    HBRUSH white = ::CreateSolidBrush(0xFFFFFF);
    ::FillRect(dc, &page, white);
    ::DeleteObject(white);
    drawFrame(dc, page.left, page.top, page.right, page.bottom);

    WATERMARKRECORD r{};
    // Works on a local copy, so the font changes below never reach the devmode.
    std::memcpy(&r, dm.priv.Watermark, sizeof r);
    if (dm.priv.dwWatermarkFlags & 2) {
        // Restoring this state undoes the clipping, text settings and thin pen together, which
        // must happen before the pen and font are deleted.
        const int saved = ::SaveDC(dc);
        LOGFONT lf = r.font;
        // Points become 0.1 mm, then pixels at the page's scale: 72 points are 254 units, and on a
        // 140 pixel page for a 2100 paper that is 16. The minus sign asks for character height,
        // not cell height; at least 1, since 0 would mean a default size.
        lf.lfHeight = -std::max(1, (r.points * 254 / 72) * pageWidth / extent);
        lf.lfWidth = 0;
        // Ends the face name even if the stored record fills the whole array.
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        HFONT font = ::CreateFontIndirect(&lf);
        HGDIOBJ oldFont = ::SelectObject(dc, font);
        // The escapement is in tenths of a degree: 450 is 45 degrees.
        const int angle = r.font.lfEscapement / 10;
        const double a = angle * kPreviewPi / 180.0;
        // The stored text may fill its array without a terminator, so the length is bounded.
        const std::string text(r.text, strnlen(r.text, sizeof r.text));
        SIZE size{};
        ::GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
        ::SetTextColor(dc, r.colour);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextAlign(dc, TA_CENTER | TA_BOTTOM);
        // The position is a percentage of the page, counted from its centre: 25 on a page from 30
        // to 170 gives 100 + 35 = 135. MoveTo does the reverse.
        const int cx = (page.left + page.right) / 2 + r.x * pageWidth / 100;
        const int cy = (page.top + page.bottom) / 2 + r.y * pageHeight / 100;
        // TextOut anchors at the bottom centre, so the anchor moves half the text height along the
        // turned vertical to centre the text on (cx, cy). At angle 0 only y changes.
        const int x = cx + towardZero(size.cy * std::sin(a) * 0.5);
        const int y = cy + towardZero(size.cy * std::cos(a) * 0.5);
        ::IntersectClipRect(dc, page.left, page.top, page.right, page.bottom);
        HPEN thin = ::CreatePen(PS_SOLID, 1, r.colour);
        ::SelectObject(dc, thin);
        if ((r.style & kWatermarkOutline) && !halftone) {
            ::BeginPath(dc);
            ::TextOut(dc, x, y, text.c_str(), int(text.size()));
            ::EndPath(dc);
            ::StrokePath(dc);
        } else {
            ::TextOut(dc, x, y, text.c_str(), int(text.size()));
        }
        if (!halftone && r.border == 1) {
            // Half the longer side plus 15 percent, whatever the angle: a 100 x 20 text gets a
            // radius of 57.
            const int radius = towardZero((std::max(size.cx, size.cy) / 2) * 1.15);
            ::Ellipse(dc, cx - radius, cy - radius, cx + radius, cy + radius);
        } else if (!halftone && r.border == 2) {
            const auto corners = WatermarkSquareCorners(cx, cy, size.cx, size.cy, angle);
            ::Polyline(dc, corners.data(), int(corners.size()));
        }
        ::SelectObject(dc, oldFont);
        ::RestoreDC(dc, saved);
        ::DeleteObject(thin);
        ::DeleteObject(font);
    }
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(frame);
}

BEGIN_MESSAGE_MAP(CWMBmp, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
END_MESSAGE_MAP()

void CWMBmp::Attach(CWaterMarkDlg* dialog) {
    m_dialog = dialog;
    // Cursor 2000 of the resources, else the system's hand.
    HINSTANCE resources = dialog && dialog->Session() ? dialog->Session()->resources : nullptr;
    m_dragCursor = ::LoadCursor(resources, MAKEINTRESOURCE(2000));
    if (!m_dragCursor) {
        m_dragCursor = ::LoadCursor(nullptr, IDC_HAND);
    }
    // This and the mouse setup work on the window handle, so the control's window must exist
    // before Attach is called.
    PaintThroughWmPaint(m_hWnd);
    if (QWidget* widget = mfc::widgetOf(m_hWnd)) {
        mfc::installMouse(m_hWnd, widget);
    }
}

// Over the page the pointer shows that the text can be dragged.
BOOL CWMBmp::OnSetCursor(CWnd* window, UINT hitTest, UINT mouseMessage) {
    POINT at{};
    ::GetCursorPos(&at);
    ::ScreenToClient(m_hWnd, &at);
    // Right and bottom are excluded, as PtInRect does in OnLButtonDown, so the drag cursor shows
    // just where a drag can start.
    if (m_dragCursor && at.x >= m_page.left && at.x < m_page.right && at.y >= m_page.top &&
        at.y < m_page.bottom) {
        ::SetCursor(m_dragCursor);
        return TRUE;
    }
    return CStatic::OnSetCursor(window, hitTest, mouseMessage);
}

void CWMBmp::SetPaper(const SpecBinding* binding, const DRVDEVMODEW& dm) {
    // A4 in 0.1 mm, kept if the call below leaves the sizes untouched.
    m_paperWidth = 2100;
    m_paperLength = 2970;
    GetEffectivePaperSize(binding, dm, &m_paperWidth, &m_paperLength);
    std::uint16_t plainWidth = 0, plainLength = 0;
    GetPrintableLimits(binding, &plainWidth, &plainLength, false);
    // The long-paper range when the paper's longer side (whole millimetres) passes the plain
    // range's length.
    const int longer = std::max(m_paperWidth / 10, m_paperLength / 10) * 10;
    // The plain limits are read first only to make this choice; a length of 0 never selects the
    // long range. Whole millimetres forgive fractions: 2794 counts as 2790.
    const bool longPaper = plainLength != 0 && longer > plainLength;
    m_maxWidth = 2970;
    m_maxLength = 4318;
    GetPrintableLimits(binding, &m_maxWidth, &m_maxLength, longPaper);
    // From here on the members hold the sides as seen on screen; OnPaint swaps the paper's sides
    // back for drawing.
    if (dm.dm.dmOrientation == 2) {
        std::swap(m_maxWidth, m_maxLength);
        std::swap(m_paperWidth, m_paperLength);
    }
    RECT client{};
    GetClientRect(&client);
    // The layout is computed only here, so a change of paper, orientation or control size needs
    // another SetPaper; Redraw alone keeps the old page.
    m_page = WatermarkPageRect(client.right, client.bottom, m_maxWidth, m_maxLength, m_paperWidth,
                               m_paperLength);
}

void CWMBmp::Redraw() {
    if (m_hWnd) {
        // No erasing, because OnPaint covers the whole client area and an erase would flicker.
        Invalidate(FALSE);
    }
}

void CWMBmp::OnPaint() {
    // Constructed before the early returns: it validates the update region, without which WM_PAINT
    // would keep coming.
    CPaintDC paint(this);
    if (!m_dialog || !m_dialog->Session()) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    if (client.right <= 0 || client.bottom <= 0 || m_page.right <= m_page.left) {
        return;
    }
    // The dialog's pending edits go into a copy, leaving the session's working devmode unchanged.
    DRVDEVMODEW copy = m_dialog->Session()->working;
    m_dialog->ApplyToDevmode(copy);
    // Everything is drawn off screen and copied in one step, so the cleared background is never
    // visible.
    HDC memory = ::CreateCompatibleDC(paint.m_hDC);
    HBITMAP image = ::CreateCompatibleBitmap(paint.m_hDC, client.right, client.bottom);
    HGDIOBJ old = ::SelectObject(memory, image);
    // The paper as the devmode holds it (portrait sides), for the font's scale.
    const bool landscape = copy.dm.dmOrientation == 2;
    DrawWatermarkPreview(memory, client, m_page, copy, landscape ? m_paperLength : m_paperWidth,
                         landscape ? m_paperWidth : m_paperLength, m_dialog->HalftoneUsable());
    ::BitBlt(paint.m_hDC, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteObject(image);
    ::DeleteDC(memory);
}

void CWMBmp::MoveTo(POINT point) {
    const int width = m_page.right - m_page.left, height = m_page.bottom - m_page.top;
    if (!m_dialog || width <= 0 || height <= 0) {
        return;
    }
    const int x = (point.x - (m_page.left + m_page.right) / 2) * 100 / width;
    const int y = (point.y - (m_page.top + m_page.bottom) / 2) * 100 / height;
    // With the mouse captured the point may lie far outside the page; the clamp keeps the text's
    // centre on it.
    m_dialog->SetPosition(std::clamp(x, -50, 50), std::clamp(y, -50, 50));
}

void CWMBmp::OnLButtonDown(UINT, CPoint point) {
    const POINT p{point.x, point.y};
    if (!::PtInRect(&m_page, p)) {
        return;
    }
    // The press alone moves nothing. The capture keeps moves and the release coming when the
    // pointer leaves the control.
    m_dragging = true;
    ::SetCapture(m_hWnd);
}

void CWMBmp::OnMouseMove(UINT, CPoint point) {
    if (m_dragging) {
        MoveTo(POINT{point.x, point.y});
    }
}

void CWMBmp::OnLButtonUp(UINT, CPoint point) {
    if (!m_dragging) {
        return;
    }
    // The release also sets the position, so a plain click on the page moves the text there.
    MoveTo(POINT{point.x, point.y});
    m_dragging = false;
    ::ReleaseCapture();
}

} // namespace orvia::panel
