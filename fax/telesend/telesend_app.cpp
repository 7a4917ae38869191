// telesend's start and end.
#include "fax/telesend/telesend_app.h"

#include "fax/telesend/fax_dialogs.h"

#include "common/OrvInfo.h"
#include "fax/app/telesend_texts.h"
#include "fax/engine/fax_device.h"
#include "fax/telesend/help_topics.h"
#include "fax/telesend/language.h"
#include "fax/telesend/main_frame.h"
#include "platform/base/known_folders.h"
#include "platform/base/make_folders.h"
#include "platform/base/module.h"
#include "platform/base/system.h"
#include "platform/base/timing.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"

#include <clocale>
#include <cstring>

using namespace orvia::faxapp;
using namespace orvia::telesend;

namespace {

constexpr const char* kFolderTail = "/Arventa/Orv/PCFAX";
constexpr int kSettingDeviceName = 70;

// Returns an empty string on failure, and also when the path with its tail would not fit MAX_PATH
// including the terminator. Callers test for empty.
std::string specialFolder(int id) {
    char path[MAX_PATH] = {};
    if (SHGetFolderPath(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return {};
    std::string folder = std::string(path) + kFolderTail;
    return folder.size() < MAX_PATH ? folder : std::string();
}

// Skips the program name and puts one space between the rest, so a document path split at its
// spaces is whole again: "my" and "file.tif" give "my file.tif".
std::string joinedArguments(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        line += (i > 1 ? " " : "") + arguments[i];
    return line;
}

} // namespace

CTelesendApp* TelesendApp() {
    return static_cast<CTelesendApp*>(AfxGetApp());
}

// The device keeps working through a raw pointer to the host, and the host's callbacks capture
// this object, so each must outlive its user.
CTelesendApp::CTelesendApp(const orvia::faxengine::DevmanApi& devman)
    : CWinApp("telesend"), m_devman(devman), m_messages(&CTelesendApp::LoadText),
      m_deviceHost(std::make_unique<orvia::faxengine::FaxDeviceHost>()),
      m_device(std::make_unique<CFaxDevice>(m_deviceHost.get(), devman)) {
    // The settings record is the one place DEVICENAME lives; the frame hands a copy to a thread
    // other than its own.
    m_deviceHost->deviceName = [this] {
        // Before InitInstance has set the frame as main window the cast gives null, and the name
        // is read from the settings record directly.
        if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd))
            return frame->LoadSettings().deviceName;
        const char* name = LoadSettings()->szDeviceName;
        return std::string(name, strnlen(name, sizeof LoadSettings()->szDeviceName));
    };
    m_deviceHost->writeDeviceName = [this](const std::string& name) {
        return WriteSetting(kPcfaxKey, kSettingDeviceName, 0, name.c_str());
    };
    m_deviceHost->showMessage = [this](unsigned id, bool information) {
        m_messages.MessageBox(LoadText(id), information ? MB_OK_INFORMATION : MB_OK);
    };
}

CTelesendApp::~CTelesendApp() {
    if (m_language) {
        // The resource handle is reset before the module is freed, or later text lookups would go
        // to an unloaded module.
        AfxSetResourceHandle(nullptr);
        FreeLibrary(m_language);
    }
}

// The text in the resource module wins. The built-in text is the fallback, so messages exist
// before a language module is loaded or when it lacks the id.
std::string CTelesendApp::LoadText(unsigned id) {
    if (HINSTANCE module = AfxGetResourceHandle()) {
        if (const char* text = orvia::mfc::findString(module, id))
            return text;
    }
    return TelesendText(id);
}

BOOL CTelesendApp::InitDataFolders() {
    m_commonDocumentFolder = specialFolder(CSIDL_COMMON_APPDATA);
    m_databaseFolder = specialFolder(CSIDL_APPDATA);
    m_userDocumentFolder = specialFolder(CSIDL_PERSONAL);
    bool resolved = !m_commonDocumentFolder.empty() && !m_databaseFolder.empty() &&
                    !m_userDocumentFolder.empty();
    bool made = true;
    auto make = [&made](const std::string& folder) {
        // made comes last in the condition, so each folder is still attempted after an earlier
        // failure, while one failure keeps the result false. The added slash is needed because
        // MakeSureDirectoryPathExists takes a last part without one for a file name.
        made = !folder.empty() && MakeSureDirectoryPathExists((folder + "/").c_str()) && made;
    };
    make(m_databaseFolder);
    for (const std::string& root : {m_commonDocumentFolder, m_userDocumentFolder}) {
        // An unresolved root is passed on empty and counts as a failure; adding the tail would
        // name a folder at the top of the file system.
        make(root.empty() ? root : root + "/SENDFILE");
        make(root.empty() ? root : root + "/RECVFILE");
    }
    return resolved && made;
}

