// The One-touch page: the device's one-touch keys, edited in the data model and written on Apply.
#include "remote/devconsole/list_order.h"
#include "remote/devconsole/onetouch_keys.h"
#include "remote/devconsole/ui/broadcast_dlg.h"
#include "remote/devconsole/ui/console_app.h"
#include "remote/devconsole/ui/console_pages.h"
#include "remote/devconsole/ui/console_resources.h"
#include "remote/devconsole/ui/ini_layout.h"

#include "platform/mfc/msgbox.h"

#include <algorithm>
#include <cstdio>

using namespace orvia::devconsole;

// Shows the device's one-touch keys as list rows with a name and a number field, and edits them in
// the application's data model. m_order maps each row to a key index; m_nCurrentKey and
// m_nCurrentRow name one selection both ways, so code that reorders or refills the list goes
// through fill() before it selects a row. Change, Delete and Broadcast alter the model at once and
// mark the list modified, while OnApply starts the write. The application's m_nRefreshOneTouch
// flag asks for a refill, which the next WM_PAINT carries out.
COneTouchPage::COneTouchPage()
    : CConsoleListPage(res::IDD_ONETOUCH, "IDD_PROPPAGE_ONETOUCH", res::IDC_L_ONETOUCH,
                       {{"IDC_LIST_NUMBER", "No.", 50},
                        {"IDC_LIST_NAME", "Name", 170},
                        {"IDC_LIST_TELNUM", "Tel No.", 190}}) {}

// rows() asks for the cut form, showKey() for the uncut one. Each call reports on its own: a count
// of 2 invalid members raises two message boxes one after the other, so avoid extra calls.
std::string COneTouchPage::memberTexts(int k, bool cut) {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return {};
    int invalid = 0;
    std::string text = MemberTexts(app->GetData(), k, cut, &invalid);
    // Nothing is repaired: each member that names nothing is reported.
    for (int i = 0; i < invalid; ++i)
        ::MessageBox(m_hWnd, "Broad Link Error", nullptr, MB_OK);
    return text;
}

BOOL COneTouchPage::OnInitDialog() {
    CDevconsoleApp* app = ConsoleApp();
    CDeviceData* data = app ? &app->GetData() : nullptr;
    m_nSortKey = 0;
    if (data && app) {
        // Label k belongs to key k. rows() and showKey() look it up by key index and use an empty
        // string past the end.
        m_labels = BroadcastLabels(data->GetBroadcastCount(),
                                   app->LoadText(res::IDS_BROADNAME_LINK).GetString(),
                                   app->LoadText(res::IDS_BROADNAME_MANUAL).GetString());
    }
    CConsoleListPage::OnInitDialog();
    ApplyIniLayout(*this, GetSection(),
                   {{res::IDC_L_ONETOUCH, "IDC_L_ONETOUCH"},
                    {res::IDC_OT_NAMELABEL, "IDC_S_NAME"},
                    {res::IDC_OT_NAME, "IDC_E_NAME"},
                    {res::IDC_OT_TELLABEL, "IDC_S_TELNO"},
                    {res::IDC_OT_NUMBER, "IDC_E_TEL"},
                    {res::IDC_OT_UPDATE, "IDC_B_UPDATE"},
                    {res::IDC_OT_CLEAR, "IDC_B_CLEAR"},
                    {res::IDC_OT_BROAD, "IDC_B_BROAD"}},
                   m_pageFont);
    AttachEntryFields(this, m_name, res::IDC_OT_NAME, m_number, res::IDC_OT_NUMBER);
    if (m_labels.empty())
        if (CWnd* broad = GetDlgItem(res::IDC_OT_BROAD))
            broad->ShowWindow(SW_HIDE);
    fill();
    // Row 0 and key 0 agree here because fill() has just run with sort key 0. With no keys at all,
    // showKey() stops at its range check.
    m_nCurrentKey = m_nCurrentRow = 0;
    showKey();
    selectOnly(m_nCurrentRow);
    // showKey() lifts the read-only state only while changes are allowed, so the state set here
    // also holds for keys selected later.
    if (!changesAllowed()) {
        // The device holds no password: the keys are shown, not changed.
        m_name.SetReadOnly(TRUE);
        m_number.SetReadOnly(TRUE);
        enable(res::IDC_OT_UPDATE, false);
        enable(res::IDC_OT_CLEAR, false);
    }
    return TRUE;
}

