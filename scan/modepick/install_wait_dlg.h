// CInstallWaitDlg: "please wait" while the operating instructions' installer runs silently.
#pragma once

#include "common/ResIni.h"
#include "platform/mfc/dialog.h"

#include <string>

namespace orvia::modepick {

class CInstallWaitDlg : public CDialog {
public:
    explicit CInstallWaitDlg(const std::string& textPath);
    BOOL OnInitDialog() override;

private:
    CFont m_font;
    CResIni m_resIni;
};

} // namespace orvia::modepick
