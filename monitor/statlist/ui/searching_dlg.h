// CSearchingDlg: the search's progress while it runs in a thread of its own: a bar that runs to
// 99 % on the expected duration and then waits for the search, an animation, and Abort, which
// stops the search and empties the results without blocking the window.
#pragma once

#include "monitor/statlist/search_options.h"
#include "monitor/statlist/ui/search_animation.h"

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <atomic>
#include <thread>

namespace orvia::monitor::statlist {

class CSetupForDeviceMonitorApp;

// The expected duration of a search in milliseconds.
int expectedSearchMilliseconds(const SEARCH_OPTIONS& options);

class CSearchingDlg : public CDialog {
public:
    CSearchingDlg(CSetupForDeviceMonitorApp& app, CWnd* parent);
    ~CSearchingDlg() override;

    int frame() const { return m_animation.frame(); }
    bool searchEnded() const { return m_ended.load(); }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void onProgressTick();
    void finish(int result);
    void join();

    CSetupForDeviceMonitorApp& m_app;
    CFont m_font;
    std::thread m_thread;
    std::atomic<bool> m_ended{false};
    bool m_aborting{false};
    SearchAnimation m_animation;
};

} // namespace orvia::monitor::statlist
