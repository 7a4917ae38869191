/*
 * Lets the user pick a model and a language, then opens the matching PDF or starts the installer.
 * Models, their language codes and the PDF names come from OIInstInfo.ini; display names, messages
 * and installer settings come from modepick.ini. Selecting a model fills the language list, and
 * selecting a language builds m_strSectionKey, "model_language", which names the PDF entry and is
 * passed to the installer. OnInitDialog preselects from the command line or else from the last
 * choice in the registry, which both buttons save before acting.
 */
#include "scan/modepick/modepick_dlg.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/mfc/cursor.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/message.h"
#include "scan/modepick/install_wait_dlg.h"
#include "scan/modepick/modepick_resources.h"

#include <cstdio>
#include <cstring>

namespace orvia::modepick {
namespace {

constexpr const char* kChoiceKey = "SOFTWARE\\ARVENTA\\ORV_OI";
constexpr const char* kDialogSection = "IDD_MODEPICK_DIALOG";
// Limits both INI and registry values: an INI value is cut to 259 characters, and a longer
// registry value fails to read.
constexpr DWORD kValueBytes = 260;

// ShellExecute reports success with a value above 32; the handle is otherwise meaningless.
bool shellFailed(HINSTANCE result) {
    return reinterpret_cast<std::intptr_t>(result) <= 32;
}

// A registry text stored with or without its terminating zero.
bool readChoiceValue(HKEY key, const char* name, CString& out) {
    // The extra zero byte and strnlen cover both forms: SaveChoice stores a two-letter code as 2
    // bytes without a terminator, while a value with one ends at its zero.
    char buffer[kValueBytes + 1] = {};
    DWORD size = kValueBytes;
    if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return false;
    out = CString(std::string(buffer, strnlen(buffer, size)).c_str());
    return true;
}

} // namespace

BEGIN_MESSAGE_MAP(CModepickDlg, CDialog)
ON_BN_CLICKED(IDC_BUTTON_VIEW, OnView)
ON_BN_CLICKED(IDC_BUTTON_INSTALL, OnInstall)
ON_CBN_SELCHANGE(IDC_COMBO_MODEL, OnModelChange)
ON_CBN_SELCHANGE(IDC_COMBO_LANGUAGE, OnLanguageChange)
ON_STN_CLICKED(IDC_STATIC_ADOBEWEBSITE, OnLink)
ON_WM_CTLCOLOR()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CModepickDlg::CModepickDlg(const std::string& folder, const ModepickOptions& options)
    : CDialog(IDD_MODEPICK_DIALOG), m_folder(folder), m_infoPath(folder + "OIInstInfo.ini"),
      m_options(options), m_textPath(folder + "modepick.ini") {
    // The INI must be named before the table is read; ShowMessage and OnLink later look these
    // texts up by id.
    m_resIni.InitIniFile(m_textPath.c_str());
    _res_def texts[] = {{IDS_TITLE, "Message", "IDS_TITLE"},
                        {IDS_ERR_CRT, "Message", "IDS_ERR_CRT"},
                        {IDS_ADOBEWEBSITE, "Message", "IDS_ADOBEWEBSITE"},
                        {IDS_ERR_WEB, "Message", "IDS_ERR_WEB"}};
    // The count must follow the number of rows in `texts`.
    m_resIni.InitStringTable(texts, 4, nullptr);
}

void CModepickDlg::DoDataExchange(CDataExchange* dx) {
    // The base OnInitDialog triggers this exchange, so the control members are usable only after
    // that call.
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BUTTON_INSTALL, m_btnInstall);
    DDX_Control(dx, IDC_BUTTON_VIEW, m_btnView);
    DDX_Control(dx, IDC_STATIC_ADOBEWEBSITE, m_link);
    DDX_Control(dx, IDC_COMBO_MODEL, m_cmbModel);
    DDX_Control(dx, IDC_COMBO_LANGUAGE, m_cmbLanguage);
}

// A missing key and an empty value both give an empty string, which the numbered lists below take
// as their end.
std::string CModepickDlg::InfoValue(const char* section, const char* key) {
    char value[kValueBytes] = {};
    GetPrivateProfileString(section, key, "", value, sizeof value, m_infoPath.c_str());
    return value;
}

std::string CModepickDlg::TextValue(const char* section, const char* key) {
    char value[kValueBytes] = {};
    GetPrivateProfileString(section, key, "", value, sizeof value, m_textPath.c_str());
    return value;
}

void CModepickDlg::ShowMessage(UINT id) {
    ::MessageBox(nullptr, m_resIni.LoadStringEX(id, nullptr),
                 m_resIni.LoadStringEX(IDS_TITLE, nullptr), MB_ICONINFORMATION | MB_OK);
}

