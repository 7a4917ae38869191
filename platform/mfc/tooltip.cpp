// Tooltips as the tools' widget tooltips.
#include "platform/mfc/tooltip.h"

#include "platform/mfc/control.h"

// Stores each tool's text and sets it as the tooltip of the tool's widget, so that Activate can
// blank the shown texts and bring them back from the stored copies.
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD) {
    m_parent = parent ? parent->m_hWnd : nullptr;
    return m_parent != nullptr;
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, LPCSTR text) {
    if (tool == nullptr || !IsWindow(tool->m_hWnd)) {
        return FALSE;
    }
    // A control added twice has two entries; they are applied in order, so the later text wins.
    m_tools.push_back(Tool{tool->m_hWnd, text ? text : ""});
    apply(m_tools.back());
    return TRUE;
}

void CToolTipCtrl::SetDelayTime(UINT milliseconds) {
    m_delay = milliseconds;
    for (const Tool& t : m_tools) {
        apply(t);
    }
}

void CToolTipCtrl::Activate(BOOL activate) {
    m_active = activate != FALSE;
    for (const Tool& t : m_tools) {
        apply(t);
    }
}

void CToolTipCtrl::apply(const Tool& tool) const {
    if (QWidget* w = orvia::mfc::widgetOf(tool.hwnd)) {
        w->setToolTip(m_active ? orvia::mfc::qs(tool.text) : QString());
    }
}

std::string CToolTipCtrl::GetToolText(HWND tool) {
    QWidget* w = orvia::mfc::widgetOf(tool);
    return w ? w->toolTip().toStdString() : std::string();
}
