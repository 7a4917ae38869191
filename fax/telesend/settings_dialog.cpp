/*
 * Shows the fax settings from the store, lets the user change them and writes them back. The two
 * forwarding buttons are kept opposite to each other by their handlers, which also enable or
 * disable the number and device controls. The number is filtered as it is typed, with a flag that
 * tells the dialog's own text changes from the user's. Writing happens in OnOK once the forwarding
 * checks pass, except that setup stores the device name at once when exactly one device is
 * installed.
 */
#include "fax/telesend/settings_dialog.h"

#include "fax/app/dial_choices.h"
#include "platform/mfc/msgbox.h"

#include <algorithm>
#include <cstring>

using namespace orvia::faxapp;

namespace {

constexpr UINT kSetupNoNumber = 11170, kSetupNoDeviceLabel = 11220, kSetupNoDevice = 11221,
               kSetupTitle = 57344;
constexpr int kSettingStartType = 21, kSettingDeleteAfterSend = 15, kSettingShowReceived = 42,
              kSettingForward = 40, kSettingForwardNumber = 41, kSettingForwardDevice = 72;
// Limits both what can be typed and how much of the stored number is read.
constexpr int kMaxForwardNumber = 32;

// p and f upper-cased, everything but "0123456789 -*#pPfF" removed.
std::string forwardNumberText(const std::string& typed) {
    std::string out;
    for (char c : typed) {
        const char upper = c == 'p' ? 'P' : c == 'f' ? 'F' : c;
        // strchr also finds the terminator of its string, so a zero character has to be ruled out
        // separately. As an example, "p12a-3f" becomes "P12-3F".
        if (std::strchr("0123456789 -*#PF", upper) && upper != '\0')
            out += upper;
    }
    return out;
}

} // namespace

BEGIN_MESSAGE_MAP(CFaxSettingsDlg, CHelpTopicDialog)
ON_BN_CLICKED(6, OnHelp)
ON_BN_CLICKED(CFaxSettingsDlg::kChooseDevice, OnChooseForwardDevice)
ON_BN_CLICKED(CFaxSettingsDlg::kForwardOn, OnForwardOn)
ON_BN_CLICKED(CFaxSettingsDlg::kForwardOff, OnForwardOff)
ON_EN_CHANGE(CFaxSettingsDlg::kNumber, OnForwardNumberChange)
END_MESSAGE_MAP()

CFaxSettingsDlg::CFaxSettingsDlg(CWnd* parent, FaxSettingsStore& store, TextLoader texts,
                                 SettingsDialogServices services)
    : CHelpTopicDialog(IDD, parent, orvia::telesend::kHelpTopicBase + IDD), m_store(store),
      m_texts(std::move(texts)), m_services(std::move(services)) {}

