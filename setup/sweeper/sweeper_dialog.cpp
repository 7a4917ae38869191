// The main dialog, the cleaning notice and the restart question, texts from sweeper.ini.
#include "setup/sweeper/sweeper_dialog.h"

#include "common/ResIni.h"
#include "platform/base/sysroot.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "setup/sweeper/cleanup.h"

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::sweeper {

namespace {

constexpr UINT IDD_SWEEPER_DIALOG = 102, IDD_CLEANING = 129;
constexpr int IDC_MESSAGE = 1000, IDC_MSG_CLEANING = 1004;
constexpr UINT IDS_APP = 100, IDS_OK = 102, IDS_CANCEL = 103, IDS_MESSAGE = 104, IDS_SUCCESS = 105,
               IDS_ERROR = 106, IDS_CLEANING = 107, IDS_WAIT_MSG_CLEANING = 108,
               IDS_MSG_NOTADMIN = 109;

// The built-in texts, used by textOf when the language file gives none. The ids must agree with
// the table in runInteractive, which ties the same numbers to ini keys.
const StringResource kStrings[] = {
    {IDS_APP, "sweeper for Orvalis"},
    {101, "&About sweeper..."},
    {IDS_OK, "OK"},
    {IDS_CANCEL, "Cancel"},
    {IDS_MESSAGE, "This program assists the uninstall program for\r\n \"Arventa Orvalis "
                  "software.\"\r\n\r\nPlease confirm all active applications are closed, and "
                  "click the <Clean> button."},
    {IDS_SUCCESS, "Finished correctly.\nDo you want to restart your computer now?"},
    // A clean-up that failed is not reported as a success.
    {IDS_ERROR, "Cleaning did not finish correctly.\nDo you want to restart your computer now?"},
    {IDS_CLEANING, "Clean"},
    {IDS_WAIT_MSG_CLEANING, "Now cleaning..."},
    {IDS_MSG_NOTADMIN, "You must be logged in as an administrator to continue this program."},
    {200, "About sweeper for Orvalis"},
    {201, "sweeper for Orvalis"},
    {202, "Version 2.00"},
    {203, "Copyright (C) Arventa"},
};

// The message control starts empty and gets its text in OnInitDialog. The Clean button carries
// IDOK, so pressing it leads to OnOK.
const DialogTemplate kMain{
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
    0,
    0,
    0,
    240,
    100,
    "sweeper for Orvalis",
    "MS Sans Serif",
    8,
    {{IDC_MESSAGE, WC_STATIC, "", 0, 7, 7, 226, 60},
     {IDOK, WC_BUTTON, "Clean", BS_DEFPUSHBUTTON | WS_TABSTOP, 126, 78, 50, 14},
     {IDCANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 183, 78, 50, 14}},
};
// This notice has neither a button nor a system menu, so it offers the user nothing to close it
// with; OnOK takes it down after the clean-up.
const DialogTemplate kCleaning{
    WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_CENTER,
    0,
    0,
    0,
    160,
    40,
    "sweeper for Orvalis",
    "MS Sans Serif",
    8,
    {{IDC_MSG_CLEANING, WC_STATIC, "Now cleaning...", SS_CENTER, 7, 14, 146, 10}},
};
const DialogResource kDialogs[] = {{IDD_SWEEPER_DIALOG, &kMain}, {IDD_CLEANING, &kCleaning}};

// The language file's text, else the built-in one (the table is looked up here: the program's
// resource module is the setup library's, whose texts these are not).
std::string textOf(CResIni& texts, UINT id) {
    std::string text = static_cast<const char*>(texts.LoadStringEX(id, nullptr));
    // An empty text in the language file counts as missing. An id found in neither place gives an
    // empty string.
    if (text.empty()) {
        for (const StringResource& s : kStrings) {
            if (s.id == id) {
                return s.text;
            }
        }
    }
    return text;
}

void applyTexts(CResIni& texts, const char* section, CDialog* dialog,
                std::initializer_list<std::pair<int, const char*>> controls, CFont* font) {
    // Without a usable font the texts are still set, with a null font and the flag 0. The caller
    // owns the font and must keep it while the dialog's window exists.
    CFont* f = texts.GetDlgFont(_res_def{0, section, "ID_FONT"}, font) && font->GetSafeHandle()
                   ? font
                   : nullptr;
    texts.SetDlgMain(_res_def{0, section, "ID_TITLE"}, f, f ? 1 : 0, dialog);
    for (const auto& [id, key] : controls) {
        texts.SetDlgCtrl(_res_def{UINT(id), section, key}, f, f ? 1 : 0, dialog);
    }
}

class CSweeperDlg : public CDialog {
public:
    // The texts are held by reference and must outlive the dialog; runInteractive declares them
    // first. The models are the dialog's own.
    CSweeperDlg(CResIni& texts, std::vector<Model> models)
        : CDialog(IDD_SWEEPER_DIALOG), m_texts(texts), m_models(std::move(models)) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        applyTexts(m_texts, "IDD_SWEEPER_DIALOG", this, {{IDOK, "IDOK"}, {IDCANCEL, "IDCANCEL"}},
                   &m_font);
        SetDlgItemText(IDC_MESSAGE, textOf(m_texts, IDS_MESSAGE).c_str());
        if (m_models.empty()) {
            ::MessageBox(GetSafeHwnd(), "OrvModelInfo.ini file not found.", "sweeper.exe", MB_OK);
            // Ending the dialog during its initialisation closes it before the user can press
            // Clean.
            EndDialog(IDCANCEL);
        }
        return TRUE;
    }
    void OnOK() override {
        // Fetched once, since both the refusal and the final question use it as their caption.
        const std::string caption = textOf(m_texts, IDS_APP);
        if (!mayClean()) {
            ::MessageBox(GetSafeHwnd(), textOf(m_texts, IDS_MSG_NOTADMIN).c_str(), caption.c_str(),
                         MB_OK | MB_ICONINFORMATION);
        } else {
            // Modeless, because CleanUp runs on this same thread while the notice is up; a modal
            // one would not return until it was closed.
            CDialog cleaning(IDD_CLEANING);
            CFont font;
            // If the notice cannot be created, the cleaning goes ahead without it.
            if (cleaning.Create(IDD_CLEANING, this)) {
                applyTexts(m_texts, "IDC_WAIT_CLEANING", &cleaning,
                           {{IDC_MSG_CLEANING, "IDC_MSG_CLEANING"}}, &font);
            }
            // True because a user is present, so this user's own keys go as well.
            int result = CleanUp(m_models, true);
            // The window is destroyed here, before the question appears and while the font its
            // control uses still exists.
            if (cleaning.GetSafeHwnd()) {
                cleaning.DestroyWindow();
            }
            // The result picks the text: 1 gives the success message and 0 the error message. Both
            // offer the restart.
            if (::MessageBox(GetSafeHwnd(),
                             textOf(m_texts, result ? IDS_SUCCESS : IDS_ERROR).c_str(),
                             caption.c_str(), MB_YESNO | MB_ICONINFORMATION) == IDYES) {
                requestReboot();
            }
        }
        // Reached after a refusal as well, so the dialog closes either way and another try means
        // starting the program again.
        CDialog::OnOK();
    }

private:
    CResIni& m_texts;
    std::vector<Model> m_models;
    CFont m_font;
};

} // namespace

