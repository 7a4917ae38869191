/*
 * Edits the member list of one broadcast key on a working copy, which reaches the device data only
 * when OK is pressed. Entries live in two vectors, candidates and slots, whose indexes stay fixed
 * while the dialog is open; two order vectors map list rows to those indexes, so sorting moves
 * rows but never entries. Each selection is therefore kept twice, as a row and as an entry index,
 * and both must change together. Clicks and list notifications arrive through OnCommand and
 * OnNotify, which call the public methods; these update the state first and then the controls.
 */
#include "remote/devconsole/ui/broadcast_dlg.h"

#include "remote/devconsole/list_order.h"
#include "remote/devconsole/ui/console_app.h"
#include "remote/devconsole/ui/console_resources.h"
#include "remote/devconsole/ui/ini_layout.h"

#include "platform/mfc/ddx.h"

#include <algorithm>
#include <iterator>

using namespace orvia::devconsole;

CBroadcastDlg::CBroadcastDlg(CWnd* parent, int key)
    : CDialog(res::IDD_BROADCAST, parent), m_nKey(key) {}

void CBroadcastDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, res::IDC_BC_CANDIDATES, m_candidateList);
    DDX_Control(dx, res::IDC_BC_MEMBERS, m_memberList);
}

bool CBroadcastDlg::changesAllowed() {
    CDevconsoleApp* app = ConsoleApp();
    return app && app->GetLink().IsChangesAllowed();
}

// Key numbers start at 0, so the last key is the count minus one: with 3 broadcast keys only key 2
// takes typed numbers. Without an application object the answer is false.
bool CBroadcastDlg::isManualKey() {
    CDevconsoleApp* app = ConsoleApp();
    return app && app->GetData().GetBroadcastCount() == m_nKey + 1;
}

void CBroadcastDlg::enable(int id, bool enabled) {
    if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(enabled);
}

