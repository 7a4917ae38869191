// The source dialog's preview area: the preview painted into its frame, the scan area drawn
// over it by inverting (so a second drawing removes the first), the mouse drags of the
// handles and of the whole area, and the area typed into the four edits.
#include "scan/scansource/dlg_main.h"

#include "platform/base/module.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/window_dc.h"
#include "scan/scansource/dialog_templates.h"
#include "scan/scansource/twain_ds.h"

#include <algorithm>
#include <cstdlib>

namespace orvia::scan {

namespace {
// The picture of scan mode 0; the other modes' follow it.
constexpr UINT kScanModePicture = 3010;
} // namespace

// Mouse messages reach the dialog in its own client coordinates: the point goes from this window's
// client area to the screen and from there to the dialog, where ToPreview turns it back. The two
// halves of lParam are read as signed shorts, so a point left of or above the client area stays
// negative. The dialog's answer is returned as this window's own, and the other messages take the
// default path.
LRESULT CPreviewArea::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) {
        CWnd* dialog = GetParent();
        CPoint p(short(LOWORD(lParam)), short(HIWORD(lParam)));
        ClientToScreen(&p);
        dialog->ScreenToClient(&p);
        return dialog->SendMessage(msg, wParam, MAKELPARAM(p.x, p.y));
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

// Keeps the control's position and width and changes only its height, which LayoutPreviewFrame
// works out from the paper's proportions. MoveWindow wants a child's position in the parent's
// client coordinates, hence the conversion of the window rectangle.
void CDlgMain::LayoutPreviewArea() {
    // Subclassed once: a second layout finds the window handle already there.
    if (!m_previewArea.GetSafeHwnd()) {
        m_previewArea.SubclassDlgItem(IDC_IMGPREVIEW, this);
    }
    CWnd* preview = GetDlgItem(IDC_IMGPREVIEW);
    RECT window{}, client{};
    preview->GetWindowRect(&window);
    ScreenToClient(&window);
    preview->GetClientRect(&client);
    float pw = 0, ph = 0;
    m_ds.GetPhysicalSize(pw, ph);
    if (pw <= 0 || ph <= 0) {
        pw = 8.5f; // no paper reported: a Letter page keeps the frame drawable
        ph = 11.0f;
    }
    int height = LayoutPreviewFrame(m_area, client.right, pw, ph);
    preview->MoveWindow(window.left, window.top, window.right - window.left, height, TRUE);
}

// Reports the size of the page frame inside the control, not of the control itself. With a null
// pointer nothing is written.
BOOL CDlgMain::GetPreviewSize(LONG* width, LONG* height) {
    if (width == nullptr || height == nullptr) {
        return FALSE;
    }
    *width = m_area.frameRight - m_area.frameLeft;
    *height = m_area.frameBottom - m_area.frameTop;
    return TRUE;
}

// With R2_NOTXORPEN the black pen inverts what lies under it: white 255 becomes 0, and the same
// stroke again makes it 255. A figure is therefore removed only by drawing the same record in the
// same style. The handle squares are drawn before the dotted pen is chosen, so they are solid in
// both styles.
void CDlgMain::DrawFigure(const SCAN_AREA& a, bool dotted) {
    CWnd* preview = GetDlgItem(IDC_IMGPREVIEW);
    CClientDC dc(preview);
    int oldRop = dc.SetROP2(R2_NOTXORPEN);
    CGdiObject* oldBrush = dc.SelectStockObject(BLACK_BRUSH);
    CPen dots(PS_DOT, 1, RGB(0, 0, 0));
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    for (const RECT& h : a.handles) {
        dc.Rectangle(h.left, h.top, h.right, h.bottom);
    }
    if (dotted) {
        dc.SelectObject(&dots);
    }
    // Edge segments between neighbouring squares, from the facing side of one to the next.
    auto segment = [&](int from, int to) {
        // Two squares with equal tops lie on a horizontal edge, other pairs on a vertical one. An
        // edge runs 3 pixels inside its squares: with a square's top at 47, a selTop of 50 matches
        // and the line is the top edge, otherwise it is the bottom one.
        const RECT& f = a.handles[from];
        const RECT& t = a.handles[to];
        if (f.top == t.top) { // along the top or the bottom
            int y = a.selTop == (f.top + 3) ? a.selTop : a.selBottom;
            int x0 = f.left < t.left ? f.right : f.left;
            int x1 = f.left < t.left ? t.left : t.right;
            dc.MoveTo(x0, y);
            dc.LineTo(x1, y);
        } else {
            int x = a.selLeft == (f.left + 3) ? a.selLeft : a.selRight;
            int y0 = f.top < t.top ? f.bottom : f.top;
            int y1 = f.top < t.top ? t.top : t.bottom;
            dc.MoveTo(x, y0);
            dc.LineTo(x, y1);
        }
    };
    // The eight squares form a closed ring, so the last pair leads from square 7 back to 0.
    const int pairs[8][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 0}};
    for (const auto& p : pairs) {
        segment(p[0], p[1]);
    }
    // The old pen goes back before the dotted one is destroyed at the end of the method, since GDI
    // does not delete a pen that is still selected.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    dc.SetROP2(oldRop);
}

