// CMainFrame: the launcher's top-level window. It carries the view, executes every launcher
// command (item and system buttons, menus, keys), keeps the launcher in the task tray on
// request and rebuilds the view when prefsapp says the settings changed.
#pragma once

#include "launcher/hubstart/ui/launcher_context.h"
#include "launcher/hubstart/ui/launcher_view.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/tray.h"

#include <memory>

namespace orvia::launcher {

inline constexpr const char* kFrameClass = "hubstart_Winwdow_Class";
inline constexpr const char* kInstanceProperty = "Orvia-Launcher";

class CMainFrame : public CFrameWnd {
public:
    explicit CMainFrame(LauncherContext& context);
    ~CMainFrame() override;

    // Shows the splash, then makes the frame and its view (the Part's LoadFrame).
    BOOL CreateFrame();
    CLauncherView* view() const { return m_view.get(); }
    bool RebuildView(int trayState, int page);
    void SetTrayIcon(bool add);
    bool trayClicksEnabled() const { return m_trayClicks != 0; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void onCommand(UINT id);
    void selectDevice();
    void about();
    void launch(UINT id);

    LauncherContext& m_context;
    std::unique_ptr<CLauncherView> m_view;
    NOTIFYICONDATA m_tray{};
    int m_trayClicks{1};
};

} // namespace orvia::launcher
