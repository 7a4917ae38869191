// CWnd: the map from windows to objects, subclassing, and the window operations.
#include "platform/mfc/wnd.h"

#include "platform/base/errors.h"
#include "platform/mfc/app.h"
#include "platform/mfc/control.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/msgbox.h"

#include "platform/window/window_table.h"
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex g_wndMapLock;
// Objects the program attached; the map does not own them. It is allocated once and not freed, so
// CWnd objects destroyed during program exit can still look themselves up. Callers hold
// g_wndMapLock.
std::map<HWND, CWnd*>& permanent() {
    static auto* m = new std::map<HWND, CWnd*>;
    return *m;
}
std::map<HWND, std::unique_ptr<CWnd>>& temporary() {
    static auto* m = new std::map<HWND, std::unique_ptr<CWnd>>;
    return *m;
}

// The object whose CreateEx is running on this thread and has not yet received its window.
// attachCreatingWindow() clears it when it takes the object.
thread_local CWnd* t_creating = nullptr;

// A stand-in of the control class that matches the window's class, so that the usual
// (CListBox*)GetDlgItem(id) points at an object of that very class.
std::unique_ptr<CWnd> makeStandIn(const std::string& cls) {
    // Window class names are compared without regard to case, as Windows does.
    auto is = [&](const char* name) { return orvia::window::equalNoCase(cls, name); };
    if (is(WC_BUTTON))
        return std::make_unique<CButton>();
    if (is(WC_STATIC))
        return std::make_unique<CStatic>();
    if (is(WC_EDIT))
        return std::make_unique<CEdit>();
    if (is(WC_LISTBOX))
        return std::make_unique<CListBox>();
    if (is(WC_COMBOBOX))
        return std::make_unique<CComboBox>();
    if (is(WC_LISTVIEW))
        return std::make_unique<CListCtrl>();
    if (is(WC_TREEVIEW))
        return std::make_unique<CTreeCtrl>();
    if (is(PROGRESS_CLASS))
        return std::make_unique<CProgressCtrl>();
    if (is(TRACKBAR_CLASS))
        return std::make_unique<CSliderCtrl>();
    if (is(UPDOWN_CLASS))
        return std::make_unique<CSpinButtonCtrl>();
    if (is(WC_TABCONTROL))
        return std::make_unique<CTabCtrl>();
    if (is(WC_SCROLLBAR))
        return std::make_unique<CScrollBar>();
    // Any class not matched above gets a plain CWnd, so casting the result to a specific control
    // class is not valid for it.
    return std::make_unique<CWnd>();
}

// The message being handled, kept so that Default() can pass on the original parameters, which a
// typed handler no longer has.
struct CurrentMessage {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
thread_local CurrentMessage t_current{};

} // namespace

namespace orvia::mfc {
// Gives the new window to the object waiting in t_creating. The pointer is cleared before anything
// else, so that windows created while this one handles its creation messages are not given to the
// same object; the cleared pointer also tells CreateEx that the attaching is done. classProc
// becomes the procedure for messages the object does not handle.
void attachCreatingWindow(HWND hwnd, WNDPROC classProc) {
    CWnd* w = t_creating;
    if (!w || w->m_hWnd) {
        return;
    }
    t_creating = nullptr;
    w->Attach(hwnd);
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    w->m_pfnSuper = classProc;
}
} // namespace orvia::mfc

// Message entry point for windows that have a CWnd. A window without a permanent object gets the
// system default handling.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWnd* w = CWnd::FromHandlePermanent(hwnd);
    if (!w) {
        return ::DefWindowProc(hwnd, msg, wParam, lParam);
    }
    // Handlers can send further messages, which re-enter this function. Saving and restoring keeps
    // Default() in the outer handler on its own message after the inner one returns.
    CurrentMessage saved = t_current;
    t_current = CurrentMessage{msg, wParam, lParam};
    LRESULT r = w->WindowProc(msg, wParam, lParam);
    t_current = saved;
    // WM_NCDESTROY is the last message a window gets, so the object lets go of the handle here.
    // PostNcDestroy() comes last because an override may delete the object; the result is already
    // in r and w is not touched afterwards.
    if (msg == WM_NCDESTROY) {
        w->Detach();
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == w) {
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0); // the main window's end is the program's end
        }
        w->PostNcDestroy();
    }
    return r;
}

