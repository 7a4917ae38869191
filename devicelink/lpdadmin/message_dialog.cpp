// The manager's message dialog and its texts (see message_dialog.h).
#include "devicelink/lpdadmin/message_dialog.h"

#include "devicelink/lpdadmin/manager_resources.h"
#include "platform/base/system.h"

#include <filesystem>
#include <vector>

namespace orvia::lpdadmin {

namespace {

_res_def kTexts[] = {
    {IDS_MSG_DIALOG_TITLE, "Message", "IDS_MSG_DIALOG_TITLE"},
    {IDS_MSG_OK, "Message", "IDS_MSG_OK"},
    {IDS_MSG_CLIENTREG_FAIL_MSG, "Message", "IDS_MSG_CLIENTREG_FAIL_MSG"},
    {IDS_MSG_CLIENTREG_OVER_MSG, "Message", "IDS_MSG_CLIENTREG_OVER_MSG"},
};

constexpr const char* kDialogSection = "OLMMSGDLG";

} // namespace

ManagerLanguage::ManagerLanguage(const std::string& iniPath) {
    m_ini.InitIniFile(iniPath.c_str());
    m_ini.InitStringTable(kTexts, int(std::size(kTexts)), managerResources());
}

std::string ManagerLanguage::text(UINT id) {
    std::vector<char> buffer(orvia::common::kTextEntrySize);
    m_ini.GetString(id, buffer.data(), int(buffer.size()), managerResources());
    return buffer.data();
}

std::string programLanguageIni() {
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    // Replaces an extension the program has and adds one otherwise: lpdadmin and lpdadmin.exe both
    // give lpdadmin.INI.
    return std::filesystem::path(own).replace_extension(".INI").string();
}

std::string messageText(ManagerLanguage& language, int textId, const std::string& address) {
    std::string text = language.text(UINT(textId));
    if (textId == int(IDS_MSG_CLIENTREG_FAIL_MSG)) {
        // The text is data of the installation: it never acts as a format.
        std::size_t at = text.find("%s");
        // A text without the marker is shown as it is, without the address. Only the first "%s" is
        // replaced.
        if (at != std::string::npos) {
            text.replace(at, 2, address);
        }
    }
    return text;
}

BEGIN_MESSAGE_MAP(CMessageDialog, CDialog)
ON_BN_CLICKED(ID_MSG_OK, OnMessageOk)
END_MESSAGE_MAP()

CMessageDialog::CMessageDialog(CWnd* owner, ManagerLanguage& language, int textId,
                               std::string address)
    : CDialog(&messageDialogTemplate(), owner), m_owner(owner ? owner->GetSafeHwnd() : nullptr),
      m_language(language), m_textId(textId), m_address(std::move(address)) {}

// OnInitDialog runs inside CreateIndirect, so texts and position are set by the time this returns
// true. The dialog keeps a reference to the language object, which must outlive it.
bool CMessageDialog::open() {
    return CreateIndirect(&messageDialogTemplate(), CWnd::FromHandle(m_owner)) != FALSE;
}

BOOL CMessageDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // m_iniFont is a member because the window and its controls go on using the font after this
    // method returns.
    CResIni& ini = m_language.ini();
    // Font and layout from the language INI; the template's where it has none.
    CFont* font = ini.GetDlgFont({0, kDialogSection, "ID_FONT"}, &m_iniFont) ? &m_iniFont : nullptr;
    ini.SetDlgMain({0, kDialogSection, "ID_TITLE"}, font, font != nullptr, this);
    ini.SetDlgCtrl({UINT(ID_MSG_OK), kDialogSection, "ID_MSG_OK"}, font, 1, this);
    ini.SetDlgCtrl({UINT(IDC_MSG_MESSAGE), kDialogSection, "IDC_MSG_MESSAGE"}, font, 1, this);

    // These calls come after the layout calls, so the title and texts that show are the ones from
    // the string table.
    SetWindowText(m_language.text(IDS_MSG_DIALOG_TITLE).c_str());
    GetDlgItem(ID_MSG_OK)->SetWindowText(m_language.text(IDS_MSG_OK).c_str());
    GetDlgItem(IDC_MSG_MESSAGE)
        ->SetWindowText(messageText(m_language, m_textId, m_address).c_str());

    // Centred on the screen's work area; the template keeps it above other windows.
    RECT r{};
    // Measured after the layout above. MoveWindow sets the size too, so width and height are
    // passed back unchanged. With a full-screen width of 1920 and a dialog 420 wide, the left edge
    // lands at 750.
    GetWindowRect(&r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    MoveWindow((GetSystemMetrics(SM_CXFULLSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYFULLSCREEN) - height) / 2, width, height);
    return TRUE;
}

// The message is posted, not sent, so that the owner deletes the dialog only after the window's
// own destroy calls have unwound. Without an owner nothing is posted, and whoever made the object
// has to delete it.
void CMessageDialog::PostNcDestroy() {
    if (m_owner) {
        ::PostMessage(m_owner, WM_OLM_DIALOG_CLOSED, reinterpret_cast<WPARAM>(this), 0);
    }
}

} // namespace orvia::lpdadmin
