// The Input Profile Name dialog: the name, comment and option of a profile about to be saved or
// imported, the name checked (not empty, not a built-in name, no file-name characters) and a
// name the user's store already holds confirmed. The caller writes the store.
#pragma once

#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <string>

namespace orvia::panel {

struct UISESSION;

// The user's profile store: the per-user driver folder and the model's store file name.
std::string UserProfileStorePath(const UISESSION& session);

class CProfileSave : public CLocalDlg {
public:
    CProfileSave(UISESSION* session, CWnd* parent);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_name, m_comment;
    int m_option = 1;
    int m_optionChangeable = 1;

protected:
    afx_msg void OnChangeName();
    DECLARE_MESSAGE_MAP()

private:
    void selectName();

    CMultiByteLimitEdit m_nameBox, m_commentBox;
    UISESSION* m_session;
};

} // namespace orvia::panel
