// The pages' lists and their apply steps.
#include "remote/devconsole/ui/console_pages.h"

#include "remote/devconsole/date_time.h"
#include "remote/devconsole/list_order.h"
#include "remote/devconsole/ui/console_app.h"
#include "remote/devconsole/ui/console_resources.h"
#include "remote/devconsole/ui/ini_layout.h"
#include "remote/devconsole/ui/prop_sheet.h"

#include "platform/mfc/file_dialog.h"
#include "platform/mfc/msgbox.h"

#include <algorithm>
#include <cstdio>

using namespace orvia::devconsole;

// Configures both edit controls completely before SubclassDlgItem routes their messages through
// the filter. The callbacks hold a copy of the data pointer, not of the data, so they read the
// current character list and code type whenever they are called, and the application object must
// outlive the two controls. Without an application the limits are 0 and the callbacks return an
// empty list and 0.
void AttachEntryFields(CWnd* parent, CFilterEdit& name, int nameId, CFilterEdit& number,
                       int numberId) {
    CDevconsoleApp* app = ConsoleApp();
    CDeviceData* data = app ? &app->GetData() : nullptr;
    auto device = [data](FilterRules& f) {
        f.charList = [data] { return data ? data->GetCharList() : std::string(); };
        f.codeType = [data] { return data ? data->GetCodeType() : 0; };
    };
    name.m_nKind = FilterRules::kDeviceText;
    name.m_nMaximum = data ? data->GetNameLength() : 0;
    device(name);
    name.SubclassDlgItem(nameId, parent);
    number.m_nKind = FilterRules::kPhone;
    number.m_bGroupedLength = 1;
    number.m_nMaximum = data ? data->GetNumberLength() : 0;
    device(number);
    number.SubclassDlgItem(numberId, parent);
}

// Stores what OnInitDialog needs later; no window exists yet. The section names the layout in the
// language INI, and the columns carry the texts and widths used where that INI has none.
CConsoleListPage::CConsoleListPage(UINT templateId, const char* section, int listId,
                                   std::vector<Column> columns)
    : CPropertyPage(templateId), m_section(section), m_listId(listId),
      m_columns(std::move(columns)) {}

void CConsoleListPage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, m_listId, m_list);
}

BOOL CConsoleListPage::OnInitDialog() {
    // The base call runs DoDataExchange, which binds m_list to the control. The list must not be
    // touched before this line.
    CPropertyPage::OnInitDialog();
    // A nonzero save kind marks a page with a Save As button, which then gets its place and text
    // from the INI. Derived constructors must therefore set m_nSaveKind before the dialog is
    // created.
    if (m_nSaveKind)
        ApplyIniLayout(*this, m_section, {{res::IDC_B_SAVEAS, "IDC_B_SAVEAS"}}, m_pageFont);
    else
        ApplyIniLayout(*this, m_section, {}, m_pageFont);
    CResIni* ini = ConsoleApp() ? &ConsoleApp()->GetResIni() : nullptr;
    // The new styles are added to those already set. Dragging a header changes just the display
    // order: the subitem index of a column stays the same, so sorting by a clicked column still
    // works after a drag.
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT |
                            LVS_EX_HEADERDRAGDROP);
    int index = 0;
    for (const Column& c : m_columns) {
        _column_info info{};
        // The INI's column wins when it exists and has a text; otherwise the constructor's text
        // and width are used. Both branches advance index, so the column order is that of
        // m_columns, which is also the order of the cells from rows().
        if (ini && ini->SetListColumn({0, m_section, c.key}, &info) && info.text[0])
            m_list.InsertColumn(index++, info.text, LVCFMT_LEFT, info.width);
        else
            m_list.InsertColumn(index++, c.text, LVCFMT_LEFT, c.width);
    }
    Fill();
    return TRUE;
}

// Rebuilds the list from rows(), which the derived page supplies. Deleting the rows also drops
// their item data, and Fill does not set it again: fill() and fillSorted() store the entry indexes
// after calling it. Selection is lost too, so callers that need one follow with selectOnly().
void CConsoleListPage::Fill() {
    m_list.DeleteAllItems();
    int row = 0;
    for (const auto& cells : rows()) {
        // The row has to be inserted with its first cell before the other cells can be set as its
        // subitems.
        m_list.InsertItem(row, cells.empty() ? "" : cells[0].c_str());
        for (size_t c = 1; c < cells.size(); ++c)
            m_list.SetItemText(row, int(c), cells[c].c_str());
        ++row;
    }
}

// Sends the lists of one kind to the device and clears the modified marks of the program and the
// page when that worked. On failure both marks stay, so the changes still count as unsaved, and
// the FALSE that OnApply passes on tells the property sheet that the apply did not succeed.
BOOL CConsoleListPage::applyWrite(int kind) {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return FALSE;
    if (!app->GetLink().WriteDeviceData(kind)) {
        // A value refused here never reached the device: that is not a connection failure.
        if (app->GetLink().GetLastResult() == CDeviceLink::kRefused)
            app->ReportRefusedItem(app->GetLink().GetFailedItem());
        else
            app->ReportDeviceError(app->GetLink().GetLastResult());
        return FALSE;
    }
    app->SetModified(0);
    SetModified(FALSE);
    return TRUE;
}

