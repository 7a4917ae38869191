// Round trips of the device link next to a plain socket's on the same machine:
//   DevmanUsb   DEVMAN_GetDevInfo through unitlink, linkhost's relay and worker, the USB
//               stand-in and devsim, and back;
//   LanCommand  the same request run by the handlers over the LAN (lanlink, the request
//               channel, lpdadmin, UDP to devsim and back);
//   UnixSocket  a 23-byte message to an echo process over a Unix stream socket and back;
//   UdpSocket   the same over UDP on loopback.
// Runs in a sysroot of its own, from the build's bin folder beside the programs.
#include "devicelink/include/devman_records.h"
#include "devicelink/linkhost/command_layer.h"
#include "devicelink/linkhost/request_handlers.h"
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

void setValue(const std::string& key, const char* name, const std::string& text) {
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                  DWORD(text.size()));
    RegCloseKey(k);
}

void setValue(const std::string& key, const char* name, DWORD number) {
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(k);
}

// A USB printer of the suite on devsim's stand-in device.
void installUsbPrinter() {
    const std::string list = "Software\\Arventa\\Orvia\\Device List\\";
    setValue(list + "MF4250", "Driver Name", "Orvalis MF4250");
    setValue(list + "Orvalis MF4250", "Product ID", DWORD(0x1501));
    const std::string usb = "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2f6b&Pid_1501";
    setValue(usb + "\\SER123456789", "ParentIdPrefix", "6&1a2b3c&0");
    setValue(usb + "&MI_01\\6&1a2b3c&0&0001", "ParentIdPrefix", "7&4d5e6f&0");
    setValue("SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\OrvalisMF4250\\7&4d5e6f&0&USB001",
             "Driver", "x");
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>("Orvalis MF4250");
    AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
    PORT_INFO_1A port{const_cast<LPSTR>("USB001")};
    AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&port),
              const_cast<LPSTR>(orvia::spool::kUsbPortMonitor));
    setValue(orvia::spool::portKey(orvia::spool::kUsbPortMonitor, "USB001"), "Device Path",
             orvia::usb::simulatedDevicePath("benchsim"));
    PRINTER_INFO_2A p{};
    p.pPrinterName = const_cast<LPSTR>("OrvalisUSB");
    p.pPortName = const_cast<LPSTR>("USB001");
    p.pDriverName = const_cast<LPSTR>("Orvalis MF4250");
    if (HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&p))) {
        ClosePrinter(h);
    }
}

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
        using Open = HANDLE (*)(const char*);
        devInfo = orvia::base::procAs<DevInfo>(unitlink, "DEVMAN_GetDevInfo");
        handle = orvia::base::procAs<Open>(unitlink, "DEVMAN_Open")("OrvalisUSB");
        BYTE buffer[3] = {};
        // linkhost detects the device when its worker starts; wait until it answers.
        for (int i = 0; i < 100 && devInfo(handle, buffer, 3, 0x36, 0x41) != 0; ++i) {
            usleep(100000);
        }
    }
    using DevInfo = LONG (*)(HANDLE, BYTE*, DWORD, BYTE, BYTE);
    orvia::testing::ChildProcess devsim;
    DevInfo devInfo{nullptr};
    HANDLE handle{nullptr};
};

void BM_DevmanUsb(benchmark::State& state) {
    static UsbSide side;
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
BENCHMARK(BM_DevmanUsb)->Unit(benchmark::kMicrosecond)->MinTime(2.0);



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
    LanSide() : devsim("devsim", {"--udp", "0"}) {
        auto udp = devsim.waitFor("udp ", 10s);
        devsim.waitFor("ready", 10s);
        devsim.writeLine("devinfo 36 41 0a0b0c");
        devsim.waitFor("ok", 5s);
        if (!udp) {
            return;
        }
        HKEY key = nullptr;
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvalis", 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr);
        DWORD port = DWORD(std::stoi(udp->substr(4)));
        RegSetValueEx(key, "PUSHSERVE PORT", 0, REG_DWORD, reinterpret_cast<BYTE*>(&port), 4);
        RegCloseKey(key);
        lpdadmin = orvia::testing::ChildProcess("lpdadmin");
        ready = lpdadmin.waitFor("ready", 10s).has_value();
        layer.bind();
        layer.setPortQuery({nullptr, lanPortInfo, present});
    }
    orvia::testing::ChildProcess devsim;
    orvia::testing::ChildProcess lpdadmin;
    bool ready{false};
    std::atomic<bool> stopping{false};
    orvia::linkhost::DeviceManager usb{nullptr};
    orvia::linkhost::CommandLayer layer{usb, stopping};
    orvia::linkhost::RequestHandlers handlers{
        layer, [](LONG) -> std::optional<std::string> { return std::string("LanPrinter"); }};
};

void BM_LanCommand(benchmark::State& state) {
    static LanSide side;
    if (!side.ready) {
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
// A fixed count: an exchange lanlink gives up on costs its full time-outs.
BENCHMARK(BM_LanCommand)->Unit(benchmark::kMicrosecond)->Iterations(300);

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

void BM_UnixSocket(benchmark::State& state) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    pid_t echo = startEcho(fds[1], false, fds[0]);
    close(fds[1]);
    char message[kMessage] = {};
    for (auto _ : state) {
        if (write(fds[0], message, kMessage) != ssize_t(kMessage)) {
            break;
        }
        size_t got = 0;
        while (got < kMessage) {
            ssize_t n = read(fds[0], message + got, kMessage - got);
            if (n <= 0) {
                break;
            }
            got += size_t(n);
        }
    }
    close(fds[0]);
    waitpid(echo, nullptr, 0);
}
BENCHMARK(BM_UnixSocket)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_UdpSocket(benchmark::State& state) {
    int server = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(server, reinterpret_cast<sockaddr*>(&address), &size);
    pid_t echo = startEcho(server, true);
    close(server);
    int client = socket(AF_INET, SOCK_DGRAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    char message[kMessage] = {};
    for (auto _ : state) {
        if (send(client, message, kMessage, 0) != ssize_t(kMessage) ||
            recv(client, message, sizeof message, 0) <= 0) {
            break;
        }
    }
    close(client);
    kill(echo, SIGTERM);
    waitpid(echo, nullptr, 0);
}
BENCHMARK(BM_UdpSocket)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    // The build's programs beside the benchmark folder, and a sysroot of our own.
    fs::path self = fs::canonical("/proc/self/exe");
    setenv("ORVIA_BIN", self.parent_path().c_str(), 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    orvia::testing::useFreshSysroot();
    installUsbPrinter();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ends the linkhost unitlink started for this sysroot.
    if (HWND linkhost = FindWindow(kLinkhostWindowClass, nullptr)) {
        PostMessage(linkhost, WM_CLOSE, 0, 0);
    }
    return 0;
}
