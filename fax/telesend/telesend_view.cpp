// The log list pane: folders listed from the log list model into the owner-drawn list, the
// sort by a clicked column, rows added as the worker reports them, and the unread counter with
// its tree label, tray icon and sound.
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/help_topics.h"

#include "fax/app/unread_counter.h"
#include "fax/telesend/log_command_set.h"
#include "fax/telesend/log_tree_view.h"
#include "fax/telesend/main_frame.h"
#include "fax/telesend/telesend_app.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/tray.h"
#include "platform/window/sound.h"

#include <algorithm>
#include <unordered_map>

using namespace orvia::faxapp;

namespace {

// The shell finds a tray icon by its window and this id, so adding, changing and deleting it must
// all use the same pair.
constexpr UINT kTrayIconId = 7;
constexpr UINT kTrayFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
// The row pictures have consecutive ids: 3887 + 0 to 3887 + 5, which makes 3887 to 3892.
constexpr UINT kIconNormal = 3882, kIconNew = 3883, kFirstRowIcon = 3887, kRowIcons = 6;
constexpr UINT kTrayTipText = 128;
constexpr COLORREF kIconMask = 0xFF00FF; // magenta: transparent in the row pictures

} // namespace

BEGIN_MESSAGE_MAP(CTelesendView, CListViewEx)
ON_NOTIFY(LVN_COLUMNCLICK, CListViewEx::kListId, OnColumnClick)
ON_NOTIFY(NM_DBLCLK, CListViewEx::kListId, OnDoubleClick)
ON_NOTIFY(LVN_GETDISPINFO, CListViewEx::kListId, OnGetDispInfo)
ON_NOTIFY(LVN_BEGINDRAG, CListViewEx::kListId, OnBeginDrag)
ON_MESSAGE(WM_PCFAX_SEND_DOCUMENT, OnSendDocumentMsg)
ON_WM_CONTEXTMENU()
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
ON_MESSAGE(WM_ENTERIDLE, OnEnterIdle)
ON_COMMAND_RANGE(7000, 7016, OnMenuCommand)
ON_COMMAND(orvia::telesend::kHelpFinderCommand, OnHelpFinder)
END_MESSAGE_MAP()

void CTelesendView::OnHelpFinder() {
    orvia::telesend::ShowHelpTopic(m_hWnd, orvia::telesend::FolderHelpTopic(Folder()));
}

// No window, connection or worker exists yet; StartTransfer makes the last two. The sort state and
// column widths are loaded here because BuildColumns takes its widths from the model.
CTelesendView::CTelesendView(CTelesendApp& app, CMainFrame& frame)
    : m_app(app), m_frame(frame),
      m_model(&CTelesendApp::LoadText, LocalePictures{}, app.LoadSettings()) {
    // The model keeps the rows; the list asks for those it shows.
    m_listStyle |= LVS_OWNERDATA;
    m_trayNormal = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kIconNormal));
    m_trayNew = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(kIconNew));
    m_model.InitSortState();
    m_model.LoadColumnWidths();
}

// The commands refer to this view and go first. The connection was given a plain pointer to the
// transfer, so it is released here, while m_transfer still lives until the members are destroyed.
CTelesendView::~CTelesendView() {
    m_commands.reset();
    // Without StartTransfer there is no connection, and the stored log settings are left as they
    // were.
    if (m_connection)
        m_model.SaveLogSettings(m_app.Settings());
    m_connection.reset();
}

int CTelesendView::RowList::ItemImage(int item) const {
    const auto& model = m_view.m_model;
    return item >= 0 && std::size_t(item) < model.RowCount() ? model.RowAt(std::size_t(item)).image
                                                             : -1;
}

// 0 stands for no folder, as before SetTree; the callers then find no context menu and add no row.
int CTelesendView::Folder() const {
    return m_tree ? m_tree->CurrentFolder() : 0;
}

