// The installed sysroot of a test: the run command itself does the installation, so the test
// runs what a user gets.
#include "tools/install/testing/installed_suite.h"

#include "platform/base/sysroot.h"
#include "platform/spool/spooler_link.h"
#include "platform/testing/test_support.h"
#include "platform/window/window.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace orvia::testing {

namespace {

// Variables of the test's environment that lead a program into the build folder, or put a
// stand-in in place of a device; nothing of a user's shell has them.
const std::vector<std::string> kBuildVariables = {"ORVIA_BIN", "LD_LIBRARY_PATH",
                                                  "ORVIA_SCAN_PATTERN"};

// How long a shown window may take to hold the keyboard focus: far more than it takes on a
// loaded machine, so that only a window that cannot take it fails.
constexpr auto kFocusLimit = 30s;

} // namespace

InstalledSuite::InstalledSuite() {
    m_sysroot = makeTempDirectory("installed") / "sysroot";
    fs::create_directories(m_sysroot);
    RunResult r = runScript({"--from-build", ORVIA_BUILD_DIR}, 900s);
    m_transcript = r.output;
    m_ok = r.exitCode == 0 && fs::exists(program("orvia-install"));
    setenv("ORVIA_SYSROOT", m_sysroot.c_str(), 1);
    base::setSysroot(m_sysroot);
}

InstalledSuite::~InstalledSuite() {
    // The installation's spooler, started when the installer added the printer, ends with the
    // device: nothing of the sysroot outlives the test.
    base::setSysroot(m_sysroot);
    spool::stopSpooler();
    stopDevice();
}