// Row -1 in the first call means all rows, so the old selection is cleared before the new one is
// set; a negative row just leaves nothing selected. Setting the state sends notifications back
// into OnNotify, so callers store the new row before calling this, and the row comparison in
// SelectCandidate and SelectMember then ends the recursion.
void CBroadcastDlg::select(CListCtrl& list, int row) {
    list.SetItemState(-1, 0, LVIS_SELECTED);
    if (row >= 0)
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

BOOL CBroadcastDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyIniLayout(*this, "IDD_BROADCAST",
                   {{res::IDC_BC_CANDIDATES, "IDC_L_IN"},
                    {res::IDC_BC_ARROW, "IDC_B_ARROW"},
                    {res::IDC_BC_MEMBERS, "IDC_L_OUT"},
                    {res::IDC_BC_REMOVE, "IDC_B_REMOVE"},
                    {IDOK, "IDOK"},
                    {IDCANCEL, "IDCANCEL"},
                    {res::IDC_BC_INGROUP, "IDC_S_IN"},
                    {res::IDC_BC_OUTGROUP, "IDC_S_OUT"},
                    {res::IDC_BC_NUMBER, "IDC_E_TEL"},
                    {res::IDC_BC_TELLABEL, "IDC_S_TELNO"}},
                   m_dialogFont);
    // The arrow shows its bitmaps, sized to them.
    if (m_arrow.SubclassDlgItem(res::IDC_BC_ARROW, this) &&
        m_arrow.LoadBitmaps(res::IDB_ARROW, res::IDB_ARROW_PRESSED, res::IDB_ARROW_FOCUSED,
                            res::IDB_ARROW_DISABLED))
        m_arrow.SizeToContent();
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return TRUE;
    CDeviceData& data = app->GetData();
    // The size is in tenths of a point, so 90 is 9 points.
    m_listFont.CreatePointFont(90, app->LoadText(res::IDS_HEADER_FONT));
    CResIni& ini = app->GetResIni();
    // The texts and widths here are defaults, used when the INI has no entry for the column or an
    // empty heading.
    struct ColumnOf {
        CListCtrl* list;
        const char* key;
        const char* text;
        int width;
    } columns[] = {{&m_candidateList, "IDC_LISTIN_NAME", "Name", 110},
                   {&m_candidateList, "IDC_LISTIN_TELNUM", "Tel No.", 100},
                   {&m_memberList, "IDC_LISTOUT_NAME", "Name", 110},
                   {&m_memberList, "IDC_LISTOUT_TELNUM", "Tel No.", 100}};
    for (size_t i = 0; i < std::size(columns); ++i) {
        const ColumnOf& c = columns[i];
        _column_info info{};
        // The table holds two columns for each list in turn, so i = 0 to 3 gives the positions 0,
        // 1, 0, 1.
        const int at = int(i % 2);
        if (ini.SetListColumn({0, "IDD_BROADCAST", c.key}, &info) && info.text[0])
            c.list->InsertColumn(at, info.text, LVCFMT_LEFT, info.width);
        else
            c.list->InsertColumn(at, c.text, LVCFMT_LEFT, c.width);
    }
    for (CListCtrl* list : {&m_candidateList, &m_memberList}) {
        list->SetFont(&m_listFont);
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT |
                               LVS_EX_HEADERDRAGDROP);
    }
    const bool allowed = changesAllowed();
    // The first candidate with a number becomes the current one. Since rows show only candidates
    // with numbers, it is row 0, even if its index in m_candidates is higher.
    m_candidates = BroadcastCandidates(data);
    m_nCandidate = -1;
    for (size_t c = 0; c < m_candidates.size(); ++c)
        if (!m_candidates[c].number.empty()) {
            m_nCandidate = int(c);
            break;
        }
    m_nCandidateRow = allowed ? 0 : -1;
    fillCandidates();
    // With no rows there is nothing the arrow could add, so both halves of the selection are
    // cleared.
    if (m_candidateList.GetItemCount() == 0)
        m_nCandidate = m_nCandidateRow = -1;
    updateArrow();
    select(m_candidateList, m_nCandidateRow);

    // The slots keep their positions, and a slot with code 0 is free. Filling the list comes
    // before the selection is read, because the slot of row 0 is taken from the item data that
    // fillMembers stores.
    m_slots = BroadcastSlots(data, m_nKey, app->LoadText(res::IDS_MANUAL).GetString());
    fillMembers();
    if (m_memberList.GetItemCount() > 0) {
        m_nMemberRow = 0;
        m_nSlot = int(m_memberList.GetItemData(0));
    } else {
        m_nMemberRow = m_nSlot = -1;
    }
    updateStates();
    select(m_memberList, m_nMemberRow);

    // The filter's rules are set before the control is subclassed, so they already hold for the
    // first key typed. The two callbacks ask the device data each time instead of keeping the
    // values of this moment.
    m_number.m_nKind = FilterRules::kPhone;
    m_number.m_bGroupedLength = 1;
    m_number.m_nMaximum = data.GetNumberLength();
    m_number.charList = [&data] { return data.GetCharList(); };
    m_number.codeType = [&data] { return data.GetCodeType(); };
    m_number.SubclassDlgItem(res::IDC_BC_NUMBER, this);
    if (!isManualKey()) {
        enable(res::IDC_BC_TELLABEL, false);
        enable(res::IDC_BC_NUMBER, false);
    }
    // This comes after updateStates, which would otherwise enable some of these controls again.
    // The members list is left enabled so that it can still be scrolled and read.
    if (!allowed) {
        // Without the device's password the members are only shown.
        for (int id : {res::IDC_BC_INGROUP, res::IDC_BC_CANDIDATES, res::IDC_BC_TELLABEL,
                       res::IDC_BC_NUMBER, res::IDC_BC_REMOVE, int(IDOK)})
            enable(id, false);
        if (CWnd* arrow = GetDlgItem(res::IDC_BC_ARROW))
            arrow->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// Candidates with a number, members in occupied slots; a sorted list keeps its order.
void CBroadcastDlg::fillCandidates() {
    // Without a sort the order is rebuilt in the order of m_candidates. With one, the order
    // already sorted by SortCandidates is kept, which works because the candidates do not change
    // after the dialog opens.
    if (m_nCandidateSort == 0 || m_candidateOrder.empty()) {
        m_candidateOrder.clear();
        for (size_t c = 0; c < m_candidates.size(); ++c)
            if (!m_candidates[c].number.empty())
                m_candidateOrder.push_back(int(c));
    }
    m_candidateList.DeleteAllItems();
    for (size_t row = 0; row < m_candidateOrder.size(); ++row) {
        const BroadcastEntry& e = m_candidates[size_t(m_candidateOrder[row])];
        m_candidateList.InsertItem(int(row), e.name.c_str());
        m_candidateList.SetItemText(int(row), 1, e.number.c_str());
        // The item data holds the index into m_candidates, not the row.
        m_candidateList.SetItemData(int(row), DWORD_PTR(m_candidateOrder[row]));
    }
}

void CBroadcastDlg::fillMembers() {
    // Slots do change, so a sorted order is not simply kept: slots that have become free are
    // dropped from it, while the remaining rows stay in sequence. Unsorted, the rows follow the
    // slot numbers.
    if (m_nMemberSort == 0) {
        m_memberOrder.clear();
        for (size_t u = 0; u < m_slots.size(); ++u)
            if (m_slots[u].code != 0)
                m_memberOrder.push_back(int(u));
    } else {
        std::erase_if(m_memberOrder, [&](int u) { return m_slots[size_t(u)].code == 0; });
    }
    m_memberList.DeleteAllItems();
    for (size_t row = 0; row < m_memberOrder.size(); ++row) {
        const BroadcastEntry& e = m_slots[size_t(m_memberOrder[row])];
        m_memberList.InsertItem(int(row), e.name.c_str());
        m_memberList.SetItemText(int(row), 1, e.number.c_str());
        m_memberList.SetItemData(int(row), DWORD_PTR(m_memberOrder[row]));
    }
}

// Fewer rows than slots means that at least one slot is free, since each occupied slot has one
// row.
void CBroadcastDlg::updateArrow() {
    enable(res::IDC_BC_ARROW,
           m_nCandidate >= 0 && m_memberList.GetItemCount() < int(m_slots.size()));
}

// The arrow works while a slot is free and there is something to add, either a current candidate
// or, on the manual key, a number that may be typed. So on the manual key with no candidates both
// arrow and number field stay enabled, and on other keys both are off. When all slots are taken,
// both are off for every key. Remove needs a selected member and permission to change.
void CBroadcastDlg::updateStates() {
    const bool full = m_memberList.GetItemCount() >= int(m_slots.size());
    bool arrow = true, typed = isManualKey();
    if (m_nCandidate < 0 || full) {
        arrow = typed = isManualKey() && !full;
    }
    enable(res::IDC_BC_ARROW, arrow);
    enable(res::IDC_BC_TELLABEL, typed);
    enable(res::IDC_BC_NUMBER, typed);
    enable(res::IDC_BC_REMOVE, m_nSlot >= 0 && changesAllowed());
}

void CBroadcastDlg::Add() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    CString typedText;
    GetDlgItemText(res::IDC_BC_NUMBER, typedText);
    const std::string typed = typedText.GetString();
    std::string number;
    // A typed number wins over the selected candidate, which is used only when the field is empty.
    if (typed.empty()) {
        if (m_nCandidate < 0)
            return;
        number = m_candidates[size_t(m_nCandidate)].number;
    } else {
        // Typed numbers are for the last broadcast key only, and fit the device's length.
        if (!isManualKey() || int(typed.size()) > app->GetData().GetNumberLength())
            return;
        number = typed;
    }
    // Checked for typed and chosen numbers alike, and before anything is changed, so a refused
    // number stays in the field for correction.
    if (NumberAmongMembers(m_slots, number)) {
        app->ShowMessage(res::IDS_ERRMSG_SAMETEL, MB_ICONINFORMATION);
        return;
    }
    // The first gap is filled, but the new row goes to the end of the list. With slots 0 and 2
    // taken, the member gets slot 1 and appears as the third row, until the list is filled again.
    auto free = std::find_if(m_slots.begin(), m_slots.end(),
                             [](const BroadcastEntry& e) { return e.code == 0; });
    if (free == m_slots.end())
        return;
    m_nSlot = int(free - m_slots.begin());
    if (!typed.empty()) {
        // A typed member has no key or directory entry of its own, so its code is computed from
        // the counts: with 40 one-touch keys and 100 directory entries it is 256 + 40 + 100 = 396.
        // Being nonzero, it marks the slot as occupied.
        CDeviceData& data = app->GetData();
        *free = {std::uint16_t(256 + data.GetOneTouchCount() + data.GetDirectoryCount()),
                 app->LoadText(res::IDS_MANUAL).GetString(), typed};
        // Emptying the field lets the next press of the arrow use the candidate again; the focus
        // stays here for typing several numbers in a row.
        SetDlgItemText(res::IDC_BC_NUMBER, "");
        m_number.SetFocus();
    } else {
        *free = m_candidates[size_t(m_nCandidate)];
    }
    // The row count before the insertion is the index of the new last row. The order vector grows
    // by the same entry, so row and position in it stay equal.
    m_nMemberRow = m_memberList.GetItemCount();
    m_memberOrder.push_back(m_nSlot);
    m_memberList.InsertItem(m_nMemberRow, free->name.c_str());
    m_memberList.SetItemText(m_nMemberRow, 1, free->number.c_str());
    m_memberList.SetItemData(m_nMemberRow, DWORD_PTR(m_nSlot));
    updateStates();
    select(m_memberList, m_nMemberRow);
    m_memberList.EnsureVisible(m_nMemberRow, FALSE);
}

