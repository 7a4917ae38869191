// One device command with its answer, timed two ways against the same devsim on loopback:
// through lanlink, the network request channel and the LAN manager (lpdadmin), and through a
// plain UDP socket of this process. The ratio is what the channel costs; BM_LanlinkInTurns
// times the two in turns. BM_RelayToDeviceInTurns times the plain command through a relay
// process against it straight: the ratio of four plain crossings, the floor of lanlink's.
//
//     lanlink_bench [benchmark options]     (finds devsim, lpdadmin and lanlink in ../bin)
// With ORVIA_BENCH_LOAD=busy every core is kept busy while both are timed.
#include "devicelink/lanlink/lanlink.h"
#include "devicelink/testing/cpu_load.h"
#include "devicelink/testing/in_turns.h"
#include "devicelink/testing/logging_devsim.h"
#include "devicelink/testing/plain_sockets.h"
#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Peers {
    std::unique_ptr<orvia::devlink::testing::LoggingDevsim> devsim;
    std::unique_ptr<orvia::testing::ChildProcess> lpdadmin;
    std::uint16_t port{0};
    HMODULE lanlink{nullptr};
    decltype(&::UdpCommandSendResponse) sendResponse{nullptr};
};

Peers& peers() {
    static Peers p;
    return p;
}

bool startPeers() {
    Peers& p = peers();
    const fs::path root = orvia::testing::useFreshSysroot();
    // devsim keeps running while its input is open.
    p.devsim = std::make_unique<orvia::devlink::testing::LoggingDevsim>(
        std::vector<std::string>{"--udp", "0"}, root / "devsim.log");
    auto udp = p.devsim->waitForLine("udp ", 10s);
    if (!udp || !p.devsim->waitForLine("ready", 30s)) {
        return false;
    }
    p.port = static_cast<std::uint16_t>(std::stoi(udp->substr(4)));
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvalis", 0, nullptr, 0, KEY_ALL_ACCESS,
                   nullptr, &key, nullptr);
    DWORD port = p.port;
    RegSetValueEx(key, "PUSHSERVE PORT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port),
                  sizeof port);
    RegCloseKey(key);
    orvia::testing::ChildOptions lpdadminOut;
    lpdadminOut.outputFile = root / "lpdadmin.log";
    p.lpdadmin = std::make_unique<orvia::testing::ChildProcess>(
        "lpdadmin", std::vector<std::string>{}, lpdadminOut);
    if (!p.lpdadmin->waitForOutput("ready", 30s)) {
        return false;
    }
    p.lanlink = LoadLibrary((orvia::testing::binDirectory() / "lanlink.dll").c_str());
    p.sendResponse = orvia::base::procAs<decltype(&::UdpCommandSendResponse)>(
        p.lanlink, "UdpCommandSendResponse");
    if (p.sendResponse == nullptr) {
        std::fprintf(stderr, "lanlink_bench: lanlink cannot be loaded (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
    }
    return p.port != 0 && p.sendResponse != nullptr;
}

// A command whose answer carries three bytes of device information.
constexpr BYTE kApplication = 0x36;
constexpr BYTE kCommand = 0x41;

bool lanlinkRoundTrip() {
    orvia::devlink::NETFUNC_TARGET target{};
    std::strcpy(target.host, "127.0.0.1");
    DEVCMD_RECORD request{};
    request.code = kCommand;
    request.application = kApplication;
    BYTE buffer[255];
    DEVCMD_RECORD answer{};
    answer.length = sizeof buffer;
    answer.data = buffer;
    bool ok = peers().sendResponse(&target, &request, &answer) == 0;
    benchmark::DoNotOptimize(buffer);
    return ok;
}

// A UDP socket connected to devsim's command port.
int deviceSocket() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in device{};
    device.sin_family = AF_INET;
    device.sin_port = htons(peers().port);
    device.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&device), sizeof device);
    return fd;
}

// The same command from a UDP socket of this process to devsim, straight or through a relay
// process (devicelink/testing/plain_sockets.h): four crossings with nothing else on the way,
// the floor of lanlink's.
class PlainUdp {
public:
    explicit PlainUdp(bool relayed = false) {
        if (relayed) {
            m_trip.emplace(deviceSocket());
            return;
        }
        m_fd = deviceSocket();
        orvia::devlink::testing::limitAnswerWait(m_fd);
    }
    ~PlainUdp() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    PlainUdp(const PlainUdp&) = delete;
    PlainUdp& operator=(const PlainUdp&) = delete;

    bool roundTrip() {
        ++m_sequence;
        std::memcpy(m_packet + 12, &m_sequence, 2);
        BYTE answer[1536];
        bool ok = m_trip ? m_trip->roundTrip(m_packet, sizeof m_packet, answer, sizeof answer) >= 20
                         : ::send(m_fd, m_packet, sizeof m_packet, 0) == sizeof m_packet &&
                               ::recv(m_fd, answer, sizeof answer, 0) >= 20;
        benchmark::DoNotOptimize(answer);
        return ok;
    }

private:
    std::optional<orvia::devlink::testing::PlainRoundTrip> m_trip;
    int m_fd{-1};
    WORD m_sequence{1};
    BYTE m_packet[20] = {'M', 'F', 'P', 'P', '0',          '2',      '0', '0', 'M', 'L',
                         '0', '1', 0,   0,   kApplication, kCommand, 0,   0,   0,   0};
};

void BM_LanlinkRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        if (!lanlinkRoundTrip()) {
            state.SkipWithError("no answer");
            break;
        }
    }
}

void BM_PlainUdpRoundTrip(benchmark::State& state) {
    PlainUdp plain;
    for (auto _ : state) {
        if (!plain.roundTrip()) {
            state.SkipWithError("no answer");
            break;
        }
    }
}

// Both in turns (devicelink/testing/in_turns.h): the ratio from one machine state.
void BM_LanlinkInTurns(benchmark::State& state) {
    PlainUdp plain;
    orvia::devlink::testing::timeInTurns(state, lanlinkRoundTrip,
                                         [&] { return plain.roundTrip(); });
}

// The floor: the command through a relay process against the command straight, in turns.
void BM_RelayToDeviceInTurns(benchmark::State& state) {
    PlainUdp relayed(true);
    PlainUdp plain;
    orvia::devlink::testing::timeInTurns(
        state, [&] { return relayed.roundTrip(); }, [&] { return plain.roundTrip(); });
}

BENCHMARK(BM_LanlinkRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainUdpRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LanlinkInTurns)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_RelayToDeviceInTurns)->Iterations(20000)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("ORVIA_BIN") == nullptr) {
        // The benchmarks lie in bench/, the programs and libraries in bin/ beside it.
        setenv("ORVIA_BIN", (orvia::testing::binDirectory().parent_path() / "bin").c_str(), 1);
    }
    // The LAN manager is a widgets program: without a display it draws offscreen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const bool started = startPeers();
    if (started) {
        benchmark::Initialize(&argc, argv);
        // Both sides run under the same load, when one is asked for.
        auto load = orvia::devlink::testing::CpuLoad::fromEnvironment();
        benchmark::RunSpecifiedBenchmarks();
        load.reset();
        benchmark::Shutdown();
    } else {
        std::fputs("lanlink_bench: devsim or lpdadmin did not start\n", stderr);
    }
    if (peers().lanlink) {
        FreeLibrary(peers().lanlink);
    }
    peers().lpdadmin.reset();
    // lpdadmin leaves its push server running, as at a log-off.
    orvia::testing::runProgram(
        {(orvia::testing::binDirectory() / "pushserve").string(), "-remove"});
    peers().devsim.reset();
    return started ? 0 : 1;
}
