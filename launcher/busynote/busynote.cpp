/*
 * Shows a small wait window for as long as a registry value exists. RunBusynote lets one instance
 * through by a named mutex, creates CWaitDlg and runs the message loop. The dialog's timer looks
 * for the value again on each tick; once it is gone, or the tick limit is reached, the window is
 * destroyed and a quit message ends the loop.
 */
#include "launcher/busynote/busynote.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/registry.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"

namespace orvia::launcher {
namespace {

constexpr UINT kDialogId = 102;
constexpr int kTextId = 1000;

const DialogTemplate kWaitTemplate{
    WS_POPUP | WS_VISIBLE | DS_MODALFRAME,
    WS_EX_TOOLWINDOW,
    0,
    0,
    158,
    58,
    nullptr,
    "MS Sans Serif",
    9,
    {{kTextId, WC_STATIC, "Please wait...", SS_CENTER, 7, 24, 144, 8}},
};
const DialogResource kDialogs[] = {{kDialogId, &kWaitTemplate}};
const StringResource kStrings[] = {{1, "Please wait..."}};

// Counts timer messages for the whole process and is not reset for a new dialog.
int g_ticks = 0;

} // namespace

bool busynoteValueExists() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The content is read but not used; only the result code matters.
    BYTE data[260];
    DWORD size = sizeof data;
    LONG rc = RegQueryValueEx(key, "Showbusynote", nullptr, nullptr, data, &size);
    RegCloseKey(key);
    // A value larger than the buffer still exists.
    return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
}

CWaitDlg::CWaitDlg(const std::string& iniPath) : CDialog(kDialogId) {
    m_texts.InitIniFile(iniPath.c_str());
    _res_def defs[] = {{1, "Message", "IDS_CONNECT_DEVICE_WAIT"}};
    m_texts.InitStringTable(defs, 1, nullptr);
}

BOOL CWaitDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetTimer(kWaitTimer, kWaitTimerPeriod, nullptr);
    SetDlgItemText(kTextId, m_texts.LoadStringEX(1, nullptr));
    _res_def fontDef{0, "IDD_WAITING_MSG", "ID_FONT"};
    // The font is a member because a control does not take a copy: it must live as long as the
    // text uses it.
    if (m_texts.GetDlgFont(fontDef, &m_font) && m_font.GetSafeHandle() != nullptr) {
        if (CWnd* text = GetDlgItem(kTextId)) {
            text->SetFont(&m_font);
        }
    }
    return TRUE;
}

LRESULT CWaitDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        // The count is tested before it is raised, so the limit takes effect one tick after
        // kMaxTicks ticks have been counted.
        if (wParam == kWaitTimer && (!busynoteValueExists() || g_ticks >= kMaxTicks)) {
            KillTimer(kWaitTimer);
            DestroyWindow();
            PostQuitMessage(0);
        }
        ++g_ticks;
        return 0;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

int RunBusynote(const std::string& iniPath) {
    HANDLE mutex = CreateMutex(nullptr, TRUE, "busynoteApp");
    // When the mutex exists already, CreateMutex still returns a handle, which has to be closed.
    // The error must be read before another call changes it.
    if (mutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex) {
            CloseHandle(mutex);
        }
        return 0;
    }
    AfxRegisterDialogs(kDialogs);
    AfxRegisterStringTable(kStrings);
    {
        // The inner block destroys the dialog before the mutex is released, so a new instance
        // cannot start beside the old window.
        CWaitDlg dialog(iniPath);
        // Without the value no window is created, so nothing flashes up.
        if (busynoteValueExists() && dialog.Create(kDialogId)) {
            MSG msg;
            while (GetMessage(&msg, nullptr, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            // The loop can also end by a quit message from elsewhere, with the window still open.
            if (dialog.GetSafeHwnd() != nullptr) {
                dialog.DestroyWindow();
            }
        }
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}

} // namespace orvia::launcher
