// The other process of the cross-process window tests: a hidden window of class
// OrviaPeerTest answering the messages of peer_protocol.h. With an argument "qt" it runs Qt's
// event loop instead of a GetMessage loop; a second argument names a file it creates once
// its window exists (for sysroots the test cannot see).
#include "platform/window/message.h"
#include "platform/window/queue.h"
#include "platform/window/remote_messages.h"
#include "platform/window/termination.h"
#include "platform/window/tests/peer_protocol.h"
#include "platform/window/window.h"

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Creates one window, declares which messages other processes may send it, and serves a loop until
// WM_QUIT. The window procedure answers mostly through its return value; the order check instead
// builds up state in g_records and g_inOrder over many messages, which a later message reads out.
// The first argument picks the kind of loop or how SIGTERM is treated.
std::vector<WPARAM> g_records;
bool g_inOrder = true;
UINT g_broadcast = 0;

LRESULT CALLBACK peerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The number is known only at run time, so it cannot be a case label. The test for 0 keeps
    // WM_NULL from matching while nothing is registered.
    if (msg == g_broadcast && g_broadcast != 0) {
        PostMessage(reinterpret_cast<HWND>(wParam), orvia::window::peer::kBroadcastSeen, 0,
                    getpid());
        return 0;
    }
    switch (msg) {
    case orvia::window::peer::kArithmetic:
        return static_cast<LRESULT>(wParam * 2) + lParam;
    case orvia::window::peer::kInline: {
        auto data = InSendMessageData();
        std::reverse(data.begin(), data.end());
        return static_cast<LRESULT>(data.size());
    }
    case orvia::window::peer::kHang:
        std::this_thread::sleep_for(std::chrono::milliseconds(wParam));
        return 1;
    case orvia::window::peer::kRecord:
        // Record n must carry n, counting from 0. The flag is not set back, so a single gap, swap
        // or duplicate makes kCheckOrder return -1 from then on.
        if (wParam != g_records.size()) {
            g_inOrder = false;
        }
        g_records.push_back(wParam);
        return 0;
    case orvia::window::peer::kCheckOrder:
        return g_inOrder ? static_cast<LRESULT>(g_records.size()) : -1;
    case orvia::window::peer::kSenderPid: {
        MessageSender sender;
        return InSendMessageSender(&sender) ? sender.pid : -1;
    }
    case orvia::window::peer::kAskBack:
        return SendMessage(reinterpret_cast<HWND>(wParam), orvia::window::peer::kAnswer, 0, 0) + 1;
    case orvia::window::peer::kForeground:
        return GetForegroundWindow() == hwnd ? 1 : 0;
    case orvia::window::peer::kExit:
        // Leaves without a reply and without running destructors or exit handlers, so the sender
        // sees its receiver vanish in the middle of the call.
        _exit(0);
    case orvia::window::peer::kMark:
        if (wParam) {
            SetProp(hwnd, orvia::window::peer::kMarkName, reinterpret_cast<HANDLE>(wParam));
        } else {
            RemoveProp(hwnd, orvia::window::peer::kMarkName);
        }
        return 0;
    case orvia::window::peer::kRegister: {
        auto data = InSendMessageData();
        // Built from the size, because the area need not end in a terminator; c_str() then
        // supplies one.
        std::string name(reinterpret_cast<const char*>(data.data()), data.size());
        return RegisterWindowMessage(name.c_str());
    }
    case WM_COPYDATA: {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The length is compared before the bytes, so memcmp runs only when cbData is exactly the
        // expected count.
        return cds->dwData == orvia::window::peer::kCopyTag &&
               cds->cbData == std::strlen(orvia::window::peer::kCopyText) &&
               std::memcmp(cds->lpData, orvia::window::peer::kCopyText, cds->cbData) == 0;
    }
    case WM_DESTROY:
        // WM_CLOSE goes to DefWindowProc, which destroys the window; this turns that into the end
        // of the loop.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool qtLoop = argc > 1 && std::string(argv[1]) == "qt";
    // Done before the window exists, so peerProc knows the number from its first message on.
    g_broadcast = RegisterWindowMessage(orvia::window::peer::kBroadcastName);
    WNDCLASS wc{};
    wc.lpfnWndProc = peerProc;
    wc.lpszClassName = orvia::window::peer::kClass;
    RegisterClass(&wc);
    HWND hwnd = CreateWindow(orvia::window::peer::kClass, "peer", 0, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr);
    if (!hwnd) {
        return 2;
    }
    orvia::window::acceptRemoteThreadMessage(orvia::window::peer::kRecord);
    // Every message of the helper's own but kLocalOnly carries numbers or inline data only.
    for (UINT msg = orvia::window::peer::kArithmetic; msg <= orvia::window::peer::kForeground;
         ++msg) {
        // The range covers WM_USER + 1 to + 14 without + 12. A new number above kForeground needs
        // a higher bound, or sends from other processes are refused.
        if (msg != orvia::window::peer::kLocalOnly) {
            orvia::window::acceptRemoteMessage(hwnd, msg);
        }
    }
    orvia::window::acceptRemoteMessage(hwnd, g_broadcast);
    if (argc > 1 && std::string(argv[1]) == "term") {
        orvia::window::closeOnTerminationSignals(hwnd, {SIGTERM});
    } else if (argc > 1 && std::string(argv[1]) == "blockterm") {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        // Blocked, SIGTERM stays pending while its default action, ending the process, remains in
        // place.
        pthread_sigmask(SIG_BLOCK, &term, nullptr);
    } else if (argc > 2) {
        // Comes after the window and its accepted messages are set up, so the file's existence
        // tells a waiting test that both are ready.
        std::ofstream(argv[2]) << "ready\n";
    }
    if (qtLoop) {
        return app.exec();
    }
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        // Thread messages have no window, so DispatchMessage would find no procedure for them.
        // Both numbers are passed on as kRecord, so a kLocalOnly that got through would count as a
        // record and upset the order.
        if (msg.hwnd == nullptr && (msg.message == orvia::window::peer::kRecord ||
                                    msg.message == orvia::window::peer::kLocalOnly)) {
            // A thread message.
            peerProc(hwnd, orvia::window::peer::kRecord, msg.wParam, msg.lParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The exit code given to PostQuitMessage, 0 after WM_DESTROY.
    return static_cast<int>(msg.wParam);
}
