// The Input Profile Name dialog.
#include "driver/ui/panel/pages/profile_name_dialog.h"

#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/profile_store.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/text.h"

#include <strings.h>

namespace orvia::panel {

namespace {

constexpr int kProfileNameBox = 612, kProfileDialogComment = 614, kProfileOptionBox = 616;
constexpr UINT kProfileDialogCaption = 3100, kProfileNameRefused = 3101, kProfileReplaceName = 3102,
               kProfileBadCharacters = 3128, kProfileDefaultName = 3150,
               kProfileUntitledName = 3151, kProfileFileNameChars = 4000;
// Bytes without the terminator; the buffer for the store lookup is one larger.
constexpr std::size_t kProfileNameMaxBytes = 63;

std::string nameDialogText(const CLocalize& localize, UINT id) {
    std::string t;
    localize.LoadString(id, t);
    return t;
}

// The text with its one "%s" replaced by `value` (the resource text is never a format).
std::string nameDialogMessage(std::string text, const std::string& value) {
    // Only the first "%s" is replaced, and a text without one comes back unchanged.
    if (auto at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, value);
    }
    return text;
}

} // namespace

std::string UserProfileStorePath(const UISESSION& s) {
    std::string folder = s.userFolder;
    // Either slash counts as an existing separator. "/home/u" gets one added and "/home/u/" does
    // not; an empty folder gets none, which leaves the bare file name instead of a path at the
    // root.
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

// Runs in both directions: the base OnInitDialog fills the controls from the members the caller
// set, and UpdateData(TRUE) in OnOK reads them back.
void CProfileSave::DoDataExchange(CDataExchange* dx) {
    CLocalDlg::DoDataExchange(dx);
    DDX_Text(dx, kProfileNameBox, m_name);
    DDX_Text(dx, kProfileDialogComment, m_comment);
    DDX_Control(dx, kProfileNameBox, m_nameBox);
    DDX_Control(dx, kProfileDialogComment, m_commentBox);
    DDX_Check(dx, kProfileOptionBox, m_option);
}

BOOL CProfileSave::OnInitDialog() {
    CLocalDlg::OnInitDialog();
    CheckDlgButton(kProfileOptionBox, m_option ? BST_CHECKED : BST_UNCHECKED);
    if (!m_optionChangeable) {
        ::EnableWindow(::GetDlgItem(m_hWnd, kProfileOptionBox), FALSE);
    }
    m_nameBox.SetLimitText(31);
    m_commentBox.SetLimitText(127);
    // No change notice can be relied on for the initial text, so the OK button's first state is
    // set here by hand.
    OnChangeName();
    return TRUE;
}

void CProfileSave::OnChangeName() {
    char text[256] = {};
    ::GetWindowText(::GetDlgItem(m_hWnd, kProfileNameBox), text, sizeof text);
    // A name of blanks alone disables OK just as an empty one does.
    const bool usable = text[0] != 0 && !IsBlankString(text);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), usable ? TRUE : FALSE);
}

void CProfileSave::selectName() {
    // The range 0 to -1 selects the whole text, so the next key typed replaces the refused name.
    SendDlgItemMessage(kProfileNameBox, EM_SETSEL, 0, -1);
    SendDlgItemMessage(kProfileNameBox, EM_SCROLLCARET, 0, 0);
    if (CWnd* box = GetDlgItem(kProfileNameBox)) {
        box->SetFocus();
    }
}

// Each refusal returns without EndDialog, which keeps the dialog open with the name selected. The
// checks run from cheap to costly: built-in names, then characters, then the store lookup. Without
// a session the lookup is left out.
void CProfileSave::OnOK() {
    if (!UpdateData(TRUE)) {
        return;
    }
    const std::string name(m_name);
    const std::string caption = nameDialogText(*m_localize, kProfileDialogCaption);
    // The built-in names are compared in the current language and without regard to case, since
    // the page's list shows these same texts for its own lines.
    if (name.empty() ||
        strcasecmp(name.c_str(), nameDialogText(*m_localize, kProfileDefaultName).c_str()) == 0 ||
        strcasecmp(name.c_str(), nameDialogText(*m_localize, kProfileUntitledName).c_str()) == 0) {
        ::MessageBox(m_hWnd, nameDialogText(*m_localize, kProfileNameRefused).c_str(),
                     caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        selectName();
        return;
    }
    if (CheckFileNameChars(name)) {
        const std::string message =
            nameDialogMessage(nameDialogText(*m_localize, kProfileBadCharacters),
                              nameDialogText(*m_localize, kProfileFileNameChars));
        ::MessageBox(m_hWnd, message.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        selectName();
        return;
    }
    if (m_session) {
        // A store that cannot be read holds no profiles: the name is accepted.
        CProfileStore store(&m_session->binding, UserProfileStorePath(*m_session));
        // The lookup and the question use the name cut to 63 bytes, not the full text typed.
        char key[kProfileNameMaxBytes + 1] = {};
        base::copyTruncatedUtf8(key, sizeof key, name);
        if (store.FindProfile(key)) {
            const std::string message =
                nameDialogMessage(nameDialogText(*m_localize, kProfileReplaceName), key);
            // No is the default button, so a hasty Enter does not replace a stored profile.
            // Callers rely on this question and do not ask again after IDOK.
            if (::MessageBox(m_hWnd, message.c_str(), caption.c_str(),
                             MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) != IDYES) {
                selectName();
                return;
            }
        }
    }
    // The members m_name, m_comment and m_option now hold the accepted input for the caller.
    EndDialog(IDOK);
}

} // namespace orvia::panel
