/*
 * Edits the search conditions on a working copy. OnInitDialog copies the application's options and
 * address entries into the controls, m_options and m_rows; Add and Delete then change m_rows and
 * the visible list together. OnOK reads the controls, replaces the application's options and
 * entries and has them saved, so nothing here reaches the application before that.
 */
#include "monitor/statlist/ui/search_setting_dlg.h"

#include "monitor/statlist/address_field.h"
#include "monitor/statlist/ui/list_app.h"
#include "monitor/statlist/ui/resources.h"

#include "platform/mfc/controls.h"

namespace orvia::monitor::statlist {

namespace {

// Also the top of the spin's range and of the "1-60" in the built-in label.
constexpr int kSecondsHighest = 60;

// Keeps what GetOctets returns beside the octets it fills in, so that addRange and addSingle get
// both.
TypedAddress typed(CIpAddressEdit& field) {
    TypedAddress t;
    t.typedOctets = field.GetOctets(t.octets);
    return t;
}

} // namespace

// The two printer-kind radios have no entry, since nothing depends on them until OnOK reads them.
BEGIN_MESSAGE_MAP(CSearchSettingDlg, CDialog)
ON_BN_CLICKED(IDC_CHECK_IPRANGE, OnEnableStates)
ON_BN_CLICKED(IDC_RADIO_IPRANGE, OnEnableStates)
ON_BN_CLICKED(IDC_RADIO_IPDIRECT, OnEnableStates)
ON_BN_CLICKED(IDC_BUTTN_IPADD, OnAdd)
ON_BN_CLICKED(IDC_BUTTN_IPDEL, OnDelete)
ON_EN_CHANGE(IDC_EDITB_TIMEOUT, OnTimeOutChange)
END_MESSAGE_MAP()

CSearchSettingDlg::CSearchSettingDlg(CSetupForDeviceMonitorApp& app, CWnd* parent)
    : CDialog(IDD_SEARCHSETTING, parent), m_app(app) {}

BOOL CSearchSettingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    orvia::common::ApplyDialogTexts(m_app.ini(), "IDD_SEARCHSETTING", searchSettingControls(),
                                    m_font, this);
    // The template holds plain edits at these places; each is subclassed first and then given its
    // address fields.
    for (auto [field, id] :
         {std::pair{&m_rangeStart, IDC_EDITB_IPRANGESTART},
          std::pair{&m_rangeEnd, IDC_EDITB_IPRANGEEND}, std::pair{&m_direct, IDC_EDITB_IPDIRECT}}) {
        field->SubclassDlgItem(id, this);
        field->CreateFields();
    }
    // Attached before the time-out is written below, because OnTimeOutChange reads the text
    // through this member.
    m_timeOut.SubclassDlgItem(IDC_EDITB_TIMEOUT, this);

    auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LISTB_SEARCHIP));
    int column = 0;
    // Column order must match addRow: start, dash, end as 0, 1, 2. The headings stay empty, as the
    // list shows no header.
    for (const char* key :
         {"IDC_LISTB_SEARCHIP_STARTIP", "IDC_LISTB_SEARCHIP_DIV", "IDC_LISTB_SEARCHIP_ENDIP"}) {
        _column_info info{};
        m_app.ini().SetListColumn({0, "IDD_SEARCHSETTING", key}, &info);
        list->InsertColumn(column++, "", LVCFMT_LEFT, info.width);
    }
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT);

    m_options = m_app.GetSearchOptions();
    for (const std::string& entry : m_app.ipList()) {
        addRow(rowFromEntry(entry));
    }
    // Any filter other than 0 selects the second radio and is written back as 1 by OnOK.
    CheckDlgButton(m_options.filter == 0 ? IDC_RADIO_NOFILTER : IDC_RADIO_FILTER, BST_CHECKED);
    // The dialog opens on the range radio each time; the choice between range and direct is not
    // stored.
    CheckDlgButton(IDC_RADIO_IPRANGE, BST_CHECKED);
    CheckDlgButton(IDC_CHECK_IPRANGE, m_options.ipSearch ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(IDC_EDITB_TIMEOUT, UINT(m_options.timeOut), FALSE);
    // Called by hand after the buttons are set, because CheckDlgButton sends no click
    // notification.
    OnEnableStates();
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SUPIN_TIMEOUT));
    // The buddy comes before SetPos, so that the position is written into the time-out edit.
    spin->SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_timeOut.m_hWnd));
    spin->SetRange(1, kSecondsHighest);
    spin->SetPos(m_options.timeOut);
    // Two digits are enough for 60. The limit applies to typing, not to text set by the program.
    m_timeOut.LimitText(2);
    return TRUE;
}

