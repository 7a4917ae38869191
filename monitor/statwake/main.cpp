// statwake: the trap wake-up client. It registers at the local trap relay, and when a device
// reports an error in a job of this computer it starts statwatch with -WAKEUP for that device.
// A hidden window takes the suite's stop broadcast.
#include "monitor/alertsvc/trap_relay.h"
#include "monitor/statwake/relay_connection.h"
#include "monitor/statwake/trap_waker.h"

#include "status/statapi/statapi.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/profile.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"
#include "platform/window/termination.h"
#include "platform/window/window.h"

#include "platform/base/usage.h"
#include <QCoreApplication>
#include <atomic>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

constexpr UINT WM_STATWAKE_TRAP = 0x80C8;
constexpr const char* kWindowClass = "Statwake Main Frame";

constexpr const char* kUsage =
    "usage: statwake\n"
    "The device monitors' wake-up client: takes the devices' traps from the local trap relay\n"
    "and starts statwatch for a device that reports an error in a job of this computer.\n";

struct Client {
    std::unique_ptr<orvia::monitor::statwake::TrapWaker> waker;
    std::mutex lock;
    std::deque<std::vector<std::uint8_t>> traps;
    UINT command = 0;
};
Client g_client;

std::string iniValue(const std::filesystem::path& file, const char* key) {
    char buffer[260] = {};
    GetPrivateProfileString("Main", key, "", buffer, sizeof buffer, file.c_str());
    return buffer;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_client.command != 0 && msg == g_client.command) {
        if (LOWORD(lParam) == 1 && wParam == 1) {
            PostQuitMessage(0);
        }
        return 0;
    }
    switch (msg) {
    case WM_STATWAKE_TRAP: {
        std::deque<std::vector<std::uint8_t>> traps;
        {
            std::lock_guard lock(g_client.lock);
            traps.swap(g_client.traps);
        }
        for (const auto& trap : traps) {
            g_client.waker->handleTrap(trap.data(), trap.size());
        }
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const std::filesystem::path settings = folder / "Statwake.ini";
    const std::string mutexName = iniValue(settings, "MutexName");
    const std::string language = iniValue(settings, "Language");
    if (mutexName.empty() || language.empty() || !std::ifstream(folder / language).good()) {
        return 1;
    }
    HANDLE single = CreateMutex(nullptr, FALSE, mutexName.c_str());
    if (!single || GetLastError() == ERROR_ALREADY_EXISTS) {
        return 0;
    }
    STATAPI_Init(nullptr);
    const std::string statwatch = (folder / "statwatch").string();
    g_client.waker = std::make_unique<orvia::monitor::statwake::TrapWaker>(
        orvia::monitor::statwake::TrapWaker::Options{
            iniValue(settings, "Company"), "", [statwatch](const std::vector<std::string>& args) {
                orvia::monitor::statwake::startProgram(statwatch, args);
            }});

    QCoreApplication app(argc, argv);
    WNDCLASS wc{};
    wc.lpfnWndProc = windowProc;
    wc.lpszClassName = kWindowClass;
    HWND hwnd = RegisterClass(&wc)
                    ? CreateWindow(kWindowClass, "Device Monitor", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                   100, nullptr, nullptr, nullptr, nullptr)
                    : nullptr;
    if (!hwnd) {
        return 1;
    }
    g_client.command = RegisterWindowMessage("Tvk command message");
    orvia::window::acceptRemoteMessage(hwnd, g_client.command);
    orvia::window::closeOnTerminationSignals(hwnd, {SIGTERM, SIGHUP});

    std::atomic<bool> stop{false};
    std::thread relayThread([&] {
        orvia::monitor::statwake::RelayConnection relay(orvia::monitor::relay::configuredPort());
        while (!stop) {
            if (!relay.connected()) {
                if (!relay.connect()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                continue;
            }
            if (auto trap = relay.receive(std::chrono::milliseconds(100))) {
                {
                    std::lock_guard lock(g_client.lock);
                    g_client.traps.push_back(std::move(*trap));
                }
                PostMessage(hwnd, WM_STATWAKE_TRAP, 0, 0);
            }
        }
        relay.close(true);
    });
    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    stop = true;
    relayThread.join();
    g_client.waker.reset();
    STATAPI_Free();
    CloseHandle(single);
    return 0;
}
