// Help of telesend's windows: every request opens the program's help file (the install
// folder's "Orvia.chm") on a topic, 0x20000 plus the dialog's template, menu or command id.
#pragma once

#include "platform/mfc/dialog.h"

namespace orvia::telesend {

inline constexpr DWORD kHelpTopicBase = 0x20000;
inline constexpr UINT kHelpByContext = 15; // the HTML Help command: a topic by context number
inline constexpr UINT kHelpCommand = 57670, kHelpFinderCommand = 57667;
inline constexpr DWORD kMainWindowTopic = kHelpTopicBase + 130;

// The help file's name in the install folder.
std::string HelpFileIn(const std::string& installFolder);
// The topic of a log folder's window: the sent, received and outbox folders (with their
// search results) have their own, every other the main window's.
DWORD FolderHelpTopic(int folder);
// Opens the program's help file on `topic` for `window`; 0 when nothing opened (no program
// object, no help file).
int ShowHelpTopic(HWND window, DWORD topic);

} // namespace orvia::telesend

// A dialog whose help requests (F1 and its help button) show one topic of the help file.
class CHelpTopicDialog : public CDialog {
public:
    CHelpTopicDialog(UINT templateId, CWnd* parent, DWORD topic)
        : CDialog(templateId, parent), m_helpTopic(topic) {}
    DWORD HelpTopic() const { return m_helpTopic; }

protected:
    afx_msg LRESULT OnHelpInfo(WPARAM, LPARAM);
    afx_msg void OnHelp();
    DWORD m_helpTopic;
    DECLARE_MESSAGE_MAP()
};
