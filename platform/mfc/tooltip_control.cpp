// The tool-tip control: tools registered with TTM_ADDTOOL show their text as the tool window's
// own tool tip (Qt shows it while the pointer rests on the widget).
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/resources.h"

namespace orvia::mfc {

ToolTipControl::ToolTipControl(HWND hwnd, QWidget* parent, const CREATESTRUCT&)
    : Control(hwnd, new QWidget(parent)) {
    widget()->hide();
}

LRESULT ToolTipControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (msg != TTM_ADDTOOL)
        return Control::handle(msg, wParam, lParam, handled);
    handled = true;
    const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
    if (!info)
        return FALSE;
    HWND tool = (info->uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(info->uId) : info->hwnd;
    QWidget* target = widgetOf(tool);
    if (!target)
        return FALSE;
    std::string text;
    if (info->lpszText && IS_INTRESOURCE(info->lpszText)) {
        char buffer[1024] = {};
        const auto id = UINT(reinterpret_cast<std::uintptr_t>(info->lpszText));
        if (LoadString(info->hinst, id, buffer, sizeof buffer) > 0)
            text = buffer;
    } else if (info->lpszText) {
        text = info->lpszText;
    }
    target->setToolTip(qs(text));
    return TRUE;
}

} // namespace orvia::mfc
