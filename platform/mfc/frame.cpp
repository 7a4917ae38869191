// Frame windows.
#include "platform/mfc/frame.h"

#include "platform/mfc/cursor.h"
#include "platform/mfc/keys.h"
#include "platform/window/mouse.h"

#include "platform/mfc/status_bar.h"
#include "platform/mfc/toolbar.h"
#include "platform/window/menu.h"

#include <cstring>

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
    bool useDefault = rect.left == rectDefault.left;
    int x = useDefault ? kDefault : rect.left, y = useDefault ? kDefault : rect.top;
    int w = useDefault ? kDefault : rect.right - rect.left;
    int h = useDefault ? 0 : rect.bottom - rect.top;
    return CreateEx(exStyle, className ? className : "AfxFrameOrView", title, style, x, y, w, h,
                    parent ? parent->m_hWnd : nullptr, nullptr);
}

BOOL CFrameWnd::LoadAccelTable(const ACCEL* entries, int count) {
    if (m_hAccelTable) {
        DestroyAcceleratorTable(m_hAccelTable);
    }
    m_hAccelTable = CreateAcceleratorTable(entries, count);
    return m_hAccelTable != nullptr;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
    if (m_helpMode && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
        // Keys do nothing while the pointer asks for help; Escape leaves the mode.
        if (msg->wParam == VK_ESCAPE)
            ExitContextHelpMode();
        return TRUE;
    }
    return m_hAccelTable && TranslateAccelerator(m_hWnd, m_hAccelTable, msg);
}

void CFrameWnd::OnContextHelp() {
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
    m_helpMode = false;
    orvia::mfc::holdCursor(nullptr);
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
}

namespace {

bool contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The innermost visible window under the screen point, starting at `top` (which holds it).
HWND windowAt(HWND top, POINT screen) {
    HWND hit = top;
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
    POINT screen{GET_X_LPARAM(clientPoint), GET_Y_LPARAM(clientPoint)};
    ::ClientToScreen(m_hWnd, &screen);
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
    const std::size_t newline = whole.find('\n');
    if (tooltip)
        return newline == std::string::npos ? std::string() : whole.substr(newline + 1);
    return whole.substr(0, newline);
}

} // namespace

UINT orvia::mfc::menuItemPrompt(UINT item, UINT flags) {
    constexpr UINT kSystemCommandFirst = 0xF000, kSystemCommandLast = 0xF1EF;
    if (item == 0 || (flags & (MF_SEPARATOR | MF_POPUP | MF_MENUBREAK | MF_MENUBARBREAK)))
        return 0;
    if (item >= kSystemCommandFirst && item <= kSystemCommandLast)
        return AFX_IDS_SCFIRST + ((item - kSystemCommandFirst) >> 4);
    return item;
}

LRESULT CFrameWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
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
            orvia::mfc::holdCursor(nullptr);
            return 0;
        case WM_DESTROY:
            ExitContextHelpMode();
            break;
        default:
            break;
        }
    }
    if (msg == WM_SETMESSAGESTRING) {
        const UINT before = m_nIDTracking;
        const std::string text = lParam ? std::string(reinterpret_cast<LPCSTR>(lParam))
                                        : commandText(UINT(wParam), false);
        if (CWnd* bar = GetDlgItem(AFX_IDW_STATUS_BAR))
            if (auto* status = dynamic_cast<CStatusBar*>(CWnd::FromHandlePermanent(bar->m_hWnd)))
                status->SetPaneText(0, text.c_str());
        m_nIDTracking = m_nIDLastMessage = lParam ? 0 : UINT(wParam);
        return before;
    }
    if (msg == WM_MENUSELECT) {
        const UINT item = LOWORD(wParam), flags = HIWORD(wParam);
        if (flags == 0xFFFF && lParam == 0) {
            m_nIDTracking = AFX_IDS_IDLEMESSAGE;
            SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
        } else {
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
            const std::string tip = commandText(UINT(info->hdr.idFrom), true);
            std::strncpy(info->szText, tip.c_str(), sizeof info->szText - 1);
            info->szText[sizeof info->szText - 1] = 0;
            info->lpszText = nullptr;
            return 0;
        }
    }
    return CWnd::DefWindowProc(msg, wParam, lParam);
}
