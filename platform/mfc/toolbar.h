// CToolBar: a row (or column) of command buttons that a frame places along one of its edges. A
// click sends the button's command to the frame; child controls (a combo box over placeholder
// buttons) send their notifications there too. The frame sets each button's enabled and checked
// state; a button without a picture shows its command's short text. A bar whose docking is
// enabled has a gripper at its leading edge: dragged by it and let go near an edge of its
// frame it docks there, anywhere else it floats in a small window of its own at that place.
#pragma once

#include "platform/mfc/image_list.h"
#include "platform/mfc/size.h"
#include "platform/mfc/wnd.h"

#include <string>
#include <vector>

inline constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
inline constexpr DWORD TBSTYLE_FLAT = 0x0800;
inline constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
inline constexpr UINT TBBS_BUTTON = 0x0000;
inline constexpr UINT TBBS_SEPARATOR = 0x0001;
inline constexpr UINT TBBS_CHECKED = 0x0100;
inline constexpr UINT TBBS_DISABLED = 0x0400;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x1000;
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
// Where a bar is: docked along an edge of its frame, or floating.
inline constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
inline constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
inline constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
inline constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
inline constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;
inline constexpr DWORD CBRS_GRIPPER = 0x00400000;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0400;
// The frame's status-line prompt: wParam a string id (the text before its "\n"), or lParam a
// text; AFX_IDS_IDLEMESSAGE is the prompt of no command.
inline constexpr UINT WM_SETMESSAGESTRING = 0x0362;
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;
// Layout modes of CalcDynamicLayout.
inline constexpr DWORD LM_HORZ = 0x02;
inline constexpr DWORD LM_HORZDOCK = 0x08;
inline constexpr DWORD LM_VERTDOCK = 0x10;
inline constexpr DWORD LM_COMMIT = 0x40;

class CToolBar : public CWnd {
public:
    using CWnd::CreateEx;
    BOOL CreateEx(CWnd* parent, DWORD controlStyle, DWORD style, UINT id = AFX_IDW_TOOLBAR);
    // The buttons by command (0 a separator); pictures are numbered over the non-separators.
    BOOL SetButtons(const UINT* ids, int count);
    void SetSizes(SIZE button, SIZE image);
    // The lists stay the caller's.
    void SetImageList(CImageList* normal) { m_normal = normal; }
    void SetDisabledImageList(CImageList* disabled) { m_disabled = disabled; }
    int GetCount() const { return int(m_buttons.size()); }
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    void GetItemRect(int index, LPRECT rect) const;
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    // Enabled and checked state of every button of that command.
    void EnableButton(UINT id, bool enabled);
    void CheckButton(UINT id, bool checked);
    bool IsButtonEnabled(UINT id) const;
    bool IsButtonChecked(UINT id) const;
    DWORD GetBarStyle() const { return m_barStyle; }
    void SetBarStyle(DWORD style);
    // The edges (CBRS_ALIGN_*) the bar may dock at; 0 keeps it where its frame puts it.
    void EnableDocking(DWORD align) {
        m_dockStyle = align;
        Relayout();
    }
    DWORD GetDockStyle() const { return m_dockStyle; }
    BOOL IsFloating() const { return m_dockBar == AFX_IDW_DOCKBAR_FLOAT; }
    // AFX_IDW_DOCKBAR_TOP ... FLOAT.
    UINT GetDockBarID() const { return m_dockBar; }
    // The frame the bar serves, docked or floating (its commands go there).
    CWnd* GetDockingFrame() const;
    // The gripper in client coordinates (empty without docking).
    RECT GetGripperRect() const;
    // Buttons in a column instead of a row (a bar docked at the left edge).
    void SetVertical(bool vertical);
    bool IsVertical() const { return m_vertical; }
    // The size of the bar in its present arrangement; the frame places it with this.
    virtual CSize CalcDynamicLayout(int length, DWORD mode);
    CSize CalcLayout() const;
    // Clicks the button as the mouse would (tests, keyboard).
    void ClickButton(int index);
    // The pointer rests on button `index` (-1: on none): with CBRS_FLYBY the owner shows the
    // command's prompt, with CBRS_TOOLTIPS the bar shows the tooltip the owner gives.
    void SetHotButton(int index);
    int GetHotButton() const { return m_hot; }
    // The tooltip of the button, as the owner answers TTN_NEEDTEXT; empty for none.
    std::string GetToolTipText(int index) const;

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    struct Button {
        UINT id{0};
        UINT style{TBBS_BUTTON};
        int image{-1};
    };
    int ButtonAt(CPoint point) const;
    void Relayout();

    friend class CFrameWnd;
    std::vector<Button> m_buttons;
    DWORD m_dockStyle{0};
    UINT m_dockBar{AFX_IDW_DOCKBAR_TOP};
    UINT m_lastDocked{AFX_IDW_DOCKBAR_TOP};
    CWnd* m_pDockSite{};
    CWnd* m_pFloatWnd{};
    bool m_gripping{false};
    std::vector<RECT> m_rects;
    CSize m_button{24, 22};
    CSize m_image{16, 15};
    CImageList* m_normal{};
    CImageList* m_disabled{};
    DWORD m_barStyle{CBRS_ALIGN_TOP};
    bool m_vertical{false};
    int m_pressed{-1};
    int m_hot{-1};
};
