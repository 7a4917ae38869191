// The scanner list dialog (see scanner_dialog.h).
#include "devicelink/devpicker/scanner_dialog.h"

#include "devicelink/include/devpicker_records.h"

namespace orvia::devlink::picker {

namespace {

// SELSCANDLG in dialog units, font Arial 9; the texts are replaced when the dialog opens.
const DialogTemplate kSelectScannerTemplate = {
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

std::string cut(const CString& s, std::size_t limit) {
    std::string t = static_cast<const char*>(s);
    return t.substr(0, limit);
}

} // namespace

BEGIN_MESSAGE_MAP(CScannerDialog, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST2, OnItemChanged)
ON_NOTIFY(NM_DBLCLK, IDC_LIST2, OnDoubleClick)
END_MESSAGE_MAP()

CScannerDialog::CScannerDialog(CWnd* parent, TextSource texts, ScannerSearch search)
    : CDialog(&kSelectScannerTemplate, parent), m_texts(std::move(texts)),
      m_search(std::move(search)) {}

BOOL CScannerDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_LIST2, this);
    CenterWindow();
    model.clear();
    address.clear();
    interfaceKind = 0;
    SetWindowText(m_texts(200).c_str());
    GetDlgItem(IDOK)->SetWindowText(m_texts(201).c_str());
    GetDlgItem(IDCANCEL)->SetWindowText(m_texts(202).c_str());
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, m_texts(203).c_str(), LVCFMT_LEFT, 160);
    m_list.InsertColumn(1, m_texts(204).c_str(), LVCFMT_LEFT, 160);
    m_list.InsertColumn(2, m_texts(205).c_str(), LVCFMT_LEFT, 100);
    m_list.InsertColumn(3, m_texts(206).c_str(), LVCFMT_LEFT, 100);
    const std::vector<ScannerRow> rows = m_search();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int row = m_list.InsertItem(int(i), rows[i].model.c_str());
        m_list.SetItemText(row, 1, rows[i].machine.c_str());
        m_list.SetItemText(row, 2, m_texts(rows[i].network ? 220 : 221).c_str());
        m_list.SetItemText(row, 3, rows[i].address.c_str());
    }
    if (rows.empty()) {
        MessageBox(m_texts(1011).c_str(), m_texts(1010).c_str(), MB_OK | MB_ICONINFORMATION);
        EndDialog(2);
        return TRUE;
    }
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    return TRUE;
}

void CScannerDialog::OnItemChanged(NMHDR*, LRESULT* result) {
    GetDlgItem(IDOK)->EnableWindow(m_list.GetSelectedCount() > 0);
    *result = 0;
}

void CScannerDialog::OnDoubleClick(NMHDR*, LRESULT* result) {
    if (m_list.GetSelectedCount() > 0) {
        OnOK();
    }
    *result = 0;
}

void CScannerDialog::OnOK() {
    int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row >= 0) {
        model = cut(m_list.GetItemText(row, 0), 255);
        address = cut(m_list.GetItemText(row, 3), 15);
        interfaceKind = address.empty() ? DEVPORT_USB : DEVPORT_NETWORK;
    }
    EndDialog(0);
}

} // namespace orvia::devlink::picker
