// statwake: the trap wake-up client. It registers at the local trap relay; when a device
// reports an error in a job of this computer it starts statwatch with -WAKEUP for that device
// and offers to continue or cancel the job; it polls the watched devices' current jobs and logs
// and shows the job-end notices the user asked for; it answers the port monitor's device-error
// broadcast. A hidden window takes the suite's stop broadcast.
#include "monitor/alertsvc/trap_relay.h"
#include "monitor/statwake/relay_connection.h"
#include "monitor/statwake/trap_waker.h"
#include "monitor/statwake/ui/job_dialogs.h"
#include "monitor/statwake/watch_pollers.h"

#include "status/statapi/statapi.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/profile.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/control.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"
#include "platform/window/termination.h"
#include "platform/window/window.h"

#include "platform/base/usage.h"
#include <atomic>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace {

namespace sw = orvia::monitor::statwake;

constexpr UINT WM_STATWAKE_TRAP = 0x80C8;
// What the pollers found, run on the window thread.
constexpr UINT WM_STATWAKE_POLLED = 0x80CC;
constexpr UINT kRefreshTimer = 2000;
constexpr UINT kTvkDeviceError = 0x80000000;
constexpr const char* kWindowClass = "Statwake Main Frame";

constexpr const char* kUsage =
    "usage: statwake\n"
    "The device monitors' wake-up client: takes the devices' traps from the local trap relay,\n"
    "starts statwatch for a device that reports an error in a job of this computer, and shows\n"
    "the end of this computer's jobs when the device monitor's settings ask for it.\n";

// State shared by the window procedure, the callbacks and the threads. The lock guards only the
// two queues, which the relay thread and the pollers fill and the window thread empties.
struct Client {
    std::filesystem::path folder;
    std::string company;
    std::unique_ptr<sw::TrapWaker> waker;
    std::unique_ptr<sw::WatchSlots> watchSlots;
    sw::WakeTexts texts;
    sw::OpenDialogs dialogs;
    std::mutex lock;
    std::deque<std::vector<std::uint8_t>> traps;
    std::deque<std::function<void()>> polled;
    UINT command = 0;
    HWND window = nullptr;
};
Client g_client;

// A missing file or key gives an empty string, which main() tests for the values it cannot do
// without.
std::string iniValue(const std::filesystem::path& file, const char* key) {
    char buffer[260] = {};
    GetPrivateProfileString("Main", key, "", buffer, sizeof buffer, file.c_str());
    return buffer;
}

// The port monitor writes its file in lower case; a file named as the monitors name their own
// files is read as well.
std::string deviceErrorFile() {
    for (const char* name : {"statwatch.err", "Statwatch.err"}) {
        const std::filesystem::path p = g_client.folder / name;
        if (std::filesystem::exists(p)) {
            return p.string();
        }
    }
    // With neither file there, the lower-case path is still returned, so the caller has to cope
    // with a file that does not exist.
    return (g_client.folder / "statwatch.err").string();
}

void openJobDialog(int kind, const STATAPI_DEVICE& device, const STATAPI_CURRENTJOB& job) {
    // A device that repeats its error does not stack up dialogs: one visible dialog of a kind for
    // an address is enough.
    if (g_client.dialogs.hasVisible(kind, device.ipAddress)) {
        return;
    }
    auto dialog =
        std::make_unique<sw::JobDialog>(g_client.texts, kind, device, job, g_client.waker->api());
    // A dialog that fails to open is destroyed on return; an opened one belongs to the dialogs
    // list from here on.
    if (dialog->open()) {
        g_client.dialogs.add(std::move(dialog));
    }
}

// Unlike the error dialogs, notices are not limited to one for each device, as every entry stands
// for a job of its own.
void openNotice(int kind, const STATAPI_DEVICE& device, const STATAPI_LOGINFO& record) {
    auto dialog = std::make_unique<sw::JobDialog>(g_client.texts, kind, device, record);
    if (dialog->open()) {
        g_client.dialogs.add(std::move(dialog));
    }
}

