// Stands in for the PC fax program's main window on its receiving side: a top-level window of
// class "TELESENDMAINR7Q" that prints the notices linkhost sends it, one a line:
//     ready                      once the window exists
//     receive                    0x8010, a fax waits in the device
//     sendresult <hex>           0x8011, with the 14 bytes read from "ArventaPcFaxSendResultR7Q"
//     sendresult none            0x8011 without that mapping
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"
#include "platform/window/window.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

LRESULT CALLBACK telesendProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        // linkhost's two notices carry no parameters. Taken before the window can be found, as
        // telesend takes them: linkhost sends a notice the moment it finds the window.
        orvia::window::acceptRemoteMessage(hwnd, 0x8010);
        orvia::window::acceptRemoteMessage(hwnd, 0x8011);
        return 0;
    case 0x8010:
        say("receive");
        return 0;
    case 0x8011: {
        HANDLE mapping = OpenFileMapping(FILE_MAP_READ, FALSE, "ArventaPcFaxSendResultR7Q");
        const BYTE* view =
            mapping ? static_cast<const BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 14))
                    : nullptr;
        if (!view) {
            say("sendresult none");
        } else {
            char line[64] = "sendresult ";
            for (int i = 0; i < 14; ++i) {
                std::snprintf(line + 11 + 2 * i, 3, "%02x", view[i]);
            }
            say(line);
            UnmapViewOfFile(view);
        }
        if (mapping) {
            CloseHandle(mapping);
        }
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    WNDCLASS wc{};
    wc.lpfnWndProc = telesendProc;
    wc.lpszClassName = "TELESENDMAINR7Q";
    HWND hwnd = RegisterClass(&wc)
                    ? CreateWindow("TELESENDMAINR7Q", "telesend", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                   100, nullptr, nullptr, nullptr, nullptr)
                    : nullptr;
    if (!hwnd) {
        return 1;
    }
    say("ready");
    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0)) {
        DispatchMessage(&msg);
    }
    return 0;
}
