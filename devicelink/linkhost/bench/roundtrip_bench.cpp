// Round trips of the device link next to a plain socket's on the same machine:
//   DevmanUsb   DEVMAN_GetDevInfo through unitlink, its kept connection to linkhost's
//               worker, the USB stand-in and devsim, and back;
//   LanCommand  the same request run by the handlers over the LAN (lanlink, the request
//               channel, lpdadmin, UDP to devsim and back);
//   UnixSocket  a 23-byte message to an echo process over a Unix stream socket and back;
//   UdpSocket   the same over UDP on loopback;
//   ...InTurns  a request and its echo in turns, their medians and ratio as counters.
// Runs in a sysroot of its own, from the build's bin folder beside the programs. With
// ORVIA_BENCH_LOAD=busy every core is kept busy while all of them are timed.
#include "devicelink/include/devman_records.h"
#include "devicelink/linkhost/command_layer.h"
#include "devicelink/linkhost/request_handlers.h"
#include "devicelink/testing/cpu_load.h"
#include "devicelink/testing/in_turns.h"
#include "devicelink/testing/lan_device.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/usb/usb_device.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr size_t kMessage = 23; // a 20-byte header and 3 payload bytes, as the answer here

// Started once: a device killed between runs would leave linkhost a stale device object.
struct UsbSide {
    UsbSide() : devsim("devsim", {"--usb", "benchsim", "--serial", "SER123456789"}) {
        devsim.waitFor("ready", 10s);
        devsim.writeLine("devinfo 36 41 0a0b0c");
        devsim.waitFor("ok", 5s);
        HMODULE unitlink = LoadLibrary((orvia::testing::binDirectory() / "unitlink.dll").c_str());
        if (!unitlink) {
            return;
        }
        devInfo = orvia::base::procAs<DevInfo>(unitlink, "DEVMAN_GetDevInfo");
        open = orvia::base::procAs<Open>(unitlink, "DEVMAN_Open");
        close = orvia::base::procAs<Close>(unitlink, "DEVMAN_Close");
        handle = open(orvia::devlink::testing::kUsbPrinter);
        BYTE buffer[3] = {};
        // linkhost detects the device when its worker starts; wait until it answers.
        for (int i = 0; i < 100 && devInfo(handle, buffer, 3, 0x36, 0x41) != 0; ++i) {
            usleep(100000);
        }
    }
    using DevInfo = LONG (*)(HANDLE, BYTE*, DWORD, BYTE, BYTE);
    using Open = HANDLE (*)(const char*);
    using Close = LONG (*)(HANDLE);
    orvia::testing::ChildProcess devsim;
    DevInfo devInfo{nullptr};
    Open open{nullptr};
    Close close{nullptr};
    HANDLE handle{nullptr};
};

UsbSide& usbSide() {
    static UsbSide side;
    return side;
}

void BM_DevmanUsb(benchmark::State& state) {
    UsbSide& side = usbSide();
    if (!side.devInfo) {
        state.SkipWithError("unitlink did not load");
        return;
    }
    auto devInfo = side.devInfo;
    HANDLE h = side.handle;
    BYTE buffer[3] = {};
    for (auto _ : state) {
        if (LONG rc = devInfo(h, buffer, 3, 0x36, 0x41); rc != 0) {
            state.SkipWithError(("the request failed: " + std::to_string(rc)).c_str());
            break;
        }
    }
}
// Wall time decides the count: the request's CPU is a small part of its time.
BENCHMARK(BM_DevmanUsb)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

