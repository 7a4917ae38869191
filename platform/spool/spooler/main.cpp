// The spooler process: one per sysroot and user, started on demand by the spooler library.
// It serves its clients over a seqpacket socket in the run folder (0600, and only processes
// of its own user, known from the kernel, are served), keeps the jobs (job_queue.h) and ends
// when it has had no job and no client for a while.
#include "platform/base/errors.h"
#include "platform/base/sysroot.h"
#include "platform/kernel/unix_socket.h"
#include "platform/spool/spooler/job_queue.h"
#include "platform/spool/wire.h"
#include "platform/usb/usb_device.h"

#include "platform/base/usage.h"
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace orvia::spool;

namespace {

constexpr auto kIdleExit = std::chrono::seconds(30);

std::atomic<int> g_connections{0};
// Connections of other processes: only they keep an idle spooler running. The language
// monitors it loads ask it about their printers while they watch a port, from its own process.
std::atomic<int> g_clients{0};
std::atomic<bool> g_quit{false};
std::atomic<bool> g_stopping{false};

std::string userName(uid_t uid) {
    passwd* pw = getpwuid(uid);
    return pw ? pw->pw_name : std::to_string(uid);
}

wire::Message answer(std::optional<DWORD> value) {
    wire::Message m;
    m.op = value ? 1 : 0;
    m.value = value ? *value : GetLastError();
    return m;
}

wire::Message handle(JobQueue& queue, int owner, const std::string& user, const wire::Message& r) {
    auto field = [&](size_t i) { return i < r.fields.size() ? r.fields[i] : std::string(); };
    auto ok = [](bool b) { return b ? std::optional<DWORD>(0) : std::nullopt; };
    switch (wire::Op(r.op)) {
    case wire::Op::StartDoc:
        return answer(queue.startDoc(owner, field(0), field(1), field(2), user, field(4)));
    case wire::Op::Write:
        return answer(queue.write(owner, r.job, field(0)) ? std::optional(DWORD(field(0).size()))
                                                          : std::nullopt);
    case wire::Op::StartPage:
        return answer(ok(queue.page(owner, r.job, true)));
    case wire::Op::EndPage:
        return answer(ok(queue.page(owner, r.job, false)));
    case wire::Op::EndDoc:
        return answer(ok(queue.endDoc(owner, r.job)));
    case wire::Op::AbortDoc:
        return answer(ok(queue.abortDoc(owner, r.job)));
    case wire::Op::EnumJobs: {
        wire::Message m = answer(DWORD(0));
        for (const auto& j : queue.jobs(field(0))) {
            m.fields.push_back(wire::encodeJob(j));
        }
        m.value = DWORD(m.fields.size());
        return m;
    }
    case wire::Op::SetJob:
        return answer(ok(queue.setJob(field(0), r.job, r.arg, r.value)));
    case wire::Op::PrinterStatus:
        return answer(queue.printerStatus(field(0)));
    case wire::Op::Quit:
        g_quit = true;
        return answer(DWORD(0));
    }
    SetLastError(ERROR_INVALID_FUNCTION);
    return answer(std::nullopt);
}

void serve(JobQueue& queue, int fd, int owner, bool client) {
    struct Count {
        bool client;
        ~Count() {
            --g_connections;
            if (client) {
                --g_clients;
            }
        }
    } count{client};
    orvia::kernel::PeerCredentials peer;
    if (!orvia::kernel::peerCredentials(fd, peer) || peer.uid != getuid()) {
        close(fd); // another user's process: the spooler is this user's alone
        return;
    }
    std::string user = userName(peer.uid);
    std::string buffer(wire::kMaxMessage, '\0');
    while (!g_stopping) {
        pollfd p{fd, POLLIN, 0};
        int rc = poll(&p, 1, 500);
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        if (rc == 0) {
            continue;
        }
        ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
        if (n <= 0 || size_t(n) > buffer.size()) {
            break;
        }
        auto request = wire::decode(buffer.data(), size_t(n));
        if (!request) {
            break; // not our protocol: the connection ends
        }
        if (!wire::sendMessage(fd, handle(queue, owner, user, *request))) {
            break;
        }
    }
    queue.dropOwner(owner);
    close(fd);
}

int listenSocket(const std::filesystem::path& path) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string p = path.string();
    if (fd < 0 || p.size() >= sizeof addr.sun_path) {
        return -1;
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    unlink(p.c_str()); // a socket left by a spooler that was killed; the name lock is ours
    mode_t old = umask(0177);
    int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (rc != 0 || chmod(p.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void detachStandardStreams() {
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
}

} // namespace

namespace {
constexpr const char* kUsage =
    "usage: spooler\n"
    "Keeps the print jobs of the sysroot and sends them through the printers' ports. The\n"
    "programs start it when they print; one runs for each sysroot.\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    // Started by a client, the spooler must not hold the client's output open.
    detachStandardStreams();
    signal(SIGPIPE, SIG_IGN);
    (void)kUsbOpenersRegistered;
    auto path = wire::socketPath();
    int lock = orvia::kernel::claimName(path);
    if (lock < 0) {
        return 0; // another spooler serves this sysroot
    }
    int listener = listenSocket(path);
    if (listener < 0) {
        orvia::kernel::releaseName(path, lock);
        return 1;
    }
    int status = 0;
    {
        JobQueue queue;
        queue.recover();
        int nextOwner = 1;
        auto idleSince = std::chrono::steady_clock::now();
        while (!g_quit) {
            pollfd p{listener, POLLIN, 0};
            int rc = poll(&p, 1, 250);
            if (rc > 0) {
                int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    orvia::kernel::PeerCredentials peer;
                    const bool client =
                        !orvia::kernel::peerCredentials(fd, peer) || peer.pid != getpid();
                    ++g_connections;
                    if (client) {
                        ++g_clients;
                    }
                    std::thread(serve, std::ref(queue), fd, nextOwner++, client).detach();
                }
            }
            if (g_clients > 0 || !queue.idle()) {
                idleSince = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - idleSince > kIdleExit) {
                break;
            }
        }
        // Asked to end: new clients find no spooler (and start another); the jobs under way
        // finish first, for a while.
        close(listener);
        unlink(path.c_str());
        if (g_quit) {
            queue.drain(10000);
        }
        g_stopping = true;
        while (g_connections > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    orvia::kernel::releaseName(path, lock);
    return status;
}