BOOL CConsoleListPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (m_nSaveKind && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == res::IDC_B_SAVEAS) {
        saveList(m_nSaveKind);
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// Supplies the data model with the user interface it needs for saving: INI values, texts, the file
// dialog, the append question and the error box. The data model thus runs the save without knowing
// about windows. The callbacks hold pointers to the application and this page, so they are meant
// for the duration of this call.
BOOL CConsoleListPage::saveList(int kind) {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return FALSE;
    ListFileHost host;
    host.iniValue = [app](const char* section, const char* key) {
        char value[518] = {};
        app->GetResIni().IniReadString(section, key, "", value, sizeof value);
        return std::string(value);
    };
    host.text = [app](unsigned id) { return std::string(app->LoadText(id).GetString()); };
    host.saveDialog = [this, app](const std::string& defaultName) {
        const CString filter = app->LoadText(res::IDS_JN_FILES);
        CFileDialog dialog(FALSE, "txt", defaultName.c_str(),
                           OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, filter,
                           this);
        dialog.m_ofn.lpstrTitle = app->LoadText(res::IDS_JN_SAVEAS_TITLE).GetString();
        // An empty string stands for a cancelled dialog.
        return dialog.DoModal() == IDOK ? std::string(dialog.GetPathName().GetString())
                                        : std::string();
    };
    host.askAppend = [app] {
        return app->ShowMessage(res::IDS_MSG_ADDSAVE, MB_ICONQUESTION | MB_YESNO) == IDYES;
    };
    host.fileError = [app](const std::string& text) {
        HWND owner = app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
        ::MessageBox(owner, text.c_str(), app->LoadText(res::IDS_CAPTION), MB_ICONINFORMATION);
    };
    host.usesCallDisplay = app->UsesCallDisplay() != FALSE;
    return app->GetData().SaveListAs(kind, host);
}

bool CConsoleListPage::changesAllowed() {
    CDevconsoleApp* app = ConsoleApp();
    return app && app->GetLink().IsChangesAllowed();
}

void CConsoleListPage::enable(int id, bool enabled) {
    if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(enabled);
}

void CConsoleListPage::selectOnly(int row) {
    // Index -1 addresses all rows, which clears any earlier selection first. With a negative row
    // the function stops there and nothing is selected. Setting the state sends item-changed
    // notices back to the page, so callers update m_nCurrentRow beforehand and the handler finds
    // nothing new to do.
    m_list.SetItemState(-1, 0, LVIS_SELECTED);
    if (row >= 0)
        m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Marks a change in three places: the program-wide flag, the notice that makes the OneTouch page
// refresh, and the page itself, which enables the sheet's Apply button.
void CConsoleListPage::setListModified() {
    if (CDevconsoleApp* app = ConsoleApp()) {
        app->SetModified(1);
        app->m_nRefreshOneTouch = 1;
    }
    SetModified(TRUE);
}

BOOL CConsoleListPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The sender is checked first because lParam may be read as a list view structure only when
    // the notice comes from the list. The fields are then read after the code is known, since
    // iSubItem and uNewState have a meaning just for their own notices.
    if (header && int(header->idFrom) == m_listId) {
        const auto* item = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (header->code == LVN_COLUMNCLICK && columnClicked(item->iSubItem))
            return TRUE;
        if (header->code == NM_DBLCLK &&
            rowDoubleClicked(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem))
            return TRUE;
        // Changing and changed both arrive for one selection, so rowSelected may be called twice
        // with the same row and has to tolerate that. Deselection is filtered out by the test of
        // the new state.
        if ((header->code == LVN_ITEMCHANGING || header->code == LVN_ITEMCHANGED) &&
            (item->uNewState & LVIS_SELECTED))
            rowSelected(item->iItem);
    }
    return CPropertyPage::OnNotify(wParam, lParam, result);
}

// Finds the row that shows an entry, or -1 when it is not listed. With the order {4, 2, 7}, entry
// 2 is in row 1 and entry 5 gives -1.
int CConsoleListPage::rowOf(const std::vector<int>& order, int entry) {
    int row = -1;
    for (size_t r = 0; r < order.size(); ++r)
        if (order[r] == entry)
            row = int(r);
    return row;
}

// ---- OneTouch ----

// ---- Directory ----

CJogDialPage::CJogDialPage()
    : CConsoleListPage(res::IDD_JOGDIAL, "IDD_PROPPAGE_JOGDIAL", res::IDC_L_JOGDIAL,
                       {{"IDC_LIST_NAME", "Name", 200}, {"IDC_LIST_TELNUM", "Tel No.", 210}}) {}

void CJogDialPage::setFieldsWritable(bool writable) {
    m_name.SetReadOnly(!writable);
    m_number.SetReadOnly(!writable);
}

BOOL CJogDialPage::OnInitDialog() {
    CConsoleListPage::OnInitDialog();
    ApplyIniLayout(*this, GetSection(),
                   {{res::IDC_L_JOGDIAL, "IDC_L_JOGDIAL"},
                    {res::IDC_JG_NAMELABEL, "IDC_S_NAME"},
                    {res::IDC_JG_NAME, "IDC_E_NAME"},
                    {res::IDC_JG_TELLABEL, "IDC_S_TELNO"},
                    {res::IDC_JG_NUMBER, "IDC_E_TEL"},
                    {res::IDC_B_DELETE, "IDC_B_DELETE"},
                    {res::IDC_JG_NEW, "IDC_B_NEW"},
                    {res::IDC_JG_CHANGE, "IDC_B_UPDATE"},
                    {res::IDC_JG_CANCEL, "IDC_B_NEWCANCEL"}},
                   m_pageFont);
    // The fields must be attached before setFieldsWritable() below, which works on m_name and
    // m_number.
    AttachEntryFields(this, m_name, res::IDC_JG_NAME, m_number, res::IDC_JG_NUMBER);
    // The first OnSetActive sorts by this key; the list is still empty at this point unless
    // m_order was filled earlier.
    m_nSortKey = 1;
    if (!changesAllowed()) {
        // The device holds no password: the entries are shown, not changed.
        setFieldsWritable(false);
        for (int id : {res::IDC_JG_NEW, res::IDC_JG_CHANGE, res::IDC_B_DELETE, res::IDC_JG_CANCEL})
            enable(id, false);
    }
    return TRUE;
}

std::vector<std::vector<std::string>> CJogDialPage::rows() {
    std::vector<std::vector<std::string>> out;
    if (CDevconsoleApp* app = ConsoleApp()) {
        const auto& entries = app->GetData().GetDirectory();
        // m_order holds indexes into the directory, one per row. They are used unchecked, so the
        // directory must not shrink while the page keeps its order.
        for (int d : m_order)
            out.push_back({entries[size_t(d)].name, entries[size_t(d)].number});
    }
    return out;
}

// Entry order for sort key 0; otherwise the rows keep their order, without the entries that
// became empty.
void CJogDialPage::fill() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    const auto& entries = app->GetData().GetDirectory();
    // A name or a number alone is enough to keep an entry visible.
    auto used = [&](int d) {
        return !entries[size_t(d)].name.empty() || !entries[size_t(d)].number.empty();
    };
    // Key 0 collects the used entries anew. For example, if entries 0, 2 and 5 are used, m_order
    // becomes {0, 2, 5}.
    if (m_nSortKey == 0) {
        m_order.clear();
        for (int d = 0; d < int(entries.size()); ++d)
            if (used(d))
                m_order.push_back(d);
    } else {
        // This branch removes rows but does not find new ones. Code that must pick up entries
        // filled elsewhere sets the sort key to 0 for the call, as OnSetActive and the paint
        // handler do.
        std::erase_if(m_order, [&](int d) { return !used(d); });
    }
    Fill();
    // Fill() has recreated the rows, so the entry index has to be attached again.
    for (size_t row = 0; row < m_order.size(); ++row)
        m_list.SetItemData(int(row), DWORD_PTR(m_order[row]));
}

