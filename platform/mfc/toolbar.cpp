// The toolbar draws its buttons itself and lays them out in a row or a column.
#include "platform/mfc/toolbar.h"

#include "platform/base/module.h"
#include "platform/mfc/control.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/msgmap_mouse.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/window_dc.h"

#include <QEvent>
#include <algorithm>
#include <cstdint>

namespace {
// Turns mouse input on a strip of buttons into commands for the frame, and paints that strip.
// Relayout rebuilds m_rects parallel to m_buttons, and painting and hit-testing use one index for
// both, so code that changes the buttons, sizes or direction has to end in Relayout. A press
// remembers either a button or the gripper; the release then clicks that button or lets the frame
// dock the bar, while plain movement updates the hot button. Commands, prompts and tooltip
// requests go to GetDockingFrame.
constexpr int kSeparator = 8;
constexpr int kBorder = 2;
constexpr int kGripper = 8;
} // namespace

BEGIN_MESSAGE_MAP(CToolBar, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {

// The pointer leaving the bar leaves its hot button.
class ToolBarLeave : public QObject {
public:
    ToolBarLeave(CToolBar* bar, QObject* parent) : QObject(parent), m_bar(bar) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Qt reports the leave as an event of the widget, so it is caught here and not in the
        // message map. Returning false below lets the widget process the event as usual.
        if (e->type() == QEvent::Leave)
            m_bar->SetHotButton(-1);
        return false;
    }

private:
    CToolBar* m_bar;
};

} // namespace

BOOL CToolBar::CreateEx(CWnd* parent, DWORD, DWORD style, UINT id) {
    if (parent == nullptr)
        return FALSE;
    // The low word holds the CBRS_ bits and stays with the bar; only the high word goes on as
    // window style. CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY, for example, leaves 0x1030 here.
    m_barStyle = style & 0xFFFF;
    RECT r{0, 0, 10, 10};
    if (!CWnd::Create(nullptr, "", (style & 0xFFFF0000) | WS_CHILD | WS_CLIPCHILDREN, r, parent,
                      id))
        return FALSE;
    if (QWidget* w = orvia::mfc::hostWidget(m_hWnd))
        w->installEventFilter(new ToolBarLeave(this, w));
    return TRUE;
}

void CToolBar::OnMouseMove(UINT, CPoint point) {
    if (!m_gripping)
        SetHotButton(ButtonAt(point));
}

CWnd* CToolBar::GetDockingFrame() const {
    // A dock site takes precedence over the parent, so the bar still reaches its frame when its
    // parent is another window.
    return m_pDockSite ? m_pDockSite : GetParent();
}

RECT CToolBar::GetGripperRect() const {
    // The empty rectangle makes the hit test in OnLButtonDown fail for every point, so a bar
    // without docking can't be gripped.
    if (m_dockStyle == 0)
        return RECT{};
    RECT client{};
    GetClientRect(const_cast<RECT*>(&client));
    return m_vertical ? RECT{0, 0, client.right, kBorder + kGripper}
                      : RECT{0, 0, kBorder + kGripper, client.bottom};
}

std::string CToolBar::GetToolTipText(int index) const {
    CWnd* owner = GetDockingFrame();
    if (!owner || index < 0 || index >= GetCount() || m_buttons[std::size_t(index)].id == 0)
        return {};
    // The owner may answer in three ways: fill szText, point lpszText at a text, or put a string
    // id in lpszText. Zeroing the structure makes no answer come out as an empty text.
    NMTTDISPINFO info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = m_buttons[std::size_t(index)].id;
    info.hdr.code = TTN_NEEDTEXT;
    owner->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    // The owner may have filled szText to the last byte, so it is terminated before it is read as
    // a string.
    info.szText[sizeof info.szText - 1] = 0;
    if (info.lpszText == nullptr)
        return info.szText;
    if (IS_INTRESOURCE(info.lpszText)) {
        char text[256] = "";
        LoadString(info.hinst ? info.hinst : AfxGetResourceHandle(),
                   UINT(reinterpret_cast<std::uintptr_t>(info.lpszText)), text, sizeof text);
        return text;
    }
    return info.lpszText;
}