void CModepickDlg::EnableButtons(BOOL enable) {
    // In install-only mode View stays disabled whatever is asked, so callers need not know the
    // mode.
    m_btnView.EnableWindow(enable && !m_options.installOnly);
    m_btnInstall.EnableWindow(enable);
}

BOOL CModepickDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_resIni.GetDlgFont({0, kDialogSection, "ID_FONT"}, &m_font);
    m_resIni.GetDlgFont({0, kDialogSection, "ID_HYPFONT"}, &m_linkFont);
    m_resIni.SetDlgMain({0, kDialogSection, "ID_TITLE"}, &m_font, 1, this);
    const _res_def controls[] = {
        {IDC_STATIC_MODEL, kDialogSection, "IDC_STATIC_MODEL"},
        {IDC_STATIC_LANGUAGE, kDialogSection, "IDC_STATIC_LANGUAGE"},
        {IDC_STATIC_INSTRUCTIONS, kDialogSection, "IDC_STATIC_INSTRUCTIONS"},
        {IDC_STATIC_ADOBEDOWNLOAD, kDialogSection, "IDC_STATIC_ADOBEDOWNLOAD"},
        {IDC_STATIC_ADOBEWEBSITE, kDialogSection, "IDC_STATIC_ADOBEWEBSITE"},
        {IDC_BUTTON_VIEW, kDialogSection, "IDC_BUTTON_VIEW"},
        {IDC_BUTTON_INSTALL, kDialogSection, "IDC_BUTTON_INSTALL"},
        {IDCANCEL, kDialogSection, "IDCANCEL"},
    };
    for (const _res_def& c : controls)
        m_resIni.SetDlgCtrl(c, c.id == UINT(IDC_STATIC_ADOBEWEBSITE) ? &m_linkFont : &m_font, 1,
                            this);
    if (m_options.installOnly) {
        m_btnView.ShowWindow(SW_HIDE);
        m_btnView.EnableWindow(FALSE);
    }
    // A model from the command line wins over the stored choice.
    if (m_options.modelGiven) {
        FillChoice(m_options.model.c_str(), m_options.language.c_str());
        return TRUE;
    }
    HKEY key = nullptr;
    CString model, language;
    bool stored = false;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kChoiceKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // Both values must be readable; a stored model without a language counts as no choice.
        stored = readChoiceValue(key, "Model", model) && readChoiceValue(key, "Language", language);
        RegCloseKey(key);
    }
    if (stored) {
        FillChoice(model, language);
    } else {
        // The buttons are disabled before the list is filled, because FillModelList enables them
        // again when there is just one model with one language.
        EnableButtons(FALSE);
        FillModelList();
    }
    return TRUE;
}

// Reads keys 1, 2, 3 and so on until the first gap: with 1, 2 and 4 present, two models are
// listed. On the way it notes whether the wanted model is among them.
void CModepickDlg::FillModelList() {
    m_nModelCount = 0;
    for (int n = 1;; ++n) {
        const std::string model = InfoValue("Model", std::to_string(n).c_str());
        if (model.empty())
            break;
        if (m_strWantModel == model.c_str())
            m_bModelFound = 1;
        m_cmbModel.AddString(model.c_str());
        ++m_nModelCount;
    }
    // A single model leaves nothing to choose, so it is selected and its languages are loaded at
    // once.
    if (m_nModelCount == 1) {
        m_cmbModel.SetCurSel(0);
        SelectModel();
    }
}

// Rebuilds the language list for the selected model from its LANG1, LANG2... keys, again ending at
// the first gap. The buttons end up disabled unless the model has exactly one language.
void CModepickDlg::SelectModel() {
    m_bLangFound = 0;
    m_cmbLanguage.ResetContent();
    const int current = m_cmbModel.GetCurSel();
    if (current >= 0)
        m_cmbModel.GetLBText(current, m_strSelModel);
    std::vector<std::string> codes;
    for (int n = 1;; ++n) {
        const std::string code = InfoValue(m_strSelModel, ("LANG" + std::to_string(n)).c_str());
        if (code.empty())
            break;
        codes.push_back(code);
    }
    m_nLangCount = int(codes.size());
    // The codes and names are parallel arrays indexed by LANG number. A code without a display
    // name keeps an empty name and gets no list row, so list rows and array indexes can differ: if
    // the second of three codes has no name, row 1 is index 2.
    m_langCodes.assign(codes.size(), CString());
    m_langNames.assign(codes.size(), CString());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (m_strWantLang == codes[i].c_str())
            m_bLangFound = 1;
        m_langCodes[i] = codes[i].c_str();
        const std::string name = TextValue("LANG_RESOURCE", codes[i].c_str());
        if (!name.empty()) {
            m_langNames[i] = name.c_str();
            m_cmbLanguage.AddString(name.c_str());
        }
    }
    EnableButtons(FALSE);
    // The only language is taken without asking. For model "M1" and code "EN" the key becomes
    // "M1_EN".
    if (m_nLangCount == 1) {
        m_cmbLanguage.SetCurSel(0);
        m_strSelLangCode = m_langCodes[0];
        m_strSectionKey.Format("%s_%s", m_strSelModel.GetString(), m_strSelLangCode.GetString());
        EnableButtons(TRUE);
    }
}

