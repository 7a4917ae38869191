// The Input Profile Name dialog.
#include "driver/ui/panel/pages/profile_name_dialog.h"

#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/profile_store.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/text.h"

#include <strings.h>

namespace orvia::panel {

namespace {

constexpr int kNameBox = 612, kCommentBox = 614, kOptionBox = 616;
constexpr UINT kProfileCaption = 3100, kNameRefused = 3101, kReplaceName = 3102,
               kBadCharacters = 3128, kDefaultName = 3150, kUntitledName = 3151,
               kFileNameCharacters = 4000;
constexpr std::size_t kNameBytes = 63;

std::string nameDialogText(const CLocalize& localize, UINT id) {
    std::string t;
    localize.LoadString(id, t);
    return t;
}

// The text with its one "%s" replaced by `value` (the resource text is never a format).
std::string nameDialogMessage(std::string text, const std::string& value) {
    if (auto at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, value);
    }
    return text;
}

} // namespace

std::string UserProfileStorePath(const UISESSION& s) {
    std::string folder = s.userFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    return folder + GetProfileStoreName(&s.binding);
}

BEGIN_MESSAGE_MAP(CProfileSave, CLocalDlg)
ON_EN_CHANGE(612, OnChangeName)
END_MESSAGE_MAP()

CProfileSave::CProfileSave(UISESSION* session, CWnd* parent)
    : CLocalDlg(600, parent, session ? session->resources : nullptr), m_session(session) {}

void CProfileSave::DoDataExchange(CDataExchange* dx) {
    CLocalDlg::DoDataExchange(dx);
    DDX_Text(dx, kNameBox, m_name);
    DDX_Text(dx, kCommentBox, m_comment);
    DDX_Control(dx, kNameBox, m_nameBox);
    DDX_Control(dx, kCommentBox, m_commentBox);
    DDX_Check(dx, kOptionBox, m_option);
}

BOOL CProfileSave::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    CheckDlgButton(kOptionBox, m_option ? BST_CHECKED : BST_UNCHECKED);
    if (!m_optionChangeable) {
        ::EnableWindow(::GetDlgItem(m_hWnd, kOptionBox), FALSE);
    }
    m_nameBox.SetLimitText(31);
    m_commentBox.SetLimitText(127);
    OnChangeName();
    return TRUE;
}

void CProfileSave::OnChangeName() {
    char text[256] = {};
    ::GetWindowText(::GetDlgItem(m_hWnd, kNameBox), text, sizeof text);
    const bool usable = text[0] != 0 && !IsBlankString(text);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), usable ? TRUE : FALSE);
}

void CProfileSave::selectName() {
    SendDlgItemMessage(kNameBox, EM_SETSEL, 0, -1);
    SendDlgItemMessage(kNameBox, EM_SCROLLCARET, 0, 0);
    if (CWnd* box = GetDlgItem(kNameBox)) {
        box->SetFocus();
    }
}

void CProfileSave::OnOK() {
    if (!UpdateData(TRUE)) {
        return;
    }
    const std::string name(m_name);
    const std::string caption = nameDialogText(*m_localize, kProfileCaption);
    if (name.empty() ||
        strcasecmp(name.c_str(), nameDialogText(*m_localize, kDefaultName).c_str()) == 0 ||
        strcasecmp(name.c_str(), nameDialogText(*m_localize, kUntitledName).c_str()) == 0) {
        ::MessageBox(m_hWnd, nameDialogText(*m_localize, kNameRefused).c_str(), caption.c_str(),
                     MB_OK | MB_ICONEXCLAMATION);
        selectName();
        return;
    }
    if (CheckFileNameChars(name)) {
        const std::string message =
            nameDialogMessage(nameDialogText(*m_localize, kBadCharacters),
                              nameDialogText(*m_localize, kFileNameCharacters));
        ::MessageBox(m_hWnd, message.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        selectName();
        return;
    }
    if (m_session) {
        // A store that cannot be read holds no profiles: the name is accepted.
        CProfileStore store(&m_session->binding, UserProfileStorePath(*m_session));
        char key[kNameBytes + 1] = {};
        base::copyTruncatedUtf8(key, sizeof key, name);
        if (store.FindProfile(key)) {
            const std::string message =
                nameDialogMessage(nameDialogText(*m_localize, kReplaceName), key);
            if (::MessageBox(m_hWnd, message.c_str(), caption.c_str(),
                             MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) != IDYES) {
                selectName();
                return;
            }
        }
    }
    EndDialog(IDOK);
}

} // namespace orvia::panel
