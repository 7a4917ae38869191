// The Job Type page: how the device holds or protects a job (check then print, mailbox, secure
// mailbox, memory print, confidential print) with its user ID and password, the job
// information (user and job name, or asking for them when printing) and the department
// counter's ID, each written into the session's devmode as it is typed.
#pragma once

#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <cstdint>

namespace orvia::panel {

// Job types of the devmode's job-type word, in the page's radio order (264..268).
inline constexpr std::uint16_t kJobCheckThenPrint = 1, kJobMailbox = 2, kJobSecureMailbox = 3,
                               kJobMemoryPrint = 4, kJobConfidential = 5;

// What the model offers the page.
struct JobTypeOffer {
    bool types[6] = {}; // by job type 1..5
    bool departmentRow = false;
    bool departmentAsk = false;
    bool savePersonal = false;
    bool any() const { return types[1] || types[2] || types[3] || types[4] || types[5]; }
};
JobTypeOffer ReadJobTypeOffer(const UISESSION& session);

class CJobTypePage : public CProfilePropPage {
public:
    explicit CJobTypePage(UISESSION* session);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void UpdateControls(bool refill);

protected:
    afx_msg void OnJobTypeBox();
    afx_msg void OnJobType(UINT id);
    afx_msg void OnUserIdChange();
    afx_msg void OnPasswordChange();
    afx_msg void OnUserNameChange();
    afx_msg void OnJobNameChange();
    afx_msg void OnDeptIdChange();
    afx_msg void OnAskJobInfo();
    afx_msg void OnAskDeptId();
    afx_msg void OnSaveDeptId();
    afx_msg void OnSavePersonalInfo();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    void applyFieldRules();
    void changed(bool refill);
    bool typing() const { return m_filling || !m_hWnd; }

    JobTypeOffer m_offer;
    std::uint16_t m_lastType = 0;
    bool m_filling = false;
    CRuleLimitEdit m_userId, m_password;
    CMultiByteLimitEdit m_userName, m_jobName, m_deptId;
    LimitEditState m_userIdRules, m_passwordRules;
};

} // namespace orvia::panel
