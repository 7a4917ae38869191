// Tooltips of controls: CToolTipCtrl shows a text while the pointer rests on a tool (a control
// of the layer). The toolkit's own tooltips show them; the pointer's moves reach them without
// RelayEvent, which is kept for programs that call it.
#pragma once

#include "platform/mfc/wnd.h"

#include <string>
#include <vector>

class CToolTipCtrl {
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(CWnd* tool, LPCSTR text);
    void SetDelayTime(UINT milliseconds);
    void Activate(BOOL activate);
    void RelayEvent(MSG*) {}
    // The tool's text as shown, empty when it has none.
    static std::string GetToolText(HWND tool);

private:
    struct Tool {
        HWND hwnd;
        std::string text;
    };
    void apply(const Tool& tool) const;

    HWND m_parent{};
    bool m_active{true};
    UINT m_delay{0};
    std::vector<Tool> m_tools;
};