// Hands work to the window thread. The message carries no data and only wakes the window; it is
// posted after the lock is released, so the receiver does not run into a lock still held here.
void post(std::function<void()> work) {
    {
        std::lock_guard lock(g_client.lock);
        g_client.polled.push_back(std::move(work));
    }
    PostMessage(g_client.window, WM_STATWAKE_POLLED, 0, 0);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The number is registered at run time and so cannot be a case label. The test for 0 keeps a
    // failed registration from matching message 0.
    if (g_client.command != 0 && msg == g_client.command) {
        if (LOWORD(lParam) == 1 && wParam == 1) {
            PostQuitMessage(0);
        } else if (LOWORD(lParam) == 1 && wParam == kTvkDeviceError) {
            g_client.waker->deviceErrorCheck(deviceErrorFile());
        }
        return 0;
    }
    switch (msg) {
    case WM_CREATE:
        // Accepted before the window is published: a stop broadcast sent the moment another
        // process finds the window would otherwise be refused and lost.
        orvia::window::acceptRemoteMessage(hwnd, g_client.command);
        return 0;
    case WM_STATWAKE_TRAP: {
        std::deque<std::vector<std::uint8_t>> traps;
        {
            // The whole queue is taken under the lock and handled outside it, so the relay thread
            // is not held up while a trap opens dialogs. If three traps arrive before the first
            // message is handled, that message deals with all three and the other two find the
            // queue empty.
            std::lock_guard lock(g_client.lock);
            traps.swap(g_client.traps);
        }
        for (const auto& trap : traps) {
            g_client.waker->handleTrap(trap.data(), trap.size());
        }
        return 0;
    }
    case WM_STATWAKE_POLLED: {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard lock(g_client.lock);
            work.swap(g_client.polled);
        }
        // Run in the order posted and on the window thread, where the waker may open dialogs.
        for (auto& w : work) {
            w();
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == kRefreshTimer) {
            // Closed dialogs are let go here, on the timer. The profile is read anew each time, so
            // changed watch settings take effect without a restart.
            g_client.dialogs.removeClosed();
            g_client.watchSlots->refresh(
                orvia::monitor::statwatch::MonitorProfile(g_client.company));
        }
        return 0;
    case WM_CLOSE:
        // The pollers are stopped while the window they post to still exists. WM_DESTROY then ends
        // the message loop.
        g_client.watchSlots->stopAll();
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
    // The folder comes from the running executable, so the settings are found whatever the working
    // directory is. If the link cannot be read the folder is empty and the paths become relative.
    g_client.folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const std::filesystem::path settings = g_client.folder / "Statwake.ini";
    const std::string mutexName = iniValue(settings, "MutexName");
    const std::string language = iniValue(settings, "Language");
    g_client.company = iniValue(settings, "Company");
    if (mutexName.empty()) {
        return 1;
    }
    HANDLE single = CreateMutex(nullptr, FALSE, mutexName.c_str());
    // GetLastError must be read directly after CreateMutex, which also returns a handle when the
    // mutex exists. A second instance leaves with 0, as this is no failure.
    if (!single || GetLastError() == ERROR_ALREADY_EXISTS) {
        return 0;
    }
    if (language.empty() || !g_client.texts.load((g_client.folder / language).string())) {
        CloseHandle(single);
        return 1;
    }
    STATAPI_Init(nullptr);
    const std::string statwatch = (g_client.folder / "statwatch").string();
    sw::TrapWaker::Options options;
    options.company = g_client.company;
    // The path is captured by value, so the callback does not depend on a local variable of
    // main().
    options.start = [statwatch](const std::vector<std::string>& args) {
        sw::startProgram(statwatch, args);
    };
    options.jobDialog = openJobDialog;
    options.notice = openNotice;
    g_client.waker = std::make_unique<sw::TrapWaker>(std::move(options));

    orvia::mfc::ensureMfc(); // the dialogs' toolkit
    WNDCLASS wc{};
    wc.lpfnWndProc = windowProc;
    wc.lpszClassName = kWindowClass;
    const std::string title = g_client.texts.text(128);
    // Registered before the window is created, because WM_CREATE already uses the number.
    g_client.command = RegisterWindowMessage("Tvk command message");
    HWND hwnd = RegisterClass(&wc)
                    ? CreateWindow(kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                   nullptr, nullptr, nullptr, nullptr)
                    : nullptr;
    if (!hwnd) {
        return 1;
    }
    // Set before the pollers are started below, since post() sends to this window from their
    // threads.
    g_client.window = hwnd;
    orvia::window::closeOnTerminationSignals(hwnd, {SIGTERM, SIGHUP});

    sw::PollerSink sink;
    sink.currentJob = [](const STATAPI_DEVICE& d, const STATAPI_CURRENTJOB& job) {
        // The device and the job are copied into the work item: it runs later, when the references
        // passed to the sink may no longer be valid.
        post([d, job] { g_client.waker->currentJob(d, job); });
    };
    sink.jobLog = [](const STATAPI_DEVICE& d, const STATAPI_LOGINFO& r) {
        post([d, r] { g_client.waker->logEntry(d, r, false); });
    };
    sink.faxLog = sink.jobLog;
    // Created after the waker, whose api and trackers it uses, and therefore released before it at
    // the end.
    g_client.watchSlots = std::make_unique<sw::WatchSlots>(
        g_client.waker->api(), g_client.waker->trackers(), std::move(sink));
    // The first refresh is made at once; the timer would bring it only after 30 seconds.
    g_client.watchSlots->refresh(orvia::monitor::statwatch::MonitorProfile(g_client.company));
    SetTimer(hwnd, kRefreshTimer, 30'000, nullptr);

    std::atomic<bool> stop{false};
    std::thread relayThread([&] {
        // The connection lives inside this thread and is used by no other. Both the pause after a
        // failed connect and the receive last up to 100 ms, which bounds how long those waits can
        // delay noticing stop.
        sw::RelayConnection relay(orvia::monitor::relay::configuredPort());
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
    // The order matters: the pollers and the relay thread end first, so nothing new is queued;
    // then the dialogs go, then the watch slots, then the waker they depend on, and the status
    // library last. The pollers are stopped here too because the stop command ends the loop
    // without WM_CLOSE.
    g_client.watchSlots->stopAll();
    stop = true;
    relayThread.join();
    g_client.dialogs.destroyAll();
    g_client.watchSlots.reset();
    g_client.waker.reset();
    STATAPI_Free();
    CloseHandle(single);
    return 0;
}