void CModepickDlg::OnModelChange() {
    SelectModel();
}

void CModepickDlg::OnLanguageChange() {
    const int current = m_cmbLanguage.GetCurSel();
    if (current < 0)
        return;
    m_cmbLanguage.GetLBText(current, m_strSelLangName);
    // The row is matched by its text, as unnamed codes have no row and shift the positions. The
    // row number itself serves only when no name matches.
    int index = -1;
    for (std::size_t i = 0; i < m_langNames.size(); ++i)
        if (!m_langNames[i].IsEmpty() && m_langNames[i] == m_strSelLangName) {
            index = int(i);
            break;
        }
    if (index < 0)
        index = current;
    // A list position past the codes names no language.
    if (index >= int(m_langCodes.size()))
        return;
    // A valid language completes the choice, so the buttons are enabled and the key is rebuilt.
    EnableButtons(TRUE);
    m_strSelLangCode = m_langCodes[std::size_t(index)];
    m_strSectionKey.Format("%s_%s", m_strSelModel.GetString(), m_strSelLangCode.GetString());
}

// Preselects a model and language given from outside. m_strWantModel must be set before
// FillModelList and m_strWantLang before SelectModel, since those calls compare against them to
// report what was found.
void CModepickDlg::FillChoice(const CString& model, const CString& language) {
    m_strWantModel = model;
    m_cmbModel.ResetContent();
    FillModelList();
    if (!m_bModelFound) {
        EnableButtons(FALSE);
        // The wanted model is not listed, but the only model and its only language were already
        // selected while filling, so that choice can be used.
        if (m_nModelCount == 1 && m_nLangCount == 1)
            EnableButtons(TRUE);
        return;
    }
    m_cmbModel.SelectString(-1, model);
    m_strWantLang = language;
    // Selecting a row from code sends no change notice, so the language list is filled by calling
    // this directly.
    SelectModel();
    if (!m_bLangFound)
        return;
    EnableButtons(TRUE);
    // With one language SelectModel has already made the selection and the key; with several, the
    // wanted one is selected here by its display name.
    if (m_nLangCount > 1) {
        const std::string name = TextValue("LANG_RESOURCE", language);
        if (name.empty())
            return;
        m_cmbLanguage.SelectString(-1, name.c_str());
        m_strSectionKey.Format("%s_%s", model.GetString(), language.GetString());
    }
    m_strSelModel = m_strWantModel;
    m_strSelLangCode = m_strWantLang;
}

// Remembers the choice for the next start. If the key cannot be opened the choice is just not
// kept, and the caller goes on.
void CModepickDlg::SaveChoice() {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kChoiceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        return;
    // GetLength leaves out the terminating zero, which readChoiceValue allows for.
    RegSetValueEx(key, "Model", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_strSelModel.GetString()),
                  DWORD(m_strSelModel.GetLength()));
    RegSetValueEx(key, "Language", 0, REG_SZ,
                  reinterpret_cast<const BYTE*>(m_strSelLangCode.GetString()),
                  DWORD(m_strSelLangCode.GetLength()));
    RegCloseKey(key);
}

void CModepickDlg::OnView() {
    SaveChoice();
    // The file name is stored under the "model_language" key and the folder under PDF_PATH. The
    // parts are joined without separators, so PDF_PATH has to end with its own.
    const std::string file = InfoValue("PDF", m_strSectionKey);
    const std::string folder = InfoValue("PDF", "PDF_PATH");
    if (file.empty() || folder.empty() ||
        shellFailed(ShellExecute(m_hWnd, "open", (m_folder + folder + file).c_str(), nullptr,
                                 nullptr, SW_SHOWNORMAL))) {
        // The dialog stays open after a failure, so another choice can be made.
        ShowMessage(IDS_ERR_CRT);
        return;
    }
    EndDialog(IDOK);
}

