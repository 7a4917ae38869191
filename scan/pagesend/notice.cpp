/*
 * Shows the notice for one converted scan and runs its action. OnInitDialog fills the controls and
 * then, by the record's notice mode, shows the window, puts a blinking icon in the tray, or posts
 * a command to act or close at once. Display, tray click and automatic action meet in one command
 * that calls LaunchAction and then posts WM_CLOSE. Closing removes timer and icon and tells the
 * frame, which owns this object.
 */
#include "scan/pagesend/notice.h"

#include "common/ResIni.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/window_dc.h"
#include "platform/window/window.h"
#include "scan/pagesend/launchers.h"
#include "scan/pagesend/texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kDisplayCommand = IDC_NOTICE_OK;
constexpr int kCloseCommand = IDC_NOTICE_CLOSE;
// Not a control: the timer handler posts this number to the dialog to ask for the next blink step.
constexpr int kBlinkCommand = 1535;

const DialogTemplate kNotice{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    WS_EX_TOPMOST,
    0,
    0,
    260,
    132,
    "Scanner reception notice",
    nullptr,
    9,
    {
        {IDC_NOTICE_MESSAGE, WC_STATIC, "Received Network Scanner Data.", SS_LEFT, 7, 7, 246, 10},
        {IDC_NOTICE_FILENUM_CAP, WC_STATIC, "Received Page Number:", SS_LEFT, 7, 22, 90, 10},
        {IDC_NOTICE_FILENUM, WC_STATIC, "", SS_RIGHT, 98, 22, 30, 10},
        {IDC_NOTICE_PAGE_CAP, WC_STATIC, "page(s)", SS_LEFT, 132, 22, 60, 10},
        {IDC_NOTICE_FILEPATH_CAP, WC_STATIC, "File Path:", SS_LEFT, 7, 37, 246, 10},
        {IDC_NOTICE_FILELIST, WC_LISTBOX, "", WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 7,
         49, 246, 54},
        {IDC_NOTICE_OK, WC_BUTTON, "Display", BS_DEFPUSHBUTTON | WS_TABSTOP, 146, 110, 50, 14},
        {IDC_NOTICE_CLOSE, WC_BUTTON, "Close", BS_PUSHBUTTON | WS_TABSTOP, 203, 110, 50, 14},
    }};

struct IniControl {
    int id;
    const char* key;
};
// Ties each control to its key in the NOTICE section. The key names do not follow one pattern, so
// they cannot be built from the control names.
constexpr IniControl kIniControls[] = {
    {IDC_NOTICE_OK, "ID_NOTICE_OK"},
    {IDC_NOTICE_CLOSE, "ID_NOTICE_CLOSE"},
    {IDC_NOTICE_FILEPATH_CAP, "IDC_NOTICE_FILEPATH_CAP"},
    {IDC_NOTICE_MESSAGE, "IDC_NOTICE_MESSAGE_CAP"},
    {IDC_NOTICE_FILENUM_CAP, "IDC_NOTICE_FILENUM_CAP"},
    {IDC_NOTICE_FILENUM, "IDC_NOTICE_FILENUM"},
    {IDC_NOTICE_PAGE_CAP, "IDC_NOTICE_PAGE_CAP"},
    {IDC_NOTICE_FILELIST, "IDC_NOTICE_FILELIST"},
};

} // namespace

const DialogTemplate& NoticeTemplate() {
    return kNotice;
}

CNoticeDialog::CNoticeDialog(const NOTICE_PARAM& param) : CDialog(&kNotice), m_param(param) {
    // Later code reads the path as a C string, so the copy is given a terminator whatever the
    // caller passed.
    m_param.output[sizeof m_param.output - 1] = 0;
}

bool CNoticeDialog::Open(CWnd* frame) {
    return CreateIndirect(&kNotice, frame) != FALSE;
}

void CNoticeDialog::ApplyIniLayout() {
    CResIni ini;
    // Without a usable INI file the layout of the template above stays in force.
    if (ini.InitIniFile(PagesendIniPath().c_str()) != 0) {
        return;
    }
    _res_def font{0, "NOTICE", "ID_FONT"};
    if (ini.GetDlgFont(font, &m_font) && m_font.GetSafeHandle() != nullptr) {
        // The window uses the font without owning it, so it has to be a member that lives as long
        // as the dialog.
        SetFont(&m_font);
    }
    _res_def title{0, "NOTICE", "ID_TITLE"};
    ini.SetDlgMain(title, m_font.GetSafeHandle() ? &m_font : nullptr, 1, this);
    for (const auto& c : kIniControls) {
        _res_def def{UINT(c.id), "NOTICE", c.key};
        ini.SetDlgCtrl(def, m_font.GetSafeHandle() ? &m_font : nullptr, 1, this);
    }
}

