// The manager's message dialog: a full device's table (text 3020) or a registration that failed
// (text 3010 with the device's address), shown modeless and topmost over the hidden main window.
// Its texts, font and layout come from the language INI ("lpdadmin.INI" beside the program),
// missing ones from the program's resources. Closing it posts 0x532 with the dialog to the
// owner, which deletes it; several may be open at once.
#pragma once

#include "common/ResIni.h"
#include "platform/mfc/mfc.h"

#include <string>

namespace orvia::lpdadmin {

inline constexpr UINT IDS_MSG_DIALOG_TITLE = 3000;
inline constexpr UINT IDS_MSG_OK = 3001;
inline constexpr UINT IDS_MSG_CLIENTREG_FAIL_MSG = 3010;
inline constexpr UINT IDS_MSG_CLIENTREG_OVER_MSG = 3020;
inline constexpr int ID_MSG_OK = 3000;
inline constexpr int IDC_MSG_MESSAGE = 3002;
inline constexpr UINT WM_OLM_DIALOG_CLOSED = 0x532;

// The program's language texts and the layout source of its dialog.
class ManagerLanguage {
public:
    // Loads the INI at `iniPath` (a missing file leaves the resources' texts).
    explicit ManagerLanguage(const std::string& iniPath);
    ManagerLanguage(const ManagerLanguage&) = delete;
    ManagerLanguage& operator=(const ManagerLanguage&) = delete;

    std::string text(UINT id);
    CResIni& ini() { return m_ini; }

private:
    CResIni m_ini;
};

// The language INI beside the running program: its own path with the extension ".INI".
std::string programLanguageIni();

// The dialog's message: text 3020 as it stands, text 3010 with the address in place of its
// "%s" (the only substitution made, whatever else the text holds).
std::string messageText(ManagerLanguage& language, int textId, const std::string& address);

class CMessageDialog : public CDialog {
public:
    CMessageDialog(CWnd* owner, ManagerLanguage& language, int textId, std::string address);

    // Creates the modeless window; false when it could not be made.
    bool open();
    BOOL OnInitDialog() override;
    void OnOK() override { close(); }
    void OnCancel() override { close(); }

protected:
    void PostNcDestroy() override;
    afx_msg void OnMessageOk() { close(); }
    DECLARE_MESSAGE_MAP()

private:
    void close() { DestroyWindow(); }

    HWND m_owner;
    ManagerLanguage& m_language;
    int m_textId;
    std::string m_address;
    CFont m_iniFont;
};

} // namespace orvia::lpdadmin