void CBroadcastDlg::Remove() {
    if (m_nSlot < 0 || m_nMemberRow < 0)
        return;
    // The slot is emptied in place, not erased, because m_memberOrder and the item data refer to
    // the other slots by index.
    m_slots[size_t(m_nSlot)] = {};
    m_memberList.DeleteItem(m_nMemberRow);
    m_memberOrder.erase(m_memberOrder.begin() + m_nMemberRow);
    const int rows = m_memberList.GetItemCount();
    if (rows > 0) {
        // The selection stays on the same row, which now shows the next member, and moves up only
        // when the last row went: removing row 2 of 3 selects row 1, removing row 0 selects the
        // new row 0.
        if (m_nMemberRow >= rows)
            --m_nMemberRow;
        m_nSlot = m_memberOrder[size_t(m_nMemberRow)];
    } else {
        m_nMemberRow = m_nSlot = -1;
    }
    updateStates();
    select(m_memberList, m_nMemberRow);
}

// A row that is out of range or already current is ignored. The second case also stops the
// notifications that select causes here from coming round again.
void CBroadcastDlg::SelectCandidate(int row) {
    if (row < 0 || row >= m_candidateList.GetItemCount() || row == m_nCandidateRow)
        return;
    m_nCandidateRow = row;
    m_nCandidate = m_candidateOrder[size_t(row)];
    updateArrow();
    select(m_candidateList, row);
}

