// Frame windows.
#include "platform/mfc/frame.h"

#include "platform/mfc/cursor.h"
#include "platform/mfc/keys.h"
#include "platform/window/mouse.h"

#include "platform/mfc/status_bar.h"
#include "platform/mfc/toolbar.h"
#include "platform/window/menu.h"

#include "platform/mfc/app.h"
#include "platform/mfc/control.h"

#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// Runs a frame window's shared services: accelerators, the context help mode, status bar prompts,
// tooltips and toolbars that dock or float. DefWindowProc is the hub for messages, handling help
// mode first, then prompts and tooltips, and passing the rest to CWnd. Docking state lives partly
// in the bars and partly in m_bars, whose order is also the layout order. Docking, floating and
// showing a bar each end by sending WM_SIZE with the unchanged client size to have the frame laid
// out again; RepositionBars computes the places.
const RECT CFrameWnd::rectDefault = {static_cast<LONG>(0x80000000), static_cast<LONG>(0x80000000),
                                     0, 0};

CFrameWnd::~CFrameWnd() {
    if (m_hAccelTable) {
        DestroyAcceleratorTable(m_hAccelTable);
    }
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
                       LPCSTR, DWORD exStyle) {
    m_title = title ? title : "";
    constexpr int kDefault = static_cast<int>(0x80000000); // CW_USEDEFAULT
    // Only the left edge is compared, so it alone decides that position and size are both left to
    // the system.
    bool useDefault = rect.left == rectDefault.left;
    int x = useDefault ? kDefault : rect.left, y = useDefault ? kDefault : rect.top;
    int w = useDefault ? kDefault : rect.right - rect.left;
    int h = useDefault ? 0 : rect.bottom - rect.top;
    return CreateEx(exStyle, className ? className : "AfxFrameOrView", title, style, x, y, w, h,
                    parent ? parent->m_hWnd : nullptr, nullptr);
}

BOOL CFrameWnd::LoadAccelTable(const ACCEL* entries, int count) {
    // Loading again replaces the table: the old one is destroyed first, and if creation fails the
    // frame has no accelerators.
    if (m_hAccelTable) {
        DestroyAcceleratorTable(m_hAccelTable);
    }
    m_hAccelTable = CreateAcceleratorTable(entries, count);
    return m_hAccelTable != nullptr;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
    // Returning TRUE swallows the key press, so accelerators are also out of action during help
    // mode.
    if (m_helpMode && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
        // Keys do nothing while the pointer asks for help; Escape leaves the mode.
        if (msg->wParam == VK_ESCAPE)
            ExitContextHelpMode();
        return TRUE;
    }
    return m_hAccelTable && TranslateAccelerator(m_hWnd, m_hAccelTable, msg);
}

void CFrameWnd::OnContextHelp() {
    // A second request while the mode is active does nothing, so capture and cursor are taken only
    // once.
    if (m_helpMode || !m_hWnd)
        return;
    m_helpMode = true;
    // Every click comes to the frame until the mode ends.
    SetCapture(m_hWnd);
    orvia::mfc::holdCursor(LoadCursor(nullptr, IDC_HELP));
}

void CFrameWnd::ExitContextHelpMode() {
    if (!m_helpMode)
        return;
    // Cleared before ReleaseCapture, because losing the capture sends WM_CAPTURECHANGED to this
    // frame; with the flag already off, DefWindowProc doesn't end the mode a second time.
    m_helpMode = false;
    orvia::mfc::holdCursor(nullptr);
    // The capture is released only if this frame still holds it, so another window's capture is
    // left alone.
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
}

