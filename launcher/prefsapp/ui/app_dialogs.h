// The Custom destination's dialogs: add an application (name and path), delete one.
#pragma once

#include "platform/mfc/dialog.h"

#include <string>
#include <vector>

namespace orvia::launcher {

class CSettingApp;

class CAddAppDlg : public CDialog {
public:
    CAddAppDlg(CSettingApp& app, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_name;
    CString m_path;

protected:
    afx_msg void OnEditChange();
    afx_msg void OnBrowse();

private:
    CSettingApp& m_app;
    CFont m_font;
    DECLARE_MESSAGE_MAP()
};

class CDelAppDlg : public CDialog {
public:
    // `names` and `paths` are the owner's list; entry 0 is never offered.
    CDelAppDlg(CSettingApp& app, CWnd* parent, std::vector<std::string> names,
               std::vector<std::string> paths);
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_index{0}; // the chosen entry's index in the owner's list
    CString m_path;

protected:
    afx_msg void OnSelChange();

private:
    CSettingApp& m_app;
    CFont m_font;
    std::vector<std::string> m_names, m_paths;
    DECLARE_MESSAGE_MAP()
};

} // namespace orvia::launcher