// Appends to the list and to m_rows together, so list row i is always m_rows[i]; OnDelete relies
// on this, and sorting the list would break it. A single address has an empty end and shows no
// dash.
void CSearchSettingDlg::addRow(const IpRow& row) {
    auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LISTB_SEARCHIP));
    const int at = list->InsertItem(list->GetItemCount(), row.start.c_str());
    list->SetItemText(at, 1, row.end.empty() ? "" : "-");
    list->SetItemText(at, 2, row.end.c_str());
    list->EnsureVisible(at, FALSE);
    m_rows.push_back(row);
}

// With the check box off, the address controls are disabled. With it on, the radio decides: range
// enables the start and end fields, direct enables the single one.
void CSearchSettingDlg::OnEnableStates() {
    const bool search = IsDlgButtonChecked(IDC_CHECK_IPRANGE) == BST_CHECKED;
    const bool range = IsDlgButtonChecked(IDC_RADIO_IPRANGE) == BST_CHECKED;
    for (int id : {IDC_LISTB_SEARCHIP, IDC_BUTTN_IPADD, IDC_BUTTN_IPDEL, IDC_RADIO_IPRANGE,
                   IDC_RADIO_IPDIRECT}) {
        GetDlgItem(id)->EnableWindow(search);
    }
    m_rangeStart.EnableField(search && range);
    m_rangeEnd.EnableField(search && range);
    m_direct.EnableField(search && !range);
}

void CSearchSettingDlg::error(UINT text) {
    MessageBox(m_app.text(text).c_str(), m_app.text(IDR_MSGBOXTITLE).c_str(), MB_OK | MB_ICONSTOP);
}

void CSearchSettingDlg::OnAdd() {
    // The check runs on a copy, so a refused address leaves m_rows alone. On success addRow
    // appends the new last row to m_rows; working on m_rows itself would enter it twice.
    std::vector<IpRow> rows = m_rows;
    const AddResult r = IsDlgButtonChecked(IDC_RADIO_IPRANGE) == BST_CHECKED
                            ? addRange(rows, typed(m_rangeStart), typed(m_rangeEnd))
                            : addSingle(rows, typed(m_direct));
    switch (r) {
    case AddResult::Added:
        addRow(rows.back());
        break;
    case AddResult::NothingTyped:
        break;
    case AddResult::RangeTooLarge:
        error(IDS_STR_ERRMSG_IPRANGE);
        break;
    case AddResult::AlreadyListed:
        error(IDS_STR_ERRMSG_ALREADYREGISTIP);
        break;
    case AddResult::TooManyInAll:
        error(IDS_STR_ERRMSG_IPRANGETOTAL);
        break;
    }
}

void CSearchSettingDlg::OnDelete() {
    auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LISTB_SEARCHIP));
    const int row = list->GetNextItem(-1, LVNI_SELECTED);
    // GetNextItem gives -1 when no row is selected.
    if (row < 0 || row >= int(m_rows.size())) {
        return;
    }
    list->DeleteItem(row);
    m_rows.erase(m_rows.begin() + row);
}

void CSearchSettingDlg::OnTimeOutChange() {
    // SetWindowText below raises EN_CHANGE again, and m_clamping cuts off that nested call. The
    // handle test covers changes that arrive before the edit is subclassed.
    if (m_clamping || !m_timeOut.m_hWnd) {
        return;
    }
    CString text;
    m_timeOut.GetWindowText(text);
    if (auto shown = clampedSecondsText(std::string(LPCSTR(text)), kSecondsHighest)) {
        m_clamping = true;
        m_timeOut.SetWindowText(shown->c_str());
        // Puts the caret behind the text, since SetWindowText moves it to the start and typing
        // would go on in front.
        m_timeOut.SetSel(int(shown->size()), int(shown->size()));
        m_clamping = false;
    }
}

void CSearchSettingDlg::OnOK() {
    CString timeOut;
    m_timeOut.GetWindowText(timeOut);
    m_options.filter = IsDlgButtonChecked(IDC_RADIO_NOFILTER) == BST_CHECKED ? 0 : 1;
    m_options.ipSearch = IsDlgButtonChecked(IDC_CHECK_IPRANGE) == BST_CHECKED ? 1 : 0;
    m_options.timeOut = secondsValue(std::string(LPCSTR(timeOut)), kSecondsHighest, 3);
    m_app.SetSearchOptions(m_options);
    // Emptied first and refilled from m_rows, so deleted rows disappear and kept ones are not
    // doubled.
    m_app.FreeIpList();
    for (const IpRow& row : m_rows) {
        m_app.AddIpEntry(row.entryText());
    }
    m_app.SaveSearchOptions();
    // Comes last: it closes the dialog, and the controls must be read while it is still open.
    CDialog::OnOK();
}

} // namespace orvia::monitor::statlist