namespace {

bool contains(const RECT& r, POINT p) {
    // Right and bottom are exclusive, so a point on the border between two adjoining windows
    // belongs to just one of them.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The innermost visible window under the screen point, starting at `top` (which holds it).
HWND windowAt(HWND top, POINT screen) {
    HWND hit = top;
    // Each round goes down one level, taking the first visible child that holds the point;
    // GetWindow lists siblings from the top of the Z order, so an overlapping one in front wins.
    // The search stops when no child matches.
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (HWND child = GetWindow(hit, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT r{};
            if (IsWindowVisible(child) && GetWindowRect(child, &r) && contains(r, screen)) {
                hit = child;
                deeper = true;
                break;
            }
        }
    }
    return hit;
}

} // namespace

void CFrameWnd::HelpModeClick(LPARAM clientPoint) {
    // The macros keep the sign, which matters because a captured click left of or above the client
    // area has negative coordinates.
    POINT screen{GET_X_LPARAM(clientPoint), GET_Y_LPARAM(clientPoint)};
    ::ClientToScreen(m_hWnd, &screen);
    // The mode ends before the help request goes out, so whatever answers it finds capture and
    // cursor already given back. A click outside the frame merely ends the mode.
    ExitContextHelpMode();
    RECT frame{};
    if (!::GetWindowRect(m_hWnd, &frame) || !contains(frame, screen))
        return;
    orvia::mfc::sendHelpRequest(windowAt(m_hWnd, screen));
}

namespace {

// A command's string: "prompt\ntooltip"; either part may be missing.
std::string commandText(UINT id, bool tooltip) {
    CString text;
    if (id == 0 || !text.LoadString(id))
        return {};
    std::string whole = text.GetString();
    // "Opens a file\nOpen" gives the prompt "Opens a file" and the tooltip "Open". Without a
    // newline the whole string is the prompt and the tooltip is empty. An id of 0 or a string that
    // can't be loaded gives empty text.
    const std::size_t newline = whole.find('\n');
    if (tooltip)
        return newline == std::string::npos ? std::string() : whole.substr(newline + 1);
    return whole.substr(0, newline);
}

} // namespace

UINT orvia::mfc::menuItemPrompt(UINT item, UINT flags) {
    constexpr UINT kSystemCommandFirst = 0xF000, kSystemCommandLast = 0xF1EF;
    // 0 means no prompt: separators, submenus and break items have none of their own.
    if (item == 0 || (flags & (MF_SEPARATOR | MF_POPUP | MF_MENUBREAK | MF_MENUBARBREAK)))
        return 0;
    // System commands are spaced 16 apart, so the shift makes them consecutive: 0xF060 becomes
    // AFX_IDS_SCFIRST + 6.
    if (item >= kSystemCommandFirst && item <= kSystemCommandLast)
        return AFX_IDS_SCFIRST + ((item - kSystemCommandFirst) >> 4);
    return item;
}

LRESULT CFrameWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Help mode comes first so that clicks don't reach their normal handling. The left button asks
    // for help, the right one just leaves the mode.
    if (m_helpMode) {
        switch (msg) {
        case WM_LBUTTONDOWN:
            HelpModeClick(lParam);
            return 0;
        case WM_RBUTTONDOWN:
            ExitContextHelpMode();
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the pointer (a box opened): the mode ends.
            m_helpMode = false;
            // The capture has already passed to another window, so only the flag and the cursor
            // are reset here.
            orvia::mfc::holdCursor(nullptr);
            return 0;
        case WM_DESTROY:
            // Unlike the cases above this one goes on to the normal handling, because the window
            // still has to be destroyed.
            ExitContextHelpMode();
            break;
        default:
            break;
        }
    }
    if (msg == WM_SETMESSAGESTRING) {
        // Saved first because the message returns the id that was being tracked before it.
        const UINT before = m_nIDTracking;
        // Text passed in lParam wins over the string id in wParam. An id of 0 yields empty text
        // and so clears the pane.
        const std::string text = lParam ? std::string(reinterpret_cast<LPCSTR>(lParam))
                                        : commandText(UINT(wParam), false);
        if (CWnd* bar = GetDlgItem(AFX_IDW_STATUS_BAR))
            if (auto* status = dynamic_cast<CStatusBar*>(CWnd::FromHandlePermanent(bar->m_hWnd)))
                status->SetPaneText(0, text.c_str());
        // Both ids are set alike, so the next WM_ENTERIDLE sees nothing left to show. Literal text
        // has no id and is recorded as 0.
        m_nIDTracking = m_nIDLastMessage = lParam ? 0 : UINT(wParam);
        return before;
    }
    if (msg == WM_MENUSELECT) {
        const UINT item = LOWORD(wParam), flags = HIWORD(wParam);
        // Flags of 0xFFFF with no menu handle mean the menu has closed, so the idle message
        // returns.
        if (flags == 0xFFFF && lParam == 0) {
            m_nIDTracking = AFX_IDS_IDLEMESSAGE;
            SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
        } else {
            // Only remembers the prompt. It is displayed at WM_ENTERIDLE, so running quickly
            // through a menu doesn't update the status bar for each item passed.
            m_nIDTracking = orvia::mfc::menuItemPrompt(item, flags);
        }
        return 0;
    }
    if (msg == WM_ENTERIDLE) {
        if (wParam == MSGF_MENU && m_nIDTracking != m_nIDLastMessage) {
            const UINT prompt = m_nIDTracking;
            SendMessage(WM_SETMESSAGESTRING, prompt);
            m_nIDLastMessage = prompt; // also when a frame of the program showed it itself
        }
        return 0;
    }
    if (msg == WM_NOTIFY && lParam) {
        auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
        if (info->hdr.code == TTN_NEEDTEXT) {
            // The tool's command id arrives as idFrom, and the tooltip is the part of its string
            // after the newline.
            const std::string tip = commandText(UINT(info->hdr.idFrom), true);
            std::strncpy(info->szText, tip.c_str(), sizeof info->szText - 1);
            // strncpy leaves no terminator when the text fills the buffer, so the last byte is set
            // explicitly; longer tips are cut.
            info->szText[sizeof info->szText - 1] = 0;
            info->lpszText = nullptr;
            return 0;
        }
    }
    return CWnd::DefWindowProc(msg, wParam, lParam);
}

