// Small modal dialogs of telesend that other windows fill in and read back: a yes/no question
// with a third choice, a confirmation with an alternative button, and the subject editor;
// and the send-time picker's format (a locale time picture without seconds).
#pragma once

#include "fax/telesend/help_topics.h"
#include "platform/mfc/controls.h"

#include <string>

// A locale time picture without its seconds: the first 's' goes with the time separator in
// front of it (only the 's' at the start), then one more 's'. "HH:mm:ss" gives "HH:mm".
std::string TimePictureWithoutSeconds(const std::string& picture, const std::string& separator);

// The send time of the send dialog: now, or at a time of day picked in the locale's time
// picture without seconds; and whether that choice becomes the default.
class CSendTimeDlg : public CHelpTopicDialog {
public:
    static constexpr UINT IDD = 34;
    static constexpr int kPicker = 1068, kKeep = 1624, kAtTime = 1649, kNow = 1651;
    explicit CSendTimeDlg(CWnd* parent = nullptr)
        : CHelpTopicDialog(IDD, parent, orvia::telesend::kHelpTopicBase + IDD) {}
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_keepEnabled{1};
    int m_keep{0};
    int m_hour{0}, m_minute{0}; // the picker's time of day
    int m_choice{0};            // 1 at the time, 0 now

protected:
    CDateTimeCtrl m_picker;
    void OnAtTime();
    void OnNow();
    DECLARE_MESSAGE_MAP()
};

// Ends with the pressed button: IDYES, IDNO, kQuestionThirdChoice, or IDCANCEL.
class CQuestionDlg : public CDialog {
public:
    static constexpr UINT IDD = 7100;
    static constexpr UINT kThirdChoice = 7107;
    explicit CQuestionDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    BOOL OnInitDialog() override;
    std::string m_text;

protected:
    void OnYes() { EndDialog(IDYES); }
    void OnNo() { EndDialog(IDNO); }
    void OnThird() { EndDialog(int(kThirdChoice)); }
    DECLARE_MESSAGE_MAP()
};

// Ends with IDOK, IDCANCEL or kAlternative; F1 asks for help topic 0x20000 + the help number.
class CNoticeDlg : public CHelpTopicDialog {
public:
    static constexpr UINT IDD = 9002;
    static constexpr UINT kAlternative = 7101;
    explicit CNoticeDlg(CWnd* parent = nullptr)
        : CHelpTopicDialog(IDD, parent, orvia::telesend::kHelpTopicBase) {}
    BOOL OnInitDialog() override;
    std::string m_title, m_message, m_alternative;
    int m_helpNumber{0};

protected:
    void OnAlternative() { EndDialog(int(kAlternative)); }
    DECLARE_MESSAGE_MAP()
};

// After OK m_subject holds the edited text (at most 510 characters); Cancel leaves it.
class CSubjectDlg : public CHelpTopicDialog {
public:
    static constexpr UINT IDD = 187;
    static constexpr UINT kEdit = 1071;
    static constexpr int kLimit = 510;
    explicit CSubjectDlg(CWnd* parent = nullptr)
        : CHelpTopicDialog(IDD, parent, orvia::telesend::kHelpTopicBase + IDD) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    std::string m_subject;

protected:
    DECLARE_MESSAGE_MAP()
};

// The about box: control 102 shows the version line.
class CAboutDlg : public CDialog {
public:
    static constexpr UINT IDD = 100;
    static constexpr int kVersion = 102;
    explicit CAboutDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    BOOL OnInitDialog() override;
    std::string m_version; // what control 102 shows
};
