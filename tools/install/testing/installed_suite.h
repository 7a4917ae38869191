// A sysroot laid down by the installer exactly as the run command lays it down
// (`scripts/run --from-build BUILD`): the build copied into <sysroot>/program by cmake --install,
// orvia-install run from there, and the simulated device started on its pipe. Tests of a user
// road run the installed programs of such a sysroot, with no LD_LIBRARY_PATH, no build folder
// in their environment and nothing written that the installer or a user would not write.
#pragma once

#include "platform/testing/child_process.h"
#include "platform/testing/x_display.h"
#include "platform/window/message_ids.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orvia::testing {

class InstalledSuite {
public:
    // Installs into a fresh folder of the test's temporary area; check ok() (or use
    // ASSERT_INSTALLED). This process then looks at that sysroot (ORVIA_SYSROOT and the
    // platform layer's sysroot), so FindWindow and the spooler calls of the test see it.
    InstalledSuite();
    // Stops the sysroot's spooler, the simulated device as `scripts/run --stop` does, and the
    // desktop's display.
    ~InstalledSuite();
    InstalledSuite(const InstalledSuite&) = delete;
    InstalledSuite& operator=(const InstalledSuite&) = delete;

    bool ok() const { return m_ok; }
    // What the run command printed (its error when it failed).
    const std::string& transcript() const { return m_transcript; }

    const std::filesystem::path& sysroot() const { return m_sysroot; }
    std::filesystem::path programFolder() const { return m_sysroot / "program"; }
    std::filesystem::path program(const std::string& name) const { return programFolder() / name; }
    // The printer the installer adds on the simulated device.
    static const char* printer();

    // The environment of a program a user starts in a shell of the sysroot (the README's
    // exports): ORVIA_SYSROOT, PATH with the program folder first; the test's own variables
    // that point into the build (ORVIA_BIN, LD_LIBRARY_PATH, the scan pattern) removed.
    // `extra` entries ("NAME=value" or "NAME") come last.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

    // Runs an installed program (argv[0] a name in the program folder, or a path) to its end.
    RunResult run(std::vector<std::string> argv,
                  std::chrono::milliseconds timeout = std::chrono::seconds(120),
                  const std::vector<std::string>& extra = {}) const;
    // Starts one; its output goes to a file of the sysroot named after it.
    ChildProcess start(std::vector<std::string> argv,
                       const std::vector<std::string>& extra = {}) const;

    // The simulated device stopped as `scripts/run --stop` stops it, and started again as a
    // second `scripts/run --from-build` starts it (the installation stays as it is); true when
    // it has stopped, or runs.
    bool stopDevice() const;
    bool startDevice() const;

    // The simulated device: a command line written to its control pipe (see devsim --help),
    // its log, and the file where it keeps what it printed.
    bool deviceCommand(const std::string& line) const;
    std::filesystem::path deviceLog() const { return m_sysroot / "devsim.log"; }
    std::filesystem::path printCapture() const { return m_sysroot / "devsim-print.prn"; }
    std::string deviceLogText() const;

    // A top-level window of the sysroot's programs whose class name holds each of `parts`,
    // waited for at most `timeout`; null when none came.
    static HWND waitForWindow(const std::vector<std::string>& parts,
                              std::chrono::milliseconds timeout);

    // A user's desktop for the programs started after it: an X display of its own (Xvfb) on
    // which they show their windows, and the desktop's opener (xdg-open), played by a stand-in
    // that keeps what it is asked to open. False when the display does not start.
    bool startDesktop();
    // What the desktop's opener was asked to open, in order.
    std::vector<std::string> opened() const;
    // The first shown top-level window of the desktop whose title matches the regular
    // expression (as xdotool matches it), waited for up to the time-out; its X window id, empty
    // when none came.
    std::string
    waitForDesktopWindow(const std::string& title,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    // Waits until the window is no longer shown on the desktop (taken off or destroyed); false
    // when it still is after the time-out. A program's own account that a window is gone
    // (FindWindow) can come before the display takes it off, so a test that looks for another
    // window of the same title next waits for this first.
    bool
    waitForDesktopWindowGone(const std::string& window,
                             std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    // A person's keys: the window gets the keyboard focus, then each key ("alt+s", "Down",
    // "Return", as xdotool names them) is pressed and released in turn. A failure says which
    // step failed and what xdotool wrote.
    ::testing::AssertionResult typeKeys(const std::string& window,
                                        const std::vector<std::string>& keys) const;

private:
    RunResult runScript(const std::vector<std::string>& arguments,
                        std::chrono::milliseconds timeout) const;
    // A desktop tool (xdotool) run on the display; on failure, `failure` names the command,
    // its exit and what it wrote.
    struct ToolRun {
        bool ok{false};
        std::string output;
        std::string failure;
    };
    ToolRun desktopTool(const std::vector<std::string>& argv,
                        std::chrono::milliseconds timeout = std::chrono::seconds(90)) const;

    std::filesystem::path m_sysroot;
    std::string m_transcript;
    bool m_ok{false};
    mutable int m_started{0};
    XDisplay m_display;
};

} // namespace orvia::testing

#define ASSERT_INSTALLED(suite) ASSERT_TRUE((suite).ok()) << (suite).transcript()
