// The printer list dialog (see printer_dialog.h).
#include "devicelink/devpicker/printer_dialog.h"

namespace orvia::devlink::picker {

namespace {

// SELPRNDLG in dialog units, font Arial 9; the texts are replaced when the dialog opens.
const DialogTemplate kSelectPrinterTemplate = {
    DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    WS_EX_TOPMOST,
    0,
    0,
    331,
    82,
    "Device Select",
    "Arial",
    9,
    {
        {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 111, 61, 50, 14},
        {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 173, 61, 50, 14},
        {IDC_LIST2, WC_LISTVIEW, "",
         LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP,
         7, 7, 317, 49},
    }};

std::string cut(const CString& s) {
    std::string t = static_cast<const char*>(s);
    return t.substr(0, 254);
}

} // namespace

BEGIN_MESSAGE_MAP(CPrinterDialog, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST2, OnItemChanged)
ON_NOTIFY(NM_DBLCLK, IDC_LIST2, OnDoubleClick)
END_MESSAGE_MAP()

CPrinterDialog::CPrinterDialog(CWnd* parent, bool selectionMode, bool faxOnly,
                               std::string preselected, TextSource texts)
    : CDialog(&kSelectPrinterTemplate, parent), m_selectionMode(selectionMode), m_faxOnly(faxOnly),
      m_preselected(std::move(preselected)), m_texts(std::move(texts)) {}

BOOL CPrinterDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LIST2, this);
    CenterWindow();
    SetWindowText(m_texts(100).c_str());
    GetDlgItem(IDOK)->SetWindowText(m_texts(101).c_str());
    GetDlgItem(IDCANCEL)->SetWindowText(m_texts(102).c_str());
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    printer.clear();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, m_texts(103).c_str(), LVCFMT_LEFT, 180);
    m_list.InsertColumn(1, m_texts(104).c_str(), LVCFMT_LEFT, 80);
    m_list.InsertColumn(2, m_texts(105).c_str(), LVCFMT_LEFT, 110);
    m_list.InsertColumn(3, m_texts(106).c_str(), LVCFMT_LEFT, 180);
    auto rows = suitePrinters(m_faxOnly);
    if (!rows) {
        EndDialog(-1);
        return TRUE;
    }
    m_rows = *rows;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        int row = m_list.InsertItem(int(i), m_rows[i].name.c_str());
        m_list.SetItemText(row, 1, m_rows[i].location.c_str());
        m_list.SetItemText(row, 2, m_rows[i].port.c_str());
        m_list.SetItemText(row, 3, m_rows[i].driver.c_str());
    }
    if (m_rows.empty()) {
        MessageBox(m_texts(1001).c_str(), m_texts(1000).c_str(), MB_OK | MB_ICONINFORMATION);
        EndDialog(2);
        return TRUE;
    }
    if (m_selectionMode && m_rows.size() == 1) {
        printer = m_rows[0].name;
        port = m_rows[0].port;
        driver = m_rows[0].driver;
        EndDialog(0);
        return TRUE;
    }
    int chosen = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_preselected.empty() && m_rows[i].name == m_preselected) {
            chosen = int(i);
            break;
        }
    }
    m_list.SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    return TRUE;
}

void CPrinterDialog::OnItemChanged(NMHDR*, LRESULT* result) {
    GetDlgItem(IDOK)->EnableWindow(m_list.GetSelectedCount() > 0);
    *result = 0;
}

void CPrinterDialog::OnDoubleClick(NMHDR*, LRESULT* result) {
    if (m_list.GetSelectedCount() > 0) {
        OnOK();
    }
    *result = 0;
}

void CPrinterDialog::OnOK() {
    int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row >= 0) {
        printer = cut(m_list.GetItemText(row, 0));
        port = cut(m_list.GetItemText(row, 2));
        driver = cut(m_list.GetItemText(row, 3));
    }
    EndDialog(0);
}

} // namespace orvia::devlink::picker
