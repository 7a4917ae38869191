// Skin buttons draw from their bitmaps on their own DC (the Part's skin buttons draw on the
// view's DC at their position; here every control has its own picture, which shows the same).
#include "launcher/hubstart/ui/skin_controls.h"

#include "launcher/hubstart/ui/launcher_view.h"
#include "launcher/hubstart/ui/skin_art.h"
#include "launcher/hubstart/ui/system_buttons.h"
#include "platform/window/mouse.h"

#include <cstring>

namespace orvia::launcher {

// ---- CColorLabel ----

void CColorLabel::DrawItem(LPDRAWITEMSTRUCT draw) {
    // The text colour is set in every case, the background by mode: opaque fills the rectangle,
    // transparent lets the owner's painting show through. With both flags off, the background mode
    // stays as the DC came.
    HDC dc = draw->hDC;
    ::SetTextColor(dc, m_text);
    if (m_opaque) {
        ::SetBkMode(dc, OPAQUE);
        ::SetBkColor(dc, m_back);
        HBRUSH brush = CreateSolidBrush(m_back);
        FillRect(dc, &draw->rcItem, brush);
        DeleteObject(brush);
    } else if (m_transparent) {
        ::SetBkMode(dc, TRANSPARENT);
    }
    CString text;
    GetWindowText(text);
    HGDIOBJ old = nullptr;
    if (CFont* font = GetFont()) {
        old = SelectObject(dc, font->GetSafeHandle());
    }
    // The starting format has no DT_SINGLELINE, so a line break in the text begins a second line,
    // and DT_NOCLIP lets text run past the rectangle.
    RECT r = draw->rcItem;
    ::DrawText(dc, text, -1, &r, m_format);
    // The font is put back just when one was selected; without a font of its own the label draws
    // with the one already in the DC.
    if (old) {
        SelectObject(dc, old);
    }
}

LRESULT CColorLabel::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Reports the background as erased without painting, so whatever lies under a transparent
    // label is not wiped.
    if (msg == WM_ERASEBKGND) {
        return 1;
    }
    return CStatic::WindowProc(msg, wParam, lParam);
}

// ---- CPictureStatic ----

void CPictureStatic::DrawItem(LPDRAWITEMSTRUCT draw) {
    if (m_classic) {
        // The face colour goes first because drawMasked leaves the magenta pixels unpainted.
        FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        drawMasked(draw->hDC, 0, 0, m_bitmap, kClassicMask);
    } else {
        drawDib(draw->hDC, 0, 0, lockDib(m_bitmap));
    }
}

// ---- CSkinButton ----

UINT CSkinButton::existing(UINT id) const {
    // Zero means "no picture", which drawSkin relies on when it falls back from one state to
    // another.
    return lockDib(id) ? id : 0;
}

void CSkinButton::takeBitmaps() {
    // Runs once, at creation, and finds the button's pictures by comparing its window text with
    // the known names. The text must therefore be the exact name at that moment; a later change of
    // text or page does not alter the pictures.
    if (m_view->trayState() != 0) {
        return; // resident in the task tray: nothing is shown
    }
    CString name;
    GetWindowText(name);
    UINT base = 0;
    for (const SystemButton& b : kSystemButtons) {
        if (std::strcmp(name, b.name) == 0) {
            base = b.skinBitmap;
            m_system = 1;
            break;
        }
    }
    // A name found among the system buttons skips both item searches. On page 0 the main items are
    // tried before their children, so a main item wins when the names are equal.
    if (!m_system && m_view->page() == 0) {
        for (const LAUNCH_ITEM& item : m_view->items().mainItems()) {
            if (m_view->text(UINT(item.textId)) == static_cast<const char*>(name)) {
                base = UINT(item.skinBitmap);
                break;
            }
        }
        if (base == 0) {
            for (const LAUNCH_ITEM& item : m_view->items().mainItems()) {
                if (item.child &&
                    m_view->text(UINT(item.child->textId)) == static_cast<const char*>(name)) {
                    base = UINT(item.child->skinBitmap);
                    break;
                }
            }
        }
    } else if (!m_system) {
        // A program's own icon: the Linux programs carry none, so every one shows the
        // launcher's program picture when its file exists.
        for (const LAUNCH_ITEM& item : m_view->items().utilityItems()) {
            bool isItem = m_view->text(UINT(item.textId)) == static_cast<const char*>(name);
            bool isChild = item.child &&
                           m_view->text(UINT(item.child->textId)) == static_cast<const char*>(name);
            if (isItem || isChild) {
                // A child is looked up under its main item's program number, except the child with
                // command 516, which is looked up as program 10. An empty path means no icon.
                int program = isChild && item.child->commandId == 516 ? 10 : item.item;
                m_programIcon = !m_view->items().GetItemPath(program).empty();
                break;
            }
        }
    }
    // The three pictures lie 50 ids apart: a base of 200 gives 250 for focus and 300 for pressed.
    // A filled button uses its focus picture for pressed as well, and drawSkin shifts it by a
    // pixel instead. m_filled must therefore be set before the window is created.
    if (base != 0) {
        m_normal = existing(base);
        m_focus = existing(base + 50);
        m_pressed = m_filled ? m_focus : existing(base + 100);
    }
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT draw) {
    if (m_view->uiMode() == 1) {
        drawClassic(*draw);
    } else {
        drawSkin(*draw);
    }
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_USER, 0, 0);
    }
}

