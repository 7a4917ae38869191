// CFaxSettingsDlg: telesend's setup (template 32): automatic start, deleting documents after
// sending, showing received faxes, and forwarding received faxes to a number through a chosen
// fax device. The settings are written only on OK.
#pragma once

#include "fax/telesend/help_topics.h"

#include "fax/app/app_texts.h"
#include "fax/app/fax_settings.h"
#include "fax/telesend/number_controls.h"

#include <functional>
#include <string>

struct SettingsDialogServices {
    // Installed fax devices; 0 when they cannot be counted.
    std::function<int()> deviceCount;
    // The device choice: 0 and the chosen name, 1 cancelled, another value when it failed.
    std::function<int(HWND owner, std::string& chosen, const std::string& current)> selectDevice;
};

class CFaxSettingsDlg : public CHelpTopicDialog {
public:
    static constexpr UINT IDD = 32;
    static constexpr int kStartType = 78, kDeleteAfterSend = 73, kShowReceived = 75,
                         kForwardOn = 11045, kForwardOff = 11046, kNumberLabel = 11047,
                         kNumber = 11048, kDeviceLabel = 83, kDeviceName = 84, kChooseDevice = 85;

    CFaxSettingsDlg(CWnd* parent, orvia::faxapp::FaxSettingsStore& store,
                    orvia::faxapp::TextLoader texts, SettingsDialogServices services);

    BOOL OnInitDialog() override;
    void OnOK() override;
    const std::string& DeviceName() const { return m_device; }

protected:
    void OnForwardOn();
    void OnForwardOff();
    void OnChooseForwardDevice();
    void OnForwardNumberChange();
    DECLARE_MESSAGE_MAP()

private:
    std::string chooseOnlyFaxDevice();
    void enableForwarding(bool on);
    bool checked(int id) const;

    orvia::faxapp::FaxSettingsStore& m_store;
    orvia::faxapp::TextLoader m_texts;
    SettingsDialogServices m_services;
    CCharFilterEdit m_numberEdit;
    std::string m_device;
    int m_devices{0};
    bool m_filtering{false};
};
