// The send dialog's window: controls in and out of the model, the number box's filter and
// caret, the dial pad, and the choosers it opens.
#include "fax/telesend/send_dialog.h"

#include "fax/app/send_job.h"

#include <algorithm>
#include <cstring>

using namespace orvia::faxapp;

namespace {

constexpr UINT kSendCheckText = 30000, kSendCaption = 16010, kNoDeviceText = 11220;
constexpr int kSettingKeepTime = 323, kSettingTimeMode = 324, kSettingTime = 325;
constexpr WPARAM kRefreshCharacter = 0x60; // the filter removes it and so redraws the box
// The order follows the control ids of the pad, counted from kFirstDialKey.
constexpr const char kDialKeys[] = "1234567890*#";

} // namespace

BEGIN_MESSAGE_MAP(CSendDialog, CHelpTopicDialog)
ON_BN_CLICKED(CSendDialog::kHelpButton, OnHelp)
ON_BN_CLICKED(CSendDialog::kTimeButton, OnSendTime)
ON_BN_CLICKED(CSendDialog::kViewButton, OnViewDocument)
ON_BN_CLICKED(CSendDialog::kChooseButton, OnChooseDestination)
ON_COMMAND_RANGE(CSendDialog::kFirstDialKey, CSendDialog::kFirstDialKey + 11, OnDialKey)
ON_BN_CLICKED(CSendDialog::kPauseKey, OnPauseKey)
ON_BN_CLICKED(CSendDialog::kBackspaceKey, OnBackspaceKey)
ON_BN_CLICKED(CSendDialog::kClearKey, OnClearKey)
ON_CBN_EDITCHANGE(CSendDialog::kNumberBox, OnNumberEditChange)
ON_CBN_SELCHANGE(CSendDialog::kNumberBox, OnNumberSelChange)
ON_CONTROL(CBN_KILLFOCUS, CSendDialog::kNumberBox, OnNumberKillFocus)
ON_CONTROL(CBN_SETFOCUS, CSendDialog::kNumberBox, OnNumberSetFocus)
ON_BN_CLICKED(CSendDialog::kDeviceButton, OnChooseDevice)
END_MESSAGE_MAP()

CSendDialog::CSendDialog(SendDialogModel& model, PCFAXSETTINGS& settings, FaxSettingsStore& store,
                         TextLoader texts, SendDialogServices services)
    : CHelpTopicDialog(IDD, nullptr, orvia::telesend::kHelpTopicBase + IDD), m_model(model),
      m_settings(settings), m_store(store), m_texts(std::move(texts)),
      m_services(std::move(services)) {}

// The box is attached here, on the first exchange, because both directions go through m_numberBox.
// The check keeps later exchanges from attaching it again.
void CSendDialog::DoDataExchange(CDataExchange* dx) {
    if (!m_numberBox.m_hWnd)
        m_numberBox.SubclassNumberBox(::GetDlgItem(m_hWnd, kNumberBox));
    // Only the number is read back; the name and device texts are for display.
    if (dx->m_bSaveAndValidate) {
        m_model.number = numberText();
        return;
    }
    m_numberBox.SetWindowText(m_model.number.c_str());
    SetDlgItemText(kNameText, m_model.name.c_str());
    SetDlgItemText(kDeviceText, m_settings.szDeviceName[0] ? m_settings.szDeviceName
                                                           : m_texts(kNoDeviceText).c_str());
}

// Reads the window, not the model. Handlers call it before they work on m_model.number, so that
// text typed since the last update is not lost.
std::string CSendDialog::numberText() const {
    CString text;
    m_numberBox.GetWindowText(text);
    return std::string(text);
}

BOOL CSendDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    // An unknown count of -1 becomes a huge unsigned value, so the device button is hidden only
    // for 0 or 1 devices and stays visible when the count is unknown.
    const int devices = m_services.deviceCount ? m_services.deviceCount() : -1;
    if (CWnd* button = GetDlgItem(kDeviceButton))
        button->ShowWindow(unsigned(devices) < 2 ? SW_HIDE : SW_SHOW);
    if (CWnd* button = GetDlgItem(kTimeButton); button && !m_services.chooseSendTime)
        button->EnableWindow(FALSE);
    // Newest first: each filled place goes to the top.
    for (const auto& number : m_settings.szRedialNo)
        if (number[0])
            m_numberBox.InsertString(0, std::string(number, strnlen(number, 33)).c_str());
    // With no document the setup ends here, so the length limit, the disabled OK button and the
    // device check below apply only when there is one.
    if (m_model.document.empty())
        return FALSE;
    m_numberBox.LimitText(int(kMaxNumberText));
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    // The flag must change together with the button: updateOk compares against it and leaves the
    // button alone when they agree.
    m_okEnabled = false;
    m_numberBox.EnableWindow(TRUE);
    if (m_services.ensureDevice && m_services.ensureDevice(m_hWnd) != 0)
        return FALSE;
    // Fills the controls a second time, since the device step may have changed the name to be
    // shown.
    UpdateData(FALSE);
    ::SetForegroundWindow(m_hWnd);
    return TRUE;
}

