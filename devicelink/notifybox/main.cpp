// notifybox: tells every top-level window, four seconds after it starts, that a device error
// has occurred ("Tvk command message", wParam TVK_COMMAND_DEVICE_ERROR, lParam 1), then ends.
// Its one window is disabled and never shown, so it never paints.
#include "platform/base/timing.h"
#include "platform/window/message.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"
#include "status/portstatus/port_status.h"

#include "platform/base/usage.h"
#include <QCoreApplication>

namespace {

// String resources 103 and 109, the menu command 105.
constexpr const char* kTitle = "notifybox";
constexpr const char* kClassName = "NOTIFYBOX";
constexpr WORD kCloseCommand = 105;
constexpr DWORD kWaitMs = 4000;

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCloseCommand) {
            DestroyWindow(hwnd);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

namespace {
constexpr const char* kUsage =
    "usage: notifybox\n"
    "Tells the suite's programs that a printer reported an error (a broadcast message), then\n"
    "ends. The spooler's port monitor starts it.\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    QCoreApplication app(argc, argv);
    WNDCLASS wc{};
    wc.lpfnWndProc = windowProc;
    wc.lpszClassName = kClassName;
    RegisterClass(&wc);
    HWND hwnd = CreateWindow(kClassName, nullptr, WS_DISABLED, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr);
    (void)kTitle;
    if (!hwnd) {
        return 0;
    }
    Sleep(kWaitMs);
    orvia::portstatus::broadcastDeviceError();
    return 0;
}
