// The player's texts and dialog: the built-in string table and dialog template of the module,
// served through the driver UI's localisation layer so a language file beside the module
// replaces them.
#include "driver/emfplay/messages.h"

#include "driver/ui/panel/pages/localize.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"

#include <cstring>

namespace orvia::emfplay {

namespace {

// Ids here are what kMessages and the IDS_ constants refer to, so renumbering a row changes which
// text those show. String 16 is data, not a message: isAcceptableOverlayName searches it character
// by character, and string 17 repeats the same list for the user. String 14 holds the "%s" that
// ShowPlayerText fills in.
const StringResource kStrings[] = {
    {1, "Delete Warning"},
    {2, "Failed to create an overlay file."},
    {3, "The file you specified already exists.\nDo you want to replace it?"},
    {4, "Cannot read the overlay file."},
    {5, "Cannot read the watermark file.\nDo you want to continue printing without it?"},
    {6, "Not enough memory. Close some application and retry printing again."},
    {7, "Cannot read printing data correctly. Quit printing."},
    {8, "Failed to print a document."},
    {9, "Error"},
    {10, "Error"},
    {11, "Make Overlay"},
    {12, "Print Overlay"},
    {13, "Print Watermark"},
    {14, "This name \"%s\" already exist.\nDo you want to replace it?"},
    {15, "Cannot read the overlay file.\nDo you want to continue printing without it?"},
    {16, "\\/*?:.;\"<>|"},
    {17, "The following characters cannot be used. Please change.\r\n\t\t\\/*?:.;\"<>|."},
    {18, "Type the name of the overlay file."},
};

// Fallback for askOverlayName when the localisation layer yields no template. OverlayNameDialog
// reaches the edit field by IDC_OVERLAY_NAME, so that id has to survive any change of layout.
const DialogTemplate kOverlayName{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    186,
    62,
    "Input File Name",
    nullptr,
    8,
    {{-1, WC_STATIC, "&File Name:", 0, 7, 9, 44, 8},
     {IDC_OVERLAY_NAME, WC_EDIT, "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 54, 7, 125, 13},
     {IDOK, WC_BUTTON, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 74, 38, 50, 14},
     {IDCANCEL, WC_BUTTON, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 129, 38, 50, 14}}};

const DialogResource kDialogs[] = {{IDD_OVERLAY_NAME, &kOverlayName}};
const ResourceBundle kBundle{kStrings, kDialogs, {}, {}, {}};

// Text and caption are string ids, resolved when the box is shown; ShowPlayerMessage adds
// MB_SYSTEMMODAL to the type.
struct MessageEntry {
    UINT text;
    UINT caption;
    UINT type;
};
// The row number is the PlayerMessage value, so rows must keep the order of that enum:
// kMsgOverlayExists is 5 and picks string 3 under caption 11. The Yes/No rows make the second
// button the default, so Enter alone answers No.
constexpr MessageEntry kMessages[] = {
    {6, 10, MB_ICONHAND | MB_SETFOREGROUND},
    {7, 10, MB_ICONHAND | MB_SETFOREGROUND},
    {4, 12, MB_ICONEXCLAMATION | MB_SETFOREGROUND},
    {5, 13, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SETFOREGROUND},
    {2, 11, MB_ICONHAND | MB_SETFOREGROUND},
    {3, 11, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SETFOREGROUND},
    {8, 10, MB_ICONHAND | MB_SETFOREGROUND},
};

// The overlay name dialog: refuses an empty name and one with a character of string 16.
class OverlayNameDialog : public CDialog {
public:
    // Keeps a reference to the caller's string, which must outlive the dialog.
    OverlayNameDialog(const DialogTemplate* t, std::string& name) : CDialog(t), m_name(name) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetDlgItemText(IDC_OVERLAY_NAME, m_name.c_str());
        // 63 characters plus the terminator fill the 64-byte buffer that OnOK reads into.
        SendDlgItemMessage(IDC_OVERLAY_NAME, EM_LIMITTEXT, 63);
        return TRUE;
    }
    // A refused name returns without EndDialog, which keeps the dialog open. The caller's string
    // is written only on acceptance, so cancelling leaves it as it was.
    void OnOK() override {
        char text[64] = {};
        GetDlgItemText(IDC_OVERLAY_NAME, text, sizeof text);
        const std::string caption = loadPlayerString(IDS_MAKE_OVERLAY);
        if (!*text) {
            ::MessageBox(GetSafeHwnd(), loadPlayerString(IDS_OVERLAY_NAME_EMPTY).c_str(),
                         caption.c_str(), MB_ICONWARNING);
            SendDlgItemMessage(IDC_OVERLAY_NAME, EM_SETSEL, 0, 0);
            return;
        }
        if (!isAcceptableOverlayName(text)) {
            ::MessageBox(GetSafeHwnd(), loadPlayerString(IDS_OVERLAY_BAD_CHARS_WARNING).c_str(),
                         caption.c_str(), MB_ICONWARNING);
            // The range 0 to -1 selects the whole text, so the next keystroke replaces the refused
            // name.
            SendDlgItemMessage(IDC_OVERLAY_NAME, EM_SETSEL, 0, LPARAM(-1));
            return;
        }
        m_name = text;
        EndDialog(IDOK);
    }

private:
    std::string& m_name;
};

} // namespace

} // namespace orvia::emfplay

