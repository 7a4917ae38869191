// The scroll view: two scroll bar controls along the right and bottom edges, shown while the
// drawing does not fit, and the scroll position they, the wheel and the keys move.
#include "platform/mfc/scroll_view.h"

#include "platform/mfc/accel.h"
#include "platform/mfc/control.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/msgmap_mouse.h"
#include "platform/mfc/window_dc.h"
#include "platform/window/message.h"

#include <QWidget>
#include <algorithm>
#include <vector>

// Keeps a position over a drawing of size m_total and turns bar messages, keys and the wheel into
// new positions. Bar messages and keys go through Scroll, the wheel computes its own step, and all
// end in ScrollToPosition, which clamps, sets the bars and invalidates the window. OnPaint then
// shifts the origin by the stored position before OnDraw runs. UpdateBars decides which bars are
// shown when the drawing or the window changes size, and m_updating keeps it from running inside
// itself.
const SIZE CScrollView::sizeDefault{0, 0};

namespace {
// Lines a notch of the wheel scrolls, as the system's default.
constexpr int kWheelLines = 3;
constexpr int kWheelNotch = 120;
constexpr UINT kVerticalBarId = 0xE8F0, kHorizontalBarId = 0xE8F1;
} // namespace

BEGIN_MESSAGE_MAP(CScrollView, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BOOL CScrollView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                         CWnd* parent, UINT id, LPVOID param) {
    // The view's window has to exist first, since the two bars are created as its children.
    if (!CWnd::Create(className, windowName, style, rect, parent, id, param))
        return FALSE;
    const RECT none{0, 0, 0, 0};
    // The bars start with empty rectangles; UpdateBars gives them their places and ranges.
    if (!m_vertical.Create(SBS_VERT, none, this, kVerticalBarId) ||
        !m_horizontal.Create(SBS_HORZ, none, this, kHorizontalBarId))
        return FALSE;
    // A click gives the view the keyboard, so that the keys scroll it.
    if (QWidget* w = orvia::mfc::hostWidget(m_hWnd))
        w->setFocusPolicy(Qt::ClickFocus);
    return TRUE;
}

// Takes the bars shown off the base class's rectangle. A window smaller than a bar gives an empty
// side, never a negative one.
void CScrollView::GetClientRect(LPRECT rect) const {
    if (rect == nullptr)
        return;
    CWnd::GetClientRect(rect);
    const int thick = GetSystemMetrics(SM_CXVSCROLL);
    if (m_showVertical)
        rect->right = std::max<LONG>(rect->left, rect->right - thick);
    if (m_showHorizontal)
        rect->bottom = std::max<LONG>(rect->top, rect->bottom - thick);
}

CScrollBar* CScrollView::GetScrollBarCtrl(int bar) const {
    if (bar == SB_VERT && m_showVertical)
        return const_cast<CScrollBar*>(&m_vertical);
    if (bar == SB_HORZ && m_showHorizontal)
        return const_cast<CScrollBar*>(&m_horizontal);
    return nullptr;
}

CSize CScrollView::Room() const {
    RECT r{};
    GetClientRect(&r);
    return CSize(r.right - r.left, r.bottom - r.top);
}

// The map mode is ignored. A step that is not positive is derived from the size: a 1000 by 500
// drawing gets pages of 100 by 50 and lines of 10 by 5. No step falls below 1, so a line still
// moves a drawing under 100 pixels.
void CScrollView::SetScrollSizes(int, SIZE total, const SIZE& page, const SIZE& line) {
    m_total = CSize(std::max<LONG>(total.cx, 0), std::max<LONG>(total.cy, 0));
    m_page =
        CSize(page.cx > 0 ? page.cx : m_total.cx / 10, page.cy > 0 ? page.cy : m_total.cy / 10);
    m_line =
        CSize(line.cx > 0 ? line.cx : m_total.cx / 100, line.cy > 0 ? line.cy : m_total.cy / 100);
    m_line = CSize(std::max<LONG>(m_line.cx, 1), std::max<LONG>(m_line.cy, 1));
    m_page = CSize(std::max<LONG>(m_page.cx, 1), std::max<LONG>(m_page.cy, 1));
    // UpdateBars also returns false when it leaves early because an update is already running; the
    // position must then be fitted to the new total here.
    if (m_hWnd && !UpdateBars())
        ScrollToPosition(m_position);
}