// Unlike a candidate, a member affects the Remove button, so all the states are updated and not
// just the arrow.
void CBroadcastDlg::SelectMember(int row) {
    if (row < 0 || row >= m_memberList.GetItemCount() || row == m_nMemberRow)
        return;
    m_nMemberRow = row;
    m_nSlot = m_memberOrder[size_t(row)];
    updateStates();
    select(m_memberList, row);
}

// The next sort key depends on the previous one and the clicked column. Equal entries keep their
// present sequence because the sort is stable. The current candidate is remembered by index, so
// its new row is looked up after the list is refilled.
void CBroadcastDlg::SortCandidates(int column) {
    m_nCandidateSort = NextDirectorySortKey(m_nCandidateSort, column);
    std::stable_sort(m_candidateOrder.begin(), m_candidateOrder.end(), [&](int a, int b) {
        return CompareBroadcastEntries(m_candidates, a, b, m_nCandidateSort) < 0;
    });
    fillCandidates();
    m_nCandidateRow = -1;
    for (size_t row = 0; row < m_candidateOrder.size(); ++row)
        if (m_candidateOrder[row] == m_nCandidate)
            m_nCandidateRow = int(row);
    select(m_candidateList, m_nCandidateRow);
}

// Works like SortCandidates, on the slots. If no member is selected, m_nSlot is -1, matches no
// entry, and the list stays without a selection.
void CBroadcastDlg::SortMembers(int column) {
    m_nMemberSort = NextDirectorySortKey(m_nMemberSort, column);
    std::stable_sort(m_memberOrder.begin(), m_memberOrder.end(), [&](int a, int b) {
        return CompareBroadcastEntries(m_slots, a, b, m_nMemberSort) < 0;
    });
    fillMembers();
    m_nMemberRow = -1;
    for (size_t row = 0; row < m_memberOrder.size(); ++row)
        if (m_memberOrder[row] == m_nSlot)
            m_nMemberRow = int(row);
    select(m_memberList, m_nMemberRow);
}

// Here the working copy is written to the device data; leaving the dialog any other way drops the
// changes. Without permission the dialog neither stores nor closes.
void CBroadcastDlg::OnOK() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app || !changesAllowed())
        return;
    StoreBroadcastSlots(app->GetData(), m_nKey, m_slots);
    CDialog::OnOK();
}

BOOL CBroadcastDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case res::IDC_BC_ARROW:
            Add();
            return TRUE;
        case res::IDC_BC_REMOVE:
            Remove();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// The list view fields of the notification are read only after its code has been checked, as other
// notifications carry a different or shorter structure. Both the changing and the changed message
// lead to the selection; the second finds the row already current and does nothing. Rows that lose
// their selection are skipped, since only the new state is tested.
BOOL CBroadcastDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header) {
        const auto* item = reinterpret_cast<const NMLISTVIEW*>(lParam);
        const int id = int(header->idFrom);
        const bool candidates = id == res::IDC_BC_CANDIDATES, members = id == res::IDC_BC_MEMBERS;
        if (header->code == LVN_COLUMNCLICK && (candidates || members)) {
            candidates ? SortCandidates(item->iSubItem) : SortMembers(item->iSubItem);
            return TRUE;
        }
        if ((header->code == LVN_ITEMCHANGING || header->code == LVN_ITEMCHANGED) &&
            (item->uNewState & LVIS_SELECTED)) {
            if (candidates)
                SelectCandidate(item->iItem);
            else if (members)
                SelectMember(item->iItem);
        }
        if (candidates && header->code == NM_SETFOCUS) {
            // The arrow then adds the selected candidate.
            SetDlgItemText(res::IDC_BC_NUMBER, "");
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