// Places a copy of the record and draws it solid. Being an inversion, a second call with unchanged
// values takes the figure away, which OnLButtonUp and OnAreaEdited use.
void CDlgMain::DrawSelection(const SCAN_AREA& record) {
    if (!m_previewValid) {
        return;
    }
    float pw = 0, ph = 0;
    m_ds.GetPhysicalSize(pw, ph);
    SCAN_AREA a = record;
    PlaceSelection(a, pw, ph);
    // Compared by address, not by value: the placed values are kept only when the dialog's own
    // area was passed. The drag copy can thus be drawn without touching m_area.
    if (&record == &m_area) {
        m_area = a;
    }
    DrawFigure(a, false);
}

// Draws the dotted figure of a drag. Calls come in pairs around a change: one with the old values
// to remove the figure, one with the new values to show it.
void CDlgMain::TrackSelection(SCAN_AREA& record) {
    float pw = 0, ph = 0;
    m_ds.GetPhysicalSize(pw, ph);
    TrackSelectionValues(record, pw, ph);
    DrawFigure(record, true);
}

// The dialog is invalidated rather than the preview control, because the dialog's OnPaint is what
// draws the preview.
void CDlgMain::RepaintPreviewArea() {
    RECT box{};
    GetDlgItem(IDC_FRMPREVIEW)->GetClientRect(&box);
    InvalidateRect(&box, TRUE);
}

void CDlgMain::OnPaint() {
    // Made even when there is no preview to show: it validates the update region, without which
    // WM_PAINT would keep coming. The picture itself goes through the child control's own DC.
    CPaintDC paint(this);
    if (m_previewValid && m_preview && m_preview->GetBitmap()) {
        CWnd* preview = GetDlgItem(IDC_IMGPREVIEW);
        CClientDC dc(preview);
        // Every paint starts from a white area: the handles reach past the frame, where the
        // preview's picture would not cover an earlier figure.
        RECT client{};
        preview->GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        HGDIOBJ old = memory.SelectObject(m_preview->GetBitmap());
        const BITMAPINFOHEADER& h = m_preview->GetHeader()->bmiHeader;
        int oldMode = dc.SetStretchBltMode(COLORONCOLOR);
        // The whole bitmap is fitted into the page frame. The height is taken as an absolute value
        // because a top-down DIB states it as negative.
        dc.StretchBlt(m_area.frameLeft, m_area.frameTop, m_area.frameRight - m_area.frameLeft,
                      m_area.frameBottom - m_area.frameTop, &memory, 0, 0, h.biWidth,
                      std::abs(h.biHeight), SRCCOPY);
        dc.SetStretchBltMode(oldMode);
        // The bitmap belongs to m_preview and can be selected into one DC at a time, so it is
        // released here.
        memory.SelectObject(old);
        // Last, over the fresh picture, so that this single inversion shows the area.
        DrawSelection(m_area);
    }
}

