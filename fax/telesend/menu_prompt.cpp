// Menu prompts of the log views.
#include "fax/telesend/menu_prompt.h"

#include "fax/telesend/main_frame.h"
#include "fax/telesend/telesend_app.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/toolbar.h"
#include "platform/window/menu.h"

#include <string>

void CMenuPrompt::Select(UINT item, UINT flags, HMENU menu) {
    // The menu has closed, so no idle message will follow to show a pending prompt; the idle text
    // goes out at once.
    if (flags == 0xFFFF && menu == nullptr) {
        m_pending = AFX_IDS_IDLEMESSAGE;
        Show(m_pending);
        return;
    }
    m_pending = orvia::mfc::menuItemPrompt(item, flags);
}

void CMenuPrompt::EnterIdle(WPARAM reason) {
    // The idle message repeats while the menu waits, so an unchanged prompt is not loaded again.
    if (reason == MSGF_MENU && m_pending != m_shown)
        Show(m_pending);
}

void CMenuPrompt::Show(UINT id) {
    const std::string whole = id ? CTelesendApp::LoadText(id) : std::string();
    if (!whole.empty()) {
        const std::size_t newline = whole.find('\n');
        std::string prompt = whole.substr(0, newline);
        // With ShowRest, "\nOpen" shows "Open"; with Blank it clears the pane.
        if (prompt.empty() && newline != std::string::npos && m_empty == EmptyPrompt::ShowRest)
            prompt = whole.substr(newline + 1);
        m_frame.SetStatusText(prompt);
    }
    // Recorded even when no text was found, so EnterIdle does not retry that id.
    m_pending = m_shown = id;
}
