// CSetupForDeviceMonitorApp: statlist's application object. It reads the setup file and the
// profile, keeps the options, the address list, the monitor settings and the results, starts
// the monitors (all of them for "-REGIST"), and makes the main window.
#pragma once

#include "monitor/statlist/device_search.h"
#include "monitor/statlist/monitor_start.h"
#include "monitor/statlist/search_options.h"

#include "common/ResIni.h"
#include "platform/mfc/app.h"

#include <memory>
#include <string>
#include <vector>

namespace orvia::monitor::statlist {

class CMainFrame;

class CSetupForDeviceMonitorApp : public CWinApp {
public:
    CSetupForDeviceMonitorApp();
    ~CSetupForDeviceMonitorApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The start with these arguments from the program folder; false when the program ends
    // without a window (an error, "-REGIST" that started monitors, a second start).
    bool start(const std::vector<std::string>& args, const std::string& programFolder);

    // Tests put their own status calls and program starter in before start().
    void setStatusCalls(const StatusCalls& calls) { m_calls = calls; }
    void setProgramStarter(ProgramStarter starter) { m_starter = std::move(starter); }

    SEARCH_OPTIONS GetSearchOptions() const { return m_options; }
    void SetSearchOptions(const SEARCH_OPTIONS& options) { m_options = options; }
    bool SaveSearchOptions() const;
    void FreeIpList() { m_ipList.clear(); }
    void AddIpEntry(const std::string& entry) { m_ipList.push_back(entry.substr(0, kIpEntryMax)); }
    int GetIpCount() const { return int(m_ipList.size()); }
    std::string GetIpEntry(int n) const;
    const std::vector<std::string>& ipList() const { return m_ipList; }

    MONITOR_SETTING LoadMonitorSetting();
    void SetMonitorSetting(const MONITOR_SETTING& setting) { m_monitor = setting; }
    bool SaveMonitorSetting() const;

    std::vector<std::string> BuildMonitorCommandLine(const STATAPI_DEVICE& device) const {
        return monitorArguments(device);
    }
    // Starts statwatch for the device; false when nothing was handed over.
    bool startMonitor(const STATAPI_DEVICE& device) const;

    SearchResults& results() { return m_results; }
    DeviceSearch& search() { return *m_search; }
    const SetupFile& setup() const { return m_setup; }
    const StatlistProfile& profile() const { return *m_profile; }
    CResIni& ini() { return m_ini; }
    std::string text(UINT id);
    std::string GetVersionText();
    std::string helpPath(const char* extension) const;
    CMainFrame* frame() const { return m_frame; }

private:
    void showSetupError() const;

    SetupFile m_setup;
    std::unique_ptr<StatlistProfile> m_profile;
    SEARCH_OPTIONS m_options;
    std::vector<std::string> m_ipList;
    MONITOR_SETTING m_monitor;
    StatusCalls m_calls;
    SearchResults m_results;
    std::unique_ptr<DeviceSearch> m_search;
    ProgramStarter m_starter;
    CResIni m_ini;
    HANDLE m_mutex{};
    CMainFrame* m_frame{};
};

CSetupForDeviceMonitorApp& statlistApp();

} // namespace orvia::monitor::statlist
