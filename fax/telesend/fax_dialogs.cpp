// The small dialogs' start and their buttons.
#include "fax/telesend/fax_dialogs.h"

#include "platform/base/locale.h"
#include "platform/base/timing.h"
#include "platform/mfc/controls.h"

#include <cctype>

// With ":" as separator, "h:mm:ss tt" first loses ":s" and becomes "h:mms tt", then loses the
// second 's' and becomes "h:mm tt".
std::string TimePictureWithoutSeconds(const std::string& picture, const std::string& separator) {
    std::string out = picture;
    const std::size_t at = out.find('s');
    if (at == std::string::npos)
        return out;
    // At most four characters of the separator are compared and removed.
    const std::string sep = separator.substr(0, 4);
    if (at >= sep.size() && !sep.empty() && out.compare(at - sep.size(), sep.size(), sep) == 0)
        out.erase(at - sep.size(), sep.size() + 1);
    else
        out.erase(at, 1);
    if (const std::size_t more = out.find('s'); more != std::string::npos)
        out.erase(more, 1);
    return out;
}

BEGIN_MESSAGE_MAP(CQuestionDlg, CDialog)
ON_COMMAND(IDYES, OnYes)
ON_COMMAND(IDNO, OnNo)
ON_COMMAND(CQuestionDlg::kThirdChoice, OnThird)
END_MESSAGE_MAP()

BOOL CQuestionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // m_text has to be set before the dialog is shown; it is read only here.
    SetDlgItemText(7106, m_text.c_str());
    return TRUE;
}

BEGIN_MESSAGE_MAP(CNoticeDlg, CHelpTopicDialog)
ON_COMMAND(CNoticeDlg::kAlternative, OnAlternative)
END_MESSAGE_MAP()

BOOL CNoticeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_title.c_str());
    SetDlgItemText(int(kAlternative), m_alternative.c_str());
    SetDlgItemText(7103, m_alternative.c_str());
    SetDlgItemText(7104, m_message.c_str());
    SetDlgItemText(7105, m_title.c_str());
    // The constructor knows only the topic base. The caller sets m_helpNumber afterwards, so the
    // topic is completed here: number 5 gives 0x20005.
    m_nIDHelp = UINT(orvia::telesend::kHelpTopicBase + DWORD(m_helpNumber));
    m_helpTopic = m_nIDHelp;
    return TRUE;
}

BEGIN_MESSAGE_MAP(CSubjectDlg, CHelpTopicDialog)
ON_COMMAND(orvia::telesend::kHelpFinderCommand, OnHelp)
END_MESSAGE_MAP()

BOOL CSubjectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Limits what the user can type or paste into the edit field.
    SendDlgItemMessage(int(kEdit), EM_LIMITTEXT, WPARAM(kLimit));
    SetDlgItemText(int(kEdit), m_subject.c_str());
    return TRUE;
}

void CSubjectDlg::OnOK() {
    CString text;
    GetDlgItemText(int(kEdit), text);
    // The text is fetched while the edit control still exists, before the base class ends the
    // dialog.
    m_subject = std::string(text);
    CDialog::OnOK();
}

BEGIN_MESSAGE_MAP(CSendTimeDlg, CHelpTopicDialog)
ON_BN_CLICKED(CSendTimeDlg::kAtTime, OnAtTime)
ON_BN_CLICKED(CSendTimeDlg::kNow, OnNow)
END_MESSAGE_MAP()

BOOL CSendTimeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // A picker that is already attached is not subclassed a second time.
    if (!m_picker.m_hWnd)
        m_picker.SubclassWindow(::GetDlgItem(m_hWnd, kPicker));
    CDateTimeCtrl* picker = &m_picker;
    char picture[32] = {};
    // If the locale gives no time picture, the control keeps its own format.
    if (GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_STIMEFORMAT, picture, sizeof picture) > 0) {
        // The locale's time separator: what stands before its seconds.
        const std::string time = picture;
        const std::size_t seconds = time.find('s');
        std::size_t start = seconds == std::string::npos ? 0 : seconds;
        // Walks back from the first 's' over everything that is not a letter. In "HH:mm:ss" it
        // goes from 6 to 5 and yields ":"; an 's' right after a letter yields an empty separator.
        while (start > 0 && !std::isalpha(static_cast<unsigned char>(time[start - 1])))
            --start;
        const std::string separator =
            seconds == std::string::npos ? std::string() : time.substr(start, seconds - start);
        picker->SetFormat(TimePictureWithoutSeconds(time, separator).c_str());
    }
    SYSTEMTIME time{};
    // Supplies a valid date, as the control takes a whole SYSTEMTIME; only hour and minute matter
    // and are replaced by the stored ones.
    GetLocalTime(&time);
    time.wHour = WORD(m_hour);
    time.wMinute = WORD(m_minute);
    time.wSecond = 0;
    time.wMilliseconds = 0;
    picker->SetTime(&time);
    CheckDlgButton(kAtTime, m_choice == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kNow, m_choice == 1 ? BST_UNCHECKED : BST_CHECKED);
    // The picker can be used only with the "at time" choice; OnAtTime and OnNow keep it so while
    // the dialog is open.
    picker->EnableWindow(m_choice == 1);
    CheckDlgButton(kKeep, m_keep ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* keep = GetDlgItem(kKeep))
        keep->EnableWindow(m_keepEnabled != 0);
    return TRUE;
}

// Only the picker changes here; m_choice is read from the buttons in OnOK, so Cancel leaves the
// old choice.
void CSendTimeDlg::OnAtTime() {
    if (CWnd* picker = GetDlgItem(kPicker))
        picker->EnableWindow(TRUE);
}

void CSendTimeDlg::OnNow() {
    if (CWnd* picker = GetDlgItem(kPicker))
        picker->EnableWindow(FALSE);
}

void CSendTimeDlg::OnOK() {
    m_choice = IsDlgButtonChecked(kAtTime) == BST_CHECKED ? 1 : 0;
    m_keep = IsDlgButtonChecked(kKeep) == BST_CHECKED ? 1 : 0;
    SYSTEMTIME time{};
    // Without a valid time from the picker the earlier hour and minute stay.
    if (m_picker.GetTime(&time) == GDT_VALID) {
        m_hour = time.wHour;
        m_minute = time.wMinute;
    }
    EndDialog(IDOK);
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The caller fills m_version before showing the box.
    SetDlgItemText(kVersion, m_version.c_str());
    return TRUE;
}
