/*
 * Shows the printers found by FindDeviceCandidates and keeps the name of the picked one in
 * m_chosen. OnInitDialog fills the list and ends the dialog itself when there is nothing to choose
 * between; otherwise selection changes update m_chosen until a button or a double click closes it.
 * List rows and m_rows share their index, so the list must not be sorted or filtered without
 * changing that lookup.
 */
#include "fax/telesend/device_select_dialog.h"

#include "platform/mfc/msgbox.h"

using namespace orvia::faxapp;

namespace {
constexpr UINT kSelectTitle = 17000, kSelectNoDevice = 17005, kSelectCaption = 16010;
} // namespace

BEGIN_MESSAGE_MAP(CDeviceSelectDlg, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, CDeviceSelectDlg::kList, OnItemChanged)
ON_NOTIFY(NM_DBLCLK, CDeviceSelectDlg::kList, OnDblClk)
ON_BN_CLICKED(CDeviceSelectDlg::kChoose, OnOK)
END_MESSAGE_MAP()

CDeviceSelectDlg::CDeviceSelectDlg(DeviceCandidateSources sources, TextLoader texts)
    : CDialog(IDD, nullptr), m_sources(std::move(sources)), m_texts(std::move(texts)) {}

void CDeviceSelectDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kList, m_list);
}

// Refills both m_rows and the list, and passes on the count or the negative error code of the
// search.
int CDeviceSelectDlg::FillDeviceList() {
    const int found = FindDeviceCandidates(m_sources, m_rows);
    m_list.DeleteAllItems();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const int at = m_list.InsertItem(int(i), m_rows[i].printer.c_str());
        m_list.SetItemText(at, 1, m_rows[i].location.c_str());
        m_list.SetItemText(at, 2, m_rows[i].port.c_str());
        m_list.SetItemText(at, 3, m_rows[i].driver.c_str());
    }
    return found;
}

BOOL CDeviceSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_texts(kSelectTitle).c_str());
    const int widths[4] = {200, 100, 100, 150};
    // The column titles are the four texts after the window title, 17001 to 17004.
    for (int c = 0; c < 4; ++c)
        m_list.InsertColumn(c, m_texts(kSelectTitle + 1 + UINT(c)).c_str(), LVCFMT_LEFT, widths[c]);
    const int rows = FillDeviceList();
    // Covers an empty result as well as the negative code for printers that cannot be listed.
    if (rows <= 0) {
        ::MessageBox(m_hWnd, m_texts(kSelectNoDevice).c_str(), m_texts(kSelectCaption).c_str(),
                     MB_OK);
        m_chosen.clear();
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (rows == 1) {
        // Set directly, since no row has been selected; OnOK would otherwise report an error.
        m_chosen = m_rows.front().printer;
        OnOK();
        return TRUE;
    }
    m_chosen.clear();
    return TRUE;
}

void CDeviceSelectDlg::OnItemChanged(NMHDR*, LRESULT* result) {
    // Gives -1 when no row is selected, which empties m_chosen.
    const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
    m_chosen = selected >= 0 && selected < int(m_rows.size())
                   ? m_rows[std::size_t(selected)].printer
                   : std::string();
    if (CWnd* choose = GetDlgItem(kChoose))
        choose->EnableWindow(TRUE);
    *result = 0;
}

void CDeviceSelectDlg::OnDblClk(NMHDR*, LRESULT* result) {
    OnOK();
    *result = 0;
}

// The dialog ends with IDOK even after the error box, so a caller must also test ChosenPrinter()
// for empty.
void CDeviceSelectDlg::OnOK() {
    if (m_chosen.empty())
        ::MessageBox(m_hWnd, "Unknown Error...", m_texts(kSelectCaption).c_str(), MB_OK);
    EndDialog(IDOK);
}

void CDeviceSelectDlg::OnCancel() {
    m_chosen.clear();
    EndDialog(IDCANCEL);
}