void CToolBar::SetHotButton(int index) {
    if (index >= GetCount())
        index = -1;
    // The pointer moves many times within one button; without this return each move would send the
    // prompt and ask for the tooltip again.
    if (index == m_hot)
        return;
    m_hot = index;
    // An id of 0 stands for no command: the frame then gets AFX_IDS_IDLEMESSAGE and the widget's
    // tooltip is cleared, so the last button's text does not linger.
    const UINT id = index >= 0 ? m_buttons[std::size_t(index)].id : 0;
    if ((m_barStyle & CBRS_FLYBY) && GetDockingFrame())
        GetDockingFrame()->SendMessage(WM_SETMESSAGESTRING, id ? id : AFX_IDS_IDLEMESSAGE);
    if (m_barStyle & CBRS_TOOLTIPS)
        if (QWidget* w = orvia::mfc::widgetOf(m_hWnd))
            w->setToolTip(QString::fromStdString(id ? GetToolTipText(index) : std::string()));
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
    if (ids == nullptr || count < 0)
        return FALSE;
    // Buttons of the same command keep their state across a new button set.
    std::vector<Button> buttons;
    int picture = 0;
    for (int i = 0; i < count; ++i) {
        Button b;
        b.id = ids[i];
        b.style = ids[i] == 0 ? TBBS_SEPARATOR : TBBS_BUTTON;
        // Separators use up no picture: the ids 100, 0, 101, 102 get the images 0, -1, 1, 2.
        b.image = ids[i] == 0 ? -1 : picture++;
        // The lookup needs the old m_buttons, so the new set is built aside and moved in after the
        // loop. Id 0 is excluded because it would match an old separator.
        if (int old = CommandToIndex(ids[i]); ids[i] != 0 && old >= 0)
            b.style |= m_buttons[std::size_t(old)].style & (TBBS_CHECKED | TBBS_DISABLED);
        buttons.push_back(b);
    }
    m_buttons = std::move(buttons);
    Relayout();
    return TRUE;
}

void CToolBar::SetSizes(SIZE button, SIZE image) {
    m_button = CSize(button.cx, button.cy);
    m_image = CSize(image.cx, image.cy);
    Relayout();
}

UINT CToolBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? m_buttons[std::size_t(index)].id : 0;
}

// Returns the first match, so the state queries below report the first button of a command, while
// EnableButton and CheckButton change all of them.
int CToolBar::CommandToIndex(UINT id) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].id == id)
            return int(i);
    return -1;
}

