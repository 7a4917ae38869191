// CSetupForDeviceMonitorView: the list of the search's results, one row per device with its
// model, name, interface, address and status. It runs the search, refresh and settings
// commands, sorts by a clicked heading and opens a device's monitor, asking a network device
// for its traps first.
#pragma once

#include "monitor/statlist/device_rows.h"

#include "platform/mfc/controls.h"
#include "platform/mfc/image_list.h"

#include <vector>

namespace orvia::monitor::statlist {

class CSetupForDeviceMonitorApp;

class CSetupForDeviceMonitorView {
public:
    CSetupForDeviceMonitorView(CSetupForDeviceMonitorApp& app, CWnd& frame);

    BOOL Create(CWnd* parent);
    void OnInitialUpdate();
    void OnDestroy();
    // A notification of the list (heading click, double click, Enter); true when taken.
    bool OnNotify(const NMHDR& header);

    void OnSearch();
    void OnRefresh();
    void OnSearchSetting();
    void OnStatwatchSetting();
    void OpenSelectedMonitors();
    bool HasSelection() const { return m_list.GetSelectedCount() > 0; }

    void FillDeviceList();
    void RedrawDeviceStates();
    void SortBy(int column);

    CListCtrl& list() { return m_list; }
    const RowTexts& texts() const { return m_texts; }
    const SortState& sortState() const { return m_sort; }

private:
    void setRow(int row, std::size_t result, bool allColumns);
    void OpenDeviceMonitor(int row);
    void setStatus(const std::string& text);

    CSetupForDeviceMonitorApp& m_app;
    CWnd& m_frame;
    CListCtrl m_list;
    CImageList m_images;
    RowTexts m_texts;
    SortState m_sort;
    std::vector<std::size_t> m_order;
};

} // namespace orvia::monitor::statlist