// Only the owner-draw messages are mapped at this level. Their handlers pass the work on to the
// child control or menu concerned.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_COMPAREITEM()
ON_WM_DELETEITEM()
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        ::DestroyWindow(m_hWnd);
        Detach();
    }
}

// Takes g_wndMapLock, which is not recursive, so it must not be called with the lock held.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    std::lock_guard g(g_wndMapLock);
    auto it = permanent().find(hwnd);
    return it == permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) {
        return nullptr;
    }
    if (CWnd* w = FromHandlePermanent(hwnd)) {
        return w;
    }
    char cls[64] = "";
    ::GetClassName(hwnd, cls, sizeof cls);
    std::lock_guard g(g_wndMapLock);
    auto& slot = temporary()[hwnd];
    if (!slot) {
        // Runs under the lock, so the constructors of the control classes must not look anything
        // up in the maps.
        slot = makeStandIn(cls);
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

// Makes this the permanent object of the window. Fails for a null handle or when the object
// already has a window, and then changes nothing. Pointers that FromHandle gave out earlier for
// this handle become invalid.
BOOL CWnd::Attach(HWND hwnd) {
    if (!hwnd || m_hWnd) {
        return FALSE;
    }
    std::unique_ptr<CWnd> stale;
    {
        std::lock_guard g(g_wndMapLock);
        m_hWnd = hwnd;
        permanent()[hwnd] = this;
        if (auto it = temporary().find(hwnd); it != temporary().end()) {
            stale = std::move(it->second);
            temporary().erase(it);
        }
    }
    // A temporary wrapper of the window goes after the lock is released: its destructor asks
    // the map again.
    stale.reset();
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard g(g_wndMapLock);
        auto it = permanent().find(h);
        // Another object may have attached the same handle since; its entry has to stay.
        if (it != permanent().end() && it->second == this) {
            permanent().erase(it);
        }
    }
    m_hWnd = nullptr;
    return h;
}

// Attaches before switching the procedure, so that AfxWndProc finds the object from the first
// message on.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!Attach(hwnd)) {
        return FALSE;
    }
    auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If AfxWndProc was already installed it must not become m_pfnSuper: DefWindowProc would call
    // it, it would find this object again, and the message would go round without end.
    if (old != &AfxWndProc) {
        m_pfnSuper = old;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    HWND control = parent ? ::GetDlgItem(parent->m_hWnd, int(id)) : nullptr;
    return control ? SubclassWindow(control) : FALSE;
}

// Puts the earlier procedure back while m_hWnd is still set, then detaches. Returns the handle,
// and the window lives on without the object.
HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper) {
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU idOrMenu, LPVOID param) {
    orvia::mfc::ensureMfc();
    // Saved because CreateEx can be nested: a handler running during one creation may create
    // another window.
    CWnd* saved = t_creating;
    t_creating = this;
    HWND h = ::CreateWindowEx(exStyle, className ? className : "AfxWnd", windowName, style, x, y,
                              width, height, parent, idOrMenu, nullptr, param);
    // Still set means nobody took the object during creation, so the window is subclassed now;
    // messages sent before this point did not reach the object. If it was taken, the procedure is
    // already in place and only the saved value has to return.
    if (t_creating == this) {
        // A class of the program's own: subclass after the fact.
        t_creating = saved;
        if (h) {
            SubclassWindow(h);
        }
    } else {
        t_creating = saved;
    }
    return h != nullptr;
}

// Turns the rectangle into position and size: (10, 20, 110, 70) becomes 100 by 50 at (10, 20). The
// child id travels in the menu parameter, as CreateWindowEx expects for child windows.
BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& r,
                    CWnd* parent, UINT id, LPVOID param) {
    return CreateEx(exStyle, className, windowName, style, r.left, r.top, r.right - r.left,
                    r.bottom - r.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), param);
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& r, CWnd* parent,
                  UINT id, LPVOID param) {
    return CreateEx(0, className, windowName, style | WS_CHILD, r, parent, id, param);
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

// Commands and notifications go through their own virtual steps, everything else straight to the
// message map. What is not handled ends in DefWindowProc. A handled WM_COMMAND returns 0 whatever
// its handler returned.
LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (msg == WM_COMMAND) {
        return OnCommand(wParam, lParam) ? 0 : DefWindowProc(msg, wParam, lParam);
    }
    if (msg == WM_NOTIFY) {
        return OnNotify(wParam, lParam, &result) ? result : DefWindowProc(msg, wParam, lParam);
    }
    if (OnWndMsg(msg, wParam, lParam, &result)) {
        return result;
    }
    return DefWindowProc(msg, wParam, lParam);
}

