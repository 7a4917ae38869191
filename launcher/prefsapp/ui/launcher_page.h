// CPropPageLauncherSetting: the General page. The launcher's display mode, the OCR program,
// and whether and under which name this PC is listed on the network devices. Apply tells the
// LAN manager, and the launcher when the display mode changed.
#pragma once

#include "common/OrvCfgInfo.h"
#include "platform/mfc/propsheet.h"

#include <string>

namespace orvia::launcher {

class CSettingApp;

// The characters a PC name may hold; others are removed as they are typed. The apostrophe is
// among them because installation gives the PC a name that may hold one, and editing such a
// name here must not drop it silently.
inline constexpr const char* kPcNameCharacters =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^&\\().-_{}'";
inline constexpr int kPcNameLimit = 15;

// The text without the characters a PC name may not hold.
std::string FilterPcName(const std::string& text);

class CPropPageLauncherSetting : public CPropertyPage {
public:
    explicit CPropPageLauncherSetting(CSettingApp& app);

    BOOL OnInitDialog() override;
    BOOL OnApply() override;

    // The values as the controls show them.
    int m_launcherMode{0}; // 0 Original, 1 Windows Standard
    CString m_ocrPath;
    int m_listUp{0}; // 0 On, 1 Off
    CString m_pcName;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnLauncherMode();
    afx_msg void OnListUp();
    afx_msg void OnOcrPathChange();
    afx_msg void OnPcNameChange();
    afx_msg void OnBrowse();

private:
    CSettingApp& m_app;
    COrvCfgInfo m_cfg;
    CFont m_font;
    int m_modeAtOpening{0}; // or at the last Apply
    bool m_loading{false};
    char m_caption[518]{};

    DECLARE_MESSAGE_MAP()
};

} // namespace orvia::launcher
