// CDeviceMonitorApp: the application object of statwatch. It reads its settings and the
// command line, keeps the device and its results, serves the views (watch list, titles, the
// device list program, the trap viewer, the purchase record) and starts the main frame.
#pragma once

#include "monitor/statwatch/device_args.h"
#include "monitor/statwatch/monitor_profile.h"
#include "monitor/statwatch/purchase_record.h"
#include "monitor/statwatch/status_results.h"
#include "monitor/statwatch/ui/texts.h"

#include "platform/mfc/accel.h"
#include "platform/mfc/app.h"

#include <memory>
#include <string>
#include <vector>

namespace orvia::monitor::statwatch {

class CMainFrame;

class CDeviceMonitorApp : public CWinApp {
public:
    CDeviceMonitorApp();
    ~CDeviceMonitorApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // What InitInstance does, with the arguments given (tests call it directly).
    bool start(const std::vector<std::string>& args);

    std::string text(int id) const { return m_texts.text(id); }
    MonitorTexts& texts() { return m_texts; }
    StatusResults& results() { return *m_results; }
    const STATAPI_DEVICE& device() const { return m_device; }
    const MonitorProfile& profile() const { return *m_profile; }
    CMainFrame* frame() const { return m_frame; }

    std::string deviceTitle() const { return statwatch::deviceTitle(m_device); }
    bool watched() const { return m_watched; }
    bool addToWatchList();
    void removeFromWatchList();
    bool simpleView() const { return m_simpleView; }
    bool hideSearch() const { return m_hideSearch; }
    bool hideNextTime() const { return m_hideNextTime; }
    bool trapViewerAvailable();
    const PurchaseRecord& purchase() const { return m_purchase; }
    bool writePurchaseRecord(const PurchaseRecord& record);
    bool showDevicePage();
    bool showNetworkPage();
    bool showLinksPage();

    void startDeviceList(const std::vector<std::string>& args = {}) const;
    void startTrapViewer();
    // Opens an address of the web schemes with the desktop's opener; others are refused.
    static bool openWebAddress(const std::string& url);

    void setModalDialog(bool running) { m_modal = running; }
    std::string programFolder() const { return m_folder; }
    // The size {0, 0, cx, cy} of a layout value (a text, then x, y, cx and cy); false when
    // fewer than four numbers follow the text.
    bool readLayoutSize(const char* section, const char* key, RECT* size) const;
    // The help file that can be opened (the HTML help first); empty when there is none.
    std::string helpFile() const;
    void openHelp() const;
    // The about box's version line from the program file's version and the language file's
    // [Main] Version; empty when the program file carries no version record.
    std::string GetVersionText();

private:
    void firstContact();
    void showSetupError() const;
    void buildViewAccelerators();

    std::string m_folder, m_languageFile, m_company, m_iniTrapViewerKey, m_trapViewerFolder;
    MonitorTexts m_texts;
    STATAPI_DEVICE m_device{};
    std::unique_ptr<MonitorProfile> m_profile;
    std::unique_ptr<StatusResults> m_results;
    PurchaseRecord m_purchase;
    bool m_watched = false, m_simpleView = true, m_hideSearch = false, m_hideNextTime = false;
    bool m_trapViewerAllowed = false, m_modal = false, m_statapiLoaded = false;
    HANDLE m_startMutex = nullptr;
    HACCEL m_mainAccelerators = nullptr;
    // The views' accelerators from the language file (small view, full view).
    HACCEL m_smallAccelerators = nullptr, m_fullAccelerators = nullptr;
    std::unique_ptr<ACCEL[]> m_smallEntries, m_fullEntries;
    std::string m_helpFile, m_htmlHelpFile;
    CMainFrame* m_frame = nullptr;
};

CDeviceMonitorApp& theApp();

} // namespace orvia::monitor::statwatch