// The resource number is the base plus the mode, held to 0 to 3: mode 2 loads 3012, and a mode of
// 7 would load 3013.
void CDlgMain::DrawScanModePicture() {
    if (!m_modeFrame.GetSafeHwnd()) {
        m_modeFrame.SubclassDlgItem(IDC_IMGSCANMODE, this);
    }
    HINSTANCE module = orvia::base::instanceOf(reinterpret_cast<const void*>(&kScanModePicture));
    // Without the picture (none in the module) the frame stays empty.
    m_modePicture.Attach(
        LoadBitmap(module, MAKEINTRESOURCE(kScanModePicture + std::clamp(m_scanMode, 0, 3))));
    m_modeFrame.Show(m_modePicture);
}

// Only the handle is stored, and the drawing waits for the next WM_PAINT, so the caller must keep
// the bitmap alive while it is shown.
void CScanModeFrame::Show(HBITMAP picture) {
    m_picture = picture;
    Invalidate(FALSE);
}

LRESULT CScanModeFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) {
        return CWnd::WindowProc(msg, wParam, lParam);
    }
    // Drawn whenever the frame paints, so that no repaint of the frame loses the picture.
    CPaintDC dc(this);
    BITMAP bm{};
    if (m_picture == nullptr || GetObject(m_picture, sizeof bm, &bm) == 0) {
        return 0;
    }
    RECT client{};
    GetClientRect(&client);
    // The bitmap's own size in logical units, stretched over the frame and 3 pixels past it,
    // so that no edge line of the picture shows inside the frame's border.
    dc.SetMapMode(MM_ANISOTROPIC);
    // One logical unit is one bitmap pixel. A bitmap 100 wide in a client area 197 wide gets a
    // viewport of 200, so each bitmap pixel covers 2 screen pixels.
    SetWindowExtEx(dc, bm.bmWidth, bm.bmHeight, nullptr);
    SetViewportExtEx(dc, client.right + 3, client.bottom + 3, nullptr);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    HGDIOBJ old = memory.SelectObject(m_picture);
    dc.StretchBlt(0, 0, bm.bmWidth, bm.bmHeight, &memory, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    memory.SelectObject(old);
    return 0;
}

// Turns a dialog point into a preview point: with the preview's corner at (20, 30), the point (25,
// 35) becomes (5, 5).
CPoint CDlgMain::ToPreview(CPoint p) const {
    RECT window{};
    GetDlgItem(IDC_IMGPREVIEW)->GetWindowRect(&window);
    ScreenToClient(&window);
    return CPoint(p.x - window.left, p.y - window.top);
}

void CDlgMain::OnMouseMove(UINT, CPoint point) {
    if (!m_previewValid) {
        return;
    }
    CPoint p = ToPreview(point);
    if (m_dragging && m_dragCopy) {
        // The cursor stays where the area can still go, as a confined cursor would.
        p.x = std::clamp<LONG>(p.x, m_dragClip.left, m_dragClip.right - 1);
        p.y = std::clamp<LONG>(p.y, m_dragClip.top, m_dragClip.bottom - 1);
    }
    int zone = HitTestZone(m_area, p);
    // Without a drag only the zone under the cursor is remembered. During one, m_zone stays what
    // OnLButtonDown found, even when the cursor crosses another handle.
    if (!m_dragging || !m_dragCopy) {
        m_zone = zone;
        return;
    }
    SCAN_AREA& copy = *m_dragCopy;
    // Remove, change, draw: the first call must see the copy exactly as it was last drawn, or its
    // dots would stay on the screen.
    TrackSelection(copy);
    int dx = p.x - copy.anchorX, dy = p.y - copy.anchorY;
    DragSelection(copy, m_zone, dx, dy);
    TrackSelection(copy);
    // The anchor follows the cursor, so each move adds only its own step: from anchor 40, a move
    // to 45 gives 5 and the next to 47 gives 2.
    copy.anchorX += dx;
    copy.anchorY += dy;
    // An index equal to the count lies past the listed sizes: a dragged area is none of them.
    m_sizeIndex = m_sizeCount;
    m_areaTexts[0] = AreaText(copy.left);
    m_areaTexts[1] = AreaText(copy.top);
    m_areaTexts[2] = AreaText(copy.width);
    m_areaTexts[3] = AreaText(copy.height);
    // Bits per pixel by scan mode, for the estimated file size.
    const int modeBits[4] = {1, 1, 8, 24};
    m_fileSizeText = FileSizeText(SelectedResolution(), copy.width, copy.height,
                                  modeBits[std::clamp(m_scanMode, 0, 3)]);
    WriteControls();
}

