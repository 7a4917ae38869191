/*
 * Shows the application's search results in a report list and turns list notifications into
 * sorting and opening monitors. m_order holds result indexes in display order, and each row
 * carries its index as item data, so sorting moves indexes while the results stay where they are.
 * A search rebuilds the rows, while a refresh rewrites cells in place. OnInitialUpdate has to
 * follow Create and come before the first fill, because it adds the columns and loads the texts
 * the cells are made from.
 */
#include "monitor/statlist/ui/device_list_view.h"

#include "monitor/statlist/ui/list_app.h"
#include "monitor/statlist/ui/main_frame.h"
#include "monitor/statlist/ui/pictures.h"
#include "monitor/statlist/ui/resources.h"
#include "monitor/statlist/ui/search_setting_dlg.h"
#include "monitor/statlist/ui/searching_dlg.h"
#include "monitor/statlist/ui/statwatch_setting_dlg.h"
#include "monitor/statwatch/text_format.h"

#include <set>

namespace orvia::monitor::statlist {

namespace {

const char* const kHeadingKeys[kColumnCount] = {
    "IDC_LISTB_SEARCH_MODEL", "IDC_LISTB_SEARCH_DEVICE", "IDC_LISTB_SEARCH_INTERFACE",
    "IDC_LISTB_SEARCH_IPADDRESS", "IDC_LISTB_SEARCH_STATUS"};

} // namespace

CSetupForDeviceMonitorView::CSetupForDeviceMonitorView(CSetupForDeviceMonitorApp& app, CWnd& frame)
    : m_app(app), m_frame(frame) {}

BOOL CSetupForDeviceMonitorView::Create(CWnd* parent) {
    // LVS_SHOWSELALWAYS keeps the selected row marked while another window has the focus;
    // LVS_SINGLESEL allows one selected row at a time.
    return m_list.Create(WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                         RECT{0, 0, 100, 100}, parent, IDC_DEVICE_LIST);
}

void CSetupForDeviceMonitorView::OnInitialUpdate() {
    for (int c = 0; c < kColumnCount; ++c) {
        _column_info info{};
        m_app.ini().SetListColumn({0, "IDR_MAINFRAME", kHeadingKeys[c]}, &info);
        // A width saved by OnDestroy under the same key, "ColumnWidth0" for the first column,
        // takes precedence over the one from the ini, which serves as the default.
        const int width = m_app.profile().readInt("MonitorSetting",
                                                  "ColumnWidth" + std::to_string(c), info.width);
        m_list.InsertColumn(c, info.text, LVCFMT_LEFT, width);
    }
    m_texts = {m_app.text(IDS_STR_READY),    m_app.text(IDS_STR_WARNING),
               m_app.text(IDS_STR_ERROR),    m_app.text(IDS_STR_UNKNOWN),
               m_app.text(IDS_STR_NETWORK),  m_app.text(IDS_STR_POWER_SAVE),
               m_app.text(IDS_STR_POWER_OFF)};
    if (makeStatusImages(m_images)) {
        m_list.SetImageList(m_images, LVSIL_SMALL);
    }
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
}

void CSetupForDeviceMonitorView::OnDestroy() {
    // The widths are read from the live control, so this must run while the list window still
    // exists; if it was not created, the saved widths stay untouched.
    if (!m_list.m_hWnd) {
        return;
    }
    for (int c = 0; c < kColumnCount; ++c) {
        m_app.profile().writeInt("MonitorSetting", "ColumnWidth" + std::to_string(c),
                                 m_list.GetColumnWidth(c));
    }
}

void CSetupForDeviceMonitorView::setStatus(const std::string& text) {
    if (CMainFrame* frame = m_app.frame()) {
        frame->setStatusText(text);
    }
}

// Writes one row's cells from the result with the given index. With allColumns false only the
// device and status columns are rewritten and the others keep their text.
void CSetupForDeviceMonitorView::setRow(int row, std::size_t result, bool allColumns) {
    const SEARCHED_DEVICE r = m_app.results().at(result);
    for (int c = 0; c < kColumnCount; ++c) {
        if (!allColumns && c != kDevice && c != kStatus) {
            continue;
        }
        if (c != kStatus) {
            m_list.SetItemText(row, c, cellText(r, c, m_texts).c_str());
            continue;
        }
        const StatusCell cell = statusCell(r.status[0].status, m_texts);
        // LVITEM takes a pointer to writable characters, so the text is copied into a local string
        // that lives until SendMessage returns.
        std::string text = cell.text;
        if (text.empty() && allColumns) {
            text = "--"; // a refreshed row keeps an unknown level empty
        }
        LVITEM item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = row;
        item.iSubItem = kStatus;
        item.pszText = text.data();
        item.iImage = cell.image;
        m_list.SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
}

void CSetupForDeviceMonitorView::FillDeviceList() {
    m_list.DeleteAllItems();
    // An order of the right length is kept, which is how the result of SortBy survives the refill.
    // Any other length resets it to 0, 1, 2 and so on, the order of the results.
    if (m_order.size() != m_app.results().count()) {
        m_order.clear();
        for (std::size_t b = 0; b < m_app.results().count(); ++b) {
            m_order.push_back(b);
        }
    }
    for (std::size_t at = 0; at < m_order.size(); ++at) {
        LVITEM item{};
        char blank[] = " ";
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = int(at);
        item.pszText = blank;
        item.iImage = 0;
        // This index ties the row to its result: with m_order {2, 0, 1}, row 0 shows result 2.
        // Redrawing, sorting and opening all find the device through it.
        item.lParam = LPARAM(m_order[at]);
        const int row = m_list.InsertItem(&item);
        setRow(row, m_order[at], true);
    }
}

// Rows keep their places even when the list is sorted by status, since only cells are rewritten.
// The stored indexes must still match the results.
void CSetupForDeviceMonitorView::RedrawDeviceStates() {
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        setRow(row, std::size_t(m_list.GetItemData(row)), false);
    }
}

void CSetupForDeviceMonitorView::OnSearch() {
    m_app.results().clear();
    CSearchingDlg dialog(m_app, &m_frame);
    const INT_PTR result = dialog.DoModal();
    // Without this, a new search that finds as many devices as the last one would be shown in the
    // old sort order.
    m_order.clear();
    // The list is refilled even when the dialog was aborted, so it shows whatever the results hold
    // at that point.
    FillDeviceList();
    if (CMainFrame* frame = m_app.frame()) {
        frame->updateOpenState();
    }
    setStatus(result == IDOK
                  ? formatText(m_app.text(IDS_STR_SEARCHRESULT), {long(m_app.results().count())})
                  : m_app.text(IDS_STR_SEARCHABORT));
}

void CSetupForDeviceMonitorView::OnRefresh() {
    m_app.search().refresh(m_app.GetSearchOptions());
    RedrawDeviceStates();
}

void CSetupForDeviceMonitorView::OnSearchSetting() {
    CSearchSettingDlg dialog(m_app, &m_frame);
    dialog.DoModal();
}

void CSetupForDeviceMonitorView::OnStatwatchSetting() {
    CStatwatchSettingDlg dialog(m_app, &m_frame);
    dialog.DoModal();
}

void CSetupForDeviceMonitorView::SortBy(int column) {
    // The sort state is updated first because sortRows below reads its column and direction.
    m_sort.click(column);
    // FillDeviceList deletes the rows and their selection with them, so the selection is
    // remembered by result index instead of row number. If result 4 was selected in row 1 and
    // sorts to row 3, row 3 is selected afterwards.
    std::set<std::size_t> selected;
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_list.GetNextItem(row, LVNI_SELECTED)) {
        selected.insert(std::size_t(m_list.GetItemData(row)));
    }
    m_order.clear();
    // The sort starts from the order now on screen, read back from the rows.
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        m_order.push_back(std::size_t(m_list.GetItemData(row)));
    }
    sortRows(m_order, m_app.results(), m_sort.column, m_sort.direction, m_texts);
    FillDeviceList();
    int first = -1;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (selected.count(std::size_t(m_list.GetItemData(row)))) {
            m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
            first = first < 0 ? row : first;
        }
    }
    // The selected device may have moved out of sight, so the list scrolls to it; with no
    // selection it does not scroll here.
    if (first >= 0) {
        m_list.EnsureVisible(first, FALSE);
    }
}

