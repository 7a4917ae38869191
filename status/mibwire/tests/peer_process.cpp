// Real peers for mibwire's tests (see peer_process.h).
#include "peer_process.h"

#include "platform/testing/test_support.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orvia::mibwire::testing {

namespace {

pid_t spawnWithOutput(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::filesystem::path& output) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<std::string> fullEnv;
    for (char** e = environ; *e; ++e) {
        fullEnv.emplace_back(*e);
    }
    fullEnv.insert(fullEnv.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (const auto& e : fullEnv) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    // fork and exec rather than posix_spawn, so that the peer gets a parent-death signal:
    // a test that dies never leaves an agent running.
    const int outputFd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (outputFd < 0) {
        return -1;
    }
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(outputFd, 1);
        dup2(outputFd, 2);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(outputFd);
    return pid;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for a child up to timeoutMs; returns its exit code, or -1 when it had to be killed.
int reap(pid_t pid, int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

} // namespace

std::vector<std::string> netSnmpEnvironment(const std::filesystem::path& stateDir) {
    std::filesystem::create_directories(stateDir / "conf");
    return {"SNMP_PERSISTENT_DIR=" + (stateDir / "persist").string(),
            "SNMPCONFPATH=" + (stateDir / "conf").string(), "MIBS=", "MIBDIRS=/nonexistent"};
}

PeerProcess::PeerProcess(PeerProcess&& other) noexcept
    : m_pid(other.m_pid), m_output(std::move(other.m_output)) {
    other.m_pid = -1;
}

PeerProcess& PeerProcess::operator=(PeerProcess&& other) noexcept {
    if (this != &other) {
        stop();
        m_pid = other.m_pid;
        m_output = std::move(other.m_output);
        other.m_pid = -1;
    }
    return *this;
}

PeerProcess::~PeerProcess() {
    stop();
}

bool PeerProcess::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::filesystem::path& output) {
    m_output = output;
    m_pid = spawnWithOutput(argv, env, output);
    return m_pid > 0;
}

bool PeerProcess::waitForOutput(const std::string& text, int timeoutMs) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        if (output().find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string PeerProcess::output() const {
    return readFile(m_output);
}

void PeerProcess::stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        reap(m_pid, 3000);
        m_pid = -1;
    }
}

RunResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     int timeoutMs) {
    auto dir = orvia::testing::makeTempDirectory("run");
    auto output = dir / "output";
    RunResult result;
    pid_t pid = spawnWithOutput(argv, env, output);
    if (pid <= 0) {
        return result;
    }
    result.exitCode = reap(pid, timeoutMs);
    result.output = readFile(output);
    std::filesystem::remove_all(dir);
    return result;
}

} // namespace orvia::mibwire::testing