// Docking: bars along the frame's edges, or floating in a small window that hands their
// commands to the frame.
namespace {

constexpr int kDockDistance = 24; // how near an edge a dropped bar docks there

DWORD alignOf(UINT dockBar) {
    // Maps a dock bar id to the alignment bit used in the dock styles. Other ids, the floating one
    // included, give 0 and so never pass a test against the allowed sides.
    switch (dockBar) {
    case AFX_IDW_DOCKBAR_TOP:
        return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_LEFT:
        return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT:
        return CBRS_ALIGN_RIGHT;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return CBRS_ALIGN_BOTTOM;
    default:
        return 0;
    }
}

bool vertical(UINT dockBar) {
    return dockBar == AFX_IDW_DOCKBAR_LEFT || dockBar == AFX_IDW_DOCKBAR_RIGHT;
}

// The window a floating bar lives in: its title is the bar's, its commands and notifications
// go to the frame, and closing it hides the bar (showing the bar brings it back there).
class FloatingBarWnd : public CWnd {
public:
    FloatingBarWnd(CFrameWnd* frame, CToolBar* bar) : m_frame(frame), m_bar(bar) {}

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // The tool's own parent is this small window, so its commands would end here if they
        // weren't forwarded.
        m_frame->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        *result = m_frame->SendMessage(WM_NOTIFY, wParam, lParam);
        return TRUE;
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_CLOSE) {
            // Returning 0 without the default handling keeps the window alive, so the bar's
            // m_pFloatWnd stays valid while it is hidden.
            m_frame->ShowControlBar(m_bar, FALSE);
            return 0;
        }
        if (msg == WM_SETMESSAGESTRING)
            return m_frame->SendMessage(msg, wParam, lParam);
        return CWnd::WindowProc(msg, wParam, lParam);
    }
    // The object frees itself with its window, so it must come from new and must not be touched
    // after DestroyWindow.
    void PostNcDestroy() override { delete this; }

private:
    CFrameWnd* m_frame;
    CToolBar* m_bar;
};