// Brings the edit fields and buttons in line with the current row. keepTexts matters when no entry
// is selected: it leaves what the user typed in place instead of emptying and locking the fields.
void CJogDialPage::showEntry(bool keepTexts) {
    if (m_nCurrentEntry < 0) {
        if (!keepTexts) {
            SetDlgItemText(res::IDC_JG_NAME, "");
            SetDlgItemText(res::IDC_JG_NUMBER, "");
            setFieldsWritable(false);
        }
        enable(res::IDC_B_DELETE, false);
        return;
    }
    // The texts come from the list's cells, not from the data model, so a caller that changes an
    // entry has to update its cells before calling this.
    SetDlgItemText(res::IDC_JG_NAME, m_list.GetItemText(m_nCurrentRow, 0));
    SetDlgItemText(res::IDC_JG_NUMBER, m_list.GetItemText(m_nCurrentRow, 1));
    if (changesAllowed()) {
        setFieldsWritable(true);
        enable(res::IDC_B_DELETE, true);
        // New is offered while the list has room. With a directory of 100 entries it is enabled at
        // 99 rows and disabled at 100.
        enable(res::IDC_JG_NEW, m_list.GetItemCount() < m_nDirectoryCount);
    }
}

// Undoes what New() did to the controls, without touching entries or the current row. It enables
// New and Delete regardless of the list; its callers run showEntry() afterwards, which adjusts the
// buttons to the selection.
void CJogDialPage::leaveNewMode() {
    CDevconsoleApp* app = ConsoleApp();
    if (app)
        SetDlgItemText(res::IDC_JG_CHANGE, app->LoadText(res::IDS_JG_CHANGE));
    enable(res::IDC_JG_NEW, true);
    enable(res::IDC_B_DELETE, true);
    setFieldsWritable(true);
    if (CWnd* cancel = GetDlgItem(res::IDC_JG_CANCEL))
        cancel->ShowWindow(SW_HIDE);
    m_list.EnableWindow(TRUE);
    m_bNewMode = 0;
}

