// The README's "First steps", run as written: the run command installs this build into the
// sysroot of a folder that stands for a fresh clone, then every command of the section runs
// there in bash, each checked for what the README says it does. A command the test does not
// know fails it, so the README and the test cannot drift apart.
#include "devicelink/testing/linkhost_control.h"
#include "platform/base/sysroot.h"
#include "platform/spool/spooler_link.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/user_input.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kViewerClass = "WKTPCFAXVwR7Q";
constexpr const char* kLauncherClass = "hubstart_Winwdow_Class";
constexpr const char* kFaxClass = "TELESENDMAINR7Q";
constexpr const char* kScanClass = "OrvScan_wndClass_R7Q";
constexpr int kLauncherUtilitiesItem = 507; // the launcher's Utilities button
constexpr int kLauncherViewerItem = 509;    // the Viewer button of its Utilities page
constexpr const char* kConsoleNotice = "Orvia Remote Control";
constexpr int kOk = 1; // the OK button of a dialog

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The indented command lines of the README's "First steps" section.
std::vector<std::string> firstSteps(const fs::path& readme) {
    std::vector<std::string> steps;
    std::istringstream in(readText(readme));
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            inSection = line == "## First steps";
            continue;
        }
        if (inSection && line.rfind("    ", 0) == 0) {
            steps.push_back(line.substr(4));
        }
    }
    return steps;
}

