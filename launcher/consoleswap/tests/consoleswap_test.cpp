// consoleswap against a stand-in remote control (tests/remote_control_standin.cpp): the new copy
// starts only once the old one has ended, however long that takes; an old copy that stays is
// asked to close; one that will not close, or a missing program, gives the error message.
#include "launcher/consoleswap/consoleswap.h"

#include "platform/base/errors.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::testing::ChildOptions;
using orvia::testing::ChildProcess;

namespace orvia::launcher {
namespace {

struct Event {
    std::string what;
    int pid;
};

class ConsoleSwap : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = orvia::testing::makeTempDirectory("consoleswap");
        fs::create_directories(m_dir / "inst");
        fs::create_symlink(orvia::testing::binDirectory() / "remote_control_standin",
                           m_dir / "inst" / "devconsole");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::string inst = (m_dir / "inst").string();
        RegSetValueEx(key, "DefaultDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(inst.c_str()),
                      DWORD(inst.size() + 1));
        RegCloseKey(key);
        m_log = m_dir / "log";
        // The copies consoleswap starts inherit it.
        setenv("ORVIA_STANDIN_LOG", m_log.c_str(), 1);
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& box) {
            m_messages.push_back(box.caption + ": " + box.text);
            EXPECT_EQ(box.owner, nullptr);
            return IDOK;
        });
    }
    void TearDown() override {
        orvia::mfc::setMessageBoxHook(nullptr);
        killStarted();
        unsetenv("ORVIA_STANDIN_LOG");
    }
    // Copies that consoleswap started are no children of ours: end them.
    // Kills every copy that started and still runs, and waits until each is gone: a copy still
    // dying holds the remote control's mutex, and the next case's copy would take itself for a
    // second start. A process id whose program is no longer the stand-in is another's by now.
    void killStarted() {
        for (const Event& e : events()) {
            if (e.what == "start" && runsStandIn(e.pid)) {
                ::kill(e.pid, SIGKILL);
                EXPECT_TRUE(waitUntil([&] { return !runsStandIn(e.pid); }, 20s));
            }
        }
    }
    static bool runsStandIn(int pid) {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
        return !ec && orvia::base::processRunning(pid) &&
               fs::equivalent(exe, orvia::testing::binDirectory() / "remote_control_standin", ec);
    }

    std::vector<Event> events() const {
        std::vector<Event> all;
        std::ifstream in(m_log);
        std::string what;
        int pid = 0;
        while (in >> what >> pid) {
            all.push_back({what, pid});
        }
        return all;
    }
    // The index of the first event `what` (of `pid` when given), or -1.
    int find(const std::string& what, int pid = 0) const {
        const auto all = events();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].what == what && (pid == 0 || all[i].pid == pid)) {
                return int(i);
            }
        }
        return -1;
    }
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // The old remote control, running with its mutex.
    ChildProcess startOld(const std::string& mode, std::vector<std::string> environment = {}) {
        environment.push_back("ORVIA_STANDIN_MODE=" + mode);
        ChildProcess old("remote_control_standin", {}, ChildOptions{environment, {}, {}});
        EXPECT_TRUE(waitUntil([&] { return find("start", old.pid()) >= 0; }, 20s));
        return old;
    }
    std::vector<int> starts() const {
        std::vector<int> pids;
        for (const Event& e : events()) {
            if (e.what == "start") {
                pids.push_back(e.pid);
            }
        }
        return pids;
    }

    fs::path m_dir, m_log;
    std::vector<std::string> m_messages;
};

TEST_F(ConsoleSwap, StartsTheRemoteControlAgainOnceTheOldOneHasEnded) {
    struct Case {
        const char* name;
        const char* oldMode; // nullptr: none running
        SwapTiming timing;
        bool installed;
        bool startsNew;
        const char* oldSees; // what the old copy logs, or nullptr
    };
    const Case cases[] = {
        {"none running: started at once", nullptr, {}, true, true, nullptr},
        {"the old one ends late by itself: waited for",
         "end:1500",
         {8000, 15000},
         true,
         true,
         nullptr},
        {"the old one stays: asked to close", "stay", {300, 15000}, true, true, "closed"},
        {"the old one will not close: given up", "hung", {300, 1500}, true, false, "close-ignored"},
        {"no remote control installed", nullptr, {}, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_log);
        m_messages.clear();
        if (!c.installed) {
            fs::remove(m_dir / "inst" / "devconsole");
        }
        ChildProcess old;
        int oldPid = 0;
        if (c.oldMode) {
            old = startOld(c.oldMode);
            oldPid = old.pid();
        }

        EXPECT_EQ(RunConsoleSwap((m_dir / "consoleswap.INI").string(), c.timing), 0);

        if (c.startsNew) {
            ASSERT_TRUE(waitUntil([&] { return starts().size() == (oldPid ? 2u : 1u); }, 20s));
            const int newPid = starts().back();
            EXPECT_NE(newPid, oldPid);
            EXPECT_EQ(find("second"), -1); // a real start, not one that found the old copy
            if (oldPid) {
                EXPECT_LT(find("end", oldPid), find("start", newPid));
            }
            EXPECT_TRUE(m_messages.empty());
        } else {
            EXPECT_EQ(starts().size(), oldPid ? 1u : 0u);
            EXPECT_EQ(m_messages, std::vector<std::string>{"Device Change Error: Unknown Error.\n\n"
                                                           "Please restart Remote Control "
                                                           "Application."});
        }
        if (c.oldSees) {
            EXPECT_TRUE(waitUntil([&] { return find(c.oldSees, oldPid) >= 0; }, 10s));
        }
        killStarted();
        if (old.started()) {
            old.waitExit(10s);
        }
    }
}

// The whole round as a person sees it: the remote control starts consoleswap after a device
// change and ends a moment later; the program consoleswap starts a new remote control, which
// shows its window.
TEST_F(ConsoleSwap, TheProgramRestartsARunningRemoteControl) {
    const std::string swap = (orvia::testing::binDirectory() / "consoleswap").string();
    ChildProcess old = startOld("swap:1500", {"ORVIA_STANDIN_SWAP=" + swap});
    ASSERT_TRUE(waitUntil([&] { return starts().size() == 2; }, 30s)) << "no second start";
    const int newPid = starts().back();
    EXPECT_LT(find("end", old.pid()), find("start", newPid));
    EXPECT_EQ(find("second"), -1);
    EXPECT_EQ(find("swap-failed"), -1);
    EXPECT_EQ(old.waitExit(10s), 0);

    HWND sheet = nullptr;
    EXPECT_TRUE(waitUntil(
        [&] { return (sheet = FindWindow(nullptr, "Orvia Remote Control")) != nullptr; }, 10s));
    DWORD owner = 0;
    GetWindowThreadProcessId(sheet, &owner);
    EXPECT_EQ(int(owner), newPid);
    PostMessage(sheet, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitUntil([&] { return find("end", newPid) >= 0; }, 10s));
}

} // namespace
} // namespace orvia::launcher
