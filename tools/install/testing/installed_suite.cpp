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

} // namespace

InstalledSuite::InstalledSuite() {
    m_sysroot = makeTempDirectory("installed") / "sysroot";
    fs::create_directories(m_sysroot);
    std::vector<std::string> env = kBuildVariables;
    env.push_back("ORVIA_SYSROOT=" + m_sysroot.string());
    RunResult r = runProgram(
        {"bash", std::string(ORVIA_SOURCE_DIR) + "/scripts/run", "--from-build", ORVIA_BUILD_DIR},
        env, 900s);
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
    std::vector<std::string> env = kBuildVariables;
    env.push_back("ORVIA_SYSROOT=" + m_sysroot.string());
    runProgram({"bash", std::string(ORVIA_SOURCE_DIR) + "/scripts/run", "--stop"}, env, 60s);
}

const char* InstalledSuite::printer() {
    return "OrvalisUSB";
}

std::vector<std::string> InstalledSuite::environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env = kBuildVariables;
    env.push_back("ORVIA_SYSROOT=" + m_sysroot.string());
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + programFolder().string() + (path ? std::string(":") + path : ""));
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