bool mayClean() {
    struct stat st {};
    // Root may always clean; any other user must own the sysroot directory. With the directory
    // owned by user 1000, a process running as 1000 passes and one running as 1001 does not. If
    // stat fails, only root passes.
    return geteuid() == 0 || (::stat(base::sysroot().c_str(), &st) == 0 && st.st_uid == geteuid());
}

int runInteractive(const fs::path& programFolder) {
    // The templates must be registered before DoModal and Create, which find them by their ids.
    AfxRegisterDialogs(kDialogs);
    AfxRegisterStringTable(kStrings);
    CResIni texts;
    // The result is not needed: when the language file gives no text, textOf falls back to the
    // built-in one.
    texts.InitIniFile((programFolder / "sweeper.ini").c_str());
    // Ties each text id to its key in the ini's Message section. A new text needs an entry here
    // and one in kStrings under the same id.
    static _res_def defs[] = {
        {101, "Message", "IDS_ABOUTBOX"},
        {IDS_OK, "Message", "IDS_OK"},
        {IDS_CANCEL, "Message", "IDS_CANCEL"},
        {IDS_MESSAGE, "Message", "IDS_MESSAGE"},
        {IDS_SUCCESS, "Message", "IDS_SUCCESS"},
        {IDS_ERROR, "Message", "IDS_ERROR"},
        {IDS_CLEANING, "Message", "IDS_CLEANING"},
        {IDS_WAIT_MSG_CLEANING, "Message", "IDS_WAIT_MSG_CLEANING"},
        {IDS_MSG_NOTADMIN, "Message", "IDS_MSG_NOTADMIN"},
        {200, "Message", "IDS_ABOUT_TITLE"},
        {201, "Message", "IDS_ABOUT_ORV"},
        {202, "Message", "IDS_ABOUT_VERSION"},
        {203, "Message", "IDS_ABOUT_COPYRIGHT"},
    };
    texts.InitStringTable(defs, int(std::size(defs)), nullptr);
    fs::path file = modelFile(programFolder);
    // An empty path becomes an empty model list, which OnInitDialog reports before closing the
    // dialog.
    CSweeperDlg dialog(texts, file.empty() ? std::vector<Model>{} : readModels(file));
    dialog.DoModal();
    // The value is 0 however the dialog ended, so it does not tell whether anything was cleaned.
    return 0;
}

} // namespace orvia::sweeper