// Needs an m_order that matches the present key list, since keys is indexed without a check. A key
// in broadcast use shows its label and members in place of its own name and number.
std::vector<std::vector<std::string>> COneTouchPage::rows() {
    std::vector<std::vector<std::string>> out;
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return out;
    const auto& keys = app->GetData().GetOneTouchKeys();
    for (int k : m_order) {
        char text[16];
        // Key indexes start at 0 and the shown numbers at 1, padded to two places: index 0 gives "
        // 1", index 11 gives "12".
        std::snprintf(text, sizeof text, "%2d", k + 1);
        const ONETOUCHKEY& key = keys[size_t(k)];
        if (InBroadcastUse(key))
            out.push_back({text, size_t(k) < m_labels.size() ? m_labels[size_t(k)] : std::string(),
                           memberTexts(k, true)});
        else
            out.push_back({text, key.name, key.number});
    }
    return out;
}

// Key order for sort key 0; otherwise the rows keep the user's order.
void COneTouchPage::fill() {
    CDevconsoleApp* app = ConsoleApp();
    const int count = app ? int(app->GetData().GetOneTouchKeys().size()) : 0;
    // With another sort key and an unchanged key count the order is kept, so an edited row stays
    // in place even if its new text would sort elsewhere.
    if (m_nSortKey == 0 || int(m_order.size()) != count) {
        m_order.resize(size_t(count));
        for (int k = 0; k < count; ++k)
            m_order[size_t(k)] = k;
        if (m_nSortKey != 0 && app) {
            const auto& keys = app->GetData().GetOneTouchKeys();
            // The sort starts from key order and is stable, so keys that compare equal stay in key
            // order.
            std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
                return CompareOneTouch(keys, a, b, m_nSortKey) < 0;
            });
        }
    }
    Fill();
    for (size_t row = 0; row < m_order.size(); ++row)
        m_list.SetItemData(int(row), DWORD_PTR(m_order[row]));
    // The selection follows the key, not the row: with m_order {4, 0, 2}, key 0 now sits on row 1.
    m_nCurrentRow = rowOf(m_order, m_nCurrentKey);
}

// fill() has to come first: it renews the list cells and m_nCurrentRow, and the other two calls
// depend on both.
void COneTouchPage::showKeys() {
    fill();
    showKey();
    selectOnly(m_nCurrentRow);
}

// Fills the two fields for the current key and sets the Broadcast and Clear buttons. Texts of a
// key without a usable broadcast are read back from the list cells, so the list must be up to date
// before this runs.
void COneTouchPage::showKey() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app || m_nCurrentRow < 0)
        return;
    CDeviceData& data = app->GetData();
    const auto& keys = data.GetOneTouchKeys();
    if (m_nCurrentKey < 0 || size_t(m_nCurrentKey) >= keys.size())
        return;
    const ONETOUCHKEY& key = keys[size_t(m_nCurrentKey)];
    const bool allowed = changesAllowed();
    enable(res::IDC_OT_BROAD, m_nCurrentKey < data.GetBroadcastCount());
    // A first member above this limit makes the key show and edit like a plain one. With counts of
    // 16, 100 and 20 the limit is 392: member 392 still counts as a broadcast, 393 does not.
    const int beyond =
        256 + data.GetOneTouchCount() + data.GetDirectoryCount() + data.GetMemberCount();
    std::string name, number;
    const bool inUse = InBroadcastUse(key);
    if (!inUse || key.members[0] > beyond) {
        if (allowed) {
            m_name.SetReadOnly(FALSE);
            m_number.SetReadOnly(FALSE);
        }
        name = m_list.GetItemText(m_nCurrentRow, 1).GetString();
        number = m_list.GetItemText(m_nCurrentRow, 2).GetString();
    } else {
        m_name.SetReadOnly(TRUE);
        m_number.SetReadOnly(TRUE);
        name = size_t(m_nCurrentKey) < m_labels.size() ? m_labels[size_t(m_nCurrentKey)] : "";
        number = memberTexts(m_nCurrentKey, false);
    }
    SetDlgItemText(res::IDC_OT_NAME, name.c_str());
    SetDlgItemText(res::IDC_OT_NUMBER, number.c_str());
    enable(res::IDC_OT_CLEAR, allowed && (inUse || !key.name.empty()));
}

void COneTouchPage::SelectRow(int row) {
    CDevconsoleApp* app = ConsoleApp();
    if (!app || row < 0 || row >= m_list.GetItemCount())
        return;
    const int k = m_order[size_t(row)];
    const auto& keys = app->GetData().GetOneTouchKeys();
    // Set before the early return, so choosing the current row again still renews the Update
    // button.
    enable(res::IDC_OT_UPDATE, changesAllowed() && HoldsNoMembers(keys[size_t(k)]));
    if (row == m_nCurrentRow)
        return;
    // Row and key are stored before the calls below, so a nested call for the same row ends at the
    // check above.
    m_nCurrentRow = row;
    m_nCurrentKey = k;
    showKey();
    selectOnly(m_nCurrentRow);
}

