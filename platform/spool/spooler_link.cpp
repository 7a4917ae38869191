// Connecting to the spooler process and starting it when it is not running.
#include "platform/spool/spooler_link.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/suite_program.h"
#include "platform/kernel/unix_socket.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace orvia::spool {

namespace fs = std::filesystem;

namespace {

// A request may wait for the spooler's worker (a language monitor's status read); it never
// waits longer than this.
constexpr int kAnswerTimeoutMs = 60000;
// A spooler that started and still runs is given the long bound (a busy machine starts it
// slowly); one that ended at once, as a second instance does, the short one.
constexpr auto kStartWait = std::chrono::seconds(10);
constexpr auto kStartWaitWhileRunning = std::chrono::seconds(60);

int tryConnect() {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = wire::socketPath().string();
    // Without the spooler's socket no connection is tried: asking whether a spooler runs
    // (the job count of every printer query) costs one look at the folder.
    struct stat st {};
    if (path.size() >= sizeof addr.sun_path || ::lstat(path.c_str(), &st) != 0 ||
        !S_ISSOCK(st.st_mode)) {
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The spooler by absolute path, never through a search path or the current folder.
std::string spoolerProgram() {
    if (const char* bin = std::getenv("ORVIA_BIN"); bin && *bin) {
        fs::path candidate = fs::path(bin) / "spooler";
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return base::suiteProgramPath("spooler", reinterpret_cast<const void*>(&tryConnect));
}

// The started spooler's process id, or 0.
int startSpooler() {
    std::string program = spoolerProgram();
    return program.empty() ? 0 : int(base::startSuiteProgram(program, DETACHED_PROCESS));
}

} // namespace

SpoolerLink::~SpoolerLink() {
    close();
}

void SpoolerLink::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool SpoolerLink::connect(bool start) {
    if (m_fd >= 0) {
        return true;
    }
    m_fd = tryConnect();
    if (m_fd >= 0) {
        return true;
    }
    if (!start) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return false;
    }
    int pid = startSpooler();
    if (pid <= 0) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return false;
    }
    auto started = std::chrono::steady_clock::now();
    for (;;) {
        auto waited = std::chrono::steady_clock::now() - started;
        if (waited >= kStartWaitWhileRunning ||
            (waited >= kStartWait && !base::processRunning(pid))) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_fd = tryConnect();
        if (m_fd >= 0) {
            return true;
        }
    }
    SetLastError(ERROR_TIMEOUT);
    return false;
}

std::optional<DWORD> SpoolerLink::call(const wire::Message& request, wire::Message* answer) {
    if (!connect()) {
        return std::nullopt;
    }
    if (!wire::sendMessage(m_fd, request)) {
        close();
        SetLastError(ERROR_BROKEN_PIPE);
        return std::nullopt;
    }
    auto reply = wire::receiveMessage(m_fd, kAnswerTimeoutMs);
    if (!reply) {
        close();
        SetLastError(ERROR_BROKEN_PIPE);
        return std::nullopt;
    }
    if (reply->op != 1) {
        SetLastError(reply->value);
        return std::nullopt;
    }
    DWORD value = reply->value;
    if (answer) {
        *answer = std::move(*reply);
    }
    return value;
}

bool stopSpooler() {
    SpoolerLink link;
    if (!link.connect(false)) {
        return true;
    }
    int pid = spoolerProcessId();
    wire::Message request;
    request.op = DWORD(wire::Op::Quit);
    link.call(request);
    link.close();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pid <= 0 || !base::processRunning(pid)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int spoolerProcessId() {
    int fd = tryConnect();
    if (fd < 0) {
        return 0;
    }
    kernel::PeerCredentials peer;
    bool ok = kernel::peerCredentials(fd, peer);
    ::close(fd);
    return ok ? int(peer.pid) : 0;
}

std::optional<DWORD> callSpooler(const wire::Message& request, wire::Message* answer) {
    SpoolerLink link;
    return link.call(request, answer);
}

} // namespace orvia::spool
