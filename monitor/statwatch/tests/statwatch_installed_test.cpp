// The status monitor over USB on the suite as the installer lays it down: the printer's driver
// names its language monitor, which publishes the simulated device's status for the monitor;
// the device's paper running out and coming back is what the status page shows. A monitor
// ended by SIGTERM and started again at once, by hand or by the session's `statlist -REGIST`,
// is one monitor that watches, and no record of the ended ones stays in the runtime folder.
#include "monitor/statwatch/ui/main_frame.h"
#include "monitor/statwatch/ui/templates.h"
#include "tools/install/testing/installed_suite.h"

#include "platform/testing/recording_window.h"

#include "platform/testing/test_support.h"
#include "platform/window/message.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

using namespace orvia::monitor::statwatch;
using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;

namespace {

// The status text of the view the window shows.
std::string shownStatus(CMainFrame& frame) {
    MonitorView* view = frame.shownView();
    if (!view || !view->statusPage()) {
        return {};
    }
    CString text;
    view->statusPage()->GetDlgItemText(kStatusText, text);
    return std::string(text);
}

// The switches watchpick and the device list give a USB printer's monitor.
const std::vector<std::string> kUsbPrinter{"-MODEL\"Arventa QV-MRSZ4T\"", "-IF\"USB\"",
                                           "-DRV\"OrvalisUSB\"", "-PORT\"USB001\""};

// The top-level window of process `pid` (any process when -1) whose class is a monitor's device key
// for the USB printer, waited for up to `timeout`; null when none came.
HWND monitorWindowOf(pid_t pid, std::chrono::milliseconds timeout) {
    for (auto until = std::chrono::steady_clock::now() + timeout;;) {
        struct Search {
            pid_t pid;
            HWND found{nullptr};
        } search{pid};
        EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                auto* s = reinterpret_cast<Search*>(p);
                char name[512] = {};
                GetClassName(w, name, sizeof name);
                DWORD owner = 0;
                GetWindowThreadProcessId(w, &owner);
                if ((s->pid < 0 || pid_t(owner) == s->pid) &&
                    std::string(name).find("Arventa QV-MRSZ4T, 8, 8,") != std::string::npos) {
                    s->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found || std::chrono::steady_clock::now() >= until) {
            return search.found;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// Whether process `pid` is stopped (by SIGSTOP): the state after its name in /proc.
bool stopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(") ");
    return close != std::string::npos && line.compare(close + 2, 1, "T") == 0;
}

// The window records of processes of the sysroot that are gone.
std::vector<std::string> recordsOfEndedProcesses(const InstalledSuite& suite) {
    std::vector<std::string> stale;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(suite.sysroot() / "run" / "windows", ec)) {
        if (entry.path().extension() != ".list") {
            continue;
        }
        const pid_t pid = std::atoi(entry.path().stem().c_str());
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            stale.push_back(entry.path().filename().string());
        }
    }
    return stale;
}

} // namespace

// One installation serves every case: each leaves no monitor running.
class InstalledStatwatch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_suite = std::make_unique<InstalledSuite>(); }
    static void TearDownTestSuite() { s_suite.reset(); }
    void SetUp() override { ASSERT_INSTALLED(*s_suite); }
    static std::unique_ptr<InstalledSuite> s_suite;
};
std::unique_ptr<InstalledSuite> InstalledStatwatch::s_suite;