// DEVMAN_Open right after a client died holding the request lock: the lock is taken over at
// once, not after unitlink's 10 s wait. Each round starts a client that locks and dies.
void BM_OpenAfterAbandonedLock(benchmark::State& state) {
    UsbSide& side = usbSide();
    if (!side.devInfo) {
        state.SkipWithError("unitlink did not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        orvia::testing::ChildProcess dying("devman_client");
        if (!dying.waitFor("ready", 30s) || !dying.writeLine("lock-and-die") ||
            !dying.waitFor("locked 0", 10s) || !dying.waitExit(5s)) {
            state.SkipWithError("the client did not take the lock and die");
            break;
        }
        state.ResumeTiming();
        HANDLE h = side.open(orvia::devlink::testing::kUsbPrinter);
        state.PauseTiming();
        if (h == INVALID_HANDLE_VALUE) {
            state.SkipWithError("no handle after the lock was abandoned");
            break;
        }
        side.close(h);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAfterAbandonedLock)->Unit(benchmark::kMillisecond)->Iterations(10);

int lanPortInfo(const char*, orvia::devlink::DEVPORTINFO* info) {
    *info = {};
    info->kind = orvia::devlink::DEVPORT_NETWORK;
    std::memcpy(info->info, "127.0.0.1", 9);
    return 0;
}

int present(const char*) {
    return 1;
}

struct LanSide {
    LanSide() {
        lan.devsim().control("devinfo 36 41 0a0b0c");
        layer.bind();
        layer.setPortQuery({nullptr, lanPortInfo, present});
    }
    orvia::devlink::testing::LanDevice lan;
    std::atomic<bool> stopping{false};
    orvia::linkhost::DeviceManager usb{nullptr};
    orvia::linkhost::CommandLayer layer{usb, stopping};
    orvia::linkhost::RequestHandlers handlers{
        layer, [](LONG) -> std::optional<std::string> { return std::string("LanPrinter"); }};
};

LanSide& lanSide() {
    static LanSide side;
    return side;
}

void BM_LanCommand(benchmark::State& state) {
    LanSide& side = lanSide();
    if (!side.lan.ready()) {
        state.SkipWithError("devsim or lpdadmin did not start");
        return;
    }
    auto& handlers = side.handlers;
    BYTE buffer[3] = {};
    DEVMANREQUEST request{0, DEVMAN_CMD_GETDEVINFO, 0x4136, buffer, 3};
    // An exchange that lanlink gives up on (no answer after its tries) is counted, not fatal.
    int failed = 0;
    for (auto _ : state) {
        if (handlers.run(request, {reinterpret_cast<std::byte*>(buffer), 3}, 1) != 0) {
            ++failed;
        }
    }
    state.counters["failed"] = failed;
}
// A fixed count: an exchange lanlink gives up on costs its full time-outs. More than devsim's
// log pipe holds while nobody reads it (~2,300 lines), which once stopped the device.
BENCHMARK(BM_LanCommand)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// An echo process on the other end of the socket: the peer of the plain round trips.
pid_t startEcho(int fd, bool datagram, int parentEnd = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        if (parentEnd >= 0) {
            close(parentEnd); // so the parent's close ends the echo
        }
        char buffer[64];
        sockaddr_in from{};
        for (;;) {
            socklen_t size = sizeof from;
            ssize_t n = datagram ? recvfrom(fd, buffer, sizeof buffer, 0,
                                            reinterpret_cast<sockaddr*>(&from), &size)
                                 : read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                _exit(0);
            }
            if (datagram) {
                sendto(fd, buffer, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), size);
            } else if (write(fd, buffer, size_t(n)) != n) {
                _exit(0);
            }
        }
    }
    return pid;
}

// A 23-byte message to an echo process over a Unix stream socket and back.
class UnixEcho {
public:
    UnixEcho() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
            return;
        }
        m_fd = fds[0];
        m_echo = startEcho(fds[1], false, fds[0]);
        close(fds[1]);
    }
    ~UnixEcho() {
        if (m_fd >= 0) {
            close(m_fd);
            waitpid(m_echo, nullptr, 0);
        }
    }
    UnixEcho(const UnixEcho&) = delete;
    UnixEcho& operator=(const UnixEcho&) = delete;

    bool roundTrip() {
        if (write(m_fd, m_message, kMessage) != ssize_t(kMessage)) {
            return false;
        }
        size_t got = 0;
        while (got < kMessage) {
            ssize_t n = read(m_fd, m_message + got, kMessage - got);
            if (n <= 0) {
                return false;
            }
            got += size_t(n);
        }
        return true;
    }

