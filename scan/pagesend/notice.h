// The notice of one converted scan: a small always-on-top window listing the results, or a
// blinking notification-area icon, or the action at once, by the hand-off record's notice mode.
// "Display" (or a click on the icon) performs the action; every way ends in WM_CLOSE, which
// tells the hidden frame.
#pragma once

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"
#include "platform/mfc/tray.h"
#include "scan/pagesend/handoff.h"

inline constexpr UINT WM_NOTICE_TRAY = 0x52D;
inline constexpr UINT WM_NOTICE_OPEN = 0x52F;
inline constexpr UINT WM_NOTICE_CLOSED = 0x530;
inline constexpr UINT kNoticeDialogId = 200;
inline constexpr UINT kBlinkTimer = 1535;
inline constexpr UINT kBlinkPeriodMs = 800;
inline constexpr UINT kBlinkIconOn = 131;
inline constexpr UINT kBlinkIconOff = 132;
// The first icon of the notification area ("IDI_SCANRECEIVE_OFF").
inline constexpr UINT kReceiveOffIcon = 130;

enum NoticeControl : int {
    IDC_NOTICE_OK = 1000,
    IDC_NOTICE_CLOSE = 1001,
    IDC_NOTICE_MESSAGE = 1002,
    IDC_NOTICE_FILENUM_CAP = 1003,
    IDC_NOTICE_FILENUM = 1004,
    IDC_NOTICE_PAGE_CAP = 1005,
    IDC_NOTICE_FILEPATH_CAP = 1006,
    IDC_NOTICE_FILELIST = 1007,
};

class CNoticeDialog : public CDialog {
public:
    explicit CNoticeDialog(const NOTICE_PARAM& param);
    // The modeless window under the frame; false when it could not be made.
    bool Open(CWnd* frame);

    const NOTICE_PARAM& Param() const { return m_param; }
    int BlinkState() const { return m_blink; }
    const NOTIFYICONDATA& TrayData() const { return m_tray; }

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override { PostMessage(WM_CLOSE); }

private:
    void ApplyIniLayout();
    void Blink();

    NOTICE_PARAM m_param;
    NOTIFYICONDATA m_tray{};
    int m_blink{0};
    bool m_trayShown{false};
    CFont m_font;
};

// The notice window's template (also the program's resource).
const DialogTemplate& NoticeTemplate();
