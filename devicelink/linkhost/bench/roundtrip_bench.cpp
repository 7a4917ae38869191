// Round trips of the device link next to a plain socket's on the same machine:
//   DevmanUsb   DEVMAN_GetDevInfo through unitlink, its kept connection to linkhost's
//               worker, the USB stand-in and devsim, and back;
//   LanCommand  the same request run by the handlers over the LAN (lanlink, the request
//               channel, lpdadmin, UDP to devsim and back);
//   UnixSocket  a 23-byte message to an echo process over a Unix stream socket and back;
//   UdpSocket   the same over UDP on loopback;
//   ...InTurns  a request and its echo in turns, their medians and ratio as counters;
//   RelayInTurns the message through a relay process to the echo against the echo: what four
//               crossings of plain sockets cost, the floor of a request's ratio; with
//               watching:1 every wait on the way polls a second source first, as a request's do.
// Runs in a sysroot of its own, from the build's bin folder beside the programs. With
// ORVIA_BENCH_LOAD=busy every core is kept busy while all of them are timed.
#include "devicelink/include/devman_records.h"
#include "devicelink/linkhost/command_layer.h"
#include "devicelink/linkhost/request_handlers.h"
#include "devicelink/testing/cpu_load.h"
#include "devicelink/testing/in_turns.h"
#include "devicelink/testing/lan_device.h"
#include "devicelink/testing/logging_devsim.h"
#include "devicelink/testing/plain_sockets.h"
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

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr size_t kMessage = 23; // a 20-byte header and 3 payload bytes, as the answer here

// Started once: a device killed between runs would leave linkhost a stale device object.
struct UsbSide {
    UsbSide()
        : devsim({"--usb", "benchsim", "--serial", "SER123456789"},
                 fs::path(std::getenv("ORVIA_SYSROOT")) / "devsim.log") {
        if (!devsim.waitForLine("ready", 10s) || !devsim.control("devinfo 36 41 0a0b0c", 5s)) {
            return;
        }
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
    orvia::devlink::testing::LoggingDevsim devsim;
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

// A 23-byte message to an echo process over a plain socket and back, straight or through a
// relay process (devicelink/testing/plain_sockets.h).
class PlainTrip {
public:
    PlainTrip(orvia::devlink::testing::SocketKind kind, bool relayed,
              orvia::devlink::testing::Waits waits = orvia::devlink::testing::Waits::Blocking)
        : m_trip(kind, relayed, waits) {}
    bool roundTrip() {
        return m_trip.roundTrip(m_message, kMessage, m_message, sizeof m_message) ==
               ssize_t(kMessage);
    }

private:
    orvia::devlink::testing::PlainRoundTrip m_trip;
    char m_message[kMessage] = {};
};

using orvia::devlink::testing::SocketKind;

void BM_UnixSocket(benchmark::State& state) {
    PlainTrip echo(SocketKind::UnixStream, false);
    for (auto _ : state) {
        if (!echo.roundTrip()) {
            break;
        }
    }
}
BENCHMARK(BM_UnixSocket)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

void BM_UdpSocket(benchmark::State& state) {
    PlainTrip echo(SocketKind::Udp, false);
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
    PlainTrip echo(SocketKind::UnixStream, false);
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
    PlainTrip echo(SocketKind::Udp, false);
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

// The floor of a request's four crossings: the same message through a relay process to the
// echo, against the echo straight, in turns. Over a Unix stream socket as a USB request to
// linkhost, over UDP as the LAN's datagrams. With `watching`, every wait of the relayed trip
// (the caller's, the relay's, the far echo's) polls a second source before it reads, as the
// waits on a request's way do; the echo it is measured against stays the plain one.
void BM_RelayInTurns(benchmark::State& state) {
    const auto kind = state.range(0) == 0 ? SocketKind::UnixStream : SocketKind::Udp;
    const auto waits = state.range(1) == 0 ? orvia::devlink::testing::Waits::Blocking
                                           : orvia::devlink::testing::Waits::Watching;
    PlainTrip relayed(kind, true, waits);
    PlainTrip echo(kind, false);
    orvia::devlink::testing::timeInTurns(
        state, [&] { return relayed.roundTrip(); }, [&] { return echo.roundTrip(); });
}
BENCHMARK(BM_RelayInTurns)
    ->ArgNames({"udp", "watching"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(5000)
    ->UseRealTime();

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
