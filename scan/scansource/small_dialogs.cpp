// The progress, not-connected and suspend dialogs.
#include "scan/scansource/small_dialogs.h"

#include "common/ResIni.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/tray.h"
#include "scan/scansource/dialog_templates.h"
#include "scan/scansource/texts.h"

namespace orvia::scan {

// CDlgProgress

CDlgProgress::CDlgProgress(CTwainDS& ds, CWnd* parent)
    : CTwainProgressBase(&ProgressDialogTemplate(), ds, parent) {}

BOOL CDlgProgress::OnInitDialog() {
    CDialog::OnInitDialog();
    const _res_def font{0, "IDD_PROGRESS", "ID_FONT"}, title{0, "IDD_PROGRESS", "ID_TITLE"};
    const _res_def controls[] = {{IDCANCEL, "IDD_PROGRESS", "IDCANCEL"},
                                 {IDC_PROGRESS, "IDD_PROGRESS", "IDC_PROGRESS"}};
    // The count must match the entries of controls. The font is a member so that it outlives this
    // call, as a control needs of a font set on it.
    ApplyDialogLayout(&font, &m_dialogFont, &title, controls, 2, this);
    SetWindowText(LoadText(15001).c_str());
    SetDlgItemText(IDCANCEL, LoadText(15002).c_str());
    // Once attached, the bar has a window handle, which Show and WindowProc test for before they
    // touch it. The range 0 to 100 makes a position a percentage.
    m_bar.SubclassDlgItem(IDC_PROGRESS, this);
    m_bar.SetRange(0, 100);
    m_bar.SetPos(0);
    return TRUE;
}

// Resets before the base class shows the window, so the percentage of an earlier scan does not
// appear again. Without an attached bar only m_progress is cleared.
void CDlgProgress::Show(HWND centre, BOOL cancelEnabled) {
    m_progress = 0;
    if (m_bar.GetSafeHwnd()) {
        m_bar.SetPos(0);
    }
    CTwainProgressBase::Show(centre, cancelEnabled);
}

LRESULT CDlgProgress::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SCAN_PROGRESS) {
        // Numbers only: the message carries counts, never an address.
        if (lParam == 0) {
            // A total of 0 would divide by zero; the bar keeps its position, and the result 0 sets
            // this apart from an update, which returns 1.
            return 0;
        }
        // wParam is the count done and lParam the total: 2 of 3 gives 66.67, and adding 0.5 before
        // the cut puts the bar at 67.
        m_progress = float(double(wParam) / double(lParam) * 100.0);
        if (m_bar.GetSafeHwnd()) {
            m_bar.SetPos(int(m_progress + 0.5f));
        }
        return 1;
    }
    return CTwainProgressBase::WindowProc(msg, wParam, lParam);
}

// CDlgNotConnect

BEGIN_MESSAGE_MAP(CDlgNotConnect, CDialog)
ON_BN_CLICKED(IDC_BTNSELDEV, OnDeviceSelect)
ON_BN_CLICKED(IDC_BTNCLOSE, OnClose)
ON_BN_CLICKED(IDC_BTNIPCHG, OnIpChange)
END_MESSAGE_MAP()

CDlgNotConnect::CDlgNotConnect(bool severalDevices, bool lan, const std::string& installFolder,
                               CWnd* parent)
    : CDialog(&NotConnectedDialogTemplate(), parent), m_several(severalDevices), m_lan(lan),
      m_installFolder(installFolder) {}

std::string CDlgNotConnect::ComposeAdvice(bool severalDevices, bool lan) {
    std::string advice = LoadText(20002) + "\n" + LoadText(20003) + "\n";
    // One flag alone selects one hint; both flags or neither end in the last branch, which gives
    // both hints with their texts unchanged.
    if (severalDevices && !lan) {
        advice += LoadText(20004);
    } else if (lan && !severalDevices) {
        // The address hint becomes the third item.
        std::string hint = LoadText(20005).substr(0, 259);
        // The first character is overwritten, so text 20005 must begin with a one-character item
        // number; an empty text has nothing to replace.
        if (!hint.empty()) {
            hint[0] = '3';
        }
        advice += hint;
    } else {
        advice += LoadText(20004) + "\n" + LoadText(20005);
    }
    return advice;
}

