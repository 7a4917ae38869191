/*
 * Runs the search settings dialog on two parallel stores: m_entries, which applies the rules for
 * adding addresses, and the list control, which shows one line per entry. Row i of the list and
 * entry i of m_entries must describe the same entry, so adding and deleting change both together.
 * OnInitDialog fills both from the caller's settings, OnCommand routes clicks and edits to the
 * handlers, and OnOK builds a new array from the lines. The time-out takes another path and is
 * written to the caller's settings as it is typed.
 */
#include "launcher/sitecfg/ui/search_setting_dlg.h"

#include "launcher/sitecfg/ui/resources.h"

#include "platform/base/memory.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/msgbox.h"

#include <cstdlib>
#include <cstring>

namespace orvia::launcher::sitecfg {

namespace {

// The cast holds because the template creates this control as WC_LISTVIEW.
CListCtrl* entryList(CDialog* d) {
    return static_cast<CListCtrl*>(d->GetDlgItem(IDC_LST_SEARCHIP));
}

} // namespace

// Keeps the pointer and the reference, so the settings and the language file must outlive the
// dialog, and settings must not be null. m_entries stays empty until OnInitDialog fills it.
CSearchSettingDlg::CSearchSettingDlg(SEARCH_SETTINGS* settings, CResIni& ini, CWnd* parent)
    : CDialog(IDD_SEARCHSETTING, parent), m_settings(settings), m_ini(ini) {}

BOOL CSearchSettingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    orvia::common::ApplyDialogTexts(m_ini, "IDD_SEARCHSETTING", searchSettingControls(), m_font,
                                    this);
    // With the printer radios hidden the user cannot change that choice, and OnOK does not read
    // it.
    for (int hidden : {IDC_STC_DLGSERCHSETTING00, IDC_RDO_NOFILTER, IDC_RDO_FILTER}) {
        GetDlgItem(hidden)->ShowWindow(SW_HIDE);
    }
    CListCtrl* list = entryList(this);
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    RECT r{};
    list->GetClientRect(&r);
    // The single column fills the client width less 5 pixels: a 300 pixel list gets a 295 pixel
    // column.
    list->InsertColumn(0, "name", LVCFMT_LEFT, int(r.right - r.left) - 5);
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPN_TIMEOUT));
    m_timeOut.SubclassDlgItem(IDC_EDT_TIMEOUT, this);
    // Two characters are enough for the largest value, 60.
    m_timeOut.LimitText(2);
    spin->SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_timeOut.m_hWnd));
    spin->SetRange(1, 60);
    for (auto [field, id] :
         {std::pair{&m_start, IDC_IPADDRESS_START}, std::pair{&m_end, IDC_IPADDRESS_END},
          std::pair{&m_direct, IDC_IPADDRESS_DIRECT}}) {
        // The field has to be attached to its control before CreateFields can work on a window.
        field->SubclassDlgItem(id, this);
        field->CreateFields();
    }
    CheckDlgButton(m_settings->allPrinters ? IDC_RDO_NOFILTER : IDC_RDO_FILTER, BST_CHECKED);
    CheckDlgButton(IDC_CHK_RANGE, m_settings->useAddressList ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(IDC_EDT_TIMEOUT, m_settings->timeOut, FALSE);
    m_entries.emplace(*m_settings);
    for (const ADDRESS_ENTRY& e : m_entries->entries()) {
        addLine(e);
    }
    // Checking a button from code sends no BN_CLICKED, so the enable rules must be applied by
    // hand, after both the check box and the radio are set.
    CheckDlgButton(IDC_RDO_RANGE, BST_CHECKED);
    applyEnableRules();
    return TRUE;
}

void CSearchSettingDlg::addLine(const ADDRESS_ENTRY& entry) {
    CListCtrl* list = entryList(this);
    const int at = list->InsertItem(list->GetItemCount(), EntryLine(entry).c_str());
    list->EnsureVisible(at, FALSE);
}

// The check box switches the whole address part, and the radio then picks the range fields or the
// direct field. With the box on and Range chosen, start and end are enabled and direct is not;
// with the box off all three are disabled.
void CSearchSettingDlg::applyEnableRules() {
    const bool on = IsDlgButtonChecked(IDC_CHK_RANGE) == BST_CHECKED;
    const bool range = IsDlgButtonChecked(IDC_RDO_RANGE) == BST_CHECKED;
    for (int id : {IDC_RDO_RANGE, IDC_RDO_DIRECT, IDC_BTN_IPADD, IDC_BTN_IPDEL, IDC_LST_SEARCHIP}) {
        GetDlgItem(id)->EnableWindow(on);
    }
    m_start.EnableField(on && range);
    m_end.EnableField(on && range);
    m_direct.EnableField(on && !range);
}

void CSearchSettingDlg::refusal(UINT text) {
    MessageBox(LPCSTR(m_ini.LoadStringEX(text, nullptr)),
               LPCSTR(m_ini.LoadStringEX(IDS_APP_TITLE, nullptr)), MB_OK | MB_ICONSTOP);
}

