// CTelesendApp: telesend's program object. The start (folders, language module, the log-on
// start, single instance, the main frame), the objects the windows share (settings, message
// boxes, the unread counter, the fax device) and the end.
#pragma once

#include "common/HtmlHelpCtrl.h"
#include "fax/app/fax_messages.h"
#include "fax/app/fax_settings.h"
#include "fax/app/unread_counter.h"
#include "fax/telesend/instance.h"
#include "platform/mfc/app.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMainFrame;
class CFaxDevice;
namespace orvia::faxengine {
struct DevmanApi;
struct FaxDeviceHost;
} // namespace orvia::faxengine

class CTelesendApp : public CWinApp {
public:
    // The device manager's functions: unitlink's in the program, a fake in tests.
    explicit CTelesendApp(const orvia::faxengine::DevmanApi& devman);
    ~CTelesendApp() override;

    // The program's arguments (main hands them over before AfxWinMain).
    void SetArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }
    BOOL InitInstance() override;
    int ExitInstance() override;

    // The database, common and user document folders ("" when they could not be resolved);
    // FALSE when a folder could not be resolved or made.
    BOOL InitDataFolders();
    // The language module of the program folder; FALSE when there is none (no start).
    BOOL LoadLanguageDll();

    // The text of a string id: the language module's, else the program's own.
    static std::string LoadText(unsigned id);

    orvia::faxapp::PCFAXSETTINGS* LoadSettings() { return m_settings.LoadSettings(); }
    int WriteSetting(const char* subKey, int id, std::int32_t value, const char* text) {
        return m_settings.WriteSetting(subKey, id, value, text);
    }
    orvia::faxapp::FaxSettingsStore& Settings() { return m_settings; }
    orvia::faxapp::FaxMessages& Messages() { return m_messages; }
    orvia::faxapp::UnreadCounter& Unread() { return m_unread; }
    CFaxDevice& Device() { return *m_device; }
    // The device manager's functions the program's device objects use.
    const orvia::faxengine::DevmanApi& Devman() const { return m_devman; }
    orvia::faxengine::FaxDeviceHost& DeviceHost() { return *m_deviceHost; }
    orvia::telesend::FirstInstance& Instance() { return m_instance; }

    // CTelesendApp::HandToViewer.
    int HandToViewer(int command, const std::string& path);
    void SetSendDialogBusy(int flag) { m_sendDialogBusy = flag; }
    int IsSendDialogBusy() const { return m_sendDialogBusy; }
    void SetSendResultReady(int flag) { m_sendResultReady = flag; }
    int IsSendResultReady() const { return m_sendResultReady; }
    // The document named on the command line; the view takes it at its first update.
    std::string TakeCommandDocument() { return std::exchange(m_commandDocument, {}); }
    void OnAppAbout();
    // The program's help file (the install folder's, set at the start).
    CHtmlHelpCtrl& Help() { return m_help; }
    // Help the class library asks for: the main window's topic, whatever it asked.
    void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT) override;

    const std::string& ProgramFolder() const { return m_programFolder; }
    const std::string& DatabaseFolder() const { return m_databaseFolder; }
    const std::string& CommonDocumentFolder() const { return m_commonDocumentFolder; }
    const std::string& UserDocumentFolder() const { return m_userDocumentFolder; }
    // The folders of documents to send and of received ones: the installation's, when it names
    // them, else SENDFILE and RECVFILE of the user's fax data folder.
    std::string SendFolder();
    std::string ReceiveFolder();
    // A document named by a start's command line: a bare file name is one of the send folder.
    std::string CommandDocumentPath(const std::string& named);
    HMODULE LanguageModule() const { return m_language; }
    // Set by the start when the window starts hidden ("-1").
    bool StartsHidden() const { return m_startHidden; }

private:
    std::string m_programFolder;
    std::vector<std::string> m_arguments;
    const orvia::faxengine::DevmanApi& m_devman;
    orvia::faxapp::FaxSettingsStore m_settings;
    orvia::faxapp::FaxMessages m_messages;
    orvia::faxapp::UnreadCounter m_unread;
    std::unique_ptr<orvia::faxengine::FaxDeviceHost> m_deviceHost;
    std::unique_ptr<CFaxDevice> m_device;
    orvia::telesend::FirstInstance m_instance;
    CHtmlHelpCtrl m_help;
    HMODULE m_language{};
    std::string m_commandDocument;
    std::string m_databaseFolder, m_commonDocumentFolder, m_userDocumentFolder;
    int m_sendDialogBusy{0};
    int m_sendResultReady{0};
    bool m_startHidden{false};
};

// The program object (null before one exists).
CTelesendApp* TelesendApp();