// Of this dialog's handlers only OnDeviceSelect ends with IDOK. OnOK ends with IDCANCEL, so
// pressing Enter is not mistaken for a wish to select a device.
BOOL CDlgNotConnect::OnInitDialog() {
    CDialog::OnInitDialog();
    const char* section = "IDD_NOTCONNECT";
    const _res_def font{0, section, "ID_FONT"}, title{0, section, "ID_TITLE"};
    const _res_def controls[] = {{IDC_BTNCLOSE, section, "IDC_BTNCLOSE"},
                                 {IDC_BTNSELDEV, section, "IDC_BTNSELDEV"},
                                 {IDC_LBLOFFLINE1, section, "IDC_LBLOFFLINE1"},
                                 {IDC_LBLOFFLINE2, section, "IDC_LBLOFFLINE2"},
                                 {IDC_BTNIPCHG, section, "IDC_BTNIPCHG"}};
    ApplyDialogLayout(&font, &m_dialogFont, &title, controls, 5, this);
    SetWindowText(LoadText(3).c_str());
    const std::pair<int, UINT> texts[] = {{IDC_LBLOFFLINE1, 20001},
                                          {IDC_LBLOFFLINE2, 20002},
                                          {IDC_BTNIPCHG, 20009},
                                          {IDC_BTNCLOSE, 11207},
                                          {IDC_BTNSELDEV, 20008}};
    for (const auto& [control, text] : texts) {
        SetDlgItemText(control, LoadText(text).c_str());
    }
    // Must follow the loop, which puts the bare text 20002 in the same label; the composed advice
    // replaces it.
    SetDlgItemText(IDC_LBLOFFLINE2, ComposeAdvice(m_several, m_lan).c_str());
    GetDlgItem(IDC_BTNSELDEV)->ShowWindow(m_several ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_BTNIPCHG)->ShowWindow(m_lan ? SW_SHOW : SW_HIDE);
    if (auto* icon = static_cast<CStatic*>(GetDlgItem(IDC_ICON))) {
        icon->SetIcon(LoadIcon(nullptr, IDI_INFORMATION));
    }
    return TRUE;
}

// The program name is appended to the folder as it stands, so m_installFolder must already end
// with a separator.
void CDlgNotConnect::OnIpChange() {
    // Started from the installation folder with an argument vector; a failure is not told.
    std::string program = m_installFolder + "addrcheck.exe";
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // The path goes in as the application name with no command line, so spaces in the folder do
    // not split it.
    if (CreateProcess(program.c_str(), nullptr, nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP,
                      nullptr, nullptr, &startup, &info)) {
        // Closing the handles does not end the started program; nothing here waits for it, and
        // keeping them open would leak them at each click.
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
}

// CDlgSuspend

CDlgSuspend::CDlgSuspend(CWnd* parent) : CDialog(&SuspendDialogTemplate(), parent) {}

// OnOK and OnCancel only hide the window, so the texts set here stay in place for the next time it
// is shown.
BOOL CDlgSuspend::OnInitDialog() {
    CDialog::OnInitDialog();
    const char* section = "IDD_SUSPEND";
    const _res_def font{0, section, "ID_FONT"}, title{0, section, "ID_TITLE"};
    const _res_def controls[] = {{IDOK, section, "IDOK"},
                                 {IDC_SUSPEND_MSG, section, "IDC_SUSPEND_MSG"}};
    ApplyDialogLayout(&font, &m_dialogFont, &title, controls, 2, this);
    SetDlgItemText(IDC_SUSPEND_MSG, LoadText(31029).c_str());
    SetWindowText(LoadText(31020).c_str());
    return TRUE;
}

} // namespace orvia::scan
