// Modify Feature: the editor of one setup item, its checks on OK.
#include "remote/devconsole/ui/setup_one_dlg.h"

#include "remote/devconsole/ui/console_app.h"
#include "remote/devconsole/ui/console_resources.h"
#include "remote/devconsole/ui/ini_layout.h"

#include "platform/window/message.h"

#include <cstdlib>

using namespace orvia::devconsole;

// Edits one setup item in a modal dialog and stores the result in the item that m_pItem points to.
// m_pItem must be set before the dialog opens; without it OnInitDialog stops early and OnOK does
// nothing. OnInitDialog picks an editor through EditorForItem, hides the optional fields and shows
// those this editor needs, and OnOK uses the same m_spec to check and store the input. A refused
// input returns before EndDialog, so the dialog stays open for another try.
CSetupOneDlg::CSetupOneDlg(CWnd* parent) : CDialog(res::IDD_SETUP_ONE, parent) {}

// Only binds controls; values are moved by hand in OnInitDialog and the OK checks. IDC_E_STR0 to
// IDC_E_STR3 are the value, second, third and fourth fields, though the lines are not in that
// order.
void CSetupOneDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, res::IDC_EDIT_SPIN, m_spin);
    DDX_Control(dx, res::IDC_E_SPIN, m_numberField);
    DDX_Control(dx, res::IDC_IPADDRESS, m_address);
    DDX_Control(dx, res::IDC_E_STR0, m_valueField);
    DDX_Control(dx, res::IDC_E_STR3, m_fourthField);
    DDX_Control(dx, res::IDC_E_STR2, m_thirdField);
    DDX_Control(dx, res::IDC_E_STR1, m_secondField);
    DDX_Control(dx, res::IDC_TIMEPICKER, m_timePicker);
    DDX_Control(dx, res::IDC_CB_SELECT, m_choice);
}

// The numbers compared in this code, such as 443 or 501, are in SetupItemOf's numbering, not that
// of m_pItem->number. Without an item the result is -1, which matches none of them.
int CSetupOneDlg::itemNumber() const {
    return m_pItem ? SetupItemOf(m_pItem->number) : -1;
}

// Without an application the answer is no, so the dialog only shows the item.
bool CSetupOneDlg::changesAllowed() const {
    CDevconsoleApp* app = ConsoleApp();
    return app && app->GetLink().IsChangesAllowed();
}

