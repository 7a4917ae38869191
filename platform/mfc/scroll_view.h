// CScrollView: a window whose drawing is larger than its client area. SetScrollSizes names the
// drawing's size; the view shows a vertical and a horizontal scroll bar where the drawing does
// not fit, and scrolls by the bars, the mouse wheel and the arrow, page, Home and End keys (a
// key the frame's accelerators bind to a command keeps its command).
// OnDraw draws in drawing coordinates: OnPrepareDC moves the device context's origin by the
// scroll position. The bars lie inside the window here: GetClientRect answers with the area
// they leave, as Windows counts a window's scroll bars outside its client area, and a bar that
// comes or goes sends the view WM_SIZE with the new size.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/size.h"
#include "platform/mfc/wnd.h"

// The bars of GetScrollBarCtrl.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;

class CScrollView : public CWnd {
public:
    static const SIZE sizeDefault;

    using CWnd::Create;
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, LPVOID param = nullptr) override;

    // The drawing's size, and the steps of a page and of a line (sizeDefault: a tenth and a
    // hundredth of the size). Only MM_TEXT (pixels) is known.
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault,
                        const SIZE& line = sizeDefault);
    CSize GetTotalSize() const { return m_total; }
    CPoint GetScrollPosition() const { return m_position; }
    // Scrolls so that the drawing's point is at the client's top-left corner, as far as the
    // drawing allows.
    void ScrollToPosition(POINT point);
    // The client area less the scroll bars shown.
    void GetClientRect(LPRECT rect) const;
    // SB_VERT or SB_HORZ: the bar, when it is shown.
    CScrollBar* GetScrollBarCtrl(int bar) const;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // Draws the drawing; the device context is prepared for the scroll position.
    virtual void OnDraw(CDC* dc) {}
    virtual void OnPrepareDC(CDC* dc);

    afx_msg void OnPaint();
    // A derived view that handles WM_SIZE calls this first: the bars follow the new size.
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnHScroll(UINT code, UINT pos, CWnd* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CWnd* bar);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // Shows, hides and places the bars for the window's size; true when one came or went.
    bool UpdateBars();
    void Scroll(bool vertical, UINT code, UINT pos);
    // Whether the frame's accelerators make the key (with the modifiers held) a command.
    bool BoundToCommand(WPARAM key) const;
    CSize Room() const;

    CScrollBar m_vertical;
    CScrollBar m_horizontal;
    CSize m_total;
    CSize m_page;
    CSize m_line;
    CPoint m_position;
    bool m_showVertical{false};
    bool m_showHorizontal{false};
    bool m_updating{false};
};