// Moves a child window, and the widget that shows it, under another parent.
void reparent(CWnd* child, HWND parent) {
    ::SetParent(child->m_hWnd, parent);
    QWidget* w = orvia::mfc::hostWidget(child->m_hWnd);
    QWidget* p = orvia::mfc::hostWidget(parent);
    if (w && p) {
        // QWidget::setParent hides the widget, so a bar whose window style says visible has to be
        // shown again.
        w->setParent(p);
        if (child->GetStyle() & WS_VISIBLE)
            w->show();
    }
}

} // namespace

void CFrameWnd::DockControlBar(CToolBar* bar, UINT dockBarId) {
    if (bar == nullptr || bar->m_hWnd == nullptr)
        return;
    if (std::find(m_bars.begin(), m_bars.end(), bar) == m_bars.end())
        m_bars.push_back(bar);
    // A side must be permitted by both the frame and the bar.
    const DWORD allowed = m_dockStyle & bar->GetDockStyle();
    // Id 0 means no particular side: a floating bar returns to where it was last docked, and a
    // docked one stays on its side.
    if (dockBarId == 0)
        dockBarId = bar->IsFloating() ? bar->m_lastDocked : bar->m_dockBar;
    if (!(alignOf(dockBarId) & allowed)) {
        // A side that isn't permitted is replaced by the first permitted one in this order. If
        // none is permitted, the requested id is kept.
        for (UINT id : {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT,
                        AFX_IDW_DOCKBAR_BOTTOM})
            if (alignOf(id) & allowed) {
                dockBarId = id;
                break;
            }
    }
    // Must be worked out before m_dockBar and m_pFloatWnd change below. Top to left counts as a
    // turn, top to bottom doesn't, and leaving the floating state always does.
    const bool turned = bar->IsFloating() || vertical(dockBarId) != vertical(bar->m_dockBar);
    bar->m_pDockSite = this;
    if (bar->m_pFloatWnd) {
        CWnd* floating = bar->m_pFloatWnd;
        bar->m_pFloatWnd = nullptr;
        // The bar moves out before the floating window is destroyed, since destroying a parent
        // window destroys its children too.
        reparent(bar, m_hWnd);
        floating->DestroyWindow();
    }
    // A bar that turns passes through the floating layout, as it does while it is dragged.
    if (turned)
        bar->CalcDynamicLayout(-1, 0);
    bar->m_dockBar = dockBarId;
    bar->m_lastDocked = dockBarId;
    RECT client{};
    GetClientRect(&client);
    SendMessage(WM_SIZE, 0, MAKELPARAM(WORD(client.right), WORD(client.bottom)));
}

void CFrameWnd::ShowControlBar(CToolBar* bar, BOOL show) {
    if (bar == nullptr || bar->m_hWnd == nullptr)
        return;
    bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
    // A floating bar's parent is its small window, which must appear and vanish with it. Showing
    // it without activation leaves the focus where it was.
    if (bar->IsFloating())
        ::ShowWindow(::GetParent(bar->m_hWnd), show ? SW_SHOWNOACTIVATE : SW_HIDE);
    RECT client{};
    GetClientRect(&client);
    SendMessage(WM_SIZE, 0, MAKELPARAM(WORD(client.right), WORD(client.bottom)));
}

