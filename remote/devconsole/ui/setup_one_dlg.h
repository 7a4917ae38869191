// Modify Feature: edits one setup item with the editor the item calls for (choice list, text,
// address, number with spin and range, choice with its code, or the password change). OK
// checks the input and stores it in the item; nothing goes to the device here.
#pragma once

#include "remote/devconsole/device_data.h"
#include "remote/devconsole/filter_edit.h"
#include "remote/devconsole/setup_edit.h"

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

class CSetupOneDlg : public CDialog {
public:
    explicit CSetupOneDlg(CWnd* parent = nullptr);
    // The item edited; set before DoModal, not owned.
    SETUPITEM* m_pItem{nullptr};

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int itemNumber() const;
    bool changesAllowed() const;
    void show(int id, bool shown);
    void enable(int id, bool enabled);
    void setUpField(CFilterEdit& field, int kind, int maximum, const std::string& text);
    void setUpNumber();
    void setUpPassword();
    // The code field follows the selected option's code (items 306, 322, 434, 435).
    void setCodeFieldState();
    // OK follows the three password fields: four characters each.
    void setPasswordOkState();
    bool codeOk();
    bool passwordOk();
    bool numberOk();

    CSpinButtonCtrl m_spin;
    CFilterEdit m_numberField;
    CIPAddressCtrl m_address;
    CFilterEdit m_valueField, m_fourthField, m_thirdField, m_secondField;
    CDateTimeCtrl m_timePicker;
    CComboBox m_choice;
    CFont m_dialogFont;
    int m_nMinimum{0}, m_nMaximum{0};
    bool m_bRange{false}; // the range text gave a usable range
    orvia::devconsole::SetupEditorSpec m_spec{};
};
