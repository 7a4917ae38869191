// CDevconsoleApp: the remote control program. Its start runs the whole program inside
// InitInstance (ConsoleInit): single instance, options, language texts, the target device, the
// first read of the device, then the property sheet as the only window; when the user chose
// another device the restart program takes over. It also reports device errors for every page
// and keeps what the pages share.
#pragma once

#include "common/HtmlHelpCtrl.h"
#include "common/OrvInfo.h"
#include "common/ResIni.h"
#include "platform/mfc/app.h"
#include "remote/devconsole/device_link.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRCPropSheet;
class CProgressDlg;

class CDevconsoleApp : public CWinApp {
public:
    // `devman`: the device manager's functions (unitlink's in the program).
    explicit CDevconsoleApp(const orvia::devconsole::DevmanApi& devman);
    ~CDevconsoleApp() override;

    void SetArguments(int argc, char** argv);
    BOOL InitInstance() override { return ConsoleInit(); }
    int ExitInstance() override;
    // Always FALSE: the program ends when the sheet closes.
    BOOL ConsoleInit();

    void ReportDeviceError(int code);
    // A setup item whose value was refused before anything was sent: named, with the
    // out-of-range text; the connection is not in question.
    void ReportRefusedItem(UINT itemNumber);
    // The text of a string id with the device title in the caption; 1 without showing anything
    // when the text is empty.
    int ShowMessage(UINT id, UINT type);
    // A text of the string table: the language INI's, else the resource's.
    CString LoadText(UINT id);
    // IDS_CAPTION with the device title in place of its %s.
    CString FormatCaption();
    void StartConsoleSwap();
    BOOL UsesCallDisplay();

    void SetModified(int modified) { m_bModified = modified; }
    int IsModified() const { return m_bModified; }
    void SetHasClock() { m_bHasClock = 1; }
    int HasClock() const { return m_bHasClock; }
    void SetDevicePassword(const std::string& password);
    const std::string& GetDevicePassword() const { return m_strPassword; }
    void SetPasswordAccepted() { m_bPasswordAccepted = 1; }
    int IsPasswordAccepted() const { return m_bPasswordAccepted; }
    int IsNetworkDevice() const { return m_bNetworkDevice; }

    CResIni& GetResIni() { return m_resIni; }
    COrvInfo& GetOrvInfo() { return m_orvInfo; }
    CHtmlHelpCtrl& GetHelp() { return m_help; }
    CDeviceData& GetData() { return m_data; }
    CDeviceLink& GetLink() { return m_link; }
    // The sheet while it runs.
    CRCPropSheet* GetSheet() const { return m_pSheet; }

    // Page notices: refresh the OneTouch page, refresh the Directory page.
    int m_nRefreshOneTouch{0};
    int m_nRefreshDirectory{0};
    // Set by the sheet when the user chose another device; read after the sheet ended.
    static int s_bRestartRequest;
    // The pause between the first read's attempts (a test makes it short).
    std::function<void(int milliseconds)> m_sleep;

private:
    bool activateFirstInstance();
    // 0 goes on; 1 the user cancelled the choice.
    int chooseDevice(const std::string& requested);
    void showProgress(int position, int range);
    std::string programFolder() const;

    std::vector<std::string> m_args;
    CResIni m_resIni;
    COrvInfo m_orvInfo;
    CHtmlHelpCtrl m_help;
    std::string m_strPassword;
    int m_bModified{0};
    int m_bHasClock{0};
    int m_bPasswordAccepted{0};
    int m_bNetworkDevice{0};
    std::string m_strIniPath;
    CDeviceData m_data;
    orvia::devconsole::LinkHost m_host;
    CDeviceLink m_link;
    std::unique_ptr<CProgressDlg> m_pProgress;
    CRCPropSheet* m_pSheet{};
    HANDLE m_hMutex{};
};

// The running program's application object.
CDevconsoleApp* ConsoleApp();

namespace orvia::devconsole {
// The single-instance mutex and the window property a second start looks for.
inline constexpr const char* kInstanceMutex = "devconsoleKesh";
} // namespace orvia::devconsole