void CFrameWnd::FloatControlBar(CToolBar* bar, CPoint screenPoint) {
    if (bar == nullptr || bar->m_hWnd == nullptr)
        return;
    if (std::find(m_bars.begin(), m_bars.end(), bar) == m_bars.end())
        m_bars.push_back(bar);
    bar->m_pDockSite = this;
    // Recorded only when coming from a docked state; otherwise the floating id would overwrite the
    // side to return to.
    if (!bar->IsFloating())
        bar->m_lastDocked = bar->m_dockBar;
    bar->m_dockBar = AFX_IDW_DOCKBAR_FLOAT;
    const CSize size = bar->CalcDynamicLayout(-1, LM_HORZ);
    // The window is created only on the first float. A bar that already floats keeps its window,
    // which is just moved and resized below.
    if (bar->m_pFloatWnd == nullptr) {
        auto* floating = new FloatingBarWnd(this, bar);
        CString title;
        bar->GetWindowText(title);
        if (!floating->CreateEx(0, nullptr, title, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                int(screenPoint.x), int(screenPoint.y), int(size.cx), int(size.cy),
                                m_hWnd, nullptr)) {
            delete floating;
            // Without a window the bar can't float, so it is marked as docked on its former side
            // again.
            bar->m_dockBar = bar->m_lastDocked;
            return;
        }
        bar->m_pFloatWnd = floating;
        reparent(bar, floating->m_hWnd);
        floating->ShowWindow(SW_SHOWNOACTIVATE);
    }
    bar->m_pFloatWnd->SetWindowPos(nullptr, int(screenPoint.x), int(screenPoint.y), int(size.cx),
                                   int(size.cy), SWP_NOZORDER | SWP_NOACTIVATE);
    bar->MoveWindow(0, 0, int(size.cx), int(size.cy));
    RECT client{};
    GetClientRect(&client);
    SendMessage(WM_SIZE, 0, MAKELPARAM(WORD(client.right), WORD(client.bottom)));
}

void CFrameWnd::DropControlBar(CToolBar* bar, CPoint screenPoint) {
    if (bar == nullptr)
        return;
    RECT client{};
    GetClientRect(&client);
    POINT at{screenPoint.x, screenPoint.y};
    ScreenToClient(&at);
    const DWORD allowed = m_dockStyle & bar->GetDockStyle();
    // The edge distances below are measured to endless lines, so this test is needed too: a point
    // 3 pixels below the top line but 500 to the right of the frame must float, not dock.
    const bool inside = at.x >= -kDockDistance && at.x <= client.right + kDockDistance &&
                        at.y >= -kDockDistance && at.y <= client.bottom + kDockDistance;
    struct Edge {
        UINT id;
        LONG distance;
    };
    const Edge edges[] = {{AFX_IDW_DOCKBAR_TOP, std::abs(at.y)},
                          {AFX_IDW_DOCKBAR_LEFT, std::abs(at.x)},
                          {AFX_IDW_DOCKBAR_RIGHT, std::abs(client.right - at.x)},
                          {AFX_IDW_DOCKBAR_BOTTOM, std::abs(client.bottom - at.y)}};
    // Near a corner the closer permitted edge wins: dropped at (5, 10), a bar goes left (5) rather
    // than top (10). On a tie the earlier entry stays, because the comparison is strict.
    const Edge* nearest = nullptr;
    for (const Edge& e : edges)
        if ((alignOf(e.id) & allowed) && e.distance <= kDockDistance &&
            (!nearest || e.distance < nearest->distance))
            nearest = &e;
    if (inside && nearest)
        DockControlBar(bar, nearest->id);
    else
        FloatControlBar(bar, screenPoint);
}

CRect CFrameWnd::RepositionBars(const CRect& client) {
    CRect rest = client;
    // The order gives top and bottom bars the full width, while left and right bars share the
    // height that remains. In an 800 by 600 client, a top bar 28 high and a left bar 30 wide leave
    // (30, 28) to (800, 600).
    for (UINT side : {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT,
                      AFX_IDW_DOCKBAR_RIGHT}) {
        const bool column = vertical(side);
        // Bars on one side form a single row or column: along is where the next one starts, and
        // thickness grows to the deepest bar so far.
        LONG along = column ? rest.top : rest.left, thickness = 0;
        for (CToolBar* bar : m_bars) {
            // Hidden bars, and those without a window, take no room.
            if (bar->m_dockBar != side || !bar->m_hWnd || !(bar->GetStyle() & WS_VISIBLE))
                continue;
            const CSize size =
                bar->CalcDynamicLayout(-1, column ? LM_VERTDOCK : (LM_HORZ | LM_HORZDOCK));
            LONG x = along, y = rest.top;
            if (column) {
                x = side == AFX_IDW_DOCKBAR_LEFT ? rest.left : rest.right - size.cx;
                y = along;
                along += size.cy;
                thickness = std::max(thickness, size.cx);
            } else {
                y = side == AFX_IDW_DOCKBAR_TOP ? rest.top : rest.bottom - size.cy;
                along += size.cx;
                thickness = std::max(thickness, size.cy);
            }
            bar->MoveWindow(int(x), int(y), int(size.cx), int(size.cy));
        }
        // The space is taken off only after all the side's bars are placed, because their
        // positions are computed from the untouched edge.
        switch (side) {
        case AFX_IDW_DOCKBAR_TOP:
            rest.top += thickness;
            break;
        case AFX_IDW_DOCKBAR_BOTTOM:
            rest.bottom -= thickness;
            break;
        case AFX_IDW_DOCKBAR_LEFT:
            rest.left += thickness;
            break;
        default:
            rest.right -= thickness;
            break;
        }
    }
    // Bars larger than the client would turn the rectangle inside out; it is reduced to zero width
    // or height instead.
    if (rest.right < rest.left)
        rest.right = rest.left;
    if (rest.bottom < rest.top)
        rest.bottom = rest.top;
    return rest;
}