// Asks the model whether OK is allowed and touches the button only on a change. Handlers that
// enable or disable OK directly therefore set m_okEnabled too.
void CSendDialog::updateOk() {
    const bool enable = m_model.OkEnabled();
    if (enable == m_okEnabled)
        return;
    m_okEnabled = enable;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(enable);
}

// Equal start and end make an empty selection, so the next character is inserted and replaces
// nothing.
void CSendDialog::placeCaret() {
    if (m_numberBox.Edit().m_hWnd)
        m_numberBox.Edit().SetSel(m_caret, m_caret, TRUE);
}

void CSendDialog::showDestination() {
    m_numberBox.SetWindowText(m_model.number.c_str());
    SetDlgItemText(kNameText, m_model.name.c_str());
}

// Goes on only if the model's Release agrees. The name is then blanked, because a number edited by
// hand no longer belongs to the chosen entry.
void CSendDialog::OnNumberEditChange() {
    if (!m_model.Release())
        return;
    SetDlgItemText(kNameText, "");
    const std::string typed = numberText();
    // Without an edit field to ask, the caret counts as being at the end of the text.
    int start = 0, end = int(typed.size());
    if (m_numberBox.Edit().m_hWnd)
        m_numberBox.Edit().GetSel(start, end);
    const FilteredNumber filtered = FilterFaxNumber(typed, end);
    m_model.number = filtered.text;
    // The box is rewritten only if the filter changed something, so ordinary typing keeps its own
    // caret and selection.
    if (filtered.text != typed) {
        m_numberBox.SetWindowText(filtered.text.c_str());
        m_caret = std::clamp(filtered.caret, 0, int(filtered.text.size()));
        placeCaret();
    }
    updateOk();
}

void CSendDialog::OnNumberSelChange() {
    const int picked = m_numberBox.GetCurSel();
    // The text comes from the list entry, because the edit field does not yet show the new pick
    // when this notification arrives. With no pick the model keeps its number.
    if (picked >= 0) {
        CString text;
        m_numberBox.GetLBText(picked, text);
        m_model.number = std::string(text);
    }
    // A history entry is only a number, so the name and code of an earlier destination must not
    // stay with it.
    m_model.name.clear();
    m_model.code = 0;
    SetDlgItemText(kNameText, "");
    m_okEnabled = true;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(TRUE);
}

// Takes the caret along with the text, so that a dial-pad key pressed next inserts where the user
// left off.
void CSendDialog::OnNumberKillFocus() {
    m_model.number = numberText();
    m_caret = m_numberBox.KeptCaret();
    updateOk();
}

void CSendDialog::OnNumberSetFocus() {
    m_model.number = numberText();
    m_caret = m_numberBox.KeptCaret();
    placeCaret();
}

void CSendDialog::insertKey(char c) {
    m_model.number = numberText();
    // A refused character leaves the box text as it was; the user hears a beep and gets the focus
    // back in the box.
    if (!m_model.InsertAtCaret(c, m_caret)) {
        MessageBeep(UINT(-1));
        m_numberBox.SetFocus();
        return;
    }
    SetDlgItemText(kNameText, "");
    m_numberBox.SetWindowText(m_model.number.c_str());
    // The box's focus handler takes the caret its field kept when the pad button took the
    // focus, which is before this insertion: the advanced caret is put back after it.
    const int caret = m_caret;
    m_numberBox.SetFocus();
    m_caret = caret;
    placeCaret();
    // Posted, not sent, so the box handles it after this handler has put the text, focus and caret
    // in place.
    m_numberBox.PostMessage(WM_CHAR, kRefreshCharacter, 0);
    updateOk();
}

// The message map passes only ids 50 to 61, so the index stays within the 12 keys: id 59 gives
// index 9, the '0', and id 61 gives '#'.
void CSendDialog::OnDialKey(UINT id) {
    insertKey(kDialKeys[id - UINT(kFirstDialKey)]);
}

void CSendDialog::OnPauseKey() {
    insertKey('P');
}

void CSendDialog::OnBackspaceKey() {
    // A chosen group has no number to shorten; OnClearKey is the way to drop it.
    if (m_model.GroupChosen())
        return;
    if (numberText().empty()) {
        MessageBeep(UINT(-1));
    } else {
        m_model.number = numberText();
        m_numberBox.SetFocus();
        placeCaret();
        // The box does the deleting itself when the posted backspace reaches it, after this
        // handler has returned. Until then the model holds the number as it was.
        m_numberBox.PostMessage(WM_CHAR, 8, 0);
    }
    updateOk();
    m_numberBox.SetFocus();
    placeCaret();
}

