/*
 * Lets the user edit the supplies link and makes a label open it. The dialog works on its own copy
 * of the application's record: each edit is read back into the copy and compared with the stored
 * record to decide whether OK is available, and OK writes the copy. The link label is separate and
 * keeps its address and its underlined font itself.
 */
#include "monitor/statwatch/ui/edit_url_dialog.h"

#include "monitor/statwatch/ui/monitor_app.h"

#include "platform/base/process.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/control_ids.h"
#include "platform/mfc/msgbox.h"

#include <cstring>

namespace orvia::monitor::statwatch {

const DialogTemplate& editUrlTemplate() {
    constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
    static const DialogTemplate t{
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
        0,
        0,
        0,
        260,
        92,
        "Edit URL",
        nullptr,
        0,
        {{kUrlGroup, WC_BUTTON, "Supplies URL Links", BS_GROUPBOX, 7, 7, 246, 58},
         {kUrlEnable, WC_BUTTON, "Enable", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 15, 20, 60,
          10},
         {kUrlDisable, WC_BUTTON, "Disable", BS_AUTORADIOBUTTON, 80, 20, 60, 10},
         {kUrlLabel, WC_STATIC, "URL", SS_LEFT, 15, 40, 25, 9},
         {kUrlEdit, WC_EDIT, "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 42, 38, 203,
          13},
         {IDOK, WC_BUTTON, "OK", kButton | BS_DEFPUSHBUTTON, 148, 71, 50, 14},
         {IDCANCEL, WC_BUTTON, "Cancel", kButton, 203, 71, 50, 14}}};
    return t;
}

CEditUrlDlg::CEditUrlDlg(CDeviceMonitorApp& app, CWnd* parent)
    : CDialog(&editUrlTemplate(), parent), m_app(app) {}

BOOL CEditUrlDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_app.texts().applyLayout(*this, "IDD_EDITURL",
                              {{IDOK, "IDOK"},
                               {IDCANCEL, "IDCANCEL"},
                               {kUrlGroup, "IDC_GROUP_URL_LINK"},
                               {kUrlEnable, "IDC_RADIO_ENABLE"},
                               {kUrlDisable, "IDC_RADIO_DISENABLE"},
                               {kUrlLabel, "IDC_LABEL_URL"},
                               {kUrlEdit, "IDC_EDITB_URL"}},
                              m_dialogFont, true);
    m_copy = m_app.purchase();
    // An enabled value other than 1 selects Disable.
    CheckRadioButton(kUrlEnable, kUrlDisable, m_copy.enabled == 1 ? kUrlEnable : kUrlDisable);
    GetDlgItem(kUrlEdit)->SendMessage(EM_LIMITTEXT, 519);
    SetDlgItemText(kUrlEdit, m_copy.url);
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    // Set last, because filling the edit control above already sends EN_CHANGE; until then
    // checkInput leaves the copy and the OK button alone.
    m_ready = true;
    return TRUE;
}

void CEditUrlDlg::checkInput() {
    if (!m_ready) {
        return;
    }
    // Clearing the whole field first leaves no tail of a longer earlier address behind the new
    // one's terminating zero.
    std::memset(m_copy.url, 0, sizeof m_copy.url);
    GetDlgItemText(kUrlEdit, m_copy.url, int(sizeof m_copy.url));
    m_copy.enabled = GetCheckedRadioButton(kUrlEnable, kUrlDisable) == kUrlEnable ? 1 : 0;
    // Judged against the application's record and not the previous keystroke, so typing the old
    // address back disables OK again.
    GetDlgItem(IDOK)->EnableWindow(purchaseEditAcceptable(m_copy, m_app.purchase()));
}

void CEditUrlDlg::OnOK() {
    // The dialog ends with IDOK even when the write is refused; the message box is the user's
    // notice of it.
    if (!m_app.writePurchaseRecord(m_copy)) {
        CWnd* main = AfxGetMainWnd();
        ::MessageBox(main ? main->m_hWnd : m_hWnd, m_app.text(899).c_str(), m_app.text(129).c_str(),
                     MB_OK | MB_ICONERROR);
    }
    EndDialog(IDOK);
}

LRESULT CEditUrlDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        const int id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if ((id == kUrlEdit && code == EN_CHANGE) ||
            ((id == kUrlEnable || id == kUrlDisable) && code == BN_CLICKED)) {
            // The base class handles the notification first; its result is kept and returned after
            // the check.
            const LRESULT r = CDialog::WindowProc(msg, wParam, lParam);
            checkInput();
            return r;
        }
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

void LinkLabel::makeLink(CWnd* label, const std::string& text, const std::string& address) {
    m_address = address;
    m_link = true;
    if (!label) {
        return;
    }
    // The label's current font is read before m_font is deleted, because after an earlier makeLink
    // that font is m_font itself. Only the underline is changed, so face and size stay as the
    // layout set them.
    LOGFONT description{};
    if (CFont* current = label->GetFont()) {
        current->GetLogFont(&description);
    } else {
        ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    }
    description.lfUnderline = 1;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&description);
    label->SetFont(&m_font);
    label->SetWindowText(text.c_str());
}

bool LinkLabel::open() const {
    if (!m_link || !isWebAddress(m_address.c_str())) {
        return false;
    }
    // ShellExecute reports success as a value above 32; smaller values are error codes.
    return reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "open", m_address.c_str(), nullptr,
                                                        nullptr, SW_SHOWNORMAL)) > 32;
}

} // namespace orvia::monitor::statwatch
