// The suite's programs, each started as a program of its own in one sysroot (devsim plays the
// USB device the remote control and linkhost talk to), take from this process, a program of
// the same user, every message number of the programs' own ranges (WM_USER to WM_USER +
// 0x1000, and WM_APP's) with zero, small, large and address-looking numbers, posted and sent
// with a time limit, at each of their top-level windows; afterwards every program still runs
// and answers.
#include "devicelink/testing/linkhost_control.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/base/registry.h"
#include "platform/spool/spooler_link.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::testing::ChildProcess;

namespace {

// A device with every list, so the remote control opens its sheet.
const std::string kDevice = R"([system]
title = Orvalis MF4250
code-type = 13
code-page = 1252
name-length = 16
number-length = 20
one-touch = 2
broadcast = 1
members = 2
directory = 2
journal = 1
caller-id = 1
[one-touch]
0 = Office | 0123456
[broadcast]
0 = 257
[directory]
0 = Lab | 555
[setup]
group = Sound
item = #201 | Volume | 2 | 3 | Low | Mid | High | 1 | 2 | 3 | W
[journal]
0 = Smith | 12.17 09:30 | Send | G3 | 2 | OK | 0
[caller-id]
0 = Bob Lee | 0123 | 12.16 18:05 | Yes | New
)";

struct Program {
    std::string name;
    std::vector<std::string> args;
    // The window that shows the program is up: a class or a property of a top-level window.
    std::string windowClass;
    std::string property;
};

struct Running {
    const Program* program;
    std::unique_ptr<ChildProcess> process;
};

