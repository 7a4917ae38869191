// CMainFrame: sitecfg's main window: the device list (name, location, address, status), a
// toolbar of large, small or no icons, a status line, the Device, View and Help menus, and the
// suite's stop message. It keeps its placement, toolbar mode and column widths under the
// per-user Settings key.
#pragma once

#include "launcher/sitecfg/device_list.h"

#include "platform/mfc/controls.h"
#include "platform/mfc/font.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/status_bar.h"
#include "platform/mfc/toolbar.h"

#include <string>
#include <vector>

namespace orvia::launcher::sitecfg {

class CWebLauncherApp;

class CMainFrame : public CFrameWnd {
public:
    explicit CMainFrame(CWebLauncherApp& app);

    bool createFrame();
    void startFirstSearch();

    // The commands, as the menu, toolbar and keys run them.
    void OnSearch();
    void OnRefresh();
    void OnSetting();
    void OnOpen();
    // Sorts by a column as a header click does.
    void SortBy(int column);

    DeviceList& devices() { return m_devices; }
    CListCtrl& list() { return m_list; }
    // Shows the records the way a search result does.
    void ShowDevices(DEVICE_RECORD* records, LPARAM count);
    std::string statusText() const;
    int toolbarMode() const { return m_mode; }
    bool openEnabled() const;
    void RecalcLayout();

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool onCreate();
    void onCommand(UINT id);
    void onClose();
    void setToolbarMode(int mode);
    void buildMenu();
    void refill();
    void setStatusColumns();
    void updateOpenState();
    void showContextMenu(LPARAM at);
    DWORD readSetting(const char* name, DWORD fallback) const;
    void writeSetting(const char* name, DWORD value) const;

    CWebLauncherApp& m_app;
    DeviceList m_devices;
    CListCtrl m_list;
    CToolBar m_toolbar;
    CStatusBar m_statusBar;
    CImageList m_small, m_large, m_status;
    CFont m_font;
    int m_mode{1};
    int m_storedMode{1};
    int m_sortColumn{-1};
    int m_direction{1};
    std::vector<std::size_t> m_order;
    UINT m_commandMessage{0};
    RECT m_normal{};
};

} // namespace orvia::launcher::sitecfg