void CModepickDlg::OnInstall() {
    SaveChoice();
    const std::string setup = TextValue("OI_INSTALLER", "SETUP");
    // Each setting is read only if the one before it was found, so an empty `log` stands for any
    // of them missing and a single check below is enough.
    const std::string lang = setup.empty() ? "" : TextValue("OI_INSTALLER", "LANG");
    const std::string iss = lang.empty() ? "" : TextValue("OI_INSTALLER", "SETUP_ISS");
    char temp[MAX_PATH] = {};
    // GetTempPath ends its answer with a separator, so the log name can be appended directly.
    const bool haveTemp = !iss.empty() && GetTempPath(sizeof temp, temp) != 0;
    const std::string log = haveTemp ? TextValue("OI_INSTALLER", "SETUP_LOG") : "";
    if (log.empty()) {
        ShowMessage(IDS_ERR_CRT);
        return;
    }
    char parameters[600] = {};
    // A LANG of "X" and the key "M1_EN" give "/lX M1_EN"; text beyond the buffer is cut.
    std::snprintf(parameters, sizeof parameters, "/l%s %s", lang.c_str(),
                  m_strSectionKey.GetString());
    const std::string program = m_folder + setup.substr(0, 255);
    // In normal mode the shell starts the installer with its own screens, and this dialog closes
    // without waiting for it.
    if (!m_options.installOnly) {
        if (shellFailed(ShellExecute(m_hWnd, "open", program.c_str(), parameters, nullptr,
                                     SW_SHOWNORMAL))) {
            ShowMessage(IDS_ERR_CRT);
            return;
        }
        EndDialog(IDOK);
        return;
    }
    // The program's path is quoted: a folder with blanks would otherwise name another program.
    std::string line = orvia::base::joinCommandLine({program}) + " " + parameters + " -s -f1\"" +
                       m_folder + iss + "\" -f2\"" + temp + log + "\"";
    // The line above adds the InstallShield switches for a silent run: -s for silence, -f1 for the
    // response file beside the program and -f2 for the log in the temporary folder. CreateProcess
    // wants a writable command line, so it gets the string's own buffer.
    STARTUPINFO si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi)) {
        ShowMessage(IDS_ERR_CRT);
        return;
    }
    EndDialog(IDOK);
    // EndDialog takes effect only when this handler returns, so the window is hidden by hand for
    // the time of the wait.
    ShowWindow(SW_HIDE);
    WaitForInstaller(pi.hProcess);
    // CreateProcess hands over a process and a thread handle, and both have to be closed here.
    CloseHandle(pi.hProcess);
    if (pi.hThread)
        CloseHandle(pi.hThread);
}

void CModepickDlg::WaitForInstaller(HANDLE process) {
    CInstallWaitDlg wait(m_textPath);
    // The note is modeless and lives on this thread, so it is drawn only while the loop below
    // handles messages.
    wait.Create(IDD_PROGRESS, nullptr);
    wait.ShowWindow(SW_SHOW);
    // The installer runs as long as the person's answers take; the note stays drawn meanwhile.
    while (WaitForSingleObject(process, 50) == WAIT_TIMEOUT) {
        // Every 50 ms the wait pauses and the message queue is emptied.
        MSG msg{};
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The quit message is posted again for the outer loops; the break leaves only the
            // inner loop, so the wait goes on until the installer ends.
            if (msg.message == WM_QUIT) {
                PostQuitMessage(int(msg.wParam));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    wait.DestroyWindow();
}

// The link text reads as a link: pure blue, with the hand over it.
HBRUSH CModepickDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    // The base class is asked first, so its brush is kept for all other controls and, if it gives
    // one, for the link too.
    HBRUSH brush = CDialog::OnCtlColor(dc, control, kind);
    if (control && control->GetDlgCtrlID() == IDC_STATIC_ADOBEWEBSITE) {
        dc->SetTextColor(RGB(0, 0, 255));
        // The text colour counts with a background: the dialog's own.
        if (!brush)
            brush = ::GetSysColorBrush(COLOR_BTNFACE);
    }
    return brush;
}

BOOL CModepickDlg::OnSetCursor(CWnd* window, UINT hitTest, UINT mouseMessage) {
    if (window && window->GetDlgCtrlID() == IDC_STATIC_ADOBEWEBSITE && hitTest == HTCLIENT) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        // TRUE ends the cursor handling; passing the message on would let the default cursor
        // replace the hand.
        return TRUE;
    }
    return CDialog::OnSetCursor(window, hitTest, mouseMessage);
}

void CModepickDlg::OnLink() {
    // The address is the IDS_ADOBEWEBSITE text from modepick.ini; the shell opens it with the
    // user's browser.
    if (shellFailed(ShellExecute(m_hWnd, "open", m_resIni.LoadStringEX(IDS_ADOBEWEBSITE, nullptr),
                                 nullptr, nullptr, SW_SHOWNORMAL)))
        ShowMessage(IDS_ERR_WEB);
}

} // namespace orvia::modepick
