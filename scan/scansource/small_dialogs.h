// The progress window of a scan, the modal notice that the device does not answer, and the
// notice that the system may not suspend while the source dialog is open.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/font.h"
#include "scan/scansource/dialog_bases.h"

#include <string>

namespace orvia::scan {

class CDlgProgress : public CTwainProgressBase {
public:
    CDlgProgress(CTwainDS& ds, CWnd* parent);
    BOOL OnInitDialog() override;
    void OnCancel() override { CancelScan(); }
    void Show(HWND centre, BOOL cancelEnabled) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    CProgressCtrl m_bar;
    CFont m_dialogFont;
};

class CDlgNotConnect : public CDialog {
public:
    CDlgNotConnect(bool severalDevices, bool lan, const std::string& installFolder,
                   CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    // The advice of the label under the first line, as the flags compose it.
    static std::string ComposeAdvice(bool severalDevices, bool lan);

protected:
    afx_msg void OnDeviceSelect() { EndDialog(IDOK); }
    afx_msg void OnClose() { EndDialog(IDCANCEL); }
    afx_msg void OnIpChange();
    void OnCancel() override { EndDialog(IDCANCEL); }
    void OnOK() override { EndDialog(IDCANCEL); }
    DECLARE_MESSAGE_MAP()

private:
    bool m_several;
    bool m_lan;
    std::string m_installFolder;
    CFont m_dialogFont;
};

class CDlgSuspend : public CDialog {
public:
    explicit CDlgSuspend(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }

private:
    CFont m_dialogFont;
};

} // namespace orvia::scan
