// CMainFrame: statwatch's only top-level window, of the class named by the device key. It holds
// both views and shows one, runs the two refresh threads, keeps the notification-area icon
// while hidden, and obeys the stop broadcast and a second start's wake-up.
#pragma once

#include "monitor/statwatch/ui/monitor_app.h"
#include "monitor/statwatch/ui/views.h"

#include "platform/mfc/frame.h"
#include "platform/mfc/tray.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace orvia::monitor::statwatch {

// The program's "WAVE" resource that a new device error plays.
inline constexpr UINT kWarningSoundId = 147;

class CMainFrame : public CFrameWnd, public MonitorWindow {
public:
    explicit CMainFrame(CDeviceMonitorApp& app);
    ~CMainFrame() override;

    bool createFrame(const std::string& windowClass);
    void switchToSmallView();
    void switchToLargeView();
    void fitClient(SIZE client);
    MonitorView* shownView() const;
    MonitorView* fullView() const { return m_full.get(); }
    MonitorView* smallView() const { return m_small.get(); }
    bool iconShown() const { return m_iconShown; }
    // The icon of the current status (resource number).
    int statusIcon() const;

    // MonitorWindow
    bool visible() const override;
    void showForError() override;
    void restore() override;
    void hide() override;
    void postClose() override;
    void statusChanged() override;
    void deviceOffline() override;
    void deviceOnline() override;
    void suppliesChanged() override;
    void playWarningSound() override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void onCreate();
    void onCommand(UINT id);
    void onClose();
    void startThreads();
    void stopThreads();
    void refreshLoop(bool status);
    bool waitInterval(int seconds);
    void setIcon(bool add);
    void updateTrayIcon();
    void buildMenu();
    void trayMenu();

    CDeviceMonitorApp& m_app;
    std::unique_ptr<MonitorView> m_full, m_small;
    bool m_fullShown = false;
    bool m_iconShown = false;
    bool m_closing = false;
    UINT m_commandMessage = 0;
    NOTIFYICONDATA m_tray{};

    std::thread m_statusThread, m_suppliesThread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_running{0};
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    // A refresh thread's result, taken by the frame while the thread waits in its send.
    std::mutex m_handoffLock;
    SetPtr m_statusHandoff, m_suppliesHandoff;
};

} // namespace orvia::monitor::statwatch
