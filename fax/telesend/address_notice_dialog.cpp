/*
 * Fills the notice's caption, message and button label from numbered texts as the dialog opens,
 * and starts the address checker as a separate process when the button is clicked.
 */
#include "fax/telesend/address_notice_dialog.h"

#include "common/OrvInfo.h"
#include "fax/telesend/telesend_app.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"

namespace {
constexpr UINT kNoticeCaption = 16010, kNoticeNotReached = 16003, kNoticeAddressHint = 16004,
               kNoticeCheckLabel = 17201;
} // namespace

BEGIN_MESSAGE_MAP(CAddressNoticeDlg, CDialog)
ON_BN_CLICKED(CAddressNoticeDlg::kCheckButton, OnCheckAddress)
END_MESSAGE_MAP()

BOOL CAddressNoticeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(CTelesendApp::LoadText(kNoticeCaption).c_str());
    SetDlgItemText(kText, (CTelesendApp::LoadText(kNoticeNotReached) + "\n" +
                           CTelesendApp::LoadText(kNoticeAddressHint))
                              .c_str());
    SetDlgItemText(kCheckButton, CTelesendApp::LoadText(kNoticeCheckLabel).c_str());
    // TRUE leaves the initial keyboard focus to the dialog system, as no control is given it here.
    return TRUE;
}

bool CAddressNoticeDlg::StartAddressChecker() {
    const std::string program = std::string(COrvInfo().GetInstPath()) + "/addrcheck";
    // The program alone as its argument vector: nothing of it passes through a shell.
    std::string line = orvia::base::joinCommandLine({program});
    STARTUPINFO start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    // The command line goes in as a writable buffer, since CreateProcess may modify it in place.
    if (!CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                       CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &start, &process))
        return false;
    // Closing both handles only drops this side's references; the checker runs on. Nothing waits
    // for it, so true means started, not finished.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}
