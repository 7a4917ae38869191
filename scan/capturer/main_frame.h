// The scan application's window: a caption, a menu and the drawn panel. It runs the scans of
// the destination commands, the settings program, the device choice and the push scan.
#pragma once

#include "platform/mfc/frame.h"
#include "scan/capturer/acquisition.h"
#include "scan/capturer/scan_panel.h"

#include <functional>
#include <memory>
#include <string>

inline constexpr const char* kScanFrameClass = "OrvScan_wndClass_R7Q";
inline constexpr UINT WM_PUSHSCAN_START = 0x500;
inline constexpr UINT WM_ACTIVATE_INSTANCE = 0x501;
inline constexpr UINT WM_SETTINGS_CHANGED = 0x8120;

struct CapturerStart {
    bool pushScan{false}; // request mode 0
    SCAN_REQUEST pushRequest{};
    std::string programName{"capturer"}; // the window property's name
};

class CMainFrame : public CFrameWnd, public ScanPanelHost {
public:
    explicit CMainFrame(CapturerStart start);
    ~CMainFrame() override;

    bool CreateFrame();
    CScanPanel& Panel() { return *m_panel; }
    // The scan of a destination command (20000 to 20004); what ScanToDestination returned.
    int ScanCommand(UINT command);
    // The program a scan hands its pages to (tests put a stand-in there).
    void SetPagesendPath(std::string path) { m_pagesend = std::move(path); }
    void SetPrefsappPath(std::string path) { m_prefsapp = std::move(path); }

    // ScanPanelHost
    std::string DeviceName() override;
    void StoreDeviceName(const std::string& name) override;
    int DeviceCount() override;
    std::string SummaryText(int destination) override;
    CString Text(UINT id) override;
    void PlaceWindow(int width, int height, int& x, int& y) override;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void BuildMenu();
    void StartSettings(int tab);
    void PushScan();
    void SelectDevice();

    CapturerStart m_start;
    std::unique_ptr<CScanPanel> m_panel;
    std::string m_pagesend;
    std::string m_prefsapp;
    int m_lastError{0};
};

// The window's place: centred in the work area, or the stored place, kept with at least 32
// pixels inside the work area.
void LoadWindowPosition(const RECT& work, int width, int height, bool stored, int storedX,
                        int storedY, int& x, int& y);