bool CFaxSettingsDlg::checked(int id) const {
    return ::SendMessage(::GetDlgItem(m_hWnd, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Returns the "no device" label text when the selection does not succeed. OnOK compares against
// that same text, so the label stands for a missing device, not for a name.
std::string CFaxSettingsDlg::chooseOnlyFaxDevice() {
    std::string chosen;
    if (m_services.selectDevice && m_services.selectDevice(m_hWnd, chosen, m_device) == 0)
        return chosen;
    return m_texts(kSetupNoDeviceLabel);
}

// The labels are switched together with their controls, so the whole forwarding group looks active
// or inactive.
void CFaxSettingsDlg::enableForwarding(bool on) {
    for (int id : {kNumber, kNumberLabel, kDeviceLabel, kDeviceName, kChooseDevice})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
}

BOOL CFaxSettingsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const PCFAXSETTINGS& s = *m_store.LoadSettings();
    CheckDlgButton(kStartType, s.nStartWinType ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kDeleteAfterSend, s.nDelAfterSend ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kShowReceived, s.nDispAfterRecv ? BST_CHECKED : BST_UNCHECKED);
    m_numberEdit.SubclassWindow(::GetDlgItem(m_hWnd, kNumber));
    m_numberEdit.LimitText(kMaxForwardNumber);
    m_numberEdit.SetKind(kFilterFaxNumber);
    const bool forward = s.nForward != 0;
    CheckDlgButton(kForwardOn, forward ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kForwardOff, forward ? BST_UNCHECKED : BST_CHECKED);
    enableForwarding(forward);
    // Setting the text raises the edit's change notification; the flag makes OnForwardNumberChange
    // ignore it. The length is bounded because the stored field need not end in a zero within the
    // limit.
    m_filtering = true;
    SetDlgItemText(kNumber,
                   std::string(s.szForwardNum, strnlen(s.szForwardNum, kMaxForwardNumber)).c_str());
    m_filtering = false;
    // A negative count is treated as 0, so only a real count of 1 selects the single-device
    // handling.
    m_devices = m_services.deviceCount ? std::max(0, m_services.deviceCount()) : 0;
    if (m_devices == 1) {
        m_device = chooseOnlyFaxDevice();
        m_store.WriteSetting(kPcfaxKey, kSettingForwardDevice, 0, m_device.c_str());
    } else {
        m_device =
            std::string(s.szForwardDevice, strnlen(s.szForwardDevice, sizeof s.szForwardDevice));
    }
    // With no name known yet, the device choice is opened during setup. If it yields nothing, the
    // name stays empty and the device text is left as it is.
    if (m_device.empty() && m_services.selectDevice) {
        std::string chosen;
        m_services.selectDevice(nullptr, chosen, "");
        m_device = chosen;
    }
    if (!m_device.empty())
        SetDlgItemText(kDeviceName, m_device.c_str());
    // The choose button is hidden only when there is exactly one device and its name is known,
    // since there is then nothing to choose.
    if (CWnd* choose = GetDlgItem(kChooseDevice))
        choose->ShowWindow(m_devices == 1 && !m_device.empty() ? SW_HIDE : SW_SHOW);
    return TRUE;
}

void CFaxSettingsDlg::OnForwardOn() {
    // The state of the opposite button tells a real switch from a repeated click, so it is read
    // before either button is changed. A repeated click ends below without looking up the device
    // again.
    const bool wasOff = checked(kForwardOff);
    CheckDlgButton(kForwardOn, BST_CHECKED);
    if (!wasOff)
        return;
    CheckDlgButton(kForwardOff, BST_UNCHECKED);
    enableForwarding(true);
    if (m_devices == 1) {
        m_device = chooseOnlyFaxDevice();
        SetDlgItemText(kDeviceName, m_device.c_str());
    }
}

// Only disables the forwarding controls. The number and device stay in place, so they return if
// forwarding is switched on again.
void CFaxSettingsDlg::OnForwardOff() {
    const bool wasOn = checked(kForwardOn);
    CheckDlgButton(kForwardOff, BST_CHECKED);
    if (!wasOn)
        return;
    CheckDlgButton(kForwardOn, BST_UNCHECKED);
    enableForwarding(false);
}

void CFaxSettingsDlg::OnChooseForwardDevice() {
    CString shown;
    GetDlgItemText(kDeviceName, shown);
    std::string current(shown);
    current.resize(std::min<std::size_t>(current.size(), 259));
    std::string chosen;
    // Without a selection service the result is -1, which is handled like a failed choice.
    const int result =
        m_services.selectDevice ? m_services.selectDevice(m_hWnd, chosen, current) : -1;
    if (result == 1)
        return;
    if (result == 0) {
        m_device = chosen;
    } else {
        // Result 2 empties the name and other failures store the label text. Both show the label,
        // and OnOK refuses both while forwarding is on.
        m_device = result == 2 ? std::string() : m_texts(kSetupNoDeviceLabel);
    }
    SetDlgItemText(kDeviceName,
                   result == 0 ? m_device.c_str() : m_texts(kSetupNoDeviceLabel).c_str());
}

void CFaxSettingsDlg::OnForwardNumberChange() {
    // The SetDlgItemText below raises this notification again; without the flag the handler would
    // re-enter itself.
    if (m_filtering)
        return;
    CString text;
    GetDlgItemText(kNumber, text);
    const std::string typed(text);
    int start = 0, end = int(typed.size());
    m_numberEdit.GetSel(start, end);
    const std::string filtered = forwardNumberText(typed);
    // Text the filter leaves alone is not rewritten, which keeps the user's caret and selection.
    if (filtered == typed)
        return;
    m_filtering = true;
    SetDlgItemText(kNumber, filtered.c_str());
    m_filtering = false;
    // Keeps the caret's distance from the end of the text. With "12a34" and the caret at 3, the
    // filtered "1234" gives 4 + 3 - 5 = 2, still between the 2 and the 3.
    const int caret =
        std::clamp(int(filtered.size()) + end - int(typed.size()), 0, int(filtered.size()));
    m_numberEdit.SetSel(caret, caret, TRUE);
}

void CFaxSettingsDlg::OnOK() {
    CString number;
    GetDlgItemText(kNumber, number);
    // Shows the reason and moves the focus to the control to be corrected. Returning its result
    // skips the base OnOK, so the dialog stays open.
    const auto refuse = [this](UINT text, int focus) {
        ::MessageBox(m_hWnd, m_texts(text).c_str(), m_texts(kSetupTitle).c_str(),
                     MB_OK_INFORMATION);
        if (CWnd* control = GetDlgItem(focus))
            control->SetFocus();
    };
    const bool forward = checked(kForwardOn);
    // Both checks come before the first write, so a refusal leaves no half-written settings. They
    // apply only with forwarding on.
    if (forward && number.IsEmpty())
        return refuse(kSetupNoNumber, kNumber);
    if (forward && (m_device.empty() || m_device == m_texts(kSetupNoDeviceLabel)))
        return refuse(kSetupNoDevice, kChooseDevice);
    m_store.WriteSetting(kPcfaxKey, kSettingStartType, checked(kStartType) ? 1 : 0, nullptr);
    m_store.WriteSetting(kPcfaxKey, kSettingDeleteAfterSend, checked(kDeleteAfterSend) ? 1 : 0,
                         nullptr);
    m_store.WriteSetting(kPcfaxKey, kSettingShowReceived, checked(kShowReceived) ? 1 : 0, nullptr);
    m_store.WriteSetting(kPcfaxKey, kSettingForward, forward ? 1 : 0, nullptr);
    // The number and device are written even with forwarding off, so they are there when the
    // dialog is next opened. Text settings go in the last argument, with 0 as the number.
    m_store.WriteSetting(kPcfaxKey, kSettingForwardNumber, 0, std::string(number).c_str());
    m_store.WriteSetting(kPcfaxKey, kSettingForwardDevice, 0, m_device.c_str());
    CDialog::OnOK();
}
