// CFrameWnd: a program's main top-level window, with an accelerator table. It deletes itself
// when its window is gone, as MFC frames do.
#pragma once

#include "platform/mfc/accel.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/wnd.h"

#include <vector>

class CToolBar;

// The first system command's prompt; the others follow, one for each 16 command ids.
inline constexpr UINT AFX_IDS_SCFIRST = 0xEF00;

namespace orvia::mfc {
// The string id prompting for a highlighted menu item (WM_MENUSELECT's item and flags): 0 for
// none (a sub-menu, a separator, a break), a system command's own prompt, else the item's id.
UINT menuItemPrompt(UINT item, UINT flags);
} // namespace orvia::mfc

class CFrameWnd : public CWnd {
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    using CWnd::Create;
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                DWORD exStyle = 0);
    BOOL LoadAccelTable(const ACCEL* entries, int count);
    BOOL PreTranslateMessage(MSG* msg) override;
    void SetTitle(LPCSTR title) { m_title = title; }
    // The pointer help command: until the next click the pointer shows the help cursor; a left
    // click on a window of the frame then asks help for that window as F1 on it does. Escape,
    // any other button or a click outside the frame ends the mode without help.
    void OnContextHelp();
    BOOL InContextHelpMode() const { return m_helpMode; }
    void ExitContextHelpMode();
    CString GetTitle() const { return m_title; }

    // Docking of the frame's toolbars: the edges (CBRS_ALIGN_*) bars may dock at.
    void EnableDocking(DWORD align) { m_dockStyle = align; }
    // Docks the bar along an edge (AFX_IDW_DOCKBAR_TOP ...; 0: the first edge both allow) or
    // back at the edge it last had when it floats; the frame lays it out at its next size.
    void DockControlBar(CToolBar* bar, UINT dockBarId = 0);
    // Shows or hides the bar, a floating one with its window; the frame lays out the rest.
    void ShowControlBar(CToolBar* bar, BOOL show);
    // The bar in a small window of its own, its top-left corner at the screen point.
    void FloatControlBar(CToolBar* bar, CPoint screenPoint);
    // A bar let go at the screen point: docked at the frame edge within a few pixels of it
    // that both allow, floating there otherwise.
    void DropControlBar(CToolBar* bar, CPoint screenPoint);
    // Places the visible docked bars along the edges of the client rectangle (top and bottom in
    // rows, left and right in columns); the rest of the rectangle is left to the views.
    CRect RepositionBars(const CRect& client);
    // The toolbars' layout in the program's profile (CWinApp), under the section `profileName`:
    // for each bar the frame docks or floats, whether it shows, the edge it docks at and, for a
    // floating bar, where its window stands. The frame's standard bar (AFX_IDW_TOOLBAR) keeps
    // "Visible", "Docking", "XPos" and "YPos"; another bar the same after "Bar<id>".
    void SaveBarState(LPCSTR profileName) const;
    // Gives the bars what SaveBarState kept; a bar nothing was kept for stays as it is.
    void LoadBarState(LPCSTR profileName);

    static const RECT rectDefault;
    HACCEL m_hAccelTable{};
    // The prompt the status line is to show (a string id), 0 for none, and the one it shows.
    UINT m_nIDTracking{0};
    UINT m_nIDLastMessage{0};

protected:
    void PostNcDestroy() override { delete this; }
    // What no handler took: WM_SETMESSAGESTRING shows a command's prompt in the status bar's
    // first pane; TTN_NEEDTEXT answers with the command's string after its "\n"; WM_MENUSELECT
    // picks the highlighted item's prompt, which WM_ENTERIDLE shows, and a closed menu shows
    // the idle prompt at once.
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    CString m_title;

private:
    void HelpModeClick(LPARAM clientPoint);
    bool m_helpMode{false};
    DWORD m_dockStyle{0};
    std::vector<CToolBar*> m_bars;
};