void CSetupOneDlg::show(int id, bool shown) {
    if (CWnd* w = GetDlgItem(id))
        w->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

void CSetupOneDlg::enable(int id, bool enabled) {
    if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(enabled);
}

// Sets the length limit twice, for the field's own filter and for the edit control. EM_LIMITTEXT
// limits typing only, so a longer stored text is not cut by it. Since this also shows the field,
// it has to run after OnInitDialog has hidden them all.
void CSetupOneDlg::setUpField(CFilterEdit& field, int kind, int maximum, const std::string& text) {
    field.m_nKind = kind;
    field.m_bGroupedLength = 0;
    field.m_nMaximum = maximum;
    field.SendMessage(EM_LIMITTEXT, WPARAM(maximum));
    field.SetWindowText(text.c_str());
    field.ShowWindow(SW_SHOW);
}

BOOL CSetupOneDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the member controls, so nothing may use
    // them before it.
    CDialog::OnInitDialog();
    ApplyIniLayout(*this, "IDD_SETUP_ONE",
                   {{res::IDC_S_NAME, "IDC_S_NAME"},
                    {res::IDC_CB_SELECT, "IDC_CB_SELECT"},
                    {res::IDC_E_STR0, "IDC_E_STR0"},
                    {res::IDC_S_NAME_ADD1, "IDC_S_NAME_ADD1"},
                    {res::IDC_E_STR1, "IDC_E_STR1"},
                    {res::IDC_S_NAME_ADD2, "IDC_S_NAME_ADD2"},
                    {res::IDC_TIMEPICKER, "IDC_TIMEPICKER"},
                    {res::IDC_E_STR2, "IDC_E_STR2"},
                    {res::IDC_S_NAME_ADD3, "IDC_S_NAME_ADD3"},
                    {res::IDC_E_STR3, "IDC_E_STR3"},
                    {IDOK, "IDOK"},
                    {IDCANCEL, "IDCANCEL"},
                    {res::IDC_E_SPIN, "IDC_E_SPIN"},
                    {res::IDC_EDIT_SPIN, "IDC_EDIT_SPIN"},
                    {res::IDC_RANGE_NUM, "IDC_RANGE_NUM"}},
                   m_dialogFont);
    CDevconsoleApp* app = ConsoleApp();
    if (!m_pItem || !app)
        return TRUE;
    CDeviceData& data = app->GetData();
    // The fields ask for the character list and code type through callbacks, at the time of use.
    // These hold a reference to the application's data, which must outlive the fields.
    for (CFilterEdit* f :
         {&m_numberField, &m_valueField, &m_fourthField, &m_thirdField, &m_secondField}) {
        f->charList = [&data] { return data.GetCharList(); };
        f->codeType = [&data] { return data.GetCodeType(); };
    }
    SETUPITEM& item = *m_pItem;
    const int n = itemNumber();
    // From here on m_spec decides which fields appear, which notifications matter and what OnOK
    // stores.
    m_spec = EditorForItem(n, item.type);
    if (n == 443)
        item.readOnly = 1; // looked at, never changed: not written for the rest of the run
    SetDlgItemText(res::IDC_S_NAME, (item.label + ":").c_str());

    // The items named here get no option texts in the combo box.
    const bool listed = !(n == 102 || n == 103 || n == kPasswordItem || n == 443 || n == 501 ||
                          n == 502 || n == 503 || n == 505 || n == 507);
    if (listed) {
        for (const std::string& text : item.optionTexts)
            m_choice.AddString(text.c_str());
        // The value is the position in the list: 2 selects the third text, and OnOK stores the
        // selected position back the same way.
        m_choice.SetCurSel(item.value);
    }
    if (item.readOnly)
        m_choice.EnableWindow(FALSE);
    // Must run before the switch, whose cases show again what their editor needs. The combo box is
    // not hidden here; editors that do without it hide it themselves.
    for (int id :
         {res::IDC_S_NAME_ADD1, res::IDC_S_NAME_ADD2, res::IDC_S_NAME_ADD3, res::IDC_E_STR0,
          res::IDC_E_STR1, res::IDC_E_STR2, res::IDC_E_STR3, res::IDC_TIMEPICKER,
          res::IDC_IPADDRESS, res::IDC_EDIT_SPIN, res::IDC_E_SPIN, res::IDC_RANGE_NUM})
        show(id, false);

    switch (m_spec.editor) {
    case SetupEditor::Text:
        show(res::IDC_CB_SELECT, false);
        setUpField(m_valueField, m_spec.filterKind, m_spec.maximum, item.text);
        m_valueField.EnableWindow(!item.readOnly);
        break;
    case SetupEditor::Address: {
        show(res::IDC_CB_SELECT, false);
        const std::array<BYTE, 4> a = ParseAddressText(item.text);
        m_address.SetAddress(a[0], a[1], a[2], a[3]);
        m_address.ShowWindow(SW_SHOW);
        bool off = item.readOnly != 0;
        if (n == 501 || n == 502 || n == 503) {
            // The address mode item: on its second option the addresses come from elsewhere.
            const SETUPITEM* mode = data.FindSetupItem(SetupItemNumber(kAddressModeItem));
            // The mode can only add to the disabled state: a read-only item stays disabled in
            // either mode, and a mode item that is not found changes nothing.
            off = off || (mode && mode->value == 1);
        }
        m_address.EnableWindow(!off);
        break;
    }
    case SetupEditor::CodeChoice:
        // The first sub-item supplies the label and text of the code field beside the list.
        // Without sub-items the item behaves like a plain choice, and codeOk() lets it pass.
        if (!item.subItems.empty()) {
            SetDlgItemText(res::IDC_S_NAME_ADD1, (item.subItems[0].label + ":").c_str());
            show(res::IDC_S_NAME_ADD1, true);
            setUpField(m_secondField, m_spec.filterKind, m_spec.maximum, item.subItems[0].text);
        }
        break;
    case SetupEditor::Number:
        setUpNumber();
        break;
    case SetupEditor::Password:
        setUpPassword();
        break;
    case SetupEditor::Choice:
        break;
    }
    // Needs the list selection and the second field, so it follows the switch.
    setCodeFieldState();
    // Comes last so that it overrides whatever the editor cases enabled. IDCANCEL is not in the
    // list, so the dialog can still be left.
    if (!changesAllowed()) {
        // The device holds no password: the item is shown, not changed.
        for (int id : {IDOK, res::IDC_CB_SELECT, res::IDC_E_STR0, res::IDC_E_STR1, res::IDC_E_STR2,
                       res::IDC_E_STR3, res::IDC_TIMEPICKER, res::IDC_IPADDRESS, res::IDC_EDIT_SPIN,
                       res::IDC_E_SPIN, res::IDC_RANGE_NUM})
            enable(id, false);
    }
    return TRUE;
}