// Waits for a condition, polling; false when the bound passed first.
bool waitUntil(const std::function<bool()>& done, std::chrono::seconds bound = 120s) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A visible top-level window of the class (any class when null) whose process is `pid`
// (any when 0).
HWND findWindowOf(const char* className, pid_t pid) {
    struct Search {
        const char* className;
        pid_t pid;
        HWND found;
    } search{className, pid, nullptr};
    EnumWindows(
        [](HWND h, LPARAM p) {
            auto* s = reinterpret_cast<Search*>(p);
            char name[256] = {};
            GetClassName(h, name, sizeof name);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (IsWindowVisible(h) && (!s->className || std::string(name) == s->className) &&
                (s->pid == 0 || pid_t(owner) == s->pid)) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string windowText(HWND h) {
    char text[512] = {};
    GetWindowText(h, text, sizeof text);
    return text;
}

class FirstSteps : public ::testing::Test {
protected:
    void SetUp() override {
        // The clone: the README, the scripts and the files the steps name; its build-run
        // holds only the sysroot, since the programs come from this build.
        m_clone = orvia::testing::makeTempDirectory("clone");
        fs::path source = ORVIA_SOURCE_DIR;
        for (const char* part : {"README.md", "scripts", "fax", "tools"}) {
            fs::create_symlink(source / part, m_clone / part);
        }
        m_sysroot = m_clone / "build-run" / "sysroot";
        fs::create_directories(m_sysroot);
    }

    void TearDown() override {
        for (auto& child : m_started) {
            child.stop();
        }
        runInClone("scripts/run --stop");
        orvia::devlink::testing::stopLinkhost();
        orvia::spool::stopSpooler();
    }

    // A command line in bash, in the clone, with the README's exports before it.
    std::vector<std::string> bashLine(const std::string& line) const {
        return {"bash", "-c", "cd '" + m_clone.string() + "' && " + m_exports + "exec " + line};
    }

    orvia::testing::RunResult runInClone(const std::string& line) const {
        // The sysroot is the README's, not the test's.
        return orvia::testing::runProgram(bashLine(line), {"ORVIA_SYSROOT"}, 300s);
    }

    orvia::testing::ChildProcess& startInClone(const std::string& line) {
        auto argv = bashLine(line);
        orvia::testing::ChildOptions options;
        options.environment = {"ORVIA_SYSROOT"};
        options.outputFile = m_clone / ("output-" + std::to_string(m_started.size()) + ".txt");
        m_started.emplace_back(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()),
                               options);
        return m_started.back();
    }

    static void close(orvia::testing::ChildProcess& program, HWND window) {
        PostMessage(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.waitExit(60s).has_value()) << "it did not end when closed";
    }

    fs::path m_clone;
    fs::path m_sysroot;
    std::string m_exports;
    std::vector<orvia::testing::ChildProcess> m_started;
};

TEST_F(FirstSteps, TheReadmesCommandsWorkOnAFreshInstallation) {
    auto steps = firstSteps(m_clone / "README.md");
    ASSERT_FALSE(steps.empty()) << "no First steps section in the README";

    // The run command, on this build instead of a build of its own.
    auto installed = runInClone(std::string("scripts/run --from-build '") + ORVIA_BUILD_DIR + "'");
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    EXPECT_NE(installed.output.find("simulated device runs"), std::string::npos)
        << installed.output;
    ASSERT_TRUE(fs::exists(m_sysroot / "program" / "orvprint"));
    // The suite only: none of the programs the build keeps for its tests.
    for (const auto& entry : fs::directory_iterator(m_sysroot / "program")) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.starts_with("orvia_test") || name.ends_with("_test") ||
                     name.ends_with("_tests") || name.ends_with("_fuzz") ||
                     name.ends_with("_bench") || name.starts_with("setupkit_"))
            << name;
    }
    // The scanner source is installed where scanning programs find it.
    auto sources =
        orvia::testing::runProgram({(m_sysroot / "program" / "twscan").string(), "--list"},
                                   {"ORVIA_SYSROOT=" + m_sysroot.string()}, 120s);
    EXPECT_EQ(sources.exitCode, 0) << sources.output;
    EXPECT_NE(sources.output.find("\tArventa\t"), std::string::npos) << sources.output;
    // This process looks at the windows of the README's sysroot.
    orvia::base::setSysroot(m_sysroot);
    // The driver folder holds every module the driver loads by its plain name.
    const fs::path drivers = orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
    for (const char* module :
         {"librendercore64.so", "libdevmodefix.so", "libdrventry64.so", "libdrvpanel64.so",
          "libdrvres64.so", "libemfplay64.so", "libdevpicture.so", "libportquery.so",
          "libtintlab64.so", "libtintlabres64.so", "liburlhop64.so", "tintlabc.BMP",
          "tintlabg.BMP"}) {
        EXPECT_TRUE(fs::exists(drivers / module)) << module;
    }

    std::set<std::string> done;
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        std::string program = step.substr(0, step.find(' '));
        bool background = step.size() > 2 && step.ends_with(" &");
        std::string line = background ? step.substr(0, step.size() - 2) : step;
        if (program == "export") {
            m_exports += line + " && ";
        } else if (program == "orvprint") {
            auto r = runInClone(line);
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_TRUE(waitUntil([&] {
                return readText(m_sysroot / "devsim.log").find("\nprint ") != std::string::npos;
            })) << "the device received nothing";
        } else if (program == "jobdump") {
            auto r = runInClone(line);
            EXPECT_EQ(r.exitCode, 0) << r.output;
            // The driver's job: framed by exit sequences, with its PJL header.
            EXPECT_NE(r.output.find("(first yes, last yes)"), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("PJL: "), std::string::npos) << r.output;
        } else if (program == "Viewer") {
            ASSERT_TRUE(background);
            auto& viewer = startInClone(line);
            // The Viewer works on a copy of each document it opened, in a folder of its own.
            std::string document = line.substr(line.rfind(' ') + 1);
            document.replace(0, std::string("$PWD").size(), m_clone.string());
            const std::string bytes = readText(document);
            ASSERT_FALSE(bytes.empty()) << document;
            fs::path work = orvia::base::userProfileDirectory() / "Temp" / "pcfax" /
                            ("pfv" + std::to_string(viewer.pid()));
            HWND frame = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                frame = findWindowOf(kViewerClass, viewer.pid());
                std::error_code ec;
                for (const auto& copy : fs::directory_iterator(work, ec)) {
                    if (frame && readText(copy.path()) == bytes) {
                        return true;
                    }
                }
                return false;
            })) << viewer.output()
                << (frame ? "" : "no window");
            close(viewer, frame);
        } else if (program == "hubstart") {
            ASSERT_TRUE(background);
            auto& launcher = startInClone(line);
            HWND frame = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (frame = findWindowOf(kLauncherClass, 0)); }))
                << launcher.output();
            // The Viewer button of its Utilities page starts the installed Viewer. The page
            // is built while the first click is handled, before the second one arrives.
            ASSERT_TRUE(orvia::window::ClickControl(frame, kLauncherUtilitiesItem));
            ASSERT_TRUE(orvia::window::ClickControl(frame, kLauncherViewerItem));
            HWND viewer = nullptr;
            EXPECT_TRUE(waitUntil([&] { return (viewer = findWindowOf(kViewerClass, 0)); }))
                << launcher.output();
            if (viewer) {
                PostMessage(viewer, WM_CLOSE, 0, 0);
            }
            close(launcher, frame);
        } else if (program == "capturer") {
            ASSERT_TRUE(background);
            // The scan program shows its window and ends when closed; its scans on the installed
            // suite are tested with the scan program.
            auto& scanner = startInClone(line);
            HWND frame = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (frame = findWindowOf(kScanClass, 0)); }))
                << scanner.output();
            close(scanner, frame);
        } else if (program == "telesend") {
            ASSERT_TRUE(background);
            // The PC fax program shows its log window and ends when it is closed.
            auto& fax = startInClone(line);
            HWND frame = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (frame = findWindowOf(kFaxClass, 0)); }))
                << fax.output();
            close(fax, frame);
        } else if (program == "devconsole") {
            ASSERT_TRUE(background);
            const auto asked = readText(m_sysroot / "devsim.log").size();
            auto& console = startInClone(line);
            // It reads the device's lists through the device manager, shows a notice on its
            // first start and then the lists.
            // The box can be seen a moment before its caption is set, so the wait is for the
            // box with its caption.
            HWND notice = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                notice = findWindowOf(nullptr, console.pid());
                return notice && windowText(notice) == kConsoleNotice;
            })) << console.output()
                << (notice ? " (its window is titled \"" + windowText(notice) + "\")" : "");
            ASSERT_TRUE(orvia::window::ClickControl(notice, kOk));
            HWND sheet = nullptr;
            EXPECT_TRUE(waitUntil([&] {
                sheet = findWindowOf(nullptr, console.pid());
                return sheet && sheet != notice;
            })) << console.output();
            EXPECT_NE(readText(m_sysroot / "devsim.log").find("\nrecv ", asked), std::string::npos)
                << "the remote control read nothing from the device";
            console.stop();
        } else if (line == "scripts/run --stop") {
            auto r = runInClone(line);
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_NE(r.output.find("stopped"), std::string::npos) << r.output;
        } else {
            ADD_FAILURE() << "a first step this test does not check";
        }
        done.insert(program);
    }
    for (const char* expected :
         {"orvprint", "jobdump", "Viewer", "capturer", "hubstart", "telesend", "devconsole"}) {
        EXPECT_TRUE(done.count(expected)) << expected << " is not among the first steps";
    }
}

} // namespace