ORVIA_RESOURCE_BUNDLE(orvia::emfplay::kBundle)

namespace orvia::emfplay {

HINSTANCE playerInstance() {
    return orvia::base::instanceOf(&kBundle);
}

std::string loadPlayerString(UINT id, int capacity) {
    panel::CLocalize localize(playerInstance());
    // At least one byte is allocated, so back() below is valid even for a capacity of zero or
    // less. The zero fill makes the result an empty string when nothing gets written.
    std::vector<char> buffer(std::size_t(std::max(capacity, 1)), 0);
    localize.LoadStringBuffer(id, buffer.data(), capacity);
    buffer.back() = 0;
    return buffer.data();
}

int ShowPlayerMessage(HWND owner, int index) {
    // An index outside the table gives 0, which equals no button id, so a caller testing for IDYES
    // takes it as a refusal.
    if (index < 0 || index >= int(std::size(kMessages))) {
        return 0;
    }
    const MessageEntry& m = kMessages[index];
    return MessageBox(owner, loadPlayerString(m.text).c_str(), loadPlayerString(m.caption).c_str(),
                      m.type | MB_SYSTEMMODAL);
}

int ShowPlayerText(UINT textId, UINT captionId, UINT type, const std::string& arg) {
    std::string text = loadPlayerString(textId, 260);
    // Plain replacement of the first "%s", not formatting, so percent signs in the argument stay
    // literal. It happens after loading, so the argument is not cut by the 260-byte capacity; with
    // the default argument the marker just vanishes.
    if (auto at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, arg);
    }
    return MessageBox(nullptr, text.c_str(), loadPlayerString(captionId).c_str(),
                      type | MB_SYSTEMMODAL);
}

void refreshLanguageCache() {
    panel::CLocalize localize(playerInstance());
    if (!localize.IsCacheCurrent()) {
        localize.BuildCache(); // a cache that cannot be written leaves the built-in texts
    }
}

bool isAcceptableOverlayName(const std::string& name) {
    // An empty name passes this test because the loop never runs; OnOK checks for emptiness first.
    const std::string refused = loadPlayerString(IDS_OVERLAY_BAD_CHARS);
    for (char c : name) {
        // Separators and control characters are refused whatever the language file says: the
        // name becomes a file name in the work folder.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 ||
            refused.find(c) != std::string::npos) {
            return false;
        }
    }
    return true;
}

// The string serves as both the initial text and the result. The localizer stays in scope until
// DoModal returns, so a template it may own remains valid while the dialog runs.
INT_PTR askOverlayName(std::string& name) {
    panel::CLocalize localize(playerInstance());
    const DialogTemplate* t = localize.LoadDialogTemplate(IDD_OVERLAY_NAME);
    if (!t) {
        t = &kOverlayName;
    }
    OverlayNameDialog dialog(t, name);
    return dialog.DoModal();
}

} // namespace orvia::emfplay