// A user ends a monitor (the session's logout, `kill`) and starts it again at once: the new
// one must watch the device itself rather than hand over to the ending one and leave, and
// nothing of the ended ones stays behind.
TEST_F(InstalledStatwatch, AMonitorStartedRightAfterTheFirstWasEndedBySigtermWatches) {
    InstalledSuite& suite = *s_suite;
    std::vector<std::string> argv{"statwatch"};
    argv.insert(argv.end(), kUsbPrinter.begin(), kUsbPrinter.end());

    auto monitor = suite.start(argv);
    ASSERT_NE(monitorWindowOf(monitor.pid(), 120s), nullptr) << monitor.output();
    // On a busy machine an ended monitor may not run again for a while after the signal (no
    // core free, or in the middle of a disk write). Held stopped, it has the signal but has not
    // begun to end when the next one looks for the device's monitor.
    const struct {
        const char* how;
        bool heldStopped;
    } endings[] = {{"ended", false}, {"ended but not run since", true}, {"ended", false}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        if (ending.heldStopped) {
            // Not while it starts: a monitor stopped in its start sequence holds off every other
            // start until it ends, as it should.
            ASSERT_EQ(orvia::window::waitForInputIdle(monitor.pid(), 60000), 0u);
            monitor.kill(SIGSTOP);
            ASSERT_TRUE(orvia::testing::waitUntil([&] { return stopped(monitor.pid()); }, 60s));
        }
        monitor.kill(SIGTERM);
        auto next = suite.start(argv);
        // Its pid kept: once reaped, the child no longer has one. Reaped here, not only
        // remembered: a monitor that handed over and left has ended.
        const pid_t started = next.pid();
        EXPECT_TRUE(orvia::testing::waitUntil(
            [&] { return monitorWindowOf(started, 0ms) || next.waitExit(0ms); }, 120s));
        EXPECT_NE(monitorWindowOf(started, 0ms), nullptr)
            << "exit " << next.waitExit(0ms).value_or(-1) << ": " << next.output();
        EXPECT_FALSE(next.waitExit(0ms).has_value()) << "the new monitor runs";
        monitor.kill(SIGCONT);
        EXPECT_TRUE(monitor.waitExit(60s).has_value());
        monitor = std::move(next);
    }
    monitor.kill(SIGTERM);
    EXPECT_TRUE(monitor.waitExit(60s).has_value());
    // Looking the device's monitor up (as a next start does) finds none and leaves no record
    // of the ended monitors.
    EXPECT_EQ(monitorWindowOf(-1, 0ms), nullptr);
    EXPECT_EQ(recordsOfEndedProcesses(suite), std::vector<std::string>{});

    // The user asks for the device's monitor at the next start (its box in the monitor), and
    // the session's start (`statlist -REGIST`) opens it; ended and started again at once, it
    // is one monitor every time.
    {
        CDeviceMonitorApp app;
        ASSERT_TRUE(app.start(kUsbPrinter));
        CMainFrame* frame = app.frame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(orvia::testing::pumpUntil([&] { return frame->IsWindowVisible(); }));
        MonitorView* view = frame->shownView();
        ASSERT_NE(view, nullptr);
        CWnd* nextTime = view->GetDlgItem(kNextTime);
        ASSERT_TRUE(nextTime && nextTime->IsWindowVisible());
        QTest::mouseClick(nextTime->GetWidget(), Qt::LeftButton);
        EXPECT_TRUE(orvia::testing::pumpUntil(
            [&] { return view->IsDlgButtonChecked(kNextTime) == BST_CHECKED; }));
        frame->SendMessage(WM_CLOSE);
        app.ExitInstance();
    }
    pid_t previous = -1;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("statlist round " + std::to_string(round));
        const auto regist = suite.run({"statlist", "-REGIST"});
        EXPECT_EQ(regist.exitCode, 0) << regist.output;
        HWND window = nullptr;
        ASSERT_TRUE(orvia::testing::waitUntil(
            [&] {
                window = monitorWindowOf(-1, 0ms);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                return window && pid_t(owner) != previous;
            },
            120s))
            << "a monitor of its own came up";
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        previous = pid_t(owner);
        ::kill(previous, SIGTERM);
    }
    EXPECT_TRUE(
        orvia::testing::waitUntil([&] { return ::kill(previous, 0) != 0 && errno == ESRCH; }, 60s));
    EXPECT_EQ(monitorWindowOf(-1, 0ms), nullptr);
    EXPECT_EQ(recordsOfEndedProcesses(suite), std::vector<std::string>{});
}

TEST_F(InstalledStatwatch, ShowsTheDeviceOverUsbGoingToPaperOutAndBack) {
    InstalledSuite& suite = *s_suite;
    CDeviceMonitorApp app;
    ASSERT_TRUE(app.start(kUsbPrinter));
    CMainFrame* frame = app.frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(app.results().answering()) << "the first contact reached the device";
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return frame->IsWindowVisible(); }));
    EXPECT_EQ(shownStatus(*frame), "Ready");

    // The status thread asks every 10 s (the monitor's default); the device's language
    // monitor reads it every 2 s.
    ASSERT_TRUE(suite.deviceCommand("paper out"));
    EXPECT_TRUE(orvia::testing::pumpUntil([&] { return shownStatus(*frame) == "Paper out"; }, 90s))
        << shownStatus(*frame);
    ASSERT_TRUE(suite.deviceCommand("paper in"));
    EXPECT_TRUE(orvia::testing::pumpUntil([&] { return shownStatus(*frame) == "Ready"; }, 90s))
        << shownStatus(*frame);

    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
}