void CSetupForDeviceMonitorView::OpenDeviceMonitor(int row) {
    const SEARCHED_DEVICE r = m_app.results().at(std::size_t(m_list.GetItemData(row)));
    // A result without a model name opens nothing, and no traps are requested for it.
    if (r.device.model[0] == '\0') {
        return;
    }
    // A network device is asked to send its device and job traps here; what it answers does
    // not keep the monitor from starting.
    m_app.search().requestTraps(r.device);
    m_app.startMonitor(r.device);
}

void CSetupForDeviceMonitorView::OpenSelectedMonitors() {
    // Starting at -1 includes row 0 in the search, and a negative result ends it, so nothing
    // happens when no row is selected.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_list.GetNextItem(row, LVNI_SELECTED)) {
        OpenDeviceMonitor(row);
    }
}

bool CSetupForDeviceMonitorView::OnNotify(const NMHDR& header) {
    if (header.idFrom != IDC_DEVICE_LIST) {
        return false;
    }
    switch (header.code) {
    case LVN_COLUMNCLICK:
        // The notification header is the first member of NMLISTVIEW, which makes the cast valid
        // for this code; iSubItem is the clicked column.
        SortBy(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
        return true;
    case NM_DBLCLK:
    case NM_RETURN:
        // Double click and Enter both act on the selection, not on a row taken from the
        // notification.
        OpenSelectedMonitors();
        return true;
    default:
        return false;
    }
}

} // namespace orvia::monitor::statlist