// The order matters: the connection takes the transfer's pointer, the unread count is read only
// from a started transfer, and the commands come last. After a failed start m_commands stays null,
// which is why the handlers test it.
BOOL CTelesendView::StartTransfer() {
    m_transfer = std::make_unique<CFaxTransfer>(m_app.SendFolder(), m_app.ReceiveFolder());
    m_transfer->Attach(&m_frame, m_app.DatabaseFolder());
    m_connection = std::make_unique<LogViewConnection>(m_app.Messages(), m_app.DatabaseFolder(),
                                                       m_hWnd, m_frame.m_hWnd, m_transfer.get());
    if (m_transfer->Start() != 1) {
        // Posted, not sent, so the frame closes from the message loop and not in the middle of
        // this call.
        m_frame.PostMessage(WM_CLOSE);
        return FALSE;
    }
    m_app.Unread().Set(m_transfer->GetUnreadAtStart());
    m_connection->OpenViewTables(false);
    m_commands = std::make_unique<TelesendCommands>(m_app, m_frame, *this);
    return TRUE;
}

void CTelesendView::OnInitialUpdate() {
    m_images.Create(16, 16, ILC_MASK | ILC_COLOR24, 1, 4);
    // The pictures are added in id order, so a row's image number i means resource 3887 + i: image
    // 2 is 3889.
    for (UINT i = 0; i < kRowIcons; ++i) {
        CBitmap picture;
        if (picture.Attach(LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(kFirstRowIcon + i))))
            m_images.Add(&picture, kIconMask);
    }
    m_rows.SetSmallImages(&m_images);
    // A bare file name is a document of the send folder (kind 1); a path stays as it is.
    const std::string document = m_app.TakeCommandDocument();
    if (!document.empty()) {
        m_commandDocument = m_app.CommandDocumentPath(document);
        m_commandDocumentKind = m_commandDocument == document ? 2 : 1;
    }
    // The handler runs from the message loop after this update has returned. It is posted without
    // a document too, since it also refreshes the Outbox count.
    PostMessage(WM_PCFAX_SEND_DOCUMENT);
    AddTrayIcon();
}

// The widths are read while the list still has its columns, and the worker is stopped before the
// rows are freed. The destructor saves the log settings later.
void CTelesendView::Shutdown() {
    // The widths on screen belong to the folder the model holds; when it holds none (0), they are
    // saved for the folder remembered in the settings.
    SaveColumnWidths(m_model.Folder() ? m_model.Folder() : m_app.LoadSettings()->nTreeSelItem);
    m_commands.reset();
    if (m_transfer)
        m_transfer->Stop();
    FreeAllRowItems();
    RemoveTrayIcon();
}

// Search-result folders use the connection's working tables, the others its log tables. -1 means
// the folder has no table.
int CTelesendView::SlotOf(int folder) const {
    const int index = LogSlotOf(folder);
    if (index < 0)
        return -1;
    return IsFoundFolder(folder) ? m_connection->WorkSlot(index) : m_connection->LogSlot(index);
}

// The attempt is counted even if it fails. A negative row count is a database error: it is
// reported and the list control is not told of new rows. Otherwise the records are counted before
// the rows are shown.
void CTelesendView::FillFolder(int folder) {
    ++m_fills;
    const long rows = m_model.Fill(m_connection->Database(), SlotOf(folder), folder);
    if (rows < 0) {
        m_connection->ReportDatabaseError(true, kContextLogView);
        return;
    }
    m_connection->CountRecords(folder);
    ShowRows();
}

void CTelesendView::ShowResult(int folder) {
    ++m_fills;
    const long rows = m_model.FillFound(m_connection->Database(), SlotOf(folder), folder);
    if (rows < 0) {
        m_connection->ReportDatabaseError(true, kContextLogView);
        return;
    }
    // The rows just listed are the whole result, so their number is stored as the count and no
    // separate count is run.
    m_connection->SetFoundCount(LogSlotOf(folder), rows);
    ShowRows();
}

// The list holds only a row count and the states by position. Emptying it first keeps the old
// folder's selection from landing on the new rows; then the count alone makes it ask OnGetDispInfo
// for cells.
void CTelesendView::ShowRows() {
    m_rows.DeleteAllItems();
    m_rows.SetItemCount(int(m_model.RowCount()));
}

void CTelesendView::OnGetDispInfo(NMHDR* header, LRESULT* result) {
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    *result = 0;
    // An index outside the model's rows leaves the request unanswered, so RowAt is never called
    // out of range.
    if (info->item.iItem < 0 || std::size_t(info->item.iItem) >= m_model.RowCount())
        return;
    const std::size_t at = std::size_t(info->item.iItem);
    const LogListRow& row = m_model.RowAt(at);
    if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
        const std::size_t column = std::size_t(std::max(info->item.iSubItem, 0));
        const auto& cells = m_model.CellsOf(at);
        // The list's buffer outlives no other cell: the model's text stays where it is.
        info->item.pszText = const_cast<LPSTR>(column < cells.size() ? cells[column].c_str() : "");
    }
    if (info->item.mask & LVIF_IMAGE)
        info->item.iImage = row.image;
    if (info->item.mask & LVIF_PARAM)
        info->item.lParam = reinterpret_cast<LPARAM>(row.item.get());
}

