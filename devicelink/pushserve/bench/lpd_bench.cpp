// LPD receive into a file, timed against a plain TCP receive of the same bytes into a file on
// the same machine: the push server's listener (with a manager of this process answering its
// control files with a file instruction) and a bare socket reader that writes what it reads.
//
//     lpd_bench [benchmark options]
#include "devicelink/include/push_records.h"
#include "devicelink/pushserve/lpd_listener.h"
#include "devicelink/pushserve/tests/lpd_peer.h"
#include "platform/base/sysroot.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace orvia::push;
using namespace orvia::push::testing;
using namespace orvia::devlink;

// 32 MiB, the payload of one iteration in both benchmarks.
constexpr std::size_t kJobBytes = 32 << 20;

// Set in main before the benchmarks run; both of them write their output files here.
fs::path g_folder;

// Binding to port 0 lets the kernel choose a port, which getsockname reads back. The socket is
// closed again because the listener binds the port itself.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Times whole LPD jobs. In each iteration a helper thread plays the manager, which answers the
// control file with an instruction to store the data in a file, while this thread plays the
// printer and counts acknowledgements. The listener and the registration are set up once, outside
// the timed loop.
void BM_LpdReceiveIntoFile(benchmark::State& state) {
    ManagerSlot manager("\\\\.\\mailslot\\bench\\manager");
    Registrations registrations;
    OLMREGINFO r{};
    std::strcpy(r.replyName, manager.name().c_str());
    // Tag and key together spell the first 12 bytes of a packet header: eight tag bytes, then
    // "ML01" at offset 8.
    std::memcpy(r.tag, "MFPP0200", 8);
    r.keyOffset = 8;
    r.keyLength = 4;
    std::memcpy(r.key, "ML01", 4);
    registrations.add(r);
    in_addr loop{};
    inet_pton(AF_INET, "127.0.0.1", &loop);
    registrations.setPeers(manager.name(), {loop.s_addr});
    PushSettings settings;
    // Twice the job size, so the data limit does not cut the transfer short.
    settings.maxData = kJobBytes * 2;
    LpdListener listener(registrations, settings, g_folder.string());
    int port = freePort();
    if (listener.start(std::uint16_t(port)) != 0) {
        state.SkipWithError("no listener");
        return;
    }
    Bytes data(kJobBytes, 0x5A);
    // Built once before the loop, so assembling 32 MiB is not timed.
    Bytes job = lpdJob(controlFile(routingPacket('5', 0x80, 1)), &data);
    std::string target = (g_folder / "bench.fax").string();
    for (auto _ : state) {
        std::thread answer([&] {
            auto m = manager.nextOf(OLMCMD_CONTROL_FILE);
            if (!m) {
                return;
            }
            // The message is a 4-byte command followed by the instruction record.
            Bytes message(4 + sizeof(OLMINSTRUCTION));
            DWORD command = OLMCMD_INSTRUCTION;
            OLMINSTRUCTION i{};
            // The notice starts with the connection number; echoing it ties the instruction to
            // this job.
            std::memcpy(&i.connection, m->payload.data(), 4);
            i.mode = LPDMODE_FILE;
            std::memcpy(i.name, target.data(), target.size());
            std::memcpy(message.data(), &command, 4);
            std::memcpy(message.data() + 4, &i, sizeof i);
            // Handed straight to the listener, so no command mailslot or command thread is part of
            // the measurement.
            listener.dispatch(message.data(), message.size());
            // Taking the end notice here means that the iteration lasts until the listener has
            // reported the end of the data.
            manager.nextOf(OLMCMD_DATA_END, std::chrono::seconds(60));
        });
        LpdClient client(port);
        client.send(job);
        // LPD acknowledges five steps with a zero byte: the receive-job command, then the
        // announcement and the contents of both the control file and the data file. Any other
        // reply, or none in time, ends the count.
        int acks = 0;
        while (acks < 5 && client.reply(std::chrono::seconds(60)) == BYTE(0)) {
            ++acks;
        }
        // Joined before the check, because leaving the scope with a joinable thread would
        // terminate the program.
        answer.join();
        if (acks != 5) {
            state.SkipWithError("job not acknowledged");
            break;
        }
    }
    // Counts the payload only, without control file and LPD framing, so the rate compares with the
    // plain receive.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kJobBytes));
}

void BM_PlainTcpReceiveIntoFile(benchmark::State& state) {
    int listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &n);
    ::listen(listenFd, 5);
    int port = ntohs(a.sin_port);
    Bytes data(kJobBytes, 0x5A);
    std::string target = (g_folder / "plain.bin").string();
    for (auto _ : state) {
        std::thread server([&] {
            int fd = ::accept(listenFd, nullptr, nullptr);
            int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            char buffer[8192];
            std::size_t total = 0;
            // Ends by byte count, not at end of stream: the client keeps its connection open while
            // it waits for the reply.
            while (total < kJobBytes) {
                ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    break;
                }
                [[maybe_unused]] auto w = ::write(out, buffer, std::size_t(got));
                total += std::size_t(got);
            }
            ::close(out);
            // The client blocks on this single byte, so the timing covers the receive and the
            // write calls, not just the sending.
            char zero = 0;
            ::send(fd, &zero, 1, MSG_NOSIGNAL);
            ::close(fd);
        });
        LpdClient client(port);
        client.send(data);
        client.reply(std::chrono::seconds(60));
        server.join();
    }
    ::close(listenFd);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kJobBytes));
}

// Much of the work runs in other threads, which the CPU time of the benchmark thread would not
// include; hence wall-clock time.
BENCHMARK(BM_LpdReceiveIntoFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTcpReceiveIntoFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // mkdtemp replaces the X characters in place, so this must be a writable array, and root
    // points into it.
    char pattern[] = "/tmp/orvia-lpdbench-XXXXXX";
    char* root = mkdtemp(pattern);
    if (!root) {
        return 1;
    }
    orvia::base::setSysroot(fs::path(root) / "sysroot");
    g_folder = fs::path(root) / "receive";
    fs::create_directories(g_folder);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(root);
    return 0;
}