// Rebuilds the page each time it is shown, because other pages may have filled entries meanwhile.
// It fills once in entry order to collect them, sorts by the remembered key, and fills again to
// show the result. An entry started with New is abandoned.
BOOL CJogDialPage::OnSetActive() {
    if (m_bNewMode && changesAllowed())
        leaveNewMode();
    CDevconsoleApp* app = ConsoleApp();
    const int sortKey = m_nSortKey;
    m_nDirectoryCount = app ? app->GetData().GetDirectoryCount() : 0;
    m_bNewMode = 0;
    // The remembered key is set aside because fill() collects entries from the directory for key 0
    // alone.
    m_nSortKey = 0;
    fill();
    if (m_list.GetItemCount() > 0) {
        m_nCurrentRow = 0;
        m_nSortKey = sortKey;
        if (app && m_nSortKey != 0) {
            const auto& entries = app->GetData().GetDirectory();
            std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
                return CompareDirectory(entries, a, b, m_nSortKey) < 0;
            });
            // The key is nonzero here, so this call keeps the sorted m_order and just redraws it.
            fill();
        }
        m_nCurrentEntry = m_order[0];
    } else {
        m_nCurrentRow = m_nCurrentEntry = -1;
        m_nSortKey = sortKey;
    }
    showEntry(false);
    selectOnly(m_nCurrentRow);
    return CConsoleListPage::OnSetActive();
}

void CJogDialPage::SelectRow(int row) {
    // The test for the current row makes a repeated notice for the same selection harmless,
    // including the ones selectOnly() itself triggers.
    if (row < 0 || row >= m_list.GetItemCount() || row == m_nCurrentRow)
        return;
    m_nCurrentRow = row;
    m_nCurrentEntry = m_order[size_t(row)];
    // Change stays disabled until an edit field gets the focus; OnCommand enables it then.
    enable(res::IDC_JG_CHANGE, false);
    enable(res::IDC_B_DELETE, changesAllowed());
    showEntry(false);
    selectOnly(m_nCurrentRow);
}

// Prepares the controls for typing a new entry; the directory is not touched until Change() stores
// it. The current row and entry keep their values, which is what lets CancelNew() return to the
// earlier selection.
void CJogDialPage::New() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    SetDlgItemText(res::IDC_JG_CHANGE, app->LoadText(res::IDS_OT_ADD));
    enable(res::IDC_JG_CHANGE, true);
    enable(res::IDC_JG_NEW, false);
    enable(res::IDC_B_DELETE, false);
    setFieldsWritable(true);
    SetDlgItemText(res::IDC_JG_NAME, "");
    SetDlgItemText(res::IDC_JG_NUMBER, "");
    if (CWnd* cancel = GetDlgItem(res::IDC_JG_CANCEL))
        cancel->ShowWindow(SW_SHOW);
    // The list is locked so that the selection cannot move while a new entry is typed.
    m_list.EnableWindow(FALSE);
    m_name.SetFocus();
    m_bNewMode = 1;
}

void CJogDialPage::CancelNew() {
    leaveNewMode();
    showEntry(false);
    selectOnly(m_nCurrentRow);
}

// Stores the fields into the current entry, or into the first empty one in new mode, and updates
// that single row instead of refilling the list. The row is not sorted in again: a changed entry
// keeps its place and a new one goes to the end until the next sort.
void CJogDialPage::Change() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    CString nameText, numberText;
    GetDlgItemText(res::IDC_JG_NAME, nameText);
    GetDlgItemText(res::IDC_JG_NUMBER, numberText);
    const std::string name = nameText.GetString(), number = numberText.GetString();
    if (number.empty()) {
        app->ShowMessage(res::IDS_ERRMSG_NOTEL, MB_ICONINFORMATION);
        showEntry(true);
        return;
    }
    CDeviceData& data = app->GetData();
    // The lengths count bytes and are checked against the device's limits; a text exactly at the
    // limit is accepted. After the beep the fields return to the texts of the selected row.
    if (int(number.size()) > data.GetNumberLength() || int(name.size()) > data.GetNameLength()) {
        MessageBeep(0);
        showEntry(false);
        return;
    }
    auto& entries = data.GetDirectory();
    if (m_bNewMode)
        m_nCurrentEntry = FirstEmptyEntry(entries);
    if (m_nCurrentEntry < 0 || size_t(m_nCurrentEntry) >= entries.size())
        return;
    DIRECTORYENTRY& entry = entries[size_t(m_nCurrentEntry)];
    // Equal texts end here, so pressing Change without an edit does not mark anything as modified.
    if (entry.name == name && entry.number == number) {
        showEntry(false);
        return;
    }
    entry.name = name;
    entry.number = number;
    entry.changed = 1;
    if (m_bNewMode) {
        // The row count taken before the insertion is the index of the new last row: with 5 rows,
        // 0 to 4, the entry goes to row 5. Appending to m_order below keeps that vector in step
        // with the list.
        m_nCurrentRow = m_list.GetItemCount();
        leaveNewMode();
        m_order.push_back(m_nCurrentEntry);
        m_list.InsertItem(m_nCurrentRow, name.c_str());
        m_list.SetItemText(m_nCurrentRow, 1, number.c_str());
        m_list.SetItemData(m_nCurrentRow, DWORD_PTR(m_nCurrentEntry));
        m_list.EnsureVisible(m_nCurrentRow, FALSE);
    } else {
        m_list.SetItemText(m_nCurrentRow, 0, name.c_str());
        m_list.SetItemText(m_nCurrentRow, 1, number.c_str());
    }
    // This follows the cell updates because showEntry() reads the list. It also disables New again
    // if the list has just become full.
    showEntry(false);
    selectOnly(m_nCurrentRow);
    setListModified();
}

