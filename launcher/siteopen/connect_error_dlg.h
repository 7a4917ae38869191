// The connection-error window: the device did not answer as this printer's device. "IP Change"
// runs the address checker and closes the window when it has ended.
#pragma once

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

namespace orvia::launcher::siteopen {

inline constexpr UINT IDD_SITEOPEN_DIALOG = 102;
inline constexpr int IDC_CONECTERR = 1000;
inline constexpr int IDC_BUTTON_IPCHANGE = 1001;

class CConnectErrorDlg : public CDialog {
public:
    CConnectErrorDlg();
    BOOL OnInitDialog() override;

protected:
    afx_msg void OnIpChange();
    DECLARE_MESSAGE_MAP()

private:
    CFont m_layoutFont;
};

// Starts "<install folder>/addrcheck" without arguments, brings its first window to the front
// and waits (serving this thread's messages) until it has ended; false when it is missing.
bool StartAddressChecker();

} // namespace orvia::launcher::siteopen
