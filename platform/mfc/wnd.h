// CWnd: a C++ object attached to a window handle. Messages reach it through its message map
// (AfxWndProc subclasses the window); what no entry handles goes to the window's class
// procedure, the control behind it.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/font.h"
#include "platform/mfc/msgmap.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#define afx_msg

class QWidget;
class CDataExchange;
class CMenu;
class CRgn;
class CDC;
namespace orvia::mfc {
void attachCreatingWindow(HWND hwnd, WNDPROC classProc);
}

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd{};
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object attached to a window, or a lasting stand-in for a window without one.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);

    BOOL Attach(HWND hwnd);
    HWND Detach();
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // A class that adds a Create or CreateEx of its own brings these in with a using-declaration,
    // so that its overload does not hide them.
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                          int y, int width, int height, HWND parent, HMENU idOrMenu,
                          LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    void SetWindowText(LPCSTR text);
    int GetWindowText(LPSTR buffer, int size) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void InvalidateRgn(CRgn* region, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    void ValidateRgn(CRgn* region);
    BOOL GetUpdateRect(LPRECT rect, BOOL erase = FALSE);
    void UpdateWindow();
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* GetParent() const;
    int GetDlgCtrlID() const;
    // Asks the program object for help (CWinApp::WinHelp).
    virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);

    CWnd* GetDlgItem(int id) const;
    void SetDlgItemText(int id, LPCSTR text);
    int GetDlgItemText(int id, CString& text) const;
    int GetDlgItemText(int id, LPSTR buffer, int size) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = 0);
    // The menu bar of a top-level window (a frame); nullptr removes it.
    BOOL SetMenu(CMenu* menu);
    CMenu* GetMenu() const;
    void DrawMenuBar();

    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // The window's large (big) or small icon; returns the one before.
    HICON SetIcon(HICON icon, BOOL big) {
        return reinterpret_cast<HICON>(
            SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
    }
    HICON GetIcon(BOOL big) const {
        return reinterpret_cast<HICON>(SendMessage(WM_GETICON, big ? ICON_BIG : ICON_SMALL));
    }
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The Qt widget that shows this window (for pictures and tests).
    QWidget* GetWidget() const;

    // Called by AfxWndProc.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The current message, handed to DefWindowProc (MFC's Default()).
    LRESULT Default();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void DoDataExchange(CDataExchange* dx) {}
    // A message a child control sent its parent, reflected to the child's own object (the
    // owner-drawn controls' DrawItem, MeasureItem, CompareItem and DeleteItem, and WM_COMMAND
    // notifications to the child's ON_CONTROL_REFLECT entries); true when the child took it.
    virtual BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual void PostNcDestroy() {}

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnPaint();
    afx_msg BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    afx_msg void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
    afx_msg void OnVScroll(UINT code, UINT pos, CWnd* scrollBar);
    afx_msg BOOL OnQueryEndSession();
    afx_msg BOOL OnDeviceChange(UINT event, DWORD_PTR data);
    // By default handed to the control's own object (OnChildNotify), else to Default(); a
    // menu item's to the CMenu attached to its menu (CMenu::DrawItem, MeasureItem).
    afx_msg void OnDrawItem(int idCtl, LPDRAWITEMSTRUCT drawItem);
    afx_msg void OnMeasureItem(int idCtl, LPMEASUREITEMSTRUCT measureItem);
    afx_msg int OnCompareItem(int idCtl, LPCOMPAREITEMSTRUCT compareItem);
    afx_msg void OnDeleteItem(int idCtl, LPDELETEITEMSTRUCT deleteItem);
    // The pointer's cursor question (ON_WM_SETCURSOR): by default the parent's, else the arrow.
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT mouseMessage) {
        return BOOL(Default());
    }
    // A control's colour question (ON_WM_CTLCOLOR): by default the control keeps its own.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
        return reinterpret_cast<HBRUSH>(Default());
    }

    WNDPROC m_pfnSuper{};

    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend void orvia::mfc::attachCreatingWindow(HWND, WNDPROC);
    DECLARE_MESSAGE_MAP()
};

CWnd* AfxGetMainWnd();
