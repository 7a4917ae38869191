// CMainFrame: statlist's main window, of the class named by the setup file so that a second
// start finds it. It holds the device list, a toolbar of large, small or no icons, a status
// line and a bar with the monitor settings button; it keeps its placement and toolbar mode in
// the profile and ends on the suite's stop broadcast.
#pragma once

#include "monitor/statlist/ui/device_list_view.h"

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/status_bar.h"
#include "platform/mfc/toolbar.h"

#include <memory>
#include <string>

namespace orvia::monitor::statlist {

class CSetupForDeviceMonitorApp;

// The bar along the bottom: its button's command goes to the frame, as the frame's own.
class CListDialogBar : public CDialog {
protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}
};

class CMainFrame : public CFrameWnd {
public:
    explicit CMainFrame(CSetupForDeviceMonitorApp& app);
    ~CMainFrame() override;

    bool createFrame();
    // The first search, as soon as the window shows.
    void startFirstSearch();
    void setStatusText(const std::string& text);
    std::string statusText() const;

    enum ToolbarMode { kNone = 0, kLarge = 1, kSmall = 2 };
    int toolbarMode() const { return m_mode; }
    bool toolbarVisible() const;
    // The check marks of the three toolbar commands as the View menu shows them.
    bool isChecked(UINT command);
    bool helpAvailable() const;
    // Open is offered only while a row is selected.
    void updateOpenState();
    bool openEnabled() const;

    CSetupForDeviceMonitorView& view() { return *m_view; }
    CToolBar& toolbar() { return m_toolbar; }
    CDialog& dialogBar() { return m_dialogBar; }
    void RecalcLayout();

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    bool onCreate();
    void onCommand(UINT id);
    void onClose();
    void setToolbarMode(int mode);
    void buildMenu();
    void buildAccelerators();
    void openHelp();
    void showAbout();
    void rememberPlacement();

    CSetupForDeviceMonitorApp& m_app;
    std::unique_ptr<CSetupForDeviceMonitorView> m_view;
    CToolBar m_toolbar;
    CStatusBar m_statusBar;
    CListDialogBar m_dialogBar;
    CImageList m_small, m_large;
    CFont m_font;
    bool m_haveFont{false};
    int m_mode{kLarge};
    // Only the View commands hide the toolbar (a floating one's close box docks it again).
    bool m_toolbarShown{false};
    UINT m_commandMessage{0};
    HACCEL m_iniAccelerators{};
    RECT m_normal{};
};

} // namespace orvia::monitor::statlist
