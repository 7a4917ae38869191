/*
 * Lets the user pick a destination from the entries built out of the dial tables. m_entries keeps
 * its order for the dialog's whole life; each list row carries the index of its entry as item
 * data, and sorting moves only the rows. m_currentRow is therefore a position on screen and
 * m_chosenEntry an index into m_entries, and the two must not be mixed. OnOK copies the chosen
 * entry to m_chosen for the caller.
 */
#include "fax/telesend/dial_entry_dialog.h"

using namespace orvia::faxapp;

namespace {
constexpr UINT kChooserNameTitle = 16011, kChooserNumberTitle = 16012;
} // namespace

BEGIN_MESSAGE_MAP(CDialEntryDlg, CHelpTopicDialog)
ON_NOTIFY(LVN_ITEMCHANGED, CDialEntryDlg::kList, OnItemChanged)
ON_NOTIFY(LVN_COLUMNCLICK, CDialEntryDlg::kList, OnColumnClick)
ON_NOTIFY(NM_DBLCLK, CDialEntryDlg::kList, OnDblClk)
END_MESSAGE_MAP()

CDialEntryDlg::CDialEntryDlg(CWnd* owner, FaxDialTables& tables, TextLoader texts,
                             std::function<bool()> readLists)
    : CHelpTopicDialog(IDD, owner, orvia::telesend::kHelpTopicBase + IDD), m_tables(tables),
      m_texts(std::move(texts)), m_readLists(std::move(readLists)) {}

void CDialEntryDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kList, m_list);
}

BOOL CDialEntryDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Must come before BuildDestChoices, which works on the tables this call fills. On failure the
    // dialog closes without a further message.
    if (m_readLists && !m_readLists()) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    m_list.InsertColumn(0, m_texts(kChooserNameTitle).c_str(), LVCFMT_LEFT, 120);
    m_list.InsertColumn(1, m_texts(kChooserNumberTitle).c_str(), LVCFMT_LEFT, 230);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT |
                            LVS_EX_HEADERDRAGDROP);
    m_sortKey = 0;
    m_entries = BuildDestChoices(m_tables, m_texts, &m_memberCounts);
    m_chosenEntry = FirstChoosable(m_entries);
    m_currentRow = 0;
    fillList();
    if (m_list.GetItemCount() == 0) {
        // With no row to choose, OK is disabled and both positions become -1, which OnOK also
        // refuses.
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->EnableWindow(FALSE);
        m_currentRow = m_chosenEntry = -1;
    }
    if (m_currentRow != -1) {
        // m_currentRow already names this row, so OnItemChanged ignores the notification;
        // m_chosenEntry has to be right beforehand.
        m_list.SetItemState(m_currentRow, LVIS_SELECTED | LVIS_FOCUSED,
                            LVIS_SELECTED | LVIS_FOCUSED);
        m_list.SetFocus();
    }
    return TRUE;
}

void CDialEntryDlg::fillList() {
    m_list.DeleteAllItems();
    int row = 0;
    // Entries without a number get no row, so row and entry index drift apart: if only entry 0 of
    // three lacks a number, rows 0 and 1 carry 1 and 2.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].number.empty())
            continue;
        const int at = m_list.InsertItem(row++, m_entries[i].name.c_str());
        m_list.SetItemData(at, DWORD_PTR(i));
        m_list.SetItemText(at, 1, m_entries[i].number.c_str());
    }
}

void CDialEntryDlg::OnItemChanged(NMHDR* header, LRESULT* result) {
    const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    const UINT wanted = LVIS_SELECTED | LVIS_FOCUSED;
    // Reacts only when a row becomes both selected and focused. The comparison with m_currentRow
    // also stops the SetItemState below from setting off the same work again.
    if ((change->uNewState & wanted) == wanted && change->iItem >= 0 &&
        change->iItem != m_currentRow) {
        m_currentRow = change->iItem;
        m_chosenEntry = int(m_list.GetItemData(m_currentRow));
        m_list.SetItemState(m_currentRow, wanted, wanted);
    }
    *result = 0;
}

// Receives the item data of two rows, that is their entry indexes, and the dialog as the third
// argument. An index out of range compares as equal.
int CALLBACK CDialEntryDlg::compareEntries(LPARAM a, LPARAM b, LPARAM dialog) {
    const auto* self = reinterpret_cast<const CDialEntryDlg*>(dialog);
    const auto ia = std::size_t(a), ib = std::size_t(b);
    if (ia >= self->m_entries.size() || ib >= self->m_entries.size())
        return 0;
    return CompareChoices(self->m_entries[ia], int(ia), self->m_entries[ib], int(ib),
                          self->m_sortKey);
}

void CDialEntryDlg::OnColumnClick(NMHDR* header, LRESULT* result) {
    m_sortKey = NextSortKey(m_sortKey, reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    m_list.SendMessage(LVM_SORTITEMS, WPARAM(this), reinterpret_cast<LPARAM>(&compareEntries));
    // The selected row may have moved in the sort, so its position is read again. m_chosenEntry
    // stays valid because it does not depend on the row order.
    m_currentRow = m_list.GetNextItem(-1, LVNI_SELECTED);
    *result = 0;
}

void CDialEntryDlg::OnOK() {
    if (m_chosenEntry < 0 || m_chosenEntry >= int(m_entries.size()))
        return;
    m_chosen = m_entries[std::size_t(m_chosenEntry)];
    EndDialog(IDOK);
}

void CDialEntryDlg::OnDblClk(NMHDR*, LRESULT* result) {
    OnOK();
    *result = 0;
}
