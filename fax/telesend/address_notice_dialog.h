// CAddressNoticeDlg: a network fax device did not answer (template 36). Its button starts the
// address checker, which can find the device at a new address; the dialog stays open.
#pragma once

#include "platform/mfc/dialog.h"

#include <functional>
#include <string>

class CAddressNoticeDlg : public CDialog {
public:
    static constexpr UINT IDD = 36;
    static constexpr int kCheckButton = 17300, kText = 17301;
    explicit CAddressNoticeDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    BOOL OnInitDialog() override;
    // The address checker of the install folder; false when it could not be started.
    static bool StartAddressChecker();

protected:
    void OnCheckAddress() { StartAddressChecker(); }
    DECLARE_MESSAGE_MAP()
};