// Empties the entry but leaves its slot in the directory, so the indexes held by the other rows
// stay valid. The list row and its place in m_order are removed together, since both are addressed
// by the same row number.
void CJogDialPage::Delete() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app || m_nCurrentEntry < 0)
        return;
    auto& entries = app->GetData().GetDirectory();
    DIRECTORYENTRY& entry = entries[size_t(m_nCurrentEntry)];
    entry.name.clear();
    entry.number.clear();
    entry.changed = 1;
    RemoveDirectoryMember(app->GetData(), m_nCurrentEntry);
    m_list.DeleteItem(m_nCurrentRow);
    m_order.erase(m_order.begin() + m_nCurrentRow);
    if (!m_order.empty()) {
        // The selection moves to the row that took the deleted one's place, or up by one if the
        // last row went. Deleting row 2 of 3 leaves 2 rows, so row 2 becomes row 1.
        if (m_nCurrentRow >= int(m_order.size()))
            --m_nCurrentRow;
        m_nCurrentEntry = m_order[size_t(m_nCurrentRow)];
    } else {
        m_nCurrentRow = m_nCurrentEntry = -1;
    }
    showEntry(false);
    selectOnly(m_nCurrentRow);
    setListModified();
}

// The next key depends on the present key and the clicked column. The stable sort leaves rows that
// compare equal in their previous order.
void CJogDialPage::SortByColumn(int column) {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    m_nSortKey = NextDirectorySortKey(m_nSortKey, column);
    const auto& entries = app->GetData().GetDirectory();
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&](int a, int b) { return CompareDirectory(entries, a, b, m_nSortKey) < 0; });
    // For a nonzero key fill() keeps the order just sorted; for key 0 it replaces it with entry
    // order. The row of the current entry is looked up afterwards because either way it may have
    // moved.
    fill();
    m_nCurrentRow = rowOf(m_order, m_nCurrentEntry);
    selectOnly(m_nCurrentRow);
}

BOOL CJogDialPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case res::IDC_JG_NEW:
            New();
            return TRUE;
        case res::IDC_JG_CHANGE:
            Change();
            return TRUE;
        case res::IDC_B_DELETE:
            Delete();
            return TRUE;
        case res::IDC_JG_CANCEL:
            CancelNew();
            return TRUE;
        default:
            break;
        }
    }
    // Entering a field starts an edit: Change becomes available if changes are allowed, and Delete
    // is locked so that it cannot hit the entry being edited. New stays available while the list
    // is empty. The message still goes on to the base class.
    if (code == EN_SETFOCUS && (id == res::IDC_JG_NAME || id == res::IDC_JG_NUMBER)) {
        if (m_list.GetItemCount() > 0)
            enable(res::IDC_JG_NEW, false);
        enable(res::IDC_JG_CHANGE, changesAllowed());
        enable(res::IDC_B_DELETE, false);
    }
    return CConsoleListPage::OnCommand(wParam, lParam);
}

LRESULT CJogDialPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        // A call registered into the directory shows on the next paint.
        if (CDevconsoleApp* app = ConsoleApp(); app && app->m_nRefreshDirectory) {
            // The notice is cleared before the list is refilled, so a further paint caused by the
            // refill does not start the work again.
            app->m_nRefreshDirectory = 0;
            const int sortKey = m_nSortKey;
            // Key 0 makes fill() search the directory, as the other keys would not find the newly
            // registered entry. The user's key is put back for the next sort, while the rows stay
            // in entry order until then.
            m_nSortKey = 0;
            fill();
            m_nSortKey = sortKey;
            showEntry(false);
            selectOnly(m_nCurrentRow);
        }
    }
    return CConsoleListPage::WindowProc(msg, wParam, lParam);
}

BOOL CJogDialPage::OnApply() {
    // Kind 2 selects the directory for the link's write.
    return applyWrite(2);
}

// ---- Journal and caller IDs ----