void COneTouchPage::Change() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    CString nameText, numberText;
    GetDlgItemText(res::IDC_OT_NAME, nameText);
    GetDlgItemText(res::IDC_OT_NUMBER, numberText);
    const std::string name = nameText.GetString(), number = numberText.GetString();
    CDeviceData& data = app->GetData();
    auto& keys = data.GetOneTouchKeys();
    if (m_nCurrentKey < 0 || size_t(m_nCurrentKey) >= keys.size())
        return;
    ONETOUCHKEY& key = keys[size_t(m_nCurrentKey)];
    // Both length limits are inclusive: with a number length of 32, 32 characters pass and 33 are
    // refused with a beep.
    if (number.empty()) {
        app->ShowMessage(res::IDS_ERRMSG_NOTEL, MB_ICONINFORMATION);
    } else if (int(number.size()) > data.GetNumberLength() ||
               int(name.size()) > data.GetNameLength()) {
        MessageBeep(0);
    } else if (name != key.name || number != key.number) {
        key.name = name;
        key.number = number;
        key.changed = 1;
        // showKey() takes its texts from these cells, so they must be written before it runs.
        m_list.SetItemText(m_nCurrentRow, 1, name.c_str());
        m_list.SetItemText(m_nCurrentRow, 2, number.c_str());
        showKey();
        setListModified();
        return;
    }
    // A refused or unchanged input: the fields show the stored key again.
    showKey();
}

void COneTouchPage::Delete() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    // This takes the key index, not the row; the two differ once the list is sorted. The full
    // refill that follows also renews the broadcast rows, whose texts come from their members.
    ClearOneTouchKey(app->GetData(), m_nCurrentKey);
    showKeys();
    setListModified();
}

// Cancelling the dialog leaves the changed mark and the list as they were.
void COneTouchPage::Broadcast() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app || m_nCurrentKey < 0 || m_nCurrentKey >= app->GetData().GetBroadcastCount())
        return;
    CBroadcastDlg dialog(this, m_nCurrentKey);
    if (dialog.DoModal() != IDOK)
        return;
    app->GetData().GetOneTouchKeys()[size_t(m_nCurrentKey)].changed = 1;
    showKeys();
    setListModified();
}

void COneTouchPage::SortByColumn(int column) {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    m_nSortKey = NextSortKey(m_nSortKey, column);
    const auto& keys = app->GetData().GetOneTouchKeys();
    // Sorts the present order, so rows that compare equal keep their sequence from the previous
    // sort. fill() then keeps this order, or replaces it with key order when the sort key is 0.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&](int a, int b) { return CompareOneTouch(keys, a, b, m_nSortKey) < 0; });
    fill();
    selectOnly(m_nCurrentRow);
}

BOOL COneTouchPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case res::IDC_OT_BROAD:
            Broadcast();
            return TRUE;
        case res::IDC_OT_UPDATE:
            Change();
            return TRUE;
        case res::IDC_OT_CLEAR:
            Delete();
            return TRUE;
        default:
            break;
        }
    }
    // Entering a field starts an edit: Update becomes available and Clear is off until showKey()
    // sets it again. Keys in broadcast use are left out, as their number field shows members.
    if (code == EN_SETFOCUS && (id == res::IDC_OT_NAME || id == res::IDC_OT_NUMBER)) {
        CDevconsoleApp* app = ConsoleApp();
        const auto* keys = app ? &app->GetData().GetOneTouchKeys() : nullptr;
        if (keys && changesAllowed() && m_nCurrentKey >= 0 &&
            size_t(m_nCurrentKey) < keys->size() &&
            !InBroadcastUse((*keys)[size_t(m_nCurrentKey)])) {
            enable(res::IDC_OT_UPDATE, true);
            enable(res::IDC_OT_CLEAR, false);
        }
    }
    return CConsoleListPage::OnCommand(wParam, lParam);
}

LRESULT COneTouchPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        // A key registered from the caller-ID page, or a list the directory page shortened,
        // shows on the next paint.
        if (CDevconsoleApp* app = ConsoleApp(); app && app->m_nRefreshOneTouch) {
            // Cleared before the refill, so that a paint caused by showKeys() does not refill the
            // list again.
            app->m_nRefreshOneTouch = 0;
            showKeys();
        }
    }
    return CConsoleListPage::WindowProc(msg, wParam, lParam);
}

// CRCPropSheet::DoApply() takes a zero result as a failed write and keeps the sheet open.
BOOL COneTouchPage::OnApply() {
    return applyWrite(1);
}
