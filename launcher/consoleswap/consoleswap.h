// consoleswap: started by the remote control when the user chose another device. It shows a
// short wait window, waits until the old remote control has ended and starts it again; the new
// copy opens the device the old one stored.
#pragma once

#include "common/ResIni.h"
#include "launcher/consoleswap/old_instance.h"
#include "platform/mfc/app.h"
#include "platform/mfc/dialog.h"

#include <string>

namespace orvia::launcher {

// Texts of the [Message] section.
inline constexpr UINT IDS_ERR_TITLE = 104, IDS_ERR_MSG = 105, IDS_ERRMSG_INITSTRING = 106;
inline constexpr UINT IDD_CONSOLESWAP_DIALOG = 102;
inline constexpr int IDC_DLG_MSG = 1000;

class CConsoleSwapDlg : public CDialog {
public:
    explicit CConsoleSwapDlg(CResIni& texts);
    BOOL OnInitDialog() override;

private:
    CResIni& m_texts;
    CFont m_font;
};

// The whole run with the language INI at `iniPath`; always 0.
int RunConsoleSwap(const std::string& iniPath, const SwapTiming& timing = {});

class CConsoleSwapApp : public CWinApp {
public:
    // Runs the program; FALSE, so that no message loop follows.
    BOOL InitInstance() override;
};

} // namespace orvia::launcher
