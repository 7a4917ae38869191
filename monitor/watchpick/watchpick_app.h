// CWatchpickApp: watchpick, which lets the user choose one of the suite's printers, checks that
// its device can be watched and starts the status monitor for it. It has no main window: the
// device selection, a connection-error dialog or a message box, then it ends.
#pragma once

#include "monitor/watchpick/watch_check.h"

#include "common/ResIni.h"
#include "platform/mfc/app.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <functional>
#include <string>
#include <vector>

namespace orvia::monitor::watchpick {

// Texts by number.
enum TextId : UINT {
    IDS_ERRMSG_DEVICE = 2003,
    IDS_ERRMSG_IP = 2004,
    IDS_ERRMSG_LOADDLL = 2005,
    IDS_ERRMSG_UNKNOWN = 2006,
    IDS_ERRMSG_MEMORY = 2007,
    IDS_ERRMSG_ERROR = 2008,
    IDS_ERRMSG_NUM_THIRD = 2100,
    IDS_ERRMSG_NUM_FOURTH = 2101,
};

enum ErrorDialogControl : int {
    IDC_ICONINFO = 1000,
    IDC_B_EXIT = 1001,
    IDC_B_SELECT = 1002,
    IDC_B_IPCHANGE = 1003,
    IDC_S_ERRMSG = 1004,
};

class CWatchpickApp;

// The connection-error dialog: what failed, what to try, and the buttons for another device
// and for the address checker.
class CErrorDlg : public CDialog {
public:
    CErrorDlg(CWatchpickApp& app, int result, int installed);
    std::string message() const { return m_message; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnExit();
    afx_msg void OnSelect();
    afx_msg void OnIpChange();
    DECLARE_MESSAGE_MAP()

private:
    CWatchpickApp& m_app;
    int m_result;
    int m_installed;
    std::string m_message;
    CFont m_font;
};
inline constexpr INT_PTR kSelectAgain = 1002;

class CWatchpickApp : public CWinApp {
public:
    CWatchpickApp();
    ~CWatchpickApp() override;

    BOOL InitInstance() override;

    // The whole run with these arguments from the program folder; returns the last check
    // result (kWatchable when statwatch was started).
    int run(const std::vector<std::string>& args, const std::string& programFolder);

    // Tests record the programs started instead.
    using Starter = std::function<void(const std::string& program,
                                       const std::vector<std::string>& args, bool newGroup)>;
    void setStarter(Starter starter) { m_starter = std::move(starter); }
    void startAddressChecker();

    std::string text(UINT id);
    CResIni& ini() { return m_ini; }

private:
    int selectOrCheck(const std::string& given, bool first, SELECTED_PRINTER& printer);
    // True when the user asks for another device.
    bool showError(int result);
    void message(const std::string& text, const std::string& caption);
    void writeSetting(const char* name, const std::string& value);
    std::string readSetting(const char* name);

    CResIni m_ini;
    Starter m_starter;
    HANDLE m_mutex{};
};

} // namespace orvia::monitor::watchpick
