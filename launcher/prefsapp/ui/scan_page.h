// CPropPageScanPcSetting: the Scan page. The save folder, the target device and, under five
// tabs, the scan settings of each destination for that device.
#pragma once

#include "common/OrvCfgInfo.h"
#include "launcher/prefsapp/ui/destination_dialog.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/propsheet.h"

#include <array>
#include <memory>
#include <string>

namespace orvia::launcher {

class CSettingApp;

inline constexpr int kDestinationCount = 5;

class CPropPageScanPcSetting : public CPropertyPage {
public:
    explicit CPropPageScanPcSetting(CSettingApp& app);
    ~CPropPageScanPcSetting() override;

    BOOL OnInitDialog() override;
    BOOL OnApply() override;

    // Switches to another device: a device of another model reloads the destinations (after
    // asking to save pending changes); one of the same model only changes the name.
    void ChangeDevice(const std::string& current, const std::string& next);
    // Selects a destination's tab and shows its dialog.
    void SelectTab(int tab);

    const std::string& Device() const { return m_device; }
    bool NoDevice() const { return m_noDevice; }
    CTabDlgDeviceSetting& Destination(int index) { return *m_tabs.at(std::size_t(index)); }
    CSettingApp& App() { return m_app; }

    CString m_saveFolder;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
    afx_msg void OnBrowse();
    afx_msg void OnSelectDevice();
    afx_msg void OnSaveFolderChange();

private:
    void enablePage(bool enable);
    void showDevice();
    void readSaveFolder();

    CSettingApp& m_app;
    COrvCfgInfo m_cfg;
    CFont m_font;
    std::string m_device;
    bool m_noDevice{false};
    bool m_loading{false};
    std::array<std::unique_ptr<CTabDlgDeviceSetting>, kDestinationCount> m_tabs;
    char m_caption[518]{};

    DECLARE_MESSAGE_MAP()
};

} // namespace orvia::launcher