namespace {

// Gives the number shown to the user, counted from 1 and padded to two characters: entry 0 becomes
// " 1" and entry 9 becomes "10".
std::string position(int entry) {
    char text[16];
    std::snprintf(text, sizeof text, "%2d", entry + 1);
    return text;
}

} // namespace

BOOL CLogListPage::OnInitDialog() {
    // The base class creates the columns and binds the list, both of which showFromFirstRow()
    // needs.
    CConsoleListPage::OnInitDialog();
    ApplyIniLayout(*this, GetSection(),
                   {{res::IDC_B_DOWNLOAD, "IDC_B_DOWNLOAD"}, {res::IDC_B_DELETE, "IDC_B_DELETE"}},
                   m_pageFont);
    showFromFirstRow();
    return TRUE;
}

// Starts the list afresh, in entry order with the first row selected. An empty list gives row -1,
// which EntryOfRow() turns into entry -1, and the buttons are set from that.
void CLogListPage::showFromFirstRow() {
    m_nSortKey = 0;
    fillSorted();
    m_nCurrentRow = m_list.GetItemCount() > 0 ? 0 : -1;
    m_nCurrentEntry = EntryOfRow(m_nCurrentRow);
    setButtons();
    selectOnly(m_nCurrentRow);
}

std::vector<std::vector<std::string>> CLogListPage::rows() {
    std::vector<std::vector<std::string>> out;
    for (int entry : m_order)
        out.push_back(cells(entry));
    return out;
}

// The filled entries in the order of the sort key (entry order for 0), each row carrying its
// entry.
void CLogListPage::fillSorted() {
    m_order.clear();
    for (int e = 0; e < entryCount(); ++e)
        if (filled(e))
            m_order.push_back(e);
    // The stable sort keeps entries that compare equal in entry order, because m_order was just
    // built that way.
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](int a, int b) { return compare(a, b, m_nSortKey) < 0; });
    Fill();
    for (size_t row = 0; row < m_order.size(); ++row)
        m_list.SetItemData(int(row), DWORD_PTR(m_order[row]));
}

// Translates a row into its entry through the item data, so it is valid after fillSorted() has
// stored it. A row outside the list, such as -1, gives -1.
int CLogListPage::EntryOfRow(int row) {
    return row >= 0 && row < m_list.GetItemCount() ? int(m_list.GetItemData(row)) : -1;
}

void CLogListPage::setButtons() {
    if (CWnd* save = GetDlgItem(res::IDC_B_SAVEAS))
        save->EnableWindow(m_nCurrentEntry >= 0);
}

void CLogListPage::SortByColumn(int column) {
    // fillSorted() recreates the rows, so the old row number means nothing afterwards.
    // m_nCurrentEntry is what survives the sort, and the loop below finds its new row.
    m_nSortKey = NextSortKey(m_nSortKey, column);
    fillSorted();
    // The selected entry stays selected, wherever its row went.
    m_nCurrentRow = -1;
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (EntryOfRow(row) == m_nCurrentEntry)
            m_nCurrentRow = row;
    selectOnly(m_nCurrentRow);
}

// Reads the list from the device again. The entries are emptied first so that one the device no
// longer reports does not linger from the previous read. On success the view starts over at the
// first row, dropping the former sort and selection.
BOOL CLogListPage::Refresh() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return FALSE;
    clearEntries();
    if (!app->GetLink().ReadDeviceData(m_nListKind)) {
        app->ReportDeviceError(app->GetLink().GetLastResult());
        return FALSE;
    }
    showFromFirstRow();
    return TRUE;
}

BOOL CLogListPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == res::IDC_B_DOWNLOAD) {
        Refresh();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == res::IDC_B_DELETE)
        return TRUE; // the button stays hidden
    return CConsoleListPage::OnCommand(wParam, lParam);
}

void CLogListPage::rowSelected(int row) {
    // Ignoring the current row absorbs the second notice of a selection and those caused by
    // selectOnly().
    if (row >= 0 && row < m_list.GetItemCount() && row != m_nCurrentRow) {
        m_nCurrentRow = row;
        m_nCurrentEntry = EntryOfRow(m_nCurrentRow);
        setButtons();
    }
}

CJournalPage::CJournalPage()
    : CLogListPage(res::IDD_JOURNAL, "IDD_PROPPAGE_JOURNAL", res::IDC_L_JOURNAL,
                   {{"IDC_LIST_NUMBER", "No.", 40},
                    {"IDC_LIST_OTHER", "Other Party", 110},
                    {"IDC_LIST_START", "Start Time", 90},
                    {"IDC_LIST_USAGE", "Usage", 50},
                    {"IDC_LIST_MODE", "Mode", 50},
                    {"IDC_LIST_PAGE", "Pages", 40},
                    {"IDC_LIST_RESULT", "Result", 50},
                    {"IDC_LIST_CODE", "Code", 40}}) {
    // The save kind goes to SaveListAs and also makes the base page lay out the Save As button;
    // the list kind is what Refresh() reads from the device.
    m_nSaveKind = 4;
    m_nListKind = 4;
}