// Column 0 is deleted until the message fails, as the columns behind it move up each time. A
// column without a stored width gets 100: with 5 columns and 3 widths, columns 3 and 4 do.
void CTelesendView::BuildColumns() {
    m_rows.DeleteAllItems();
    while (m_rows.SendMessage(LVM_DELETECOLUMN, 0))
        ;
    const int folder = Folder();
    const auto columns = ColumnsOf(folder);
    const std::vector<int> widths = m_model.Widths(folder);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::string title = ColumnTitle(CTelesendApp::LoadText(columns[c].header));
        m_rows.InsertColumn(int(c), title.c_str(), LVCFMT_LEFT,
                            c < widths.size() ? widths[c] : 100);
    }
}

void CTelesendView::SaveColumnWidths(int folder) {
    const auto columns = ColumnsOf(folder);
    // A folder without columns has nothing to measure, and its stored widths stay untouched.
    if (columns.empty())
        return;
    std::vector<int> widths;
    for (std::size_t c = 0; c < columns.size(); ++c)
        widths.push_back(m_rows.GetColumnWidth(int(c)));
    m_model.SaveColumnWidths(folder, widths);
}

// The list is emptied before the model, so it cannot ask for rows that are gone. Without a list
// window only the model is cleared.
void CTelesendView::FreeAllRowItems() {
    if (m_rows.m_hWnd)
        m_rows.DeleteAllItems();
    m_model.Clear();
}

void CTelesendView::ReorderRows(const std::function<void()>& sort) {
    // The list keeps states by position: they move with their rows.
    const auto& model = m_model;
    auto itemAt = [&model](int i) {
        return std::size_t(i) < model.RowCount() ? model.RowAt(std::size_t(i)).item.get() : nullptr;
    };
    // Rows are remembered by the address of their item, not by position, because the sort changes
    // positions but not which item a row carries.
    std::vector<const CObject*> selected;
    for (int i = m_rows.GetNextItem(-1, LVNI_SELECTED); i >= 0;
         i = m_rows.GetNextItem(i, LVNI_SELECTED))
        selected.push_back(itemAt(i));
    const int focusedAt = m_rows.GetNextItem(-1, LVNI_FOCUSED);
    const CObject* focused = focusedAt >= 0 ? itemAt(focusedAt) : nullptr;
    sort();
    if (!m_rows.m_hWnd)
        return;
    // With no state to carry over, a repaint is enough and the position map is not built.
    if (selected.empty() && !focused) {
        m_rows.Invalidate(FALSE);
        return;
    }
    std::unordered_map<const CObject*, int> positions;
    positions.reserve(model.RowCount());
    for (std::size_t i = 0; i < model.RowCount(); ++i)
        positions[model.RowAt(i).item.get()] = int(i);
    // Index -1 addresses every row. If the selected row moves from 2 to 0, this clears position 2
    // before position 0 is selected below.
    if (!selected.empty())
        m_rows.SetItemState(-1, 0, LVIS_SELECTED);
    for (const CObject* item : selected)
        if (auto found = positions.find(item); found != positions.end())
            m_rows.SetItemState(found->second, LVIS_SELECTED, LVIS_SELECTED);
    if (auto found = positions.find(focused); focused && found != positions.end())
        m_rows.SetItemState(found->second, LVIS_FOCUSED, LVIS_FOCUSED);
    m_rows.Invalidate(FALSE);
}

void CTelesendView::SortByColumn(int column) {
    ReorderRows([&] { m_model.SortByColumn(column); });
}

void CTelesendView::ApplySort(int column, int direction) {
    ReorderRows([&] { m_model.ApplySort(column, direction); });
}

