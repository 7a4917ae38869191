// addrcheck's windows: the progress window of the automatic passes, the question whether to
// change a device, the choice of one printer, and the choice of its device's new address from
// a search or by direct input. Texts and layout come from addrcheck.ini beside the program.
#pragma once

#include "setup/addrcheck/address_check.h"

#include "common/ResIni.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <string>
#include <vector>

namespace orvia::setup::addrcheck {

// The language file and the message table.
class Texts {
public:
    static Texts& instance();
    CResIni& ini() { return m_ini; }
    std::string text(UINT id);
    // Applies font, caption and the listed controls of a section to a dialog.
    void applyLayout(CDialog* dialog, const char* section, CFont* font,
                     const std::vector<std::pair<int, const char*>>& controls);

private:
    Texts();
    CResIni m_ini;
    bool m_loaded = false;
};

// Shows a message of the table (information icon, caption 201).
void showMessage(UINT id);

class CProgressDlg : public CDialog {
public:
    CProgressDlg();
    BOOL OnInitDialog() override;
    void OnCancel() override {}
    void OnOK() override {}

private:
    CFont m_layoutFont;
};

class CChangeDlg : public CDialog {
public:
    CChangeDlg();
    BOOL OnInitDialog() override;

private:
    CFont m_layoutFont;
};

class CManualDlg : public CDialog {
public:
    explicit CManualDlg(std::vector<std::string> names);
    BOOL OnInitDialog() override;
    void OnOK() override;
    int selected() const { return m_selected; }

private:
    std::vector<std::string> m_names;
    int m_selected = 0;
    CFont m_layoutFont;
};

class CSearchDlg : public CDialog {
public:
    CSearchDlg(std::string printer, std::string driver, std::string currentAddress);
    BOOL OnInitDialog() override;
    void OnOK() override;
    // After OK: the chosen address and MAC text.
    const AddressChoice& choice() const { return m_choice; }
    const std::vector<SearchEntry>& found() const { return m_found; }

protected:
    afx_msg void OnSearch();
    afx_msg void OnRadio();
    DECLARE_MESSAGE_MAP()

private:
    std::string m_printer;
    std::string m_driver;
    std::string m_current;
    std::vector<SearchEntry> m_found;
    AddressChoice m_choice;
    CListCtrl m_list;
    CIPAddressCtrl m_address;
    CFont m_layoutFont;
    CFont m_listFont;
};

} // namespace orvia::setup::addrcheck