// Passes the message to the procedure that was in place before subclassing, which is how a
// standard control keeps its built-in behaviour; without one the system default is used.
LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return m_pfnSuper ? ::CallWindowProc(m_pfnSuper, m_hWnd, msg, wParam, lParam)
                      : ::DefWindowProc(m_hWnd, msg, wParam, lParam);
}

// Repeats the current message with the parameters it arrived with, so changing a handler's
// arguments has no effect on it. Meant to be called while a message is being handled on this
// thread.
LRESULT CWnd::Default() {
    return DefWindowProc(t_current.msg, t_current.wParam, t_current.lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A control's notification goes to the control's own object first (reflection).
    if (auto control = reinterpret_cast<HWND>(lParam); control && control != m_hWnd) {
        CWnd* child = FromHandlePermanent(control);
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) {
            return TRUE;
        }
    }
    // The low word is the command or control id, the high word the notification code, for example
    // IDOK with BN_CLICKED.
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), wParam, lParam, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return OnWndMsg(WM_NOTIFY, wParam, lParam, result);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// This and the handlers below only run the default processing, so a derived handler that calls its
// base version gets the standard behaviour for that message.
int CWnd::OnCreate(LPCREATESTRUCT) {
    return int(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) {
    return BOOL(Default());
}
void CWnd::OnHScroll(UINT, UINT, CWnd*) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CWnd*) {
    Default();
}
BOOL CWnd::OnQueryEndSession() {
    return BOOL(Default());
}
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) {
    return BOOL(Default());
}

void CWnd::SetWindowText(LPCSTR text) {
    ::SetWindowText(m_hWnd, text);
}
int CWnd::GetWindowText(LPSTR buffer, int size) const {
    return ::GetWindowText(m_hWnd, buffer, size);
}
void CWnd::GetWindowText(CString& text) const {
    // The reported length excludes the terminating zero, hence n + 1 for both buffer and limit.
    // ReleaseBuffer() then sets the string's length from the text actually copied.
    int n = ::GetWindowTextLength(m_hWnd);
    ::GetWindowText(m_hWnd, text.GetBuffer(n + 1), n + 1);
    text.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLength(m_hWnd);
}
void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, w, h, repaint);
}
void CWnd::MoveWindow(LPCRECT r, BOOL repaint) {
    ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}
// A null after is passed on as a null handle, which means the top of the Z order unless flags
// contain SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}
void CWnd::GetWindowRect(LPRECT r) const {
    ::GetWindowRect(m_hWnd, r);
}
void CWnd::GetClientRect(LPRECT r) const {
    ::GetClientRect(m_hWnd, r);
}
void CWnd::ClientToScreen(LPPOINT p) const {
    ::ClientToScreen(m_hWnd, p);
}
void CWnd::ScreenToClient(LPPOINT p) const {
    ::ScreenToClient(m_hWnd, p);
}
// Treats the rectangle as two points, left/top and right/bottom, and so depends on those members
// lying next to each other in RECT.
void CWnd::ClientToScreen(LPRECT r) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r->right));
}
void CWnd::ScreenToClient(LPRECT r) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r->right));
}

