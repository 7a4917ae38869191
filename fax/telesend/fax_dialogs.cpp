// The small dialogs' start and their buttons.
#include "fax/telesend/fax_dialogs.h"

#include "platform/mfc/controls.h"

std::string TimePictureWithoutSeconds(const std::string& picture, const std::string& separator) {
    std::string out = picture;
    const std::size_t at = out.find('s');
    if (at == std::string::npos)
        return out;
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
    SetDlgItemText(7106, m_text.c_str());
    return TRUE;
}

BEGIN_MESSAGE_MAP(CNoticeDlg, CDialog)
ON_COMMAND(CNoticeDlg::kAlternative, OnAlternative)
END_MESSAGE_MAP()

BOOL CNoticeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_title.c_str());
    SetDlgItemText(int(kAlternative), m_alternative.c_str());
    SetDlgItemText(7103, m_alternative.c_str());
    SetDlgItemText(7104, m_message.c_str());
    SetDlgItemText(7105, m_title.c_str());
    m_nIDHelp = UINT(0x20000 + m_helpNumber);
    return TRUE;
}

BOOL CSubjectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(int(kEdit), EM_LIMITTEXT, WPARAM(kLimit));
    SetDlgItemText(int(kEdit), m_subject.c_str());
    return TRUE;
}

void CSubjectDlg::OnOK() {
    CString text;
    GetDlgItemText(int(kEdit), text);
    m_subject = std::string(text);
    CDialog::OnOK();
}