void CSkinButton::drawSkin(const DRAWITEMSTRUCT& draw) {
    HDC dc = draw.hDC;
    bool selected = draw.itemState & ODS_SELECTED;
    bool focused = draw.itemState & ODS_FOCUS;
    if (m_view->page() == 1 && !m_system) {
        HBRUSH brush = CreateSolidBrush(m_back);
        // The icon is 33 pixels wide and moves one pixel when pressed, so it ends at 33 or 34. A
        // square of 35 covers both places and wipes the earlier one.
        RECT square{0, 0, 35, 35};
        FillRect(dc, &square, brush);
        DeleteObject(brush);
        if (m_programIcon) {
            int at = selected ? 1 : 0;
            drawMasked(dc, at, at, IDI_PROGRAM, kClassicMask, SIZE{33, 33});
        }
        if (selected || focused) {
            drawMasked(dc, 0, 0, IDI_FOCUS_FRAME, kClassicMask, SIZE{34, 34});
        }
        return;
    }
    // Pressed falls back to focus when the button is also focused, and then to normal, so a
    // missing picture does not leave the button blank while a normal one exists.
    UINT id = (selected && m_pressed) ? m_pressed : (focused && m_focus) ? m_focus : m_normal;
    const BITMAPINFOHEADER* dib = lockDib(id);
    if (dib == nullptr) {
        return; // nothing to show for a button without pictures
    }
    int at = 0;
    if (m_filled) {
        SIZE size = dibSize(dib);
        // One pixel more than the picture each way leaves room for the pressed shift: a 40 x 20
        // picture drawn at (1, 1) reaches 41 x 21.
        RECT area{0, 0, size.cx + 1, size.cy + 1};
        HBRUSH brush = CreateSolidBrush(m_back);
        FillRect(dc, &area, brush);
        DeleteObject(brush);
        at = selected ? 1 : 0;
    }
    drawDib(dc, at, at, dib);
}

void CSkinButton::drawClassic(const DRAWITEMSTRUCT& draw) {
    HDC dc = draw.hDC;
    bool selected = draw.itemState & ODS_SELECTED;
    RECT r = draw.rcItem;
    // A push-button face: light top-left, dark bottom-right, swapped while pressed.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &r, face);
    HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    HBRUSH dark = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
    RECT bottom{r.left, r.bottom - 1, r.right, r.bottom},
        right{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &top, selected ? dark : light);
    FillRect(dc, &left, selected ? dark : light);
    FillRect(dc, &bottom, selected ? light : dark);
    FillRect(dc, &right, selected ? light : dark);
    // These two brushes were created here and must be deleted; the face brush belongs to the
    // system and must not be.
    DeleteObject(light);
    DeleteObject(dark);
    int at = selected ? 3 : 2;
    // With a system border of 1 this is 2, so the program icon is drawn 27 x 27 and a 40 x 30
    // image 38 x 28.
    int border = 2 * GetSystemMetrics(SM_CXBORDER);
    if (m_view->page() == 1 && !m_system) {
        if (m_programIcon) {
            drawMasked(dc, at, at, IDI_PROGRAM, kClassicMask, SIZE{29 - border, 29 - border});
        }
    } else if (const BITMAPINFOHEADER* dib = lockDib(m_classic)) {
        SIZE size = dibSize(dib);
        drawMasked(dc, at, at, m_classic, kClassicMask, SIZE{size.cx - border, size.cy - border});
    }
    m_lastFrame = r;
    if (draw.itemState & ODS_FOCUS) {
        RECT focus = m_lastFrame;
        // The focus rectangle lies 3 pixels inside the edge when border is 2. DrawFocusRect
        // inverts pixels, so it depends on the face having been filled afresh above.
        InflateRect(&focus, -border - 1, -border - 1);
        DrawFocusRect(dc, &focus);
    }
}

LRESULT CSkinButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        // The base class handles creation first; takeBitmaps then reads the window text and the
        // view's page and tray state.
        LRESULT r = CButton::WindowProc(msg, wParam, lParam);
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        m_position = POINT{cs->x, cs->y};
        takeBitmaps();
        return r;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE: {
        if (!m_view->launcherActive()) {
            break;
        }
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT client{};
        GetClientRect(&client);
        // The first move over the button takes focus and capture. The capture keeps moves coming
        // after the pointer has left, with coordinates outside the client area, possibly negative,
        // and that is how leaving is noticed. The parent is then posted WM_SETFOCUS, which moves
        // the focus off this button.
        if (!m_hovering) {
            SetFocus();
            ::SetCapture(m_hWnd);
            m_hovering = 1;
        } else if (!PtInRect(&client, pt)) {
            if (CWnd* parent = GetParent()) {
                parent->PostMessage(WM_SETFOCUS, 0, 0);
            }
            ::ReleaseCapture();
            m_hovering = 0;
        }
        break;
    }
    case WM_LBUTTONUP:
        // With the flag cleared, the next move over the button takes focus and capture again.
        m_hovering = 0;
        break;
    case WM_DESTROY:
        // A button destroyed under the pointer, as when its command rebuilds the view, must not
        // keep the mouse captured.
        if (m_hovering) {
            ::ReleaseCapture();
        }
        break;
    default:
        break;
    }
    return CButton::WindowProc(msg, wParam, lParam);
}

} // namespace orvia::launcher
