// The small dialogs the remote control shares: the progress of the first read, the password
// check before changes are applied, the connection-failure and busy notices (with Device Select
// and IP Change), the first-use notice and the About box.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"
#include "remote/devconsole/filter_edit.h"

#include <string>

class CProgressDlg : public CDialog {
public:
    CProgressDlg();
    // The bar runs 0..range; SetStep shows a position.
    void SetRange(int range);
    void SetStep(int position);
    int GetPosition() const { return m_nPosition; }
    int GetRange() const { return m_nRange; }
    BOOL OnInitDialog() override;

private:
    CFont m_dlgFont;
    int m_nRange{0};
    int m_nPosition{0};
};

class CCheckPasswordDlg : public CDialog {
public:
    CCheckPasswordDlg();
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CFilterEdit m_password; // up to four digits
    CFont m_dlgFont;
};

// The Device Select button of the two notices: a new choice restarts the program on it.
class CDeviceNoticeDlg : public CDialog {
public:
    using CDialog::CDialog;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The installed-device count as the notices take it: devpicker's -1 counts as none.
    static int installedDevices();
};

class CCommErrDlg : public CDeviceNoticeDlg {
public:
    explicit CCommErrDlg(bool networkDevice);
    BOOL OnInitDialog() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool m_bNetworkDevice;
    CFont m_dlgFont;
};

class CBusyErrDlg : public CDeviceNoticeDlg {
public:
    CBusyErrDlg();
    BOOL OnInitDialog() override;

private:
    CFont m_dlgFont;
};

class CFirstConfirmationDlg : public CDialog {
public:
    CFirstConfirmationDlg();
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CFont m_dlgFont;
};

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    BOOL OnInitDialog() override;

private:
    CFont m_dlgFont;
};