void CToolBar::GetItemRect(int index, LPRECT rect) const {
    if (rect)
        *rect = index >= 0 && index < int(m_rects.size()) ? m_rects[std::size_t(index)] : RECT{};
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const {
    id = GetItemID(index);
    style = index >= 0 && index < GetCount() ? m_buttons[std::size_t(index)].style : 0;
    image = index >= 0 && index < GetCount() ? m_buttons[std::size_t(index)].image : -1;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image) {
    if (index < 0 || index >= GetCount())
        return;
    // Replaces the whole button: checked and disabled bits missing from style are lost. The new
    // style may also make it a separator of another width, hence the relayout.
    m_buttons[std::size_t(index)] = Button{id, style, image};
    Relayout();
}

void CToolBar::EnableButton(UINT id, bool enabled) {
    bool changed = false;
    for (Button& b : m_buttons)
        if (b.id == id && bool(b.style & TBBS_DISABLED) == enabled) {
            b.style ^= TBBS_DISABLED;
            changed = true;
        }
    if (changed && m_hWnd)
        Invalidate();
}

void CToolBar::CheckButton(UINT id, bool checked) {
    bool changed = false;
    for (Button& b : m_buttons)
        if (b.id == id && bool(b.style & TBBS_CHECKED) != checked) {
            b.style ^= TBBS_CHECKED;
            changed = true;
        }
    if (changed && m_hWnd)
        Invalidate();
}

bool CToolBar::IsButtonEnabled(UINT id) const {
    int i = CommandToIndex(id);
    return i >= 0 && !(m_buttons[std::size_t(i)].style & TBBS_DISABLED);
}

bool CToolBar::IsButtonChecked(UINT id) const {
    int i = CommandToIndex(id);
    return i >= 0 && (m_buttons[std::size_t(i)].style & TBBS_CHECKED);
}

void CToolBar::SetBarStyle(DWORD style) {
    m_barStyle = style;
}

void CToolBar::SetVertical(bool vertical) {
    m_vertical = vertical;
    Relayout();
}

// Places the buttons end to end from the border, or from behind the gripper. In a row of 30 x 26
// buttons without gripper, the ids 100, 0, 101, 102 span x from 2 to 32, 32 to 40, 40 to 70 and 70
// to 100.
void CToolBar::Relayout() {
    m_rects.clear();
    int at = kBorder + (m_dockStyle ? kGripper : 0);
    for (const Button& b : m_buttons) {
        const int extent = (b.style & TBBS_SEPARATOR) ? kSeparator
                           : m_vertical               ? int(m_button.cy)
                                                      : int(m_button.cx);
        m_rects.push_back(m_vertical ? RECT{kBorder, at, kBorder + int(m_button.cx), at + extent}
                                     : RECT{at, kBorder, at + extent, kBorder + int(m_button.cy)});
        at += extent;
    }
    if (m_hWnd)
        Invalidate();
}

// Takes the far end of the last rectangle plus a border: the row traced at Relayout ends at 100
// and gives 102 x 30. Without buttons the length is the two borders, 4.
CSize CToolBar::CalcLayout() const {
    int extent = kBorder;
    for (const RECT& r : m_rects)
        extent = std::max<int>(extent, m_vertical ? r.bottom : r.right);
    extent += kBorder;
    const int across = (m_vertical ? int(m_button.cx) : int(m_button.cy)) + 2 * kBorder;
    return m_vertical ? CSize(across, extent) : CSize(extent, across);
}

// The length is ignored. LM_VERTDOCK wins over the horizontal flags, and a mode with none of them
// keeps the present direction.
CSize CToolBar::CalcDynamicLayout(int, DWORD mode) {
    // Docked at a side the buttons stand in a column, elsewhere in a row.
    if ((mode & LM_VERTDOCK) && !m_vertical)
        SetVertical(true);
    else if ((mode & (LM_HORZDOCK | LM_HORZ)) && !(mode & LM_VERTDOCK) && m_vertical)
        SetVertical(false);
    return CalcLayout();
}

int CToolBar::ButtonAt(CPoint point) const {
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        const RECT& r = m_rects[i];
        // Right and bottom edges are exclusive, so a point on the seam between two buttons belongs
        // to the later one. Separators count as no button.
        if (!(m_buttons[i].style & TBBS_SEPARATOR) && point.x >= r.left && point.x < r.right &&
            point.y >= r.top && point.y < r.bottom)
            return int(i);
    }
    return -1;
}

void CToolBar::ClickButton(int index) {
    if (index < 0 || index >= GetCount())
        return;
    const Button& b = m_buttons[std::size_t(index)];
    if ((b.style & (TBBS_SEPARATOR | TBBS_DISABLED)) || b.id == 0)
        return;
    // The handler may replace the buttons and leave b dangling, so b is not used after the send.
    if (CWnd* frame = GetDockingFrame())
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(b.id), 0), 0);
}