void CSearchSettingDlg::onAdd() {
    AddResult result;
    if (IsDlgButtonChecked(IDC_RDO_RANGE) == BST_CHECKED) {
        std::array<BYTE, 4> s{}, e{};
        // A 0 from either field ends the add silently, before m_entries is touched.
        if (m_start.GetOctets(s) == 0 || m_end.GetOctets(e) == 0) {
            return;
        }
        result = m_entries->AddRange(s.data(), e.data());
    } else {
        std::array<BYTE, 4> a{};
        if (m_direct.GetOctets(a) == 0) {
            return;
        }
        result = m_entries->AddSingle(a.data());
    }
    // Only Added changes the list, and the new entry is then the last one, so appending its line
    // keeps rows and entries in step. The other results just show their reason.
    switch (result) {
    case AddResult::Added:
        addLine(m_entries->entries().back());
        break;
    case AddResult::TooWide:
        refusal(IDS_ADR_WIDE);
        break;
    case AddResult::SameAddress:
        refusal(IDS_SAME_ADDRESS);
        break;
    case AddResult::TotalTooLarge:
        refusal(IDS_ADR_TOTAL_KEY);
        break;
    }
}

void CSearchSettingDlg::onDelete() {
    CListCtrl* list = entryList(this);
    std::vector<int> selected;
    for (int i = list->GetNextItem(-1, LVNI_SELECTED); i >= 0;
         i = list->GetNextItem(i, LVNI_SELECTED)) {
        selected.push_back(i);
    }
    if (selected.empty()) {
        return;
    }
    // Deletes from the bottom up so that the remaining indexes stay right. With rows 1 and 3
    // selected, removing row 1 first would turn row 3 into row 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        list->DeleteItem(*it);
    }
    // Takes the indexes as they were before the rows went, in ascending order.
    m_entries->Delete(selected);
}

void CSearchSettingDlg::onTimeOutChange() {
    // SetWindowText below raises EN_CHANGE again, and m_clamping stops that nested call. The
    // handle test skips changes that arrive before OnInitDialog has attached the edit.
    if (m_clamping || !m_timeOut.m_hWnd) {
        return;
    }
    CString text;
    m_timeOut.GetWindowText(text);
    std::optional<int> stored;
    const auto shown = TimeOutFieldChanged(std::string(LPCSTR(text)), stored);
    if (stored) {
        m_settings->timeOut = WORD(*stored); // kept at once, as the field changes
    }
    if (shown) {
        m_clamping = true;
        m_timeOut.SetWindowText(shown->c_str());
        // Replacing the text moves the caret, so it is put back at the end for typing to continue.
        m_timeOut.SetSel(int(shown->size()), int(shown->size()));
        m_clamping = false;
    }
}

void CSearchSettingDlg::OnOK() {
    CString text;
    m_timeOut.GetWindowText(text);
    const int timeOut = std::atoi(LPCSTR(text));
    // The field can still be empty here, and atoi then gives 0, which is refused like 61. The
    // dialog stays open and no array has been allocated.
    if (timeOut <= 0 || timeOut > 60) {
        refusal(IDS_TIMEOUT_INAC);
        return;
    }
    m_settings->timeOut = WORD(timeOut);
    // The entries are read back from the list's lines.
    CListCtrl* list = entryList(this);
    const int lines = list->GetItemCount();
    // Asks for room for at least one entry, so an empty list still gets a real block; GPTR zeroes
    // it.
    auto* entries = static_cast<ADDRESS_ENTRY*>(
        GlobalAlloc(GPTR, std::size_t(std::max(lines, 1)) * sizeof(ADDRESS_ENTRY)));
    if (!entries) {
        return;
    }
    for (int i = 0; i < lines; ++i) {
        // Relies on EntryFromLine reversing the text EntryLine made in addLine, so the two formats
        // must change together.
        entries[i] = EntryFromLine(std::string(LPCSTR(list->GetItemText(i, 0))));
    }
    m_settings->entryCount = WORD(lines);
    m_settings->totalAddresses = WORD(m_entries->total());
    m_settings->useAddressList = IsDlgButtonChecked(IDC_CHK_RANGE) == BST_CHECKED ? 1 : 0;
    m_settings->allPrinters = 0;
    m_settings->changed = 1;
    // The caller's array is the application's; the caller frees it when it takes this one.
    m_settings->entries = entries;
    // Comes last because it closes the dialog, and the caller's settings must be complete by then.
    CDialog::OnOK();
}

BOOL CSearchSettingDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // Auto buttons change their state before BN_CLICKED is sent, so applyEnableRules already reads
    // the new choice.
    if (code == BN_CLICKED &&
        (id == IDC_CHK_RANGE || id == IDC_RDO_RANGE || id == IDC_RDO_DIRECT)) {
        applyEnableRules();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_BTN_IPADD) {
        onAdd();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_BTN_IPDEL) {
        onDelete();
        return TRUE;
    }
    if (code == EN_CHANGE && id == IDC_EDT_TIMEOUT) {
        onTimeOutChange();
        return TRUE;
    }
    // OK and Cancel are handled by the base class, which calls OnOK for IDOK.
    return CDialog::OnCommand(wParam, lParam);
}

} // namespace orvia::launcher::sitecfg