void CSendDialog::OnClearKey() {
    m_model.Clear();
    showDestination();
    // Undoes the disabling that OnChooseDestination applies for a group.
    m_numberBox.EnableWindow(TRUE);
    m_okEnabled = false;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    m_numberBox.SetFocus();
    m_caret = 0;
    placeCaret();
}

void CSendDialog::OnChooseDestination() {
    if (!m_services.chooseDestination)
        return;
    const std::optional<DESTCHOICE> chosen = m_services.chooseDestination(this);
    // A cancelled chooser and an entry the model turns down both leave the window as it is.
    if (!chosen || !m_model.ChooseDestination(*chosen))
        return;
    showDestination();
    m_okEnabled = true;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(TRUE);
    // The number box is locked while a group is the destination, until OnClearKey enables it
    // again.
    if (m_model.GroupChosen())
        m_numberBox.EnableWindow(FALSE);
}

void CSendDialog::OnChooseDevice() {
    std::string chosen;
    const int result = m_services.selectDevice
                           ? m_services.selectDevice(m_hWnd, chosen, m_settings.szDeviceName)
                           : -1;
    // Cancelling keeps the present device; every other outcome below replaces or clears it.
    if (result == 1)
        return;
    // UpdateData(FALSE) at the end writes the model's number into the box, so the typed text has
    // to be saved first.
    m_model.number = numberText();
    // The strict comparison leaves room for the terminator. A name that does not fit clears the
    // device; it is not cut to a different name.
    if (result == 0 && !chosen.empty() && chosen.size() < sizeof m_settings.szDeviceName) {
        std::snprintf(m_settings.szDeviceName, sizeof m_settings.szDeviceName, "%s",
                      chosen.c_str());
    } else {
        m_settings.szDeviceName[0] = '\0';
    }
    UpdateData(FALSE);
}

void CSendDialog::OnSendTime() {
    if (!m_services.chooseSendTime)
        return;
    SendDialogServices::SendTime time;
    // The model's time is shown if it was preset, is kept in the settings or was already chosen in
    // this dialog. Otherwise the time dialog starts from the present time.
    const bool fromDialog = m_model.preset || m_settings.nKeepSendTime != 0 || m_timeChosen;
    time.keepEnabled = !m_model.preset;
    time.keep = m_model.preset ? 0 : m_settings.nKeepSendTime;
    if (fromDialog) {
        time.mode = m_model.timeMode;
        time.hour = m_model.hour;
        time.minute = m_model.minute;
    } else {
        const LOGDATETIME now = m_services.now ? m_services.now() : LOGDATETIME{};
        time.mode = 0;
        time.hour = now.hour;
        time.minute = now.minute;
    }
    if (!m_services.chooseSendTime(this, time))
        return;
    // Set only after the time dialog was confirmed, so a cancelled one does not count as a choice.
    m_timeChosen = true;
    m_model.timeMode = time.mode == 1 ? 1 : 0;
    m_model.hour = time.hour;
    m_model.minute = time.minute;
    m_model.second = 0;
    // A preset time applies to this job alone and is not written to the store.
    if (m_model.preset)
        return;
    m_store.WriteSetting(kPcfaxKey, kSettingKeepTime, time.keep ? 1 : 0, nullptr);
    // The keep flag is written either way, but the mode and time only when they are to be kept.
    // The time is stored as minutes since midnight: 14:30 becomes 14 * 60 + 30 = 870.
    if (time.keep) {
        m_store.WriteSetting(kPcfaxKey, kSettingTimeMode, m_model.timeMode, nullptr);
        m_store.WriteSetting(kPcfaxKey, kSettingTime, time.hour * 60 + time.minute, nullptr);
    }
}

void CSendDialog::OnViewDocument() {
    if (m_services.viewDocument)
        m_services.viewDocument(m_model.document, m_hWnd);
}

void CSendDialog::OnOK() {
    m_model.number = numberText();
    const LOGDATETIME now = m_services.now ? m_services.now() : LOGDATETIME{};
    // Zero accepts the job; any other value is the id of the text that explains the refusal, and
    // the dialog stays open.
    const unsigned refusal = m_model.Confirm(now);
    // The number may have been cut to the device's longest.
    m_numberBox.SetWindowText(m_model.number.c_str());
    if (refusal != 0) {
        m_refusal = m_texts(refusal);
        ::MessageBox(m_hWnd, m_refusal.c_str(), m_texts(kSendCaption).c_str(), MB_OK);
        return;
    }
    // Ends the dialog directly, as the number has already been taken from the box and needs no
    // second exchange.
    EndDialog(IDOK);
}
