/*
 * Names the help file, maps log folders to topics and gives CHelpTopicDialog its F1 and help
 * button, both of which pass through ShowHelpTopic to the program object's help.
 */
#include "fax/telesend/help_topics.h"

#include "fax/telesend/telesend_app.h"

namespace orvia::telesend {

std::string HelpFileIn(const std::string& installFolder) {
    std::string file = installFolder;
    // Adds a slash only where one is missing; an empty folder gives the bare file name.
    if (!file.empty() && file.back() != '/' && file.back() != '\\')
        file += '/';
    return file + "Orvia.chm";
}

DWORD FolderHelpTopic(int folder) {
    switch (folder) {
    case 8001:
    case 8019:
        return kHelpTopicBase + 7900;
    case 8002:
    case 8021:
        return kHelpTopicBase + 7903;
    case 8003:
    case 8020:
        return kHelpTopicBase + 7902;
    default:
        return kMainWindowTopic;
    }
}

int ShowHelpTopic(HWND window, DWORD topic) {
    CTelesendApp* app = TelesendApp();
    // Without a program object nothing can open, and the answer is 0.
    return app ? app->Help().ShowHelpFile(window, kHelpByContext, topic, nullptr) : 0;
}

} // namespace orvia::telesend

BEGIN_MESSAGE_MAP(CHelpTopicDialog, CDialog)
ON_MESSAGE(WM_HELP, OnHelpInfo)
END_MESSAGE_MAP()

LRESULT CHelpTopicDialog::OnHelpInfo(WPARAM, LPARAM) {
    orvia::telesend::ShowHelpTopic(m_hWnd, m_helpTopic);
    return TRUE;
}

void CHelpTopicDialog::OnHelp() {
    orvia::telesend::ShowHelpTopic(m_hWnd, m_helpTopic);
}
