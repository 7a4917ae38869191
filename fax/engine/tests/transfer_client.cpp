// The transfer worker as the fax program runs it, for the tests against the real device link:
// a hidden main window of the fax program's class takes linkhost's notices and runs the
// worker's database requests on this (the user-interface) thread; the device is reached
// through unitlink. Arguments: FOLDER DEVICE [DOCUMENT NUMBER] [forward=NUMBER] [jobs=N]
// [fast] [cycle=MS] [night=S] -- the data folder (SENDFILE, RECVFILE and the log database beneath
// it), the device's printer name, a job to queue (N times), a number to forward received faxes to
// on the same device, waits cut for a benchmark (a cycle takes 1 ms, the others a fifth), a
// worker cycle of MS ms instead of a second (the other waits as the program has them), and a
// night window for the job that opens S seconds after the start and lasts an hour.
// It prints "ready" once started, "log <kind> <key> <sub>" for every log change, "message
// <text>" for a message to the user; it ends at the end of its standard input.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "fax/engine/fax_device.h"
#include "fax/engine/fax_transfer.h"
#include "fax/engine/log_time.h"
#include "fax/engine/transfer_host.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"
#include "platform/window/window.h"

// After the device records: Qt's keywords would take their field names.
#include <QCoreApplication>

using namespace orvia::faxengine;

namespace {

CFaxTransfer* g_transfer = nullptr;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        // linkhost's two notices carry no parameters. Taken before the window can be found, as
        // telesend takes them: linkhost sends a notice the moment it finds the window.
        orvia::window::acceptRemoteMessage(hwnd, 0x8010);
        orvia::window::acceptRemoteMessage(hwnd, 0x8011);
        return 0;
    case 0x8010:
        g_transfer->OnFaxNoticeReceive();
        return 0;
    case 0x8011:
        g_transfer->OnFaxNoticeSendResult();
        return 0;
    case WM_PCFAX_TRANSFER_REQUEST:
        // Sent by this process's worker only: the record is its own buffer.
        return g_transfer->HandleRequest(RequestOperation(wParam), RequestKey(wParam),
                                         reinterpret_cast<void*>(lParam));
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class WindowHost : public TransferHost {
public:
    WindowHost(HWND window, TransferSettings settings, bool fast, unsigned cycleMs)
        : m_window(window), m_settings(std::move(settings)), m_device(&m_deviceHost, UnitlinkApi()),
          m_fast(fast), m_cycleMs(cycleMs) {
        m_deviceHost.deviceName = [this] { return m_settings.deviceName; };
    }
    LRESULT SendRequest(WPARAM wParam, void* record) override {
        return SendMessage(m_window, WM_PCFAX_TRANSFER_REQUEST, wParam,
                           reinterpret_cast<LPARAM>(record));
    }
    void PumpMessages() override {
        MSG msg{};
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    void PostLogChanged(WPARAM wParam, LPARAM lParam) override {
        say("log " + std::to_string(wParam & 0xFFFF) + " " + std::to_string(wParam >> 16) + " " +
            std::to_string(lParam));
    }
    TransferSettings LoadSettings() override { return m_settings; }
    std::chrono::milliseconds Wait(unsigned ms) override {
        if (m_fast)
            return std::chrono::milliseconds(ms >= 1000 ? 1 : ms / 5);
        // The worker's cycle is its only wait of a second or more.
        return std::chrono::milliseconds(ms >= 1000 && m_cycleMs ? m_cycleMs : ms);
    }
    CFaxDevice& Device() override { return m_device; }
    void ShowMessage(const std::string& text) override { say("message " + text); }
    void ReportDatabaseError(int context, long number, const std::string& text) override {
        say("message database " + std::to_string(context) + " " + std::to_string(number) + " " +
            text);
    }

private:
    HWND m_window;
    TransferSettings m_settings;
    FaxDeviceHost m_deviceHost;
    CFaxDevice m_device;
    bool m_fast;
    unsigned m_cycleMs;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const std::filesystem::path folder = argv[1];
    TransferSettings settings;
    settings.deviceName = argv[2];
    std::vector<std::string> job;
    int copies = 1;
    bool fast = false;
    unsigned cycleMs = 0;
    long nightIn = -1;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("jobs=", 0) == 0) {
            copies = std::max(1, std::atoi(arg.c_str() + 5));
        } else if (arg == "fast") {
            fast = true;
        } else if (arg.rfind("cycle=", 0) == 0) {
            cycleMs = unsigned(std::clamp(std::atol(arg.c_str() + 6), 1L, 1000L));
        } else if (arg.rfind("night=", 0) == 0) {
            nightIn = std::clamp(std::atol(arg.c_str() + 6), 0L, 3600L);
        } else if (arg.rfind("forward=", 0) == 0) {
            settings.forward = true;
            settings.forwardNumber = arg.substr(8);
            settings.forwardDevice = argv[2];
        } else {
            job.push_back(arg);
        }
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = mainProc;
    wc.lpszClassName = "TELESENDMAINR7Q";
    HWND hwnd = RegisterClass(&wc)
                    ? CreateWindow("TELESENDMAINR7Q", "telesend", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                   100, nullptr, nullptr, nullptr, nullptr)
                    : nullptr;
    if (!hwnd)
        return 1;

    // A test may have put a file where a folder goes.
    std::error_code ec;
    std::filesystem::create_directories(folder / "SENDFILE", ec);
    std::filesystem::create_directories(folder / "RECVFILE", ec);
    WindowHost host(hwnd, settings, fast, cycleMs);
    CFaxTransfer transfer((folder / "SENDFILE").string(), (folder / "RECVFILE").string());
    g_transfer = &transfer;
    transfer.Attach(&host, folder.string());
    if (transfer.Start() != 1)
        return 1;
    if (job.size() >= 2) {
        UNSENDLOGRECORD queued{};
        LOGDATETIME now = LocalNow();
        queued.date = queued.start = queued.end = now;
        std::strcpy(queued.name, "Office");
        std::strncpy(queued.recipientNumber, job[1].c_str(), sizeof queued.recipientNumber - 1);
        std::strncpy(queued.fileName, job[0].c_str(), sizeof queued.fileName - 1);
        std::strncpy(queued.deviceName, argv[2], sizeof queued.deviceName - 1);
        queued.nextSendPage = 1;
        if (nightIn >= 0) {
            queued.timeMode = 2;
            queued.start = AddSeconds(now, nightIn);
            queued.end = AddSeconds(queued.start, 3600);
        }
        for (int i = 0; i < copies; ++i) {
            UNSENDLOGRECORD copy = queued;
            transfer.HandleRequest(6, 0, &copy);
        }
    }
    say("ready");
    std::thread input([hwnd] {
        for (std::string line; std::getline(std::cin, line);) {
        }
        PostMessage(hwnd, WM_CLOSE, 0, 0);
    });
    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
    transfer.Stop();
    input.join();
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    say("cpu " + std::to_string(double(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                                double(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6));
    return 0;
}