// Centres over alternate, else over the parent, else over the screen; a window that is not visible
// does not count and the screen is used. A window 200 wide over an area from 100 to 500 gets x =
// 100 + (400 - 200) / 2 = 200. One larger than the area sticks out on both sides.
void CWnd::CenterWindow(CWnd* alternate) {
    RECT me{}, area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowRect(&me);
    HWND around = alternate ? alternate->m_hWnd : ::GetParent(m_hWnd);
    if (around && ::IsWindowVisible(around)) {
        ::GetWindowRect(around, &area);
    }
    int w = me.right - me.left, h = me.bottom - me.top;
    int x = area.left + ((area.right - area.left) - w) / 2;
    int y = area.top + ((area.bottom - area.top) - h) / 2;
    // The position so far is in screen coordinates, but a child window is placed in its parent's
    // client coordinates.
    if (GetStyle() & WS_CHILD) {
        POINT p{x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

BOOL CWnd::ShowWindow(int cmd) {
    return ::ShowWindow(m_hWnd, cmd);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
    ::InvalidateRect(m_hWnd, rect, erase);
}
void CWnd::InvalidateRgn(CRgn* region, BOOL erase) {
    ::InvalidateRgn(m_hWnd, region ? static_cast<HRGN>(region->GetSafeHandle()) : nullptr, erase);
}
void CWnd::ValidateRect(LPCRECT rect) {
    ::ValidateRect(m_hWnd, rect);
}
void CWnd::ValidateRgn(CRgn* region) {
    ::ValidateRgn(m_hWnd, region ? static_cast<HRGN>(region->GetSafeHandle()) : nullptr);
}
BOOL CWnd::GetUpdateRect(LPRECT rect, BOOL erase) {
    return ::GetUpdateRect(m_hWnd, rect, erase);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}
CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
DWORD CWnd::GetStyle() const {
    return DWORD(::GetWindowLongPtr(m_hWnd, GWL_STYLE));
}
DWORD CWnd::GetExStyle() const {
    return DWORD(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE));
}
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    DWORD old = GetStyle();
    // Removal comes before adding, so a bit given in both ends up set. The result is FALSE when
    // the style would not change, and the window is then left untouched.
    DWORD now = (old & ~remove) | add;
    if (now == old) {
        return FALSE;
    }
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, LONG_PTR(now));
    return TRUE;
}

CWnd* CWnd::GetDlgItem(int id) const {
    return FromHandle(::GetDlgItem(m_hWnd, id));
}
void CWnd::SetDlgItemText(int id, LPCSTR text) {
    ::SetWindowText(::GetDlgItem(m_hWnd, id), text);
}
int CWnd::GetDlgItemText(int id, CString& text) const {
    HWND item = ::GetDlgItem(m_hWnd, id);
    int n = ::GetWindowTextLength(item);
    int got = ::GetWindowText(item, text.GetBuffer(n + 1), n + 1);
    text.ReleaseBuffer();
    return got;
}
int CWnd::GetDlgItemText(int id, LPSTR buffer, int size) const {
    return ::GetWindowText(::GetDlgItem(m_hWnd, id), buffer, size);
}
// The flag decides how the same bits are written: 0xFFFFFFFF becomes "-1" when signed and
// "4294967295" when not.
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    CString s;
    if (isSigned) {
        s.Format("%d", int(value));
    } else {
        s.Format("%u", value);
    }
    SetDlgItemText(id, s);
}
// The whole trimmed text has to be a number: " 42 " gives 42, while "12a" and an empty field fail.
// Failure returns 0, so only translated tells it from a real zero. A signed "-1" comes back as
// 0xFFFFFFFF, to be cast to int by the caller; unsigned it is refused.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    CString s;
    GetDlgItemText(id, s);
    s.Trim();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure. Parsing in 64 bits lets the range tests below see values that do not fit in
    // 32.
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    bool ok = !s.IsEmpty() && end && *end == 0 && errno == 0 &&
              (isSigned ? (v >= INT32_MIN && v <= INT32_MAX) : (v >= 0 && v <= UINT32_MAX));
    if (translated) {
        *translated = ok ? TRUE : FALSE;
    }
    return ok ? UINT(v) : 0;
}
void CWnd::CheckDlgButton(int id, UINT check) {
    SendDlgItemMessage(id, BM_SETCHECK, check, 0);
}
UINT CWnd::IsDlgButtonChecked(int id) const {
    return UINT(SendDlgItemMessage(id, BM_GETCHECK, 0, 0));
}
// Sets every button in the inclusive range, so exactly the one with the id check stays on; an id
// outside the range turns them all off.
void CWnd::CheckRadioButton(int first, int last, int check) {
    for (int id = first; id <= last; ++id) {
        CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
    }
}
// Returns the first checked id in the inclusive range, or 0 if none is checked.
int CWnd::GetCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id) {
        if (IsDlgButtonChecked(id) == BST_CHECKED) {
            return id;
        }
    }
    return 0;
}
// A missing control gives 0 and nothing is sent, so IsDlgButtonChecked() reports such a button as
// unchecked.
LRESULT CWnd::SendDlgItemMessage(int id, UINT msg, WPARAM wParam, LPARAM lParam) const {
    HWND item = ::GetDlgItem(m_hWnd, id);
    return item ? ::SendMessage(item, msg, wParam, lParam) : 0;
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessage(m_hWnd, msg, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessage(m_hWnd, msg, wParam, lParam);
}
void CWnd::SetFont(CFont* font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}
CFont* CWnd::GetFont() const {
    auto h = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    return h ? CFont::FromHandle(h) : nullptr;
}
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) {
    return ::SetTimer(m_hWnd, id, elapse, proc);
}
BOOL CWnd::KillTimer(UINT_PTR id) {
    return ::KillTimer(m_hWnd, id);
}
int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    return ::MessageBox(m_hWnd, text, caption, type);
}