RunResult InstalledSuite::runScript(const std::vector<std::string>& arguments,
                                    std::chrono::milliseconds timeout) const {
    std::vector<std::string> env = kBuildVariables;
    env.push_back("ORVIA_SYSROOT=" + m_sysroot.string());
    std::vector<std::string> argv = {"bash", std::string(ORVIA_SOURCE_DIR) + "/scripts/run"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProgram(argv, env, timeout);
}

bool InstalledSuite::stopDevice() const {
    return runScript({"--stop"}, 60s).exitCode == 0;
}

bool InstalledSuite::startDevice() const {
    return runScript({"--from-build", ORVIA_BUILD_DIR}, 900s).exitCode == 0;
}

const char* InstalledSuite::printer() {
    return "OrvalisUSB";
}

std::vector<std::string> InstalledSuite::environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env = kBuildVariables;
    env.push_back("ORVIA_SYSROOT=" + m_sysroot.string());
    const char* path = std::getenv("PATH");
    std::string folders = programFolder().string();
    if (!m_display.name().empty()) {
        // On the desktop the programs show their windows on its display, as the toolkit
        // chooses for a display, and open documents with its opener.
        env.push_back("DISPLAY=" + m_display.name());
        env.push_back("QT_QPA_PLATFORM");
        folders += ":" + (m_sysroot / "desktop").string();
    }
    env.push_back("PATH=" + folders + (path ? std::string(":") + path : ""));
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

RunResult InstalledSuite::run(std::vector<std::string> argv, std::chrono::milliseconds timeout,
                              const std::vector<std::string>& extra) const {
    if (!argv.empty() && argv[0].find('/') == std::string::npos) {
        argv[0] = program(argv[0]).string();
    }
    return runProgram(argv, environment(extra), timeout);
}

ChildProcess InstalledSuite::start(std::vector<std::string> argv,
                                   const std::vector<std::string>& extra) const {
    std::string name = argv.empty() ? "program" : fs::path(argv[0]).filename().string();
    if (!argv.empty() && argv[0].find('/') == std::string::npos) {
        argv[0] = program(argv[0]).string();
    }
    ChildOptions options;
    options.environment = environment(extra);
    options.outputFile =
        m_sysroot / ("output-" + name + "-" + std::to_string(m_started++) + ".txt");
    std::string first = argv.empty() ? std::string() : argv[0];
    std::vector<std::string> args(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
    return ChildProcess(first, args, options);
}

bool InstalledSuite::deviceCommand(const std::string& line) const {
    // The device holds its pipe open for reading and writing, so this open never waits.
    int fd = ::open((m_sysroot / "run" / "devsim.in").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::string text = line + "\n";
    ssize_t n;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n == ssize_t(text.size());
}

bool InstalledSuite::startDesktop() {
    if (!m_display.name().empty()) {
        return true;
    }
    fs::path desktop = m_sysroot / "desktop";
    fs::create_directories(desktop);
    {
        std::ofstream opener(desktop / "xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (desktop / "opened.txt").string()
               << "'\n";
    }
    fs::permissions(desktop / "xdg-open", fs::perms::owner_all);
    return m_display.start();
}

std::vector<std::string> InstalledSuite::opened() const {
    std::vector<std::string> lines;
    std::ifstream in(m_sysroot / "desktop" / "opened.txt");
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

InstalledSuite::ToolRun InstalledSuite::desktopTool(const std::vector<std::string>& argv,
                                                    std::chrono::milliseconds timeout) const {
    ToolRun run;
    if (m_display.name().empty()) {
        run.failure = "no desktop: startDesktop() was not called or failed";
        return run;
    }
    RunResult r = runProgram(argv, {"DISPLAY=" + m_display.name()}, timeout);
    run.output = r.output;
    run.ok = r.exitCode == 0;
    if (!run.ok) {
        std::string command;
        for (const std::string& a : argv) {
            command += (command.empty() ? "" : " ") + a;
        }
        run.failure = "`" + command + "` " +
                      (r.exitCode < 0 ? "did not end within " + std::to_string(timeout.count()) +
                                            " ms or could not start"
                                      : "exited with " + std::to_string(r.exitCode)) +
                      (r.output.empty() ? ", writing nothing" : ", writing:\n" + r.output);
    }
    return run;
}

std::string InstalledSuite::waitForDesktopWindow(const std::string& title,
                                                 std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        // xdotool waits for the window itself (--sync); the run's time-out bounds the wait.
        ToolRun r =
            left.count() > 0
                ? desktopTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", title},
                              left)
                : ToolRun{false, {}, "no window came within the time-out"};
        if (r.ok) {
            std::istringstream in(r.output);
            std::string id;
            in >> id;
            return id;
        }
        // The search walks the window tree and ends on an X error when a window it listed is
        // destroyed before it asks about that window: a program closing one at that moment.
        // Only that failure is worth another search.
        if (left.count() <= 0 || r.output.find("X Error of failed request") == std::string::npos) {
            // The caller's failure message is about the window; what the tool said goes beside it.
            std::cerr << r.failure << std::endl;
            return {};
        }
    }
}

bool InstalledSuite::waitForDesktopWindowGone(const std::string& window,
                                              std::chrono::milliseconds timeout) const {
    return waitUntil(
        [&] {
            // Every shown window matches the empty pattern.
            ToolRun shown = desktopTool({"xdotool", "search", "--onlyvisible", "--name", ""});
            if (!shown.ok && !shown.output.empty()) {
                return false; // a failure, not an empty result
            }
            std::istringstream in(shown.output);
            for (std::string id; in >> id;) {
                if (id == window) {
                    return false;
                }
            }
            return true;
        },
        timeout);
}

::testing::AssertionResult InstalledSuite::typeKeys(const std::string& window,
                                                    const std::vector<std::string>& keys) const {
    // The keys go to whichever window has the focus. With no window manager on this display
    // nothing settles it: the server refuses the focus to a window that is not viewable at that
    // moment (BadMatch) and tells nobody when it becomes so. So the focus is asked for and read
    // back until the server reports it on the window; a window that no longer exists ends the
    // wait.
    std::string why;
    bool gone = false;
    const bool settled = waitUntil(
        [&] {
            ToolRun set = desktopTool({"xdotool", "windowfocus", window});
            if (set.ok) {
                ToolRun now = desktopTool({"xdotool", "getwindowfocus", "-f"});
                std::istringstream in(now.output);
                std::string id;
                in >> id;
                if (now.ok && id == window) {
                    return true;
                }
                why = now.ok ? "the server reports the focus on window " + id : now.failure;
            } else {
                why = set.failure;
            }
            gone = !desktopTool({"xdotool", "getwindowname", window}).ok;
            return gone;
        },
        kFocusLimit);
    if (!settled || gone) {
        return ::testing::AssertionFailure()
               << "the focus did not go to window " << window
               << (gone ? ", which no longer exists" : "") << ": " << why;
    }
    std::vector<std::string> argv = {"xdotool", "key", "--clearmodifiers", "--delay", "150"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    ToolRun typed = desktopTool(argv);
    if (!typed.ok) {
        return ::testing::AssertionFailure()
               << "the keys did not reach window " << window << ": " << typed.failure;
    }
    return ::testing::AssertionSuccess();
}

std::string InstalledSuite::deviceLogText() const {
    std::ifstream in(deviceLog(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

HWND InstalledSuite::waitForWindow(const std::vector<std::string>& parts,
                                   std::chrono::milliseconds timeout) {
    struct Search {
        const std::vector<std::string>* parts;
        HWND found{nullptr};
    } search{&parts};
    for (auto until = std::chrono::steady_clock::now() + timeout;;) {
        EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                auto* s = reinterpret_cast<Search*>(p);
                char name[512] = {};
                GetClassName(w, name, sizeof name);
                for (const std::string& part : *s->parts) {
                    if (std::string(name).find(part) == std::string::npos) {
                        return TRUE;
                    }
                }
                s->found = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found || std::chrono::steady_clock::now() >= until) {
            return search.found;
        }
        std::this_thread::sleep_for(50ms);
    }
}

} // namespace orvia::testing
