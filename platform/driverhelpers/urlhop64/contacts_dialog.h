// The support-contacts dialog: the model's contacts in a list (name, telephone, e-mail, web).
#pragma once

#include "platform/driverhelpers/urlhop64/contacts.h"
#include "platform/mfc/dialog.h"

namespace orvia::urlhop {

inline constexpr int kContactList = 1001;

class CContactsDlg : public CDialog {
public:
    CContactsDlg(CWnd* parent, std::vector<Contact> contacts);
    BOOL OnInitDialog() override;

private:
    std::vector<Contact> m_contacts;
};

} // namespace orvia::urlhop