void CDlgMain::OnLButtonDown(UINT, CPoint point) {
    if (!m_previewValid) {
        return;
    }
    CPoint p = ToPreview(point);
    int zone = HitTestZone(m_area, p);
    if (zone == kZoneNone) {
        Default();
        return;
    }
    m_dragging = 1;
    m_zone = zone;
    // The drag works on a copy, and m_area keeps the old area until the button is released.
    m_dragCopy = std::make_unique<SCAN_AREA>(m_area);
    m_dragCopy->anchorX = p.x;
    m_dragCopy->anchorY = p.y;
    // The first dotted figure, which the first mouse move or the release removes again.
    TrackSelection(*m_dragCopy);
    m_dragClip = DragClip(m_area, zone, p);
}

void CDlgMain::OnLButtonUp(UINT, CPoint) {
    if (!m_previewValid) {
        return;
    }
    if (m_dragging && m_dragCopy) {
        m_dragging = 0;
        // Three inversions in a fixed order: the dotted figure goes, the old solid one goes, the
        // new solid one appears. The second needs m_area still unchanged.
        TrackSelection(*m_dragCopy);
        DrawSelection(m_area);
        DrawSelection(*m_dragCopy);
        SCAN_AREA placed = *m_dragCopy;
        // Only position and size are taken over. The pixel values of m_area are placed anew by the
        // DrawSelection of the next paint.
        m_area.left = placed.left;
        m_area.top = placed.top;
        m_area.width = placed.width;
        m_area.height = placed.height;
        EnableApply();
        m_dragCopy.reset();
        UpdateScanSettings(false);
        RepaintPreviewArea();
    }
    Default();
}

void CDlgMain::OnAreaEdited(int control) {
    int index = control == IDC_LEFT_EDIT    ? 0
                : control == IDC_TOP_EDIT   ? 1
                : control == IDC_WIDTH_EDIT ? 2
                                            : 3;
    std::string before = m_areaTexts[index];
    ReadControls();
    // A notification that brings the text already held stops here, before Apply is enabled or
    // anything is redrawn.
    if (m_areaTexts[index] == before) {
        return;
    }
    float pw = 0, ph = 0;
    m_ds.GetPhysicalSize(pw, ph);
    bool horizontal = index == 0 || index == 2;
    float page = horizontal ? pw : ph;
    // A text without a number reads as 0.
    float position = std::strtof(m_areaTexts[horizontal ? 0 : 1].c_str(), nullptr) / m_unitFactor;
    float size = std::strtof(m_areaTexts[horizontal ? 2 : 3].c_str(), nullptr) / m_unitFactor;
    bool sizeEdit = index >= 2;
    CorrectAreaEdit(sizeEdit, page, position, size);
    m_sizeIndex = m_sizeCount;
    // Drawn with the old values to remove the old figure, so it must come before they are
    // overwritten. The call after UpdateScanSettings draws the new one.
    DrawSelection(m_area);
    float& storedPosition = horizontal ? m_area.left : m_area.top;
    float& storedSize = horizontal ? m_area.width : m_area.height;
    // A typed size leaves the position alone, while the size is stored in both cases, as
    // CorrectAreaEdit left it.
    if (!sizeEdit) {
        storedPosition = position;
    }
    storedSize = size;
    EnableApply();
    UpdateScanSettings(false);
    DrawSelection(m_area);
    RepaintPreviewArea();
}

} // namespace orvia::scan
