// The list dialog both device dialogs build on (see list_dialog.h).
#include "devicelink/devpicker/list_dialog.h"

namespace orvia::devlink::picker {

namespace {

// SELPRNDLG and SELSCANDLG in dialog units, font Arial 9; the texts are replaced when the
// dialog opens.
DialogTemplate deviceListTemplate(short cx, short cy, short okX, short cancelX, short buttonY,
                                  short listCx) {
    // The numbers leave a margin of 7 units. For the printer dialog the list ends at 7 + 317 = 324
    // of 331 across, and the buttons at 61 + 14 = 75 of 82 down.
    return {
        DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
        WS_EX_TOPMOST,
        0,
        0,
        cx,
        cy,
        "Device Select",
        "Arial",
        9,
        {
            {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, okX, buttonY, 50, 14},
            {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, cancelX, buttonY, 50, 14},
            {IDC_LIST2, WC_LISTVIEW, "",
             LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER |
                 WS_TABSTOP,
             7, 7, listCx, 49},
        }};
}

} // namespace

const DialogTemplate& printerDialogTemplate() {
    // Static, because the dialog's constructor hands the template's address to CDialog, so it must
    // outlive the dialog.
    static const DialogTemplate t = deviceListTemplate(331, 82, 111, 173, 61, 317);
    return t;
}

const DialogTemplate& scannerDialogTemplate() {
    static const DialogTemplate t = deviceListTemplate(327, 81, 109, 172, 60, 313);
    return t;
}

BEGIN_MESSAGE_MAP(CDeviceListDialog, CDialog)
ON_WM_CLOSE()
ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST2, OnItemChanged)
ON_NOTIFY(NM_DBLCLK, IDC_LIST2, OnDoubleClick)
END_MESSAGE_MAP()

CDeviceListDialog::CDeviceListDialog(const DialogTemplate& dialogTemplate, CWnd* parent,
                                     TextSource texts, CResIni* layout)
    : CDialog(&dialogTemplate, parent), m_texts(std::move(texts)), m_layout(layout) {}

bool CDeviceListDialog::applyLayout(const char* section) {
    if (!m_layout) {
        return false;
    }
    // The font is kept in a member because controls refer to a font without copying it. If the
    // section gives no usable one, a null pointer and a count of 0 are passed on.
    CFont* font = m_layout->GetDlgFont({0, section, "ID_FONT"}, &m_font) && m_font.m_hObject
                      ? &m_font
                      : nullptr;
    bool complete = m_layout->SetDlgMain({0, section, "ID_TITLE"}, font, font ? 1 : 0, this) != 0;
    const _res_def controls[] = {{IDOK, section, "IDOK"},
                                 {IDCANCEL, section, "IDCANCEL"},
                                 {IDC_LIST2, section, "IDC_LIST2"}};
    for (const _res_def& c : controls) {
        // The call stands before "&& complete" so that it runs for every control; the other way
        // round, one bad definition would leave the later controls unplaced.
        complete = m_layout->SetDlgCtrl(c, font, font ? 1 : 0, this) != 0 && complete;
    }
    return complete;
}

void CDeviceListDialog::setUpList(UINT firstText, const std::array<int, 4>& widths) {
    // Binds m_list to the control, so it must precede every use of the list, and the dialog's
    // window must already exist.
    m_list.SubclassDlgItem(IDC_LIST2, this);
    CenterWindow();
    SetWindowText(m_texts(firstText).c_str());
    GetDlgItem(IDOK)->SetWindowText(m_texts(firstText + 1).c_str());
    GetDlgItem(IDCANCEL)->SetWindowText(m_texts(firstText + 2).c_str());
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    for (int i = 0; i < 4; ++i) {
        // With firstText 100, the columns take texts 103 to 106.
        m_list.InsertColumn(i, m_texts(firstText + 3 + UINT(i)).c_str(), LVCFMT_LEFT, widths[i]);
    }
}

int CDeviceListDialog::addRow(const std::array<std::string, 4>& texts) {
    // Inserting at the current count appends the row. InsertItem sets only the first cell; the
    // other three go to the index it returns.
    int row = m_list.InsertItem(m_list.GetItemCount(), texts[0].c_str());
    for (int i = 1; i < 4; ++i) {
        m_list.SetItemText(row, i, texts[i].c_str());
    }
    return row;
}

void CDeviceListDialog::chooseRow(int row) {
    // The first value gives the new state and the second the bits to change; both are needed for
    // the selection to take effect. The list allows one selected row, so an earlier selection is
    // lost.
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    GetDlgItem(IDOK)->EnableWindow(TRUE);
}

std::string CDeviceListDialog::cell(int row, int column, size_t limit) {
    std::string text = static_cast<const char*>(m_list.GetItemText(row, column));
    return text.substr(0, limit);
}

void CDeviceListDialog::OnItemChanged(NMHDR*, LRESULT* result) {
    // This notification also arrives when a row loses its selection, so the selection is counted
    // anew instead of simply enabling OK.
    GetDlgItem(IDOK)->EnableWindow(m_list.GetSelectedCount() > 0);
    *result = 0;
}

void CDeviceListDialog::OnDoubleClick(NMHDR*, LRESULT* result) {
    // A double click on the empty part of the list, with nothing selected, must not close the
    // dialog.
    if (m_list.GetSelectedCount() > 0) {
        OnOK();
    }
    *result = 0;
}

void CDeviceListDialog::OnCancel() {
    // The inherited handler would end with IDCANCEL, which is 2 and which the callers report as
    // "none found".
    EndDialog(1);
}

void CDeviceListDialog::OnOK() {
    int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row >= 0) {
        // The choice has to be read while the list still exists. Without a selected row the dialog
        // still ends with 0 and its result fields stay as they were, so callers must check them.
        takeRow(row);
    }
    EndDialog(0);
}

} // namespace orvia::devlink::picker