namespace {

std::string barKey(const CToolBar* bar, const char* value) {
    const UINT id = UINT(::GetDlgCtrlID(bar->m_hWnd));
    // The standard toolbar uses the bare name, "Visible"; a bar with id 1234 uses
    // "Bar1234Visible". Ids must differ between bars, or they share saved values.
    return (id == AFX_IDW_TOOLBAR ? std::string() : "Bar" + std::to_string(id)) + value;
}

} // namespace

void CFrameWnd::SaveBarState(LPCSTR profileName) const {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || profileName == nullptr)
        return;
    for (const CToolBar* bar : m_bars) {
        if (bar->m_hWnd == nullptr)
            continue;
        app->WriteProfileInt(profileName, barKey(bar, "Visible").c_str(),
                             (bar->GetStyle() & WS_VISIBLE) ? 1 : 0);
        app->WriteProfileInt(profileName, barKey(bar, "Docking").c_str(), int(bar->GetDockBarID()));
        // The position is that of the small window around the bar, in screen coordinates, which is
        // what FloatControlBar expects on loading.
        if (bar->IsFloating()) {
            RECT r{};
            ::GetWindowRect(::GetParent(bar->m_hWnd), &r);
            app->WriteProfileInt(profileName, barKey(bar, "XPos").c_str(), int(r.left));
            app->WriteProfileInt(profileName, barKey(bar, "YPos").c_str(), int(r.top));
        }
    }
}

void CFrameWnd::LoadBarState(LPCSTR profileName) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || profileName == nullptr)
        return;
    // Only bars already in m_bars are restored, so they must have been docked or floated once
    // before. For the same reason the calls below don't add to the list while it is being walked.
    for (CToolBar* bar : m_bars) {
        if (bar->m_hWnd == nullptr)
            continue;
        // Without a saved value the bar's present side is the default. A value that is neither
        // floating nor one of the four sides leaves the bar where it is.
        const UINT dock = app->GetProfileInt(profileName, barKey(bar, "Docking").c_str(),
                                             int(bar->GetDockBarID()));
        if (dock == AFX_IDW_DOCKBAR_FLOAT)
            FloatControlBar(
                bar,
                CPoint(int(app->GetProfileInt(profileName, barKey(bar, "XPos").c_str(), 100)),
                       int(app->GetProfileInt(profileName, barKey(bar, "YPos").c_str(), 100))));
        else if (dock >= AFX_IDW_DOCKBAR_TOP && dock <= AFX_IDW_DOCKBAR_BOTTOM)
            DockControlBar(bar, dock);
        // Hiding comes last because floating a bar shows its new window. A saved 1, or no value,
        // changes nothing, so a bar that is already hidden isn't shown by loading.
        if (app->GetProfileInt(profileName, barKey(bar, "Visible").c_str(), 1) == 0)
            ShowControlBar(bar, FALSE);
    }
}
