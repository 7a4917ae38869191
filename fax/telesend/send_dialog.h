// CSendDialog: the window of the send dialog (template 30) on its model: the number box with
// its redial history and dial pad, the destination chooser, the send time and the device. The
// rules (filter, valid destination, the job and its group list) are SendDialogModel's.
#pragma once

#include "fax/telesend/help_topics.h"

#include "fax/app/send_command.h"
#include "fax/telesend/number_controls.h"

#include <functional>
#include <optional>
#include <string>

// What the dialog needs of the device and of other windows; the view binds them to the
// program's device object and dialogs, tests to their own.
struct SendDialogServices {
    std::function<int()> deviceCount;            // installed fax devices, negative when unknown
    std::function<int(HWND owner)> ensureDevice; // 0 once a device is chosen
    // 0 and the chosen name, 1 cancelled, another value when the choice failed.
    std::function<int(HWND owner, std::string& chosen, const std::string& current)> selectDevice;
    // The device's lists read and the chooser run: the chosen entry, or nothing.
    std::function<std::optional<orvia::faxapp::DESTCHOICE>(CWnd* owner)> chooseDestination;
    // The send-time dialog: true on OK with mode, hour and minute taken over.
    struct SendTime {
        int mode{0};
        int hour{0}, minute{0};
        int keep{0};
        bool keepEnabled{true};
    };
    std::function<bool(CWnd* owner, SendTime& time)> chooseSendTime;
    std::function<void(const std::string& document, HWND owner)> viewDocument;
    std::function<LOGDATETIME()> now;
};

class CSendDialog : public CHelpTopicDialog {
public:
    static constexpr UINT IDD = 30;
    static constexpr int kViewButton = 3, kTimeButton = 4, kHelpButton = 5, kNumberBox = 33,
                         kChooseButton = 70, kNameText = 71, kDeviceButton = 3710,
                         kDeviceText = 3711, kFirstDialKey = 50, kPauseKey = 62, kBackspaceKey = 63,
                         kClearKey = 64;

    CSendDialog(orvia::faxapp::SendDialogModel& model, orvia::faxapp::PCFAXSETTINGS& settings,
                orvia::faxapp::FaxSettingsStore& store, orvia::faxapp::TextLoader texts,
                SendDialogServices services);

    BOOL OnInitDialog() override;
    void OnOK() override;
    // Where dial-pad characters go in the number.
    int Caret() const { return m_caret; }
    bool OkEnabled() const { return m_okEnabled; }
    // After OnOK refused: the text of the box shown.
    const std::string& Refusal() const { return m_refusal; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnSendTime();
    void OnViewDocument();
    void OnChooseDestination();
    void OnDialKey(UINT id);
    void OnPauseKey();
    void OnBackspaceKey();
    void OnClearKey();
    void OnNumberEditChange();
    void OnNumberSelChange();
    void OnNumberKillFocus();
    void OnNumberSetFocus();
    void OnChooseDevice();
    DECLARE_MESSAGE_MAP()

private:
    void insertKey(char c);
    void updateOk();
    void placeCaret();
    void showDestination();
    std::string numberText() const;

    orvia::faxapp::SendDialogModel& m_model;
    orvia::faxapp::PCFAXSETTINGS& m_settings;
    orvia::faxapp::FaxSettingsStore& m_store;
    orvia::faxapp::TextLoader m_texts;
    SendDialogServices m_services;
    CNumberComboBox m_numberBox;
    bool m_okEnabled{true};
    bool m_timeChosen{false};
    int m_caret{0};
    std::string m_refusal;
};