std::vector<HWND> windowsOf(pid_t pid) {
    struct Search {
        pid_t pid;
        std::vector<HWND> found;
    } search{pid, {}};
    EnumWindows(
        [](HWND h, LPARAM p) {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (pid_t(owner) == s->pid) {
                s->found.push_back(h);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The process whose top-level window shows the program is up, or 0.
pid_t programProcess(const Program& p) {
    struct Search {
        const Program* program;
        pid_t found;
    } search{&p, 0};
    EnumWindows(
        [](HWND h, LPARAM l) {
            auto* s = reinterpret_cast<Search*>(l);
            char cls[256] = {};
            GetClassName(h, cls, sizeof cls);
            if ((!s->program->windowClass.empty() && s->program->windowClass == cls) ||
                (!s->program->property.empty() &&
                 GetProp(h, s->program->property.c_str()) != nullptr)) {
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                s->found = pid_t(pid);
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Every window of the process answers a plain message in time.
bool answers(pid_t pid) {
    std::vector<HWND> windows = windowsOf(pid);
    for (HWND h : windows) {
        DWORD_PTR result = 0;
        if (SendMessageTimeout(h, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result) == 0) {
            return false;
        }
    }
    return !windows.empty();
}

// The numbers each message is posted with, and the (fewer) ones it is sent with.
struct Parameters {
    WPARAM wParam;
    LPARAM lParam;
};
const Parameters kPosted[] = {
    {0, 0}, {1, 2}, {0x7FFFFFFF, -1}, {WPARAM(0xDEADBEEF), LPARAM(0x602000000010)}};
const Parameters kSent[] = {{0, 0}, {0x10, LPARAM(0x7FFC00001000)}};

void walk(HWND window, UINT first, UINT last) {
    for (UINT msg = first; msg <= last && IsWindow(window); ++msg) {
        for (const Parameters& p : kPosted) {
            PostMessage(window, msg, p.wParam, p.lParam);
        }
        for (const Parameters& p : kSent) {
            DWORD_PTR result = 0;
            SendMessageTimeout(window, msg, p.wParam, p.lParam, SMTO_NORMAL, 2000, &result);
        }
    }
}

class MessageWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orvia::testing::useFreshSysroot();
        using orvia::devlink::testing::setMachineNumber;
        using orvia::devlink::testing::setMachineText;
        fs::path folder = orvia::testing::makeTempDirectory("walk");
        std::ofstream(folder / "device.txt") << kDevice;
        s_device = std::make_unique<ChildProcess>(
            "devsim", std::vector<std::string>{"--usb", "walksim", "--serial", "SER123456789",
                                               "--data", (folder / "device.txt").string()});
        s_deviceReady = s_device->waitFor("ready", 30s).has_value() &&
                        orvia::devlink::testing::installUsbPrinter("walksim", "SER123456789");
        setMachineText("Software\\Arventa\\Orvia", "DefaultDir",
                       orvia::testing::binDirectory().string());
        // The LAN manager's ports are this test's own.
        const std::string orvalis = "Software\\Arventa\\Orvalis";
        setMachineNumber(orvalis, "PUSHSERVE PORT", DWORD(orvia::testing::freeLoopbackPort(true)));
        setMachineNumber(orvalis, "PUSHSERVE LISTEN PORT",
                         DWORD(orvia::testing::freeLoopbackPort()));
        // The remote control skips its first confirmation.
        HKEY key = nullptr;
        RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\Devconsole", 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr);
        DWORD zero = 0;
        RegSetValueEx(key, "DispFirstConfirm", 0, REG_DWORD, reinterpret_cast<BYTE*>(&zero), 4);
        RegCloseKey(key);
    }
    static void TearDownTestSuite() { s_device.reset(); }

    static inline std::unique_ptr<ChildProcess> s_device;
    static inline bool s_deviceReady = false;
};

} // namespace

TEST_F(MessageWalk, NoProgramOfTheSuiteFallsToAnotherProgramsMessages) {
    ASSERT_TRUE(s_deviceReady) << "devsim did not start";
    const std::vector<Program> programs = {
        {"linkhost", {}, "ResistUnitlinkR7Q", ""},
        {"lpdadmin", {}, "Olm_Main_Winwdow_Class_R7Q", ""},
        {"pushserve", {}, "Pushserve_Main_Winwdow_Class", ""},
        {"Viewer", {}, "WKTPCFAXVwR7Q", ""},
        {"hubstart", {}, "hubstart_Winwdow_Class", ""},
        {"prefsapp", {}, "", "prefsapp"},
        {"devconsole", {}, "", "devconsole"},
    };
    fs::path logs = orvia::testing::makeTempDirectory("walk-logs");
    std::vector<Running> running;
    for (const Program& p : programs) {
        if (p.name == "pushserve") {
            continue; // the LAN manager starts it
        }
        running.push_back(
            {&p,
             std::make_unique<ChildProcess>(
                 p.name, p.args, orvia::testing::ChildOptions{{}, logs / (p.name + ".log"), {}})});
    }
    // Each program's windows exist before the walk.
    std::map<std::string, pid_t> pids;
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        // Found by its window, whoever started it: loading unitlink starts a linkhost too.
        pid_t found = 0;
        auto deadline = std::chrono::steady_clock::now() + 120s;
        while ((found = programProcess(p)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_NE(found, 0) << "its window never came";
        pids[p.name] = found;
    }

    // The programs are walked at once, each from a thread of its own: each still gets every
    // message, and one program's slow answers do not hold up the others' walks.
    std::vector<std::thread> walkers;
    for (const Program& p : programs) {
        walkers.emplace_back([pid = pids[p.name]] {
            for (HWND window : windowsOf(pid)) {
                walk(window, WM_USER, WM_USER + 0x1000);
                walk(window, WM_APP, 0xBFFF);
            }
        });
    }
    for (std::thread& w : walkers) {
        w.join();
    }
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        pid_t pid = pids[p.name];
        EXPECT_EQ(::kill(pid, 0), 0) << "the program ended";
        EXPECT_TRUE(answers(pid)) << "the program no longer answers";
    }
    for (Running& r : running) {
        r.process->stop(10s);
    }
    orvia::testing::runProgram(
        {(orvia::testing::binDirectory() / "pushserve").string(), "-remove"});
    orvia::devlink::testing::stopLinkhost();
    orvia::spool::stopSpooler();
}

// The background programs of a sysroot that is removed (a test's, a deleted installation's) end
// by themselves: nobody can reach them any more, and they would otherwise run on for good.
TEST(BackgroundPrograms, EndWhenTheirSysrootIsRemoved) {
    const fs::path root = orvia::testing::makeTempDirectory("gone-sysroot");
    struct Started {
        std::string name;
        fs::path sysroot;
        std::unique_ptr<ChildProcess> process;
    };
    std::vector<Started> programs;
    for (auto [name, sysroot] : {std::pair{"linkhost", "a"}, {"pushserve", "a"}}) {
        fs::create_directories(root / sysroot);
        programs.push_back({std::string(name), root / sysroot,
                            std::make_unique<ChildProcess>(
                                name, std::vector<std::string>{},
                                orvia::testing::ChildOptions{
                                    {"ORVIA_SYSROOT=" + (root / sysroot).string()}, {}, {}})});
    }
    // Each has published its window (so its named objects exist) before the folder goes.
    auto published = [&] {
        for (auto& p : programs)
            if (!fs::exists(p.sysroot / "run" / "windows" /
                            (std::to_string(p.process->pid()) + ".list")))
                return false;
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!published() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(published()) << "a program never showed its window";
    for (auto& p : programs)
        fs::remove_all(p.sysroot);
    for (auto& p : programs) {
        EXPECT_TRUE(p.process->waitExit(60s).has_value())
            << p.name << " still runs without its sysroot";
    }
}
