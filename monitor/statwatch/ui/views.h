// The two device views of statwatch's frame (the full view with its tabs, the small view with
// the compact status page) and the pages they carry: status, device, network and links.
#pragma once

#include "monitor/statwatch/page_rows.h"
#include "monitor/statwatch/ui/edit_url_dialog.h"
#include "monitor/statwatch/ui/monitor_app.h"

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"

#include <array>
#include <memory>

namespace orvia::monitor::statwatch {

class StatusPage : public CDialog {
public:
    StatusPage(CDeviceMonitorApp& app, bool small) : m_app(app), m_small(small) {}
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void showStatusMessage();
    void showPanelText();
    void showToners();
    void showTrays();
    void updateReorderLink();
    void redisplay();
    void refetch();

    // Whether the status picture was drawn the last time the status was shown.
    bool pictureShown() const { return m_pictureShown; }

private:
    void paintToners();
    void paintPicture(const std::string& file);

    CDeviceMonitorApp& m_app;
    bool m_small;
    bool m_pictureShown = false;
    CListCtrl m_trays;
    LinkLabel m_reorder;
    CFont m_pageFont;

public:
    const LinkLabel& reorderLink() const { return m_reorder; }
};

// The device and the network page: a list of groups and the rows of the chosen one.
class GroupPage : public CDialog {
public:
    GroupPage(CDeviceMonitorApp& app, bool network) : m_app(app), m_network(network) {}
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void buildGroupList();
    void showGroupRows();
    void refetch();

private:
    CDeviceMonitorApp& m_app;
    bool m_network;
    CListBox m_groups;
    CListCtrl m_rows;
    CFont m_pageFont;
};

class LinksPage : public CDialog {
public:
    explicit LinksPage(CDeviceMonitorApp& app) : m_app(app) {}
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void buildSupportText();
    void refetch();

private:
    CDeviceMonitorApp& m_app;
    CFont m_pageFont;
};

class MonitorView : public CDialog {
public:
    MonitorView(CDeviceMonitorApp& app, bool full);
    ~MonitorView() override;
    bool create(CWnd* frame);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    bool full() const { return m_full; }
    void refreshCurrentPage();
    void showStatus();
    void showStatusPage();
    void showAllPages();
    void refetchAllPages();
    void fitFrame();
    void toggleNextTime();
    void editUrl();
    void selectPage(int tab);
    int pageCount() const;
    // The page windows in tab order (tests take their pictures).
    std::vector<CWnd*> pages();
    SIZE frameSize() const { return m_frameSize; }
    StatusPage* statusPage() const { return m_status.get(); }

private:
    void nextTimeClicked();
    void showSelectedPage();

    CDeviceMonitorApp& m_app;
    bool m_full;
    CFont m_viewFont;
    CTabCtrl m_tabs;
    std::unique_ptr<StatusPage> m_status;
    std::unique_ptr<GroupPage> m_device, m_network;
    std::unique_ptr<LinksPage> m_links;
    std::array<int, 4> m_tabIndex{-1, -1, -1, -1};
    SIZE m_frameSize{};
};

} // namespace orvia::monitor::statwatch