// A path in the settings takes precedence over the default folder below the user's documents.
std::string CTelesendApp::SendFolder() {
    const char* folder = LoadSettings()->szTxPath;
    return folder[0] ? std::string(folder) : m_userDocumentFolder + "/SENDFILE";
}

std::string CTelesendApp::ReceiveFolder() {
    const char* folder = LoadSettings()->szRxPath;
    return folder[0] ? std::string(folder) : m_userDocumentFolder + "/RECVFILE";
}

// Only a bare file name is looked for in the send folder; a name containing a slash is used as
// given, and an empty one stays empty.
std::string CTelesendApp::CommandDocumentPath(const std::string& named) {
    if (named.empty() || named.find('/') != std::string::npos)
        return named;
    return SendFolder() + "/" + named;
}

BOOL CTelesendApp::LoadLanguageDll() {
    // Needs m_programFolder, which InitInstance sets beforehand with its closing slash.
    int index =
        ChooseLanguageModule(PresentLanguageModules(m_programFolder), GetUserDefaultLangID());
    if (index < 0)
        return FALSE;
    // By its full path in the program folder, never through a search.
    m_language = LoadLibrary((m_programFolder + LanguageModuleName(index)).c_str());
    // If the chosen module does not load, the start still goes on and LoadText falls back to the
    // built-in texts.
    if (m_language)
        AfxSetResourceHandle(m_language);
    return TRUE;
}

// The order matters: the program folder is needed to find the language module, which must be
// loaded before texts are read. The check for a running instance comes before this one announces
// itself and creates a window.
BOOL CTelesendApp::InitInstance() {
    char module[MAX_PATH] = {};
    DWORD n = GetModuleFileName(nullptr, module, MAX_PATH);
    // A length of MAX_PATH means the path was cut, so it is dropped. With an empty path
    // find_last_of gives npos, npos + 1 is 0, and the folder is empty too.
    std::string self(module, n < MAX_PATH ? n : 0);
    m_programFolder = self.substr(0, self.find_last_of('/') + 1);

    // A failure is reported but does not stop the start.
    if (!InitDataFolders()) {
        AfxMessageBox("Failed to get user profile directory.", MB_ICONINFORMATION);
    }
    if (!LoadLanguageDll())
        return FALSE;
    if (std::string locale = LoadText(901); !locale.empty())
        std::setlocale(LC_ALL, locale.c_str());

    const std::string commandLine = joinedArguments(m_arguments);
    // "-1" as the whole command line marks a start at log-on. It ends at once if the automatic
    // start is switched off in the settings.
    const bool logOnStart = commandLine == "-1";
    if (logOnStart && LoadSettings()->nStartWinType == 0)
        return FALSE;
    // A second start passes its command line to the running instance and ends without a window of
    // its own.
    if (FirstInstance::OtherInstanceRuns()) {
        HandOverToFirstInstance(commandLine, [](unsigned ms) { Sleep(ms); });
        return FALSE;
    }
    // Without the block the program still runs; only a second start cannot reach it.
    m_instance.Create();
    // The log-on mark is kept apart from the document case, so "-1" is not taken for a file name.
    if (logOnStart)
        m_startHidden = true;
    else if (!commandLine.empty())
        m_commandDocument = StripQuotes(commandLine);
    m_help.SetHelpFile(orvia::telesend::HelpFileIn(COrvInfo().GetInstPath().GetString()).c_str());

    auto* frame = new CMainFrame(*this);
    if (!frame->CreateFrame()) {
        frame->DestroyWindow();
        return FALSE;
    }
    // Set only once the frame exists; from here on the device name callback goes through the
    // frame.
    m_pMainWnd = frame;
    m_messages.SetMainWindow(frame->m_hWnd);
    frame->ShowWindow(m_startHidden ? SW_HIDE : SW_SHOW);
    frame->ActivateFrame(m_startHidden ? SW_HIDE : SW_SHOW);
    frame->UpdateWindow();
    return TRUE;
}

int CTelesendApp::ExitInstance() {
    return CWinApp::ExitInstance();
}

int CTelesendApp::HandToViewer(int command, const std::string& path) {
    // The qualified name is needed: unqualified, the call would find this method and recurse.
    return orvia::telesend::HandToViewer(command, path);
}

// The topic passed in is ignored; the main window's topic is shown whatever the caller asks for.
void CTelesendApp::WinHelp(DWORD_PTR, UINT command) {
    m_help.ShowHelpFile(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, command,
                        orvia::telesend::kMainWindowTopic, nullptr);
}

void CTelesendApp::OnAppAbout() {
    CAboutDlg about(m_pMainWnd);
    about.m_version = LoadText(16030) + std::string(COrvInfo().GetAppVersionStr());
    // The begin and end calls must stay paired around the modal dialog, which is thereby treated
    // like a message box.
    m_messages.BeginMessageBox();
    about.DoModal();
    m_messages.EndMessageBox();
}
