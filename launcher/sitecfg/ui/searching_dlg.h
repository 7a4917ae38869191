// CSearchingDlg: "Device searching". Runs one search in its worker, shows a progress bar that
// grows with the time the search is expected to take and an animation, and lets the user
// abort; it closes when the worker's result arrives.
#pragma once

#include "launcher/sitecfg/device_search.h"
#include "monitor/statlist/ui/search_animation.h"

#include "common/ResIni.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <memory>
#include <string>

namespace orvia::launcher::sitecfg {

class CSearchingDlg : public CDialog {
public:
    CSearchingDlg(const SEARCH_SETTINGS* settings, CResIni& ini, CWnd* parent);
    ~CSearchingDlg() override;

    // After DoModal: the records and their count; the caller takes the array over.
    DEVICE_RECORD* TakeResult() { return std::exchange(m_records, nullptr); }
    LPARAM Count() const { return m_count; }
    int Frame() const { return m_animation.frame(); }
    bool Aborting() const { return m_aborting; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void onAbort();
    void onResult(DEVICE_RECORD* records, LPARAM count);

    const SEARCH_SETTINGS* m_settings;
    CResIni& m_ini;
    CFont m_font;
    std::unique_ptr<CDeviceSearch> m_worker;
    DEVICE_RECORD* m_records{};
    LPARAM m_count{0};
    int m_tick{1};
    int m_expected{1};
    int m_lastPosition{0};
    orvia::monitor::statlist::SearchAnimation m_animation;
    bool m_aborting{false};
    std::string m_wait;
};

} // namespace orvia::launcher::sitecfg