// The row appears only if the record can be read (0 is success) and the model accepts it. Folders
// other than the three logs, search results among them, add nothing.
void CTelesendView::AddRowByKey(long key) {
    const int folder = Folder();
    bool added = false;
    if (folder == kFolderSent) {
        SENDLOGRECORD r{};
        added = m_transfer->ReadSentLog(key, &r) == 0 && m_model.AddSentRow(r, key);
    } else if (folder == kFolderReceived) {
        RECEIVELOGRECORD r{};
        added = m_transfer->ReadReceivedLog(key, &r) == 0 && m_model.AddReceivedRow(r, key);
    } else if (folder == kFolderOutbox) {
        UNSENDLOGRECORD r{};
        added = m_transfer->ReadOutboxJob(key, &r) == 0 && m_model.AddOutboxRow(r, key);
    }
    if (!added)
        return;
    // The model appends, so the new row is the last: with 5 rows now, its index is 4. The list
    // must know the new count before it can scroll there.
    const int index = int(m_model.RowCount()) - 1;
    m_rows.SetItemCount(index + 1);
    m_rows.EnsureVisible(index, FALSE);
}

// Only the changed row is redrawn; the list then fetches its new texts through OnGetDispInfo, and
// selection and scroll position stay.
bool CTelesendView::RefreshOutboxRow(long key) {
    UNSENDLOGRECORD r{};
    if (m_transfer->ReadOutboxJob(key, &r) != 0 || !m_model.UpdateOutboxRow(r, key))
        return false;
    const int index = m_model.FindKey(key);
    m_rows.RedrawItems(index, index);
    return true;
}

void CTelesendView::RefreshOutboxCount() {
    if (m_tree && m_connection->CountRecords(kFolderOutbox))
        m_tree->SetItemCount(kFolderOutbox, m_connection->OutboxCount());
}

int CTelesendView::GetFirstSelected() const {
    return m_rows.GetNextItem(-1, LVNI_SELECTED);
}

void CTelesendView::OnColumnClick(NMHDR* header, LRESULT* result) {
    // Widths the user has dragged are kept before the sort.
    SaveColumnWidths(Folder());
    SortByColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    *result = 0;
}

void CTelesendView::OnBeginDrag(NMHDR*, LRESULT* result) {
    if (m_commands)
        m_commands->BeginDrag();
    *result = 0;
}

void CTelesendView::OnDoubleClick(NMHDR*, LRESULT* result) {
    // The command acts on the selection, so a double click counts only when exactly one row is
    // selected.
    if (m_rows.GetSelectedCount() == 1)
        m_frame.ExecuteCommand(7016);
    *result = 0;
}

// ---- Context menu ----

namespace {

// The folder is first reduced to its main folder, so a search-result folder can share that log's
// menu. 0 means no menu.
UINT contextMenuOf(int folder) {
    switch (MainFolderOf(folder)) {
    case kFolderSent:
        return 7904;
    case kFolderReceived:
        return 7905;
    case kFolderOutbox:
        return 7906;
    default:
        return 0;
    }
}

} // namespace

void CTelesendView::OnContextMenu(CWnd*, CPoint at) {
    POINT point{at.x, at.y};
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: beside the list's top-left corner.
        point = POINT{5, 5};
        m_rows.ClientToScreen(&point);
    }
    ShowContextMenu(point);
}

// This view is the popup's owner, so the menu's opening, selection and command messages arrive at
// the handlers below. The resource is a menu bar whose first submenu is the popup.
void CTelesendView::ShowContextMenu(POINT at) {
    const UINT id = contextMenuOf(Folder());
    CMenu menu;
    if (!id || !menu.Attach(LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(id))))
        return;
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, int(at.x), int(at.y), this);
}

LRESULT CTelesendView::OnMenuSelect(WPARAM itemAndFlags, LPARAM menu) {
    m_prompt.Select(LOWORD(itemAndFlags), HIWORD(itemAndFlags), reinterpret_cast<HMENU>(menu));
    return 0;
}

LRESULT CTelesendView::OnEnterIdle(WPARAM reason, LPARAM) {
    m_prompt.EnterIdle(reason);
    return 0;
}