// Both controls start disabled and are enabled at the end only for a usable range and an item that
// is not read-only.
void CSetupOneDlg::setUpNumber() {
    SETUPITEM& item = *m_pItem;
    show(res::IDC_CB_SELECT, false);
    show(res::IDC_E_STR0, false);
    m_spin.ShowWindow(SW_SHOW);
    m_numberField.ShowWindow(SW_SHOW);
    m_spin.EnableWindow(FALSE);
    m_numberField.EnableWindow(FALSE);
    std::string highestText;
    // numberOk() stores the number as a 16-bit value, hence the upper limit: a range of 0 to 40000
    // counts as unusable, as does one whose minimum exceeds its maximum.
    m_bRange = ParseNumberRange(item.text, m_nMinimum, m_nMaximum, highestText) &&
               m_nMaximum <= 32767 && m_nMinimum <= m_nMaximum;
    // The field takes digits from the start (the spin writes the value into it): as many as
    // the highest value has, or as the value itself has without a usable range.
    const std::string valueText = std::to_string(item.value);
    // A highest value of "99" allows two characters; without a usable range, a value of 1200
    // allows four.
    const size_t digits = m_bRange ? highestText.size() : valueText.size();
    m_numberField.m_nKind = m_spec.filterKind;
    m_numberField.m_bGroupedLength = 0;
    m_numberField.m_nMaximum = int(digits);
    m_numberField.SendMessage(EM_LIMITTEXT, WPARAM(digits));
    // The spin writes its position into its buddy, so the two are joined before any SetPos32.
    m_spin.SetBuddy(&m_numberField);
    if (!m_bRange) {
        // No usable range: the value is shown as it is, not changed.
        m_spin.SetRange32(item.value, item.value);
        m_spin.SetPos32(item.value);
        return;
    }
    m_spin.SetRange32(m_nMinimum, m_nMaximum);
    m_spin.SetPos32(item.value);
    CString format;
    // The label's own text is the format for the range, so it is read before the finished text
    // replaces it.
    GetDlgItemText(res::IDC_RANGE_NUM, format);
    SetDlgItemText(res::IDC_RANGE_NUM, RangeLabel(format.GetString(), item.text).c_str());
    show(res::IDC_RANGE_NUM, true);
    const bool allowed = !m_pItem->readOnly;
    enable(res::IDC_RANGE_NUM, allowed);
    m_spin.EnableWindow(allowed);
    m_numberField.EnableWindow(allowed);
}

// The three fields hold the old password, the new one and its confirmation, in that order;
// passwordOk() reads them the same way. app is not null here, because OnInitDialog returns earlier
// without one.
void CSetupOneDlg::setUpPassword() {
    CDevconsoleApp* app = ConsoleApp();
    SetDlgItemText(res::IDC_S_NAME, app->LoadText(res::IDS_OLD_PASSWORD));
    SetDlgItemText(res::IDC_S_NAME_ADD1, app->LoadText(res::IDS_NEW_PASSWORD));
    SetDlgItemText(res::IDC_S_NAME_ADD2, app->LoadText(res::IDS_CONFIRM_PASSWORD));
    show(res::IDC_S_NAME_ADD1, true);
    show(res::IDC_S_NAME_ADD2, true);
    show(res::IDC_CB_SELECT, false);
    for (CFilterEdit* f : {&m_valueField, &m_secondField, &m_thirdField}) {
        setUpField(*f, m_spec.filterKind, m_spec.maximum, "");
        f->SendMessage(EM_SETPASSWORDCHAR, WPARAM('*'));
        f->EnableWindow(!m_pItem->readOnly);
    }
    // Stays off until setPasswordOkState() finds all three fields filled.
    enable(IDOK, false);
}

// The code field can be used only while the selected option has code 1, the same condition under
// which codeOk() checks it. With option codes {0, 1, 2}, only the second option enables it. An
// item without option codes leaves the field as it is.
void CSetupOneDlg::setCodeFieldState() {
    if (!m_pItem || m_spec.editor != SetupEditor::CodeChoice)
        return;
    if (m_pItem->readOnly) {
        m_secondField.EnableWindow(FALSE);
        return;
    }
    if (m_pItem->optionCodes.empty())
        return;
    int selected = m_choice.GetCurSel();
    // GetCurSel() gives -1 without a selection, and the list may hold more texts than there are
    // codes, so both ends are checked before indexing.
    bool codeOne = selected >= 0 && size_t(selected) < m_pItem->optionCodes.size() &&
                   m_pItem->optionCodes[size_t(selected)] == 1;
    m_secondField.EnableWindow(codeOne);
}

// Each field must hold exactly four characters: lengths of 4, 4 and 3 keep OK off. The test for
// allowed changes stops typing from enabling an OK button that OnInitDialog had disabled.
void CSetupOneDlg::setPasswordOkState() {
    bool four = true;
    for (int id : {res::IDC_E_STR0, res::IDC_E_STR1, res::IDC_E_STR2}) {
        CString text;
        GetDlgItemText(id, text);
        four = four && text.GetLength() == 4;
    }
    enable(IDOK, four && changesAllowed());
}