int CJournalPage::entryCount() {
    CDevconsoleApp* app = ConsoleApp();
    return app ? int(app->GetData().GetJournal().size()) : 0;
}

bool CJournalPage::filled(int entry) {
    // A start time of 0 marks an unused entry. The application pointer needs no check here:
    // fillSorted() asks about indexes below entryCount(), which is 0 without an application.
    return ConsoleApp()->GetData().GetJournal()[size_t(entry)].start != 0;
}

std::vector<std::string> CJournalPage::cells(int entry) {
    // The reference is not const because the trimmed text is written back to the entry.
    JOURNALENTRY& e = ConsoleApp()->GetData().GetJournal()[size_t(entry)];
    e.other = WithoutTrailingSpaces(e.other); // in the data model too
    return {position(entry), e.other, FormatShortDateTime(e.start), e.usage, e.mode, e.pages,
            e.result,        e.code};
}

int CJournalPage::compare(int a, int b, int sortKey) {
    return CompareJournal(ConsoleApp()->GetData().GetJournal(), a, b, sortKey);
}

CCallerIdPage::CCallerIdPage()
    : CLogListPage(res::IDD_CALLERID, "IDD_PROPPAGE_CALLERID", res::IDC_L_CALLERID,
                   {{"IDC_LIST_NUMBER", "No.", 40},
                    {"IDC_LIST_NAME", "Name", 110},
                    {"IDC_LIST_TELNUM", "Tel No.", 100},
                    {"IDC_LIST_DATE", "Date", 90},
                    {"IDC_LIST_ANSWER", "Answer", 50},
                    {"IDC_LIST_STATUS", "Status", 50}}) {
    m_nSaveKind = 5;
    m_nListKind = 5;
}

BOOL CCallerIdPage::OnInitDialog() {
    CLogListPage::OnInitDialog();
    ApplyIniLayout(*this, GetSection(), {{res::IDC_B_REGISTER, "IDC_B_REGISTER"}}, m_pageFont);
    CDevconsoleApp* app = ConsoleApp();
    // Registering needs a place to store the number, so the button is shown when the device has
    // one-touch keys or a directory and hidden when it has neither.
    const bool targets =
        app && (app->GetData().GetDirectoryCount() > 0 || app->GetData().GetOneTouchCount() > 0);
    if (CWnd* reg = GetDlgItem(res::IDC_B_REGISTER))
        reg->ShowWindow(targets ? SW_SHOW : SW_HIDE);
    setButtons();
    return TRUE;
}

int CCallerIdPage::entryCount() {
    CDevconsoleApp* app = ConsoleApp();
    return app ? int(app->GetData().GetCallerIds().size()) : 0;
}

bool CCallerIdPage::filled(int entry) {
    // A date of 0 marks an unused entry, which fillSorted() leaves out.
    return ConsoleApp()->GetData().GetCallerIds()[size_t(entry)].date != 0;
}

std::vector<std::string> CCallerIdPage::cells(int entry) {
    const CALLERIDENTRY& e = ConsoleApp()->GetData().GetCallerIds()[size_t(entry)];
    return {position(entry), e.name, e.number, FormatShortDateTime(e.date), e.answer, e.status};
}

int CCallerIdPage::compare(int a, int b, int sortKey) {
    return CompareCallerIds(ConsoleApp()->GetData().GetCallerIds(), a, b, sortKey);
}

// Resets the entries in place; their number stays the same, so entryCount() does not change.
void CCallerIdPage::clearEntries() {
    for (CALLERIDENTRY& e : ConsoleApp()->GetData().GetCallerIds())
        e = CALLERIDENTRY{};
}

// Adds the Register button to the base rule: it needs a selected entry and a device that allows
// changes. Whether the button is visible at all is decided once, in OnInitDialog.
void CCallerIdPage::setButtons() {
    CLogListPage::setButtons();
    CDevconsoleApp* app = ConsoleApp();
    if (CWnd* reg = GetDlgItem(res::IDC_B_REGISTER))
        reg->EnableWindow(m_nCurrentEntry >= 0 && app && app->GetLink().IsChangesAllowed());
}

BOOL CCallerIdPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == res::IDC_B_REGISTER) {
        Register();
        return TRUE;
    }
    return CLogListPage::OnCommand(wParam, lParam);
}