// Runs DoDataExchange() in the direction given: TRUE reads the controls into the members, FALSE
// fills the controls from them. The exchange object records a failure, which is read once the
// exchange has returned.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.failed() ? FALSE : TRUE;
}

QWidget* CWnd::GetWidget() const {
    return orvia::mfc::widgetOf(m_hWnd);
}

// Looks in the control's own message map for a reflected entry with the notification code from the
// high word. This implementation reflects only WM_COMMAND; for other messages it returns FALSE,
// and the owner-draw handlers below then call Default().
BOOL CWnd::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg != WM_COMMAND) {
        return FALSE;
    }
    const AFX_MSGMAP_ENTRY* e = findEntry(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
    if (!e) {
        return FALSE;
    }
    LRESULT r = e->invoke(this, wParam, lParam);
    if (result) {
        *result = r;
    }
    return r != 0; // FALSE from an _EX handler lets the parent see the notification too
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT drawItem) {
    if (drawItem && drawItem->CtlType == ODT_MENU) {
        // A menu item's hwndItem is its menu.
        if (CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(drawItem->hwndItem))) {
            menu->DrawItem(drawItem);
            return;
        }
        Default();
        return;
    }
    CWnd* child = drawItem ? FromHandlePermanent(drawItem->hwndItem) : nullptr;
    LRESULT result = 0;
    if (!child || !child->OnChildNotify(WM_DRAWITEM, WPARAM(drawItem->CtlID),
                                        reinterpret_cast<LPARAM>(drawItem), &result)) {
        Default();
    }
}

void CWnd::OnMeasureItem(int idCtl, LPMEASUREITEMSTRUCT measureItem) {
    if (measureItem && measureItem->CtlType == ODT_MENU) {
        // The structure names neither menu nor window, so the menu comes from menuBeingMeasured()
        // and a control is looked up by its id.
        if (CMenu* menu = CMenu::FromHandlePermanent(orvia::mfc::menuBeingMeasured())) {
            menu->MeasureItem(measureItem);
            return;
        }
        Default();
        return;
    }
    HWND item = measureItem ? ::GetDlgItem(m_hWnd, idCtl) : nullptr;
    CWnd* child = item ? FromHandlePermanent(item) : nullptr;
    LRESULT result = 0;
    if (!child || !child->OnChildNotify(WM_MEASUREITEM, WPARAM(idCtl),
                                        reinterpret_cast<LPARAM>(measureItem), &result)) {
        Default();
    }
}

// The child's answer is the ordering of the two items and becomes the result of the message, so
// unlike in the drawing handlers it has to be returned.
int CWnd::OnCompareItem(int idCtl, LPCOMPAREITEMSTRUCT compareItem) {
    CWnd* child = compareItem ? FromHandlePermanent(compareItem->hwndItem) : nullptr;
    LRESULT result = 0;
    if (child && child->OnChildNotify(WM_COMPAREITEM, WPARAM(idCtl),
                                      reinterpret_cast<LPARAM>(compareItem), &result)) {
        return int(result);
    }
    return int(Default());
}

// Lets the control's object release what it keeps for an item that is going away; without such an
// object, or if it declines, the default processing runs.
void CWnd::OnDeleteItem(int idCtl, LPDELETEITEMSTRUCT deleteItem) {
    CWnd* child = deleteItem ? FromHandlePermanent(deleteItem->hwndItem) : nullptr;
    LRESULT result = 0;
    if (!child || !child->OnChildNotify(WM_DELETEITEM, WPARAM(idCtl),
                                        reinterpret_cast<LPARAM>(deleteItem), &result)) {
        Default();
    }
}
