// The PC name the devices show for network scanning: at most 15 characters of the set their
// panels can show. The computer name when it qualifies, else what the user types in dialog 116.
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/texts.h"
#include "setup/setupkit/wizard_page.h"

#include "platform/base/system.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/window/message.h"

#include <cstring>
#include <string>

namespace orvia::setupkit {
namespace {

constexpr UINT IDD_SETUP_PCNAME = 116;
constexpr int IDC_PCNAME_TEXT = 1079;
constexpr int IDC_PCNAME_PCNAME = 1082;
constexpr int IDC_PCNAME_EDIT = 1083;
constexpr UINT IDS_NWPCNAME_ERR_MSG = 25080;
constexpr UINT IDS_NWPCNAME = 25081;
constexpr std::size_t kNameBuffer = 520;

const DialogTemplate kPcNameTemplate{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    250,
    96,
    "Setup PC Name for Network Scan",
    "Arial",
    9,
    {{IDC_PCNAME_TEXT, WC_STATIC,
      "Your PC name included characters which can not be displayed on the unit.\nPlease use "
      "the following characters and change PC name.",
      0, 7, 7, 236, 40},
     {IDC_PCNAME_PCNAME, WC_STATIC, "PC Name :", 0, 7, 54, 50, 10},
     {IDC_PCNAME_EDIT, WC_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 52, 120, 13},
     {IDOK, WC_BUTTON, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 193, 75, 50, 14}}};
const DialogResource kPcNameDialogs[] = {{IDD_SETUP_PCNAME, &kPcNameTemplate}};

// Besides letters and digits, these ASCII signs pass: ! # $ % & ' ( ) - . @ ^ _ { }. A blank, a
// double quote and bytes from 0x80 up are refused.
bool allowed(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == 0x21 || (c >= 0x23 && c <= 0x29) || c == 0x2D || c == 0x2E || c == 0x40 ||
           c == 0x5E || c == 0x5F || c == 0x7B || c == 0x7D;
}

class CPcNameDlg : public CDialog {
public:
    // m_previous is copied from m_name, which works because m_name is declared, and so
    // initialised, first. Until an edit is accepted, both hold the name passed in.
    explicit CPcNameDlg(std::string name)
        : CDialog(IDD_SETUP_PCNAME), m_name(std::move(name)), m_previous(m_name) {}
    const std::string& name() const { return m_name; }

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        applyPageLayout(this, "IDD_SETUP_PCNAME", &m_layoutFont,
                        {{IDOK, "IDOK"},
                         {IDC_PCNAME_EDIT, "IDC_PCNAME_EDIT"},
                         {IDC_PCNAME_TEXT, "IDC_PCNAME_TEXT"},
                         {25022, "IDC_S_MSG"},
                         {IDC_PCNAME_PCNAME, "IDC_PCNAME_PCNAME"}});
        // The computer name may hold refused characters; without the flag, filling the field would
        // run edited() on it and beep as the dialog opens.
        m_filling = true;
        SetDlgItemText(IDC_PCNAME_EDIT, m_name.c_str());
        m_filling = false;
        return TRUE;
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == IDC_PCNAME_EDIT && !m_filling) {
            if (HIWORD(wParam) == EN_UPDATE) {
                DWORD from = 0, to = 0;
                GetDlgItem(IDC_PCNAME_EDIT)
                    ->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                                  reinterpret_cast<LPARAM>(&to));
                // The caret position is taken at EN_UPDATE, ahead of EN_CHANGE, so that edited()
                // can work out where the caret belongs after a refusal.
                if (to != 0) {
                    m_selection = to;
                }
            } else if (HIWORD(wParam) == EN_CHANGE) {
                edited();
            }
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

    void OnOK() override {
        CString text;
        GetDlgItemText(IDC_PCNAME_EDIT, text);
        // Orv_CheckPCName accepts empty text, which lets the field be cleared while typing, so an
        // empty name has to be refused here.
        if (text.IsEmpty()) {
            ::MessageBox(GetSafeHwnd(), setupkitText(IDS_NWPCNAME_ERR_MSG).c_str(),
                         setupkitText(IDS_NWPCNAME).c_str(), MB_OK);
            return;
        }
        m_name = std::string(text);
        DestroyWindow();
    }
    // The close box keeps whatever the field held last.
    void OnCancel() override { DestroyWindow(); }

private:
    // Each accepted edit goes into m_name at once, which is why closing the box still gives the
    // last good text. A refused edit is undone by putting m_previous back.
    void edited() {
        CString text;
        GetDlgItemText(IDC_PCNAME_EDIT, text);
        const std::string now(text);
        if (Orv_CheckPCName(now.c_str()) == 1) {
            m_previous = now;
            m_name = now;
            return;
        }
        MessageBeep(0);
        m_filling = true;
        SetDlgItemText(IDC_PCNAME_EDIT, m_previous.c_str());
        m_filling = false;
        // A blank typed after "OFFICE" puts the caret at 7; the blank is taken out again and the
        // caret set to 6.
        const DWORD caret = m_selection > 0 ? m_selection - 1 : 0;
        GetDlgItem(IDC_PCNAME_EDIT)->SendMessage(EM_SETSEL, caret, caret);
    }

    std::string m_name;
    std::string m_previous;
    DWORD m_selection = 0;
    bool m_filling = false;
    CFont m_layoutFont;
};

} // namespace
} // namespace orvia::setupkit

using namespace orvia::setupkit;

extern "C" {

int Orv_CheckPCName(const char* name) {
    return guarded([&]() -> int {
        if (!name) {
            return 0;
        }
        const std::size_t length = std::strlen(name);
        // The length is in bytes: 15 pass and 16 do not. Empty text passes too, since the loop
        // then finds nothing to refuse.
        if (length >= 16) {
            return 0;
        }
        for (std::size_t i = 0; i < length; ++i) {
            if (!allowed(static_cast<unsigned char>(name[i]))) {
                return 0;
            }
        }
        return 1;
    });
}

int Orv_SetupPcName(HWND owner, char* out) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_SetupPcName() start.", 0);
        char computer[kNameBuffer] = {};
        DWORD size = sizeof computer;
        if (!GetComputerName(computer, &size)) {
            computer[0] = 0;
        }
        std::string name = computer;
        // The empty name needs its own test because Orv_CheckPCName returns 1 for it. A computer
        // name that qualifies goes out without any dialog.
        if (name.empty() || Orv_CheckPCName(name.c_str()) != 1) {
            static const bool registered = [] {
                AfxRegisterDialogs(kPcNameDialogs);
                return true;
            }();
            (void)registered;
            CPcNameDlg dialog(name);
            // If runPage gives false, the dialog's name is not taken and the computer name goes
            // out as it was, even if empty.
            if (runPage(dialog, IDD_SETUP_PCNAME, owner)) {
                name = dialog.name();
            }
        }
        // The buffer needs room for 520 bytes with the terminator; a longer name would be cut at
        // 519. A null out skips the copy.
        if (out) {
            const std::size_t length = std::min(name.size(), kNameBuffer - 1);
            std::memcpy(out, name.data(), length);
            out[length] = 0;
        }
        return 1;
    });
}
}
