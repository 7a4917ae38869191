// The status-bar prompt of a view's context menu: the highlighted item picks the pending
// prompt, the menu waiting for input shows it, and the menu closing shows the idle prompt.
#pragma once

#include "platform/mfc/mfc.h"

class CMainFrame;

class CMenuPrompt {
public:
    // Whether a prompt whose text before its newline is empty shows the rest instead.
    enum class EmptyPrompt { Blank, ShowRest };
    CMenuPrompt(CMainFrame& frame, EmptyPrompt empty) : m_frame(frame), m_empty(empty) {}

    // WM_MENUSELECT's item, flags and menu.
    void Select(UINT item, UINT flags, HMENU menu);
    // WM_ENTERIDLE's reason.
    void EnterIdle(WPARAM reason);

private:
    void Show(UINT id);

    CMainFrame& m_frame;
    EmptyPrompt m_empty;
    UINT m_pending{0};
    UINT m_shown{0};
};