BOOL CNoticeDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyIniLayout();
    // Centred in the work area, above other windows, at its own size.
    RECT own{};
    // Measured only after the INI layout, which may have changed the size. On a screen 1920 wide,
    // a window of 400 starts at 760.
    GetWindowRect(&own);
    int w = own.right - own.left, h = own.bottom - own.top;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0, SWP_NOSIZE);

    SetWindowText(PagesendString(IDS_NOTICE_DIALOG_TITLE));
    SetDlgItemText(IDC_NOTICE_OK, PagesendString(IDS_NOTICE_DISPLAY));
    SetDlgItemText(IDC_NOTICE_CLOSE, PagesendString(IDS_NOTICE_CLOSE));
    SetDlgItemText(IDC_NOTICE_MESSAGE, PagesendString(IDS_NOTICE_MESSAGE));
    SetDlgItemText(IDC_NOTICE_FILENUM_CAP, PagesendString(IDS_NOTICE_FILENUM));
    SetDlgItemText(IDC_NOTICE_PAGE_CAP, PagesendString(IDS_NOTICE_PAGE));
    SetDlgItemText(IDC_NOTICE_FILEPATH_CAP, PagesendString(IDS_NOTICE_FILEPATH));
    char count[16];
    std::snprintf(count, sizeof count, "%u", unsigned(m_param.pages));
    SetDlgItemText(IDC_NOTICE_FILENUM, count);

    if (CWnd* item = GetDlgItem(IDC_NOTICE_FILELIST)) {
        auto* list = static_cast<CListBox*>(item);
        for (const auto& file : OutputFiles(m_param)) {
            list->AddString(file.c_str());
        }
        list->SetCurSel(0);
        CClientDC dc(list);
        std::string path = m_param.output;
        if (!path.empty()) {
            path.pop_back();
        }
        SIZE extent{};
        GetTextExtentPoint32(dc.GetSafeHdc(), path.c_str(), int(path.size()), &extent);
        // A list box scrolls sideways only as far as the extent it is told, so the path is
        // measured in pixels and 10 are added as a margin.
        list->SendMessage(0x0194 /* LB_SETHORIZONTALEXTENT */, WPARAM(extent.cx + 10));
    }
    // For any other action LaunchAction would do nothing, so the Display button is disabled.
    if (m_param.info.action != ACTION_VIEWER && m_param.info.action != ACTION_OCR &&
        m_param.info.action != ACTION_FOLDER && m_param.info.action != ACTION_EMAIL &&
        m_param.info.action != ACTION_DEFAULTAPP && m_param.info.action != ACTION_CUSTOM) {
        if (CWnd* display = GetDlgItem(IDC_NOTICE_OK)) {
            display->EnableWindow(FALSE);
        }
    }
    // Filled in every mode but added to the tray only in mode 1. The window and uID identify the
    // icon, so both must stay the same for later changes and removal.
    m_tray.cbSize = sizeof m_tray;
    m_tray.hWnd = m_hWnd;
    m_tray.uID = 1;
    m_tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_tray.uCallbackMessage = WM_NOTICE_TRAY;
    m_tray.hIcon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(kReceiveOffIcon));
    std::strncpy(m_tray.szTip, PagesendString(IDS_NOTICE_TASKTRAY_MESSAGE),
                 sizeof m_tray.szTip - 1);

    switch (m_param.info.noticeMode) {
    case 0:
        ShowWindow(SW_SHOW);
        UpdateWindow();
        PostMessage(WM_ACTIVATE, 1 /* WA_ACTIVE */);
        break;
    case 1:
        // Remembers whether the icon really was added, so that later changes and removals are
        // tried only then.
        m_trayShown = Shell_NotifyIcon(NIM_ADD, &m_tray) != FALSE;
        SetTimer(kBlinkTimer, kBlinkPeriodMs, nullptr);
        break;
    case 2:
        // Posted rather than sent, so the action and the closing that follows run after the dialog
        // has been fully created.
        PostMessage(WM_COMMAND, kDisplayCommand);
        break;
    default:
        PostMessage(WM_COMMAND, kCloseCommand);
        break;
    }
    return TRUE;
}

void CNoticeDialog::Blink() {
    // Alternates between 0 and 1. The timer handler has stopped the timer by now, so it is started
    // again here for the next step.
    m_blink = 1 - m_blink;
    m_tray.hIcon = LoadIcon(GetModuleHandle(nullptr),
                            MAKEINTRESOURCE(m_blink == 1 ? kBlinkIconOn : kBlinkIconOff));
    if (m_trayShown) {
        Shell_NotifyIcon(NIM_MODIFY, &m_tray);
    }
    SetTimer(kBlinkTimer, kBlinkPeriodMs, nullptr);
}

LRESULT CNoticeDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kDisplayCommand:
            // Runs while the dialog still exists, because its window owns any error box. The
            // notice closes afterwards whether or not the action succeeded.
            LaunchAction(m_param, m_hWnd);
            PostMessage(WM_CLOSE);
            return 0;
        case kCloseCommand:
            PostMessage(WM_CLOSE);
            return 0;
        case kBlinkCommand:
            Blink();
            return 0;
        default:
            break;
        }
        break;
    case WM_TIMER:
        if (wParam == kBlinkTimer) {
            // Each tick is used once and the timer restarts only after the blink, so ticks cannot
            // pile up while the thread is busy.
            KillTimer(kBlinkTimer);
            PostMessage(WM_COMMAND, kBlinkCommand);
            return 0;
        }
        break;
    case WM_NOTICE_TRAY:
        // Pressing stops the blinking and releasing starts the action. The icon is removed first,
        // since the action can take many seconds; clearing the flag keeps WM_CLOSE from removing
        // it again.
        if (lParam == WM_LBUTTONDOWN) {
            KillTimer(kBlinkTimer);
        } else if (lParam == WM_LBUTTONUP) {
            if (m_trayShown) {
                Shell_NotifyIcon(NIM_DELETE, &m_tray);
                m_trayShown = false;
            }
            SendMessage(WM_COMMAND, kDisplayCommand);
        }
        return 0;
    case WM_CLOSE:
        KillTimer(kBlinkTimer);
        if (m_trayShown) {
            Shell_NotifyIcon(NIM_DELETE, &m_tray);
            m_trayShown = false;
        }
        ::PostMessage(m_param.frame, WM_NOTICE_CLOSED, WPARAM(this), 0);
        UpdateWindow();
        DestroyWindow();
        return 0;
    default:
        break;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}