bool CScrollView::UpdateBars() {
    if (!m_hWnd || m_updating)
        return false;
    m_updating = true;
    RECT full{};
    // The base class's rectangle is needed here: this class's own already leaves out the bars
    // shown so far, and the choice has to start from the whole window.
    CWnd::GetClientRect(&full);
    const int thick = GetSystemMetrics(SM_CXVSCROLL);
    const int width = int(full.right), height = int(full.bottom);
    // A bar takes room from the other direction: the second test counts it.
    bool vertical = m_total.cy > height, horizontal = m_total.cx > width;
    // With bars 17 thick, a 190 by 150 drawing in a 200 by 100 window needs the vertical bar. That
    // leaves 183 of width, less than 190, so the horizontal bar comes too.
    if (vertical && !horizontal)
        horizontal = m_total.cx > width - thick;
    if (horizontal && !vertical)
        vertical = m_total.cy > height - thick;
    const bool changed = vertical != m_showVertical || horizontal != m_showHorizontal;
    // Room reads these flags, so they must be set before the ranges below are computed.
    m_showVertical = vertical;
    m_showHorizontal = horizontal;
    const int right = vertical ? width - thick : width,
              bottom = horizontal ? height - thick : height;
    m_vertical.MoveWindow(right, 0, thick, std::max(bottom, 0));
    m_horizontal.MoveWindow(0, bottom, std::max(right, 0), thick);
    m_vertical.ShowWindow(vertical ? SW_SHOW : SW_HIDE);
    m_horizontal.ShowWindow(horizontal ? SW_SHOW : SW_HIDE);
    const CSize room = Room();
    // The largest position is the one that shows the drawing's end: 500 high in a room of 300
    // gives a range of 0 to 200.
    m_vertical.SetScrollRange(0, std::max<int>(0, int(m_total.cy - room.cy)));
    m_horizontal.SetScrollRange(0, std::max<int>(0, int(m_total.cx - room.cx)));
    // Applies the old position again, so that a window that has grown pulls it back inside the new
    // range.
    ScrollToPosition(m_position);
    // Cleared before WM_SIZE is sent, so that the UpdateBars call from OnSize runs in full. With
    // the same sizes it finds the same bars, reports no change and sends nothing more.
    m_updating = false;
    // The client area Windows counts changed with the bars: the view hears of its new size.
    if (changed)
        SendMessage(WM_SIZE, 0, MAKELPARAM(WORD(room.cx), WORD(room.cy)));
    return changed;
}

void CScrollView::ScrollToPosition(POINT point) {
    const CSize room = Room();
    CPoint next(std::clamp<LONG>(point.x, 0, std::max<LONG>(0, m_total.cx - room.cx)),
                std::clamp<LONG>(point.y, 0, std::max<LONG>(0, m_total.cy - room.cy)));
    // A direction without a bar stays at 0, which also holds the position at the origin until
    // UpdateBars has first shown a bar.
    if (!m_showHorizontal)
        next.x = 0;
    if (!m_showVertical)
        next.y = 0;
    // The bars are set even when the position stays the same, because a scroll bar waits for its
    // owner to set it and its range may just have changed.
    if (m_hWnd) {
        m_vertical.SetScrollPos(int(next.y));
        m_horizontal.SetScrollPos(int(next.x));
    }
    if (next == m_position)
        return;
    m_position = next;
    if (m_hWnd)
        Invalidate();
}

void CScrollView::Scroll(bool vertical, UINT code, UINT pos) {
    const LONG line = vertical ? m_line.cy : m_line.cx;
    const LONG page = vertical ? m_page.cy : m_page.cx;
    const LONG total = vertical ? m_total.cy : m_total.cx;
    LONG at = vertical ? m_position.y : m_position.x;
    switch (code) {
    case SB_LINEUP:
        at -= line;
        break;
    case SB_LINEDOWN:
        at += line;
        break;
    case SB_PAGEUP:
        at -= page;
        break;
    case SB_PAGEDOWN:
        at += page;
        break;
    case SB_TOP:
        at = 0;
        break;
    // Deliberately past the end; ScrollToPosition clamps it. A total of 500 in a room of 300 ends
    // at 200.
    case SB_BOTTOM:
        at = total;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        at = LONG(pos);
        break;
    // Codes that move nothing, such as the SB_ENDSCROLL that follows each action of the bar, end
    // here.
    default:
        return;
    }
    ScrollToPosition(vertical ? CPoint(m_position.x, at) : CPoint(at, m_position.y));
}