BOOL CSetupOneDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == res::IDC_CB_SELECT && code == CBN_SELCHANGE)
        setCodeFieldState();
    // The editor is tested as well, because other editors use the same fields and their OK button
    // must not depend on four characters.
    if (code == EN_CHANGE && m_spec.editor == SetupEditor::Password &&
        (id == res::IDC_E_STR0 || id == res::IDC_E_STR1 || id == res::IDC_E_STR2))
        setPasswordOkState();
    return CDialog::OnCommand(wParam, lParam);
}

// True also means there is no code to check: another editor, no sub-item, no selection or an
// option whose code is not 1. The sub-item's text changes only after the code has been accepted.
bool CSetupOneDlg::codeOk() {
    SETUPITEM& item = *m_pItem;
    int selected = m_choice.GetCurSel();
    if (m_spec.editor != SetupEditor::CodeChoice || item.subItems.empty() || selected < 0 ||
        size_t(selected) >= item.optionCodes.size() || item.optionCodes[size_t(selected)] != 1)
        return true;
    CString code;
    m_secondField.GetWindowText(code);
    CDevconsoleApp* app = ConsoleApp();
    if (!app ||
        !AccessCodeAccepted(itemNumber(), code.GetString(), AccessCodesOf(app->GetData()))) {
        for (int i = 0; i < 3; ++i)
            MessageBeep(0xFFFFFFFF);
        return false;
    }
    item.subItems[0].text = code.GetString();
    return true;
}

bool CSetupOneDlg::passwordOk() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return false;
    CString old, fresh, confirmed;
    m_valueField.GetWindowText(old);
    m_secondField.GetWindowText(fresh);
    m_thirdField.GetWindowText(confirmed);
    // The old password is checked first, then the confirmation; nothing is stored until both
    // match.
    if (std::string(old.GetString()) != app->GetDevicePassword()) {
        app->ShowMessage(res::IDS_ERRMSG_OLDPASSWORD, MB_ICONINFORMATION);
        return false;
    }
    if (std::string(fresh.GetString()) != confirmed.GetString()) {
        app->ShowMessage(res::IDS_ERRMSG_NEWPASSWORD, MB_ICONINFORMATION);
        return false;
    }
    // Giving the right old password counts as the password check, so CRCPropSheet::DoApply() does
    // not ask for it again.
    app->SetPasswordAccepted();
    // The application's copy changes along with the item's text, because the next change compares
    // the old password with that copy.
    app->SetDevicePassword(fresh.GetString());
    m_pItem->text = fresh.GetString();
    return true;
}

bool CSetupOneDlg::numberOk() {
    if (!m_bRange)
        return true; // no usable range: the value stays
    CString text;
    m_numberField.GetWindowText(text);
    // Text without leading digits, an empty field included, reads as 0. With a range of 1 to 99 it
    // is refused; with 0 to 99 it is stored as 0.
    const long number = std::strtol(text.GetString(), nullptr, 10);
    if (number < m_nMinimum || number > m_nMaximum) {
        if (CDevconsoleApp* app = ConsoleApp())
            app->ShowMessage(res::IDS_ERRMSG_INPUTNUM, MB_ICONINFORMATION);
        // Puts the stored value back into the field, so the refused input does not remain.
        m_spin.SetPos32(m_pItem->value);
        return false;
    }
    // The cast keeps the number whole at the upper end, since m_bRange is set only for a maximum
    // up to 32767.
    m_pItem->value = std::int16_t(number);
    return true;
}

void CSetupOneDlg::OnOK() {
    // Repeats the condition that disables the OK button, so nothing is stored if this is reached
    // another way.
    if (!m_pItem || !changesAllowed())
        return;
    SETUPITEM& item = *m_pItem;
    const int n = itemNumber();
    // Runs before the switch, so a refused code leaves the item's selected option unchanged too.
    if (!codeOk())
        return;
    switch (m_spec.editor) {
    case SetupEditor::Password:
        if (!passwordOk())
            return;
        break;
    case SetupEditor::Text:
        // For item 443 the text is not taken over, but the dialog still closes as usual.
        if (n != 443) {
            CString text;
            m_valueField.GetWindowText(text);
            item.text = text.GetString();
        }
        break;
    case SetupEditor::Address: {
        BYTE a = 0, b = 0, c = 0, d = 0;
        m_address.GetAddress(a, b, c, d);
        // Rebuilds the text from the four bytes, so leading zeros disappear: a part entered as 007
        // is stored as 7.
        item.text = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
                    std::to_string(d);
        break;
    }
    case SetupEditor::Number:
        if (!numberOk())
            return;
        break;
    case SetupEditor::Choice:
    case SetupEditor::CodeChoice:
        // Without a selection the item keeps its old value.
        if (int selected = m_choice.GetCurSel(); selected >= 0)
            item.value = std::int16_t(selected);
        break;
    }
    EndDialog(IDOK);
}