void CCallerIdPage::Register() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    auto& entries = app->GetData().GetCallerIds();
    if (m_nCurrentEntry < 0 || size_t(m_nCurrentEntry) >= entries.size())
        return;
    CALLERIDENTRY& entry = entries[size_t(m_nCurrentEntry)];
    // Checked before the dialog opens, because a number with nothing usable in it would leave the
    // dialog with an empty number field.
    if (UsableNumber(entry.number).empty()) {
        app->ShowMessage(res::IDS_ERRMSG_NOTELCID, MB_ICONINFORMATION);
        return;
    }
    // The dialog gets a copy of the name but the address of the stored number, and writes the
    // usable form of the number back through it when it opens. The entry must stay in place until
    // DoModal() returns.
    CRegisterDlg dialog(this, entry.name, &entry.number);
    if (dialog.DoModal() == IDCANCEL)
        return;
    app->SetModified(1);
    SetModified(TRUE);
    // The one-touch and directory lists show the registered key or entry.
    if (CRCPropSheet* sheet = app->GetSheet()) {
        for (CConsoleListPage* page : std::initializer_list<CConsoleListPage*>{
                 &sheet->m_oneTouchPage, &sheet->m_directoryPage}) {
            // A property page has no window until it is first shown. Such a page has no list to
            // fill, and it reads the data when it is created and activated.
            if (page->m_hWnd) {
                page->Fill();
                page->SetModified(TRUE);
            }
        }
    }
    // Redraws this list too, since the dialog may have changed the number of the entry.
    fillSorted();
    selectOnly(m_nCurrentRow);
}

BOOL CCallerIdPage::OnApply() {
    // The page writes nothing itself: what Register put into keys or entries is written by
    // the OneTouch and Directory pages.
    SetModified(FALSE);
    return TRUE;
}

// ---- Register ----

CRegisterDlg::CRegisterDlg(CWnd* parent, std::string name, std::string* number)
    : CDialog(res::IDD_REGISTER, parent), m_sourceName(std::move(name)), m_sourceNumber(number) {}

BOOL CRegisterDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyIniLayout(*this, "IDD_REGISTER",
                   {{IDOK, "IDOK"},
                    {IDCANCEL, "IDCANCEL"},
                    {res::IDC_REG_NAME, "IDC_EDIT1"},
                    {res::IDC_REG_NUMBER, "IDC_EDIT2"},
                    {res::IDC_REG_NAMELABEL, "IDC_NAME"},
                    {res::IDC_REG_TELLABEL, "IDC_TEL"},
                    {res::IDC_REG_TARGET, "IDC_COMBO1"},
                    {res::IDC_REG_LABEL, "IDC_REGI"},
                    {res::IDC_REG_ARROW, "IDC_STATIC_ARROW"}},
                   m_dialogFont);
    CDevconsoleApp* app = ConsoleApp();
    CDeviceData* data = app ? &app->GetData() : nullptr;
    m_target.Attach(GetDlgItem(res::IDC_REG_TARGET)->m_hWnd);
    if (data && data->GetOneTouchCount() > 0) {
        m_target.AddString(app->LoadText(res::IDS_ONETOUCH));
        m_targets.push_back(kRegisterOneTouch);
    }
    if (data && data->GetDirectoryCount() > 0) {
        m_target.AddString(app->LoadText(res::IDS_DIRECTORY));
        m_targets.push_back(kRegisterDirectory);
    }
    m_target.SetCurSel(0);
    AttachEntryFields(this, m_name, res::IDC_REG_NAME, m_number, res::IDC_REG_NUMBER);
    // A longer name arrives cut to its first 16 characters.
    SetDlgItemText(res::IDC_REG_NAME, m_sourceName.substr(0, 16).c_str());
    *m_sourceNumber = UsableNumber(*m_sourceNumber);
    // The field gets the number already reduced to its usable form, the same text now held by the
    // caller's entry.
    SetDlgItemText(res::IDC_REG_NUMBER, m_sourceNumber->c_str());
    return TRUE;
}

// Registers the texts as the user left them in the fields. Each refusal returns without
// EndDialog(), so the dialog stays open and the input can be corrected or another target chosen.
void CRegisterDlg::OnOK() {
    CDevconsoleApp* app = ConsoleApp();
    if (!app)
        return;
    CString name, number;
    GetDlgItemText(res::IDC_REG_NAME, name);
    GetDlgItemText(res::IDC_REG_NUMBER, number);
    if (number.IsEmpty()) {
        app->ShowMessage(res::IDS_ERRMSG_NOTEL, MB_ICONINFORMATION);
        return;
    }
    const int line = m_target.GetCurSel();
    // GetCurSel() gives -1 when nothing is selected; that and a line beyond the targets become 0,
    // which stands for no target and ends the attempt below.
    const int target = line >= 0 && size_t(line) < m_targets.size() ? m_targets[size_t(line)] : 0;
    if (target == 0)
        return;
    // A false result is reported as a full list, with the text chosen by the target.
    if (!RegisterCaller(app->GetData(), target, std::string(name.GetString()),
                        std::string(number.GetString()))) {
        app->ShowMessage(target == kRegisterOneTouch ? res::IDS_ERRMSG_FULLONE
                                                     : res::IDS_ERRMSG_FULLJOG,
                         MB_ICONINFORMATION);
        return;
    }
    // The pages refill their lists when next painted.
    app->m_nRefreshOneTouch = 1;
    if (target == kRegisterDirectory)
        app->m_nRefreshDirectory = 1;
    // Releases the handle from m_target before the dialog ends, so the wrapper no longer refers to
    // a window that is about to be destroyed.
    m_target.Detach();
    EndDialog(IDOK);
}