private:
    int m_fd{-1};
    pid_t m_echo{-1};
    char m_message[kMessage] = {};
};

// The same over UDP on loopback.
class UdpEcho {
public:
    UdpEcho() {
        int server = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(server, reinterpret_cast<sockaddr*>(&address), &size);
        m_echo = startEcho(server, true);
        close(server);
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~UdpEcho() {
        close(m_fd);
        kill(m_echo, SIGTERM);
        waitpid(m_echo, nullptr, 0);
    }
    UdpEcho(const UdpEcho&) = delete;
    UdpEcho& operator=(const UdpEcho&) = delete;

    bool roundTrip() {
        return send(m_fd, m_message, kMessage, 0) == ssize_t(kMessage) &&
               recv(m_fd, m_message, sizeof m_message, 0) > 0;
    }

private:
    int m_fd{-1};
    pid_t m_echo{-1};
    char m_message[kMessage] = {};
};

void BM_UnixSocket(benchmark::State& state) {
    UnixEcho echo;
    for (auto _ : state) {
        if (!echo.roundTrip()) {
            break;
        }
    }
}
BENCHMARK(BM_UnixSocket)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

void BM_UdpSocket(benchmark::State& state) {
    UdpEcho echo;
    for (auto _ : state) {
        if (!echo.roundTrip()) {
            break;
        }
    }
}
BENCHMARK(BM_UdpSocket)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

// A request and an echo in turns (devicelink/testing/in_turns.h): the ratio from one machine
// state, whatever the load does meanwhile.
void BM_DevmanUsbInTurns(benchmark::State& state) {
    UsbSide& side = usbSide();
    if (!side.devInfo) {
        state.SkipWithError("unitlink did not load");
        return;
    }
    UnixEcho echo;
    BYTE buffer[3] = {};
    orvia::devlink::testing::timeInTurns(
        state, [&] { return side.devInfo(side.handle, buffer, 3, 0x36, 0x41) == 0; },
        [&] { return echo.roundTrip(); });
}
BENCHMARK(BM_DevmanUsbInTurns)->Iterations(5000)->UseRealTime();

void BM_LanCommandInTurns(benchmark::State& state) {
    LanSide& side = lanSide();
    if (!side.lan.ready()) {
        state.SkipWithError("devsim or lpdadmin did not start");
        return;
    }
    UdpEcho echo;
    BYTE buffer[3] = {};
    DEVMANREQUEST request{0, DEVMAN_CMD_GETDEVINFO, 0x4136, buffer, 3};
    orvia::devlink::testing::timeInTurns(
        state,
        [&] {
            return side.handlers.run(request, {reinterpret_cast<std::byte*>(buffer), 3}, 1) == 0;
        },
        [&] { return echo.roundTrip(); });
}
// A fixed count, as BM_LanCommand's.
BENCHMARK(BM_LanCommandInTurns)->Iterations(3000)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The build's programs beside the benchmark folder, and a sysroot of our own.
    fs::path self = fs::canonical("/proc/self/exe");
    setenv("ORVIA_BIN", self.parent_path().c_str(), 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    orvia::testing::useFreshSysroot();
    orvia::devlink::testing::installUsbPrinter("benchsim", "SER123456789");
    benchmark::Initialize(&argc, argv);
    // Both sides run under the same load, when one is asked for.
    auto load = orvia::devlink::testing::CpuLoad::fromEnvironment();
    benchmark::RunSpecifiedBenchmarks();
    load.reset();
    benchmark::Shutdown();
    // Ends the linkhost unitlink started for this sysroot.
    if (HWND linkhost = FindWindow(kLinkhostWindowClass, nullptr)) {
        PostMessage(linkhost, WM_CLOSE, 0, 0);
    }
    return 0;
}
