// consoleswap's window, texts and run.
#include "launcher/consoleswap/consoleswap.h"

#include "common/DialogTexts.h"
#include "platform/base/system.h"
#include "platform/mfc/msgbox.h"

#include <filesystem>

namespace orvia::launcher {
namespace {

const DialogTemplate kSwapTemplate{
    WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_CENTER,
    0,
    0,
    0,
    150,
    44,
    "Device Change",
    "MS Sans Serif",
    8,
    {{IDC_DLG_MSG, WC_STATIC, "Please Wait...", SS_CENTER, 7, 16, 136, 10}},
};
const DialogResource kDialogs[] = {{IDD_CONSOLESWAP_DIALOG, &kSwapTemplate}};
const StringResource kStrings[] = {
    {IDS_ERR_TITLE, "Device Change Error"},
    {IDS_ERR_MSG, "Unknown Error.\n\nPlease restart Remote Control Application."},
};

constexpr char kSection[] = "IDD_CONSOLESWAP_DIALOG";
const orvia::common::DialogControlKey kControls[] = {{IDC_DLG_MSG, "IDC_DLG_MSG"}};

} // namespace

CConsoleSwapDlg::CConsoleSwapDlg(CResIni& texts)
    : CDialog(IDD_CONSOLESWAP_DIALOG), m_texts(texts) {}

// Runs inside Create, so the texts must already be loaded by then. m_font is handed over as a
// member and so lives as long as the dialog.
BOOL CConsoleSwapDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    orvia::common::ApplyDialogTexts(m_texts, kSection, kControls, m_font, this);
    return TRUE;
}

// Loads the texts, shows the wait window, waits for the old copy and starts the new one. A failure
// is reported only by the message box, since the result is 0 either way.
int RunConsoleSwap(const std::string& iniPath, const SwapTiming& timing) {
    AfxRegisterDialogs(kDialogs);
    AfxRegisterStringTable(kStrings);
    CResIni texts;
    texts.InitIniFile(iniPath.c_str());
    _res_def defs[] = {{IDS_ERR_TITLE, "Message", "IDS_ERR_TITLE"},
                       {IDS_ERR_MSG, "Message", "IDS_ERR_MSG"},
                       {IDS_ERRMSG_INITSTRING, "Message", "IDS_ERRMSG_INITSTRING"}};
    // The 3 is the number of entries in defs and has to change with them.
    texts.InitStringTable(defs, 3, nullptr);

    // The dialog keeps a reference to texts, so texts is declared first and outlives it.
    CConsoleSwapDlg dialog(texts);
    dialog.Create(IDD_CONSOLESWAP_DIALOG);
    CWinApp* app = AfxGetApp();
    if (app && dialog.GetSafeHwnd()) {
        app->m_pMainWnd = &dialog;
    }

    const std::string program = RemoteControlProgram();
    // The && skips the start while the old copy still runs. Both None and Ended let it go ahead,
    // so with no old copy the start follows at once.
    const bool started = WaitForOldInstance(program, timing) != OldInstance::StillRunning &&
                         StartRemoteControl(program);
    // The dialog is local to this function, so the application must not keep a pointer to it.
    if (app && app->m_pMainWnd == &dialog) {
        app->m_pMainWnd = nullptr;
    }
    if (dialog.GetSafeHwnd()) {
        dialog.DestroyWindow();
    }
    // Covers both an old copy that never ended and a failed start; the wait window is already gone
    // here.
    if (!started) {
        MessageBox(nullptr, texts.LoadStringEX(IDS_ERR_MSG, nullptr),
                   texts.LoadStringEX(IDS_ERR_TITLE, nullptr), MB_OK);
    }
    return 0;
}

BOOL CConsoleSwapApp::InitInstance() {
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    const std::filesystem::path exe(own);
    // The INI takes the program's own name: /opt/x/consoleswap gives /opt/x/consoleswap.INI, so a
    // renamed program reads a renamed file.
    RunConsoleSwap((exe.parent_path() / (exe.stem().string() + ".INI")).string());
    return FALSE;
}

} // namespace orvia::launcher