void CScrollView::OnHScroll(UINT code, UINT pos, CWnd*) {
    Scroll(false, code, pos);
}

void CScrollView::OnVScroll(UINT code, UINT pos, CWnd*) {
    Scroll(true, code, pos);
}

BOOL CScrollView::OnMouseWheel(UINT, short delta, CPoint) {
    // The wheel moves the page up and down, or across when it only fits in height.
    const bool vertical = m_showVertical || !m_showHorizontal;
    // With neither bar shown, vertical is true but has no bar, so the wheel is reported as not
    // handled.
    if (!(vertical ? m_showVertical : m_showHorizontal))
        return FALSE;
    const LONG line = vertical ? m_line.cy : m_line.cx;
    // Turning the wheel away from the user gives a positive delta and moves towards the top: 120
    // with a line of 10 gives -30. Multiplying before dividing keeps parts of a notch, so a delta
    // of 40 gives -10.
    const LONG step = -LONG(delta) * kWheelLines * line / kWheelNotch;
    ScrollToPosition(vertical ? CPoint(m_position.x, m_position.y + step)
                              : CPoint(m_position.x + step, m_position.y));
    return TRUE;
}

bool CScrollView::BoundToCommand(WPARAM key) const {
    HWND top = m_hWnd;
    // Climbs to the first window that is not a child, where the frame with the accelerator table
    // is looked for.
    while (GetWindowLongPtr(top, GWL_STYLE) & WS_CHILD)
        top = ::GetParent(top);
    auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(top));
    if (frame == nullptr || frame->m_hAccelTable == nullptr)
        return false;
    // With a null buffer the call only returns the number of entries, which sizes the vector for
    // the second call.
    const int count = CopyAcceleratorTable(frame->m_hAccelTable, nullptr, 0);
    std::vector<ACCEL> keys(std::size_t(std::max(count, 0)));
    CopyAcceleratorTable(frame->m_hAccelTable, keys.data(), count);
    const bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0,
               alt = GetKeyState(VK_MENU) < 0;
    // Only virtual-key entries count, and all three modifiers must match exactly: a command on
    // Ctrl+Home does not take plain Home away from scrolling.
    for (const ACCEL& a : keys)
        if ((a.fVirt & FVIRTKEY) && a.key == key && bool(a.fVirt & FCONTROL) == control &&
            bool(a.fVirt & FSHIFT) == shift && bool(a.fVirt & FALT) == alt)
            return true;
    return false;
}

// Takes scrolling keys before they are dispatched; TRUE means the message is used up. Keys meant
// for another window, and those bound to a command, go to the base class.
BOOL CScrollView::PreTranslateMessage(MSG* msg) {
    // A key the program bound to a command keeps its command.
    if (msg->message != WM_KEYDOWN || msg->hwnd != m_hWnd || BoundToCommand(msg->wParam))
        return CWnd::PreTranslateMessage(msg);
    // Ctrl turns the page, Home and End keys sideways, so Ctrl+End goes to the right edge. The
    // arrows ignore it.
    const bool control = GetKeyState(VK_CONTROL) < 0;
    switch (msg->wParam) {
    case VK_UP:
        Scroll(true, SB_LINEUP, 0);
        return TRUE;
    case VK_DOWN:
        Scroll(true, SB_LINEDOWN, 0);
        return TRUE;
    case VK_LEFT:
        Scroll(false, SB_LINEUP, 0);
        return TRUE;
    case VK_RIGHT:
        Scroll(false, SB_LINEDOWN, 0);
        return TRUE;
    case VK_PRIOR:
        Scroll(!control, SB_PAGEUP, 0);
        return TRUE;
    case VK_NEXT:
        Scroll(!control, SB_PAGEDOWN, 0);
        return TRUE;
    case VK_HOME:
        Scroll(!control, SB_TOP, 0);
        return TRUE;
    case VK_END:
        Scroll(!control, SB_BOTTOM, 0);
        return TRUE;
    default:
        return CWnd::PreTranslateMessage(msg);
    }
}

// At position (0, 120) the origin becomes (0, -120), so the drawing's row 120 lands on the
// client's top row.
void CScrollView::OnPrepareDC(CDC* dc) {
    dc->SetViewportOrg(-int(m_position.x), -int(m_position.y));
}

void CScrollView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

// The size in the message is not used: the WM_SIZE that UpdateBars sends carries the room less the
// bars, while the choice of bars needs the whole window.
void CScrollView::OnSize(UINT, int, int) {
    UpdateBars();
}