// Runs each time a popup opens, so the items follow the present selection, job state and settings.
LRESULT CTelesendView::OnInitMenuPopup(WPARAM wParam, LPARAM) {
    auto popup = reinterpret_cast<HMENU>(wParam);
    const int selected = GetFirstSelected();
    auto grey = [popup](UINT command, bool off) {
        ::EnableMenuItem(popup, command, MF_BYCOMMAND | (off ? MF_GRAYED : MF_ENABLED));
    };
    for (UINT command : {7006u, 7016u, 7011u, 7013u, 7012u})
        grey(command, selected < 0);
    // This overrides the loop's choice for 7012: in the Outbox a selected job that is being sent
    // greys it again.
    if (selected >= 0 && MainFolderOf(Folder()) == kFolderOutbox)
        grey(7012, m_commands && m_commands->IsJobBeingSent(selected));
    const char* ocr = m_app.LoadSettings()->szOcrPath;
    // 7014 does not depend on the selection: it needs a program path in the settings that names an
    // existing file.
    grey(7014, !ocr[0] || ::GetFileAttributes(ocr) == INVALID_FILE_ATTRIBUTES);
    return 0;
}

void CTelesendView::OnMenuCommand(UINT id) {
    // Taken before the command runs, since the command can change the folder. 7001 chosen in the
    // Sent Log selects the first received row; chosen in the Received Log it leaves the selection
    // alone. Above 7002 `shown` has no effect.
    const int before = Folder();
    m_frame.ExecuteCommand(int(id));
    const int shown = id == 7000 ? kFolderSent : id == 7001 ? kFolderReceived : kFolderOutbox;
    if (id <= 7002 && before != shown && m_rows.GetItemCount() > 0)
        m_rows.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

LRESULT CTelesendView::OnSendDocumentMsg(WPARAM, LPARAM) {
    if (!m_commandDocument.empty())
        m_frame.SendDocument(m_commandDocument);
    RefreshOutboxCount();
    return 0;
}

// ---- Reception notice, unread counter and tray icon ----

void CTelesendView::OnReceptionNotice(int newReception) {
    // The counter changes first, because the label and the icon are both drawn from it. A notice
    // of 0 updates them without a sound.
    m_app.Unread().OnReceptionNotice(newReception);
    UpdateUnreadDisplay();
    if (newReception != 0)
        PlayReceptionSound();
}

void CTelesendView::UpdateUnreadDisplay() {
    if (m_tree)
        m_tree->SetItemCount(kFolderReceived, m_app.Unread().Count());
    SetTrayIcon(m_app.Unread().Count() > 0);
}

long CTelesendView::GetUnreadCount() const {
    return m_app.Unread().Count();
}

namespace {

// The tip is the title up to its first line break, or all of it when there is none, cut to the
// size of szTip. The icon's mouse messages go to the frame.
NOTIFYICONDATA trayData(HWND frame, HICON icon) {
    NOTIFYICONDATA data{};
    data.cbSize = sizeof data;
    data.hWnd = frame;
    data.uID = kTrayIconId;
    data.uFlags = kTrayFlags;
    data.uCallbackMessage = WM_PCFAX_TRAYNOTIFY;
    data.hIcon = icon;
    const std::string title = CTelesendApp::LoadText(kTrayTipText);
    const std::string tip = title.substr(0, title.find('\n'));
    std::snprintf(data.szTip, sizeof data.szTip, "%s", tip.c_str());
    return data;
}

} // namespace

void CTelesendView::AddTrayIcon() {
    // The first picture already reflects the unread count StartTransfer took over.
    NOTIFYICONDATA data =
        trayData(m_frame.m_hWnd, m_app.Unread().Count() > 0 ? m_trayNew : m_trayNormal);
    m_trayAdded = Shell_NotifyIcon(NIM_ADD, &data);
}

void CTelesendView::SetTrayIcon(bool newFax) {
    NOTIFYICONDATA data = trayData(m_frame.m_hWnd, newFax ? m_trayNew : m_trayNormal);
    Shell_NotifyIcon(NIM_MODIFY, &data);
}

void CTelesendView::RemoveTrayIcon() {
    // The flag makes a second call, or one without an added icon, do nothing.
    if (!m_trayAdded)
        return;
    NOTIFYICONDATA data = trayData(m_frame.m_hWnd, m_trayNormal);
    Shell_NotifyIcon(NIM_DELETE, &data);
    m_trayAdded = false;
}

int CTelesendView::PlayReceptionSound() {
    // The language module's "RCV" sound, played before the worker goes on; none plays nothing.
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResource(module, "RCV", "WAVE");
    LPVOID sound = found ? LockResource(LoadResource(module, found)) : nullptr;
    if (!sound)
        return 0;
    // The sound is played straight from the module's resource memory, which needs no freeing.
    return sndPlaySound(static_cast<LPCSTR>(sound), SND_MEMORY | SND_NODEFAULT);
}