void CToolBar::OnLButtonDown(UINT, CPoint point) {
    const RECT grip = GetGripperRect();
    if (point.x >= grip.left && point.x < grip.right && point.y >= grip.top &&
        point.y < grip.bottom) {
        m_gripping = true;
        // With the capture the release arrives here even when the pointer has left the bar;
        // without it m_gripping would stay set and block hot tracking.
        SetCapture(m_hWnd);
        return;
    }
    m_pressed = ButtonAt(point);
    if (m_pressed >= 0)
        SetCapture(m_hWnd);
}

void CToolBar::OnLButtonUp(UINT, CPoint point) {
    if (m_gripping) {
        // Let go near an edge of the frame: docked there; elsewhere floating.
        m_gripping = false;
        ReleaseCapture();
        // The drop point is passed on in screen coordinates, since the bar's own client
        // coordinates mean nothing to the frame.
        POINT at{point.x, point.y};
        ClientToScreen(&at);
        if (auto* frame = dynamic_cast<CFrameWnd*>(GetDockingFrame()))
            frame->DropControlBar(this, CPoint(at.x, at.y));
        return;
    }
    // Cleared before the click, because the command handler runs inside ClickButton and may bring
    // further mouse messages to the bar.
    const int pressed = m_pressed;
    m_pressed = -1;
    ReleaseCapture();
    if (pressed >= 0 && ButtonAt(point) == pressed)
        ClickButton(pressed);
}

BOOL CToolBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A child control's notification: its own object first, then the frame the bar serves.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    if (CWnd* frame = GetDockingFrame())
        frame->SendMessage(WM_COMMAND, wParam, lParam);
    // TRUE even if the frame did not take the command, so for the sender it ends here.
    return TRUE;
}

void CToolBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(240, 240, 240));
    dc.SetBkMode(TRANSPARENT);
    if (m_dockStyle) {
        // The gripper: two grooves along the leading edge.
        const RECT g = GetGripperRect();
        for (int k = 0; k < 2; ++k) {
            CRect groove = m_vertical ? CRect(g.left + 3, 3 + 3 * k, g.right - 3, 4 + 3 * k)
                                      : CRect(3 + 3 * k, g.top + 3, 4 + 3 * k, g.bottom - 3);
            dc.FillSolidRect(&groove, RGB(150, 150, 150));
        }
    }
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        const CRect r(m_rects[i]);
        if (b.style & TBBS_SEPARATOR) {
            const int mid = m_vertical ? (r.top + r.bottom) / 2 : (r.left + r.right) / 2;
            CRect line = m_vertical ? CRect(r.left + 2, mid, r.right - 2, mid + 1)
                                    : CRect(mid, r.top + 2, mid + 1, r.bottom - 2);
            dc.FillSolidRect(&line, RGB(160, 160, 160));
            continue;
        }
        const bool disabled = (b.style & TBBS_DISABLED) != 0;
        if (b.style & TBBS_CHECKED) {
            dc.FillSolidRect(&r, RGB(210, 220, 235));
            dc.Draw3dRect(&r, RGB(130, 130, 130), RGB(255, 255, 255));
        }
        // Without a list for disabled buttons the normal pictures serve for them too.
        CImageList* list = disabled && m_disabled ? m_disabled : m_normal;
        if (list && b.image >= 0 && b.image < list->GetImageCount()) {
            // Centres the picture: a 16 x 16 image in a 30 x 26 button at (2, 2) is drawn at (9,
            // 7).
            POINT at{r.left + (r.Width() - int(m_image.cx)) / 2,
                     r.top + (r.Height() - int(m_image.cy)) / 2};
            list->Draw(&dc, b.image, at, ILD_TRANSPARENT);
        } else {
            // Without a usable picture the last two digits of the command are drawn, such as 65
            // for 57665.
            const std::string text = std::to_string(b.id % 100);
            dc.SetTextColor(disabled ? RGB(160, 160, 160) : RGB(0, 0, 0));
            RECT box = r;
            DrawText(dc.m_hDC, text.c_str(), int(text.size()), &box,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
}
