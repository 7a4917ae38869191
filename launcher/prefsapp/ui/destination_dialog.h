// CTabDlgDeviceSetting: the scan settings of one destination (Viewer, File, E-mail, OCR,
// Custom) for the Scan page's device, under the page's tab. Its lists offer what the device
// supports and the destination allows; every change marks the Scan page modified.
#pragma once

#include "common/OrvCfgInfo.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"

#include <string>
#include <vector>

namespace orvia::launcher {

class CSettingApp;
class CPropPageScanPcSetting;

inline constexpr int kMaxCustomApps = 10;

// The values a destination's lists offer, in list order, for a device's support flags (scan
// type, scan size, file type, resolution as the support readers give them).
struct DeviceSupport {
    std::array<int, 4> scanType{1, 1, 1, 1};
    std::array<int, 3> scanSize{1, 1, 1};
    std::array<int, 4> fileType{1, 1, 1, 1}; // PDF, JPEG, TIFF, BMP
    std::array<int, 4> resolution{1, 1, 1, 1};
};
std::vector<int> ScanTypeValues(const DeviceSupport& support);
std::vector<int> ScanSizeValues(const DeviceSupport& support);
std::vector<int> FileTypeValues(int destination, const DeviceSupport& support, int scanMode);
std::vector<int> ResolutionValues(int destination, const DeviceSupport& support);

class CTabDlgDeviceSetting : public CDialog {
public:
    CTabDlgDeviceSetting(CSettingApp& app, CPropPageScanPcSetting& page, int destination);

    BOOL OnInitDialog() override;
    // Fills the controls from the stored values of the page's device; with `reset` (the device
    // changed) the lists are emptied first.
    void Load(bool reset);
    // Stores the values; true when they differ from the last stored ones.
    bool Save(int destination, const std::string& device);

    int Destination() const { return m_destination; }
    // The custom applications as the list holds them.
    const std::vector<std::string>& AppPaths() const { return m_paths; }

    CComboBox m_scanType, m_resolution, m_scanSize, m_fileType, m_application;
    CSliderCtrl m_bright, m_contrast;
    CButton m_showTwain;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnShowTwain();
    afx_msg void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
    afx_msg void OnListChange();
    afx_msg void OnApplicationChange();
    afx_msg void OnDefault();
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    void OnOK() override {}
    void OnCancel() override {}

private:
    DeviceSupport support() const;
    void fillList(CComboBox& list, const std::vector<int>& values, int stored,
                  SCANSETTINGS_VALTYPE kind);
    void fillFileTypes(int stored);
    int selectedValue(const CComboBox& list) const;
    void selectValue(CComboBox& list, int value);
    void enableSettings(bool enable);
    void updateContrast();
    void updateAppButtons();
    int defaultOf(SCANSETTINGS_VALTYPE kind);
    void modified();
    tagSCANSETTINGS current() const;

    CSettingApp& m_app;
    CPropPageScanPcSetting& m_page;
    int m_destination;
    COrvCfgInfo m_cfg;
    CFont m_font;
    std::vector<std::string> m_paths;
    tagSCANSETTINGS m_stored{};
    std::string m_storedAppName, m_storedAppPath;
    // What the controls showed at the last notice.
    tagSCANSETTINGS m_shown{};
    int m_appIndex{-1};
    bool m_loaded{false};

    DECLARE_MESSAGE_MAP()
};

} // namespace orvia::launcher
