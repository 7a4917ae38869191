// devsim: plays a device of the family for tests and for running the suite without hardware.
//
//     devsim [--usb NAME] [--product-id 0x1501] [--vendor-id 0x2F6B] [--serial TEXT]
//            [--interrupt-endpoint 0x84|0x81] [--script FILE] [--print-capture FILE]
//            [--udp PORT] [--snmp PORT] [--raw PORT] [--model TEXT] [--data FILE]
//            [--scan pattern[:N]|FILE[,FILE...]] [--scan-dpi N]
//
// With --usb it listens on the USB stand-in under the name and "plugs in": it lists itself
// under the still-image class key (next free numbered subkey). With --udp it answers command
// datagrams on 127.0.0.1:PORT (0: a free port; the device's own port is 3892); with --snmp
// it runs net-snmp's agent on 127.0.0.1:PORT (the device's is 161) with the model's values
// (snmp_agent.h); with --raw it takes print data on TCP 127.0.0.1:PORT (0: a free port; the
// device's is 9100), as its USB printer interface does. At least one of --usb and --udp is needed.
// It reads control commands (control.h, udp_server.h, snmp_agent.h, lpd_pusher.h) from the
// script, then from stdin, one a line. With --data it serves the fax and remote-control items
// of the data file (device_data.h) and reports its fax memory, and a received fax the file names
// waits for the PC;
// "refuse-settings on|off" makes it refuse the remote control's writes. With --scan it is a
// scanner too (scanner.h): it scans the pages of the image files (PBM, PGM or PPM at --scan-dpi,
// 300 by default; more than one file is a document feeder) or a test pattern, over USB and,
// with --udp, over the LAN (its SNMP agent then describes the scanner). It prints:
//     plugged <subkey> <device path>     once with --usb, then
//     udp <port>                         with --udp
//     snmp <port>                        with --snmp
//     raw <port>                         with --raw
//     ready                              when it serves requests
//     recv app=.. code=.. params=...     for every command packet received
//     device-id read                     for every read of the printer interface's device ID
//     print <n>                          for every piece of print data, USB or raw (kept in
//                                        the --print-capture file when one is given)
//     faxjob complete|aborted dest=NAME/NUMBER;... pages=N lines=A,B.. bytes=A,B..
//            sums=A,B..                  for every PC fax that arrived as print data (sums:
//                                        each strip's byte sum, hex)
//     settings written | settings refused: <why>   for every settings job (remote-control
//                                        writes; the data file is written back)
//     register|release <pc> <hex>        for a PC's registration and release (udp_server.h)
//     pushed <kind> ok|refused <step>    when a push ends (lpd_pusher.h), also the item and fax
//                                        data the PC asks for over the LAN
//     ok <verb> | error <text>           for every control command
// "fax-result <hex>|off" makes it raise the send-result event with those bytes after every
// complete fax job over USB.
// It unplugs (deletes its subkey, closes every handle's connection) on quit, end of stdin,
// SIGTERM or SIGINT. Plugging in and out is announced as the system would: WM_DEVICECHANGE
// with a device-interface record of the still-image class, sent to every top-level window.
#include "devicelink/include/device_broadcast.h"
#include "platform/base/sysroot.h"
#include "platform/usb/class_key.h"
#include "platform/usb/usb_device.h"
#include "platform/usb/usb_path.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tools/devsim/control.h"
#include "tools/devsim/device_data.h"
#include "tools/devsim/device_model.h"
#include "tools/devsim/log_output.h"
#include "tools/devsim/lpd_pusher.h"
#include "tools/devsim/poll_set.h"
#include "tools/devsim/print_stream.h"
#include "tools/devsim/raw_print_server.h"
#include "tools/devsim/scanner.h"
#include "tools/devsim/simulated_usb.h"
#include "tools/devsim/snmp_agent.h"
#include "tools/devsim/udp_server.h"
#include "tools/devsim/usb_server.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Options {
    std::string usbName;
    WORD productId{0x1501};
    WORD vendorId{0x2F6B};
    std::string serial{"SIM000000001"};
    BYTE interruptEndpoint{0x84};
    std::string script;
    std::string printCapture;
    std::optional<WORD> udpPort;
    std::optional<WORD> snmpPort;
    std::optional<WORD> rawPort;
    std::string model{"Arventa Orvalis MF4250"};
    std::string data;
    std::string scan;
    DWORD scanDpi{300};
};

orvia::devsim::LogOutput& output() {
    static orvia::devsim::LogOutput out(STDOUT_FILENO);
    return out;
}

void say(const std::string& line) {
    output().line(line);
}

constexpr const char* kUsage =
    "usage: devsim --usb NAME [--product-id N] [--vendor-id N] [--serial TEXT]\n"
    "              [--interrupt-endpoint 0x84|0x81] [--script FILE] [--print-capture FILE]\n"
    "              [--udp PORT] [--snmp PORT] [--raw PORT] [--model TEXT] [--data FILE]\n"
    "              [--scan pattern[:N]|FILE[,FILE...]] [--scan-dpi N]\n"
    "A simulated device of the suite on the USB stand-in (and the LAN), driven by control\n"
    "lines on standard input (\"quit\" unplugs it and ends it).\n";

// Without a problem (--help) the usage goes to standard output and the exit status is 0.
[[noreturn]] void usage(const std::string& problem) {
    if (problem.empty()) {
        std::fputs(kUsage, stdout);
        std::exit(0);
    }
    std::fprintf(stderr, "devsim: %s\n%s", problem.c_str(), kUsage);
    std::exit(2);
}

WORD parseWord(const std::string& text) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v > 0xFFFF) {
        usage("not a 16-bit number: " + text);
    }
    return WORD(v);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage(arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--help") {
            usage("");
        } else if (arg == "--usb") {
            o.usbName = value();
        } else if (arg == "--product-id") {
            o.productId = parseWord(value());
        } else if (arg == "--vendor-id") {
            o.vendorId = parseWord(value());
        } else if (arg == "--serial") {
            o.serial = value();
            if (o.serial.empty() || o.serial.size() > 126) {
                usage("the serial number has 1 to 126 characters");
            }
            for (unsigned char c : o.serial) {
                if (c < 0x20 || c > 0x7E) {
                    usage("the serial number is printable ASCII");
                }
            }
        } else if (arg == "--interrupt-endpoint") {
            WORD ep = parseWord(value());
            if (ep != 0x84 && ep != 0x81) {
                usage("the interrupt endpoint is 0x84 or 0x81");
            }
            o.interruptEndpoint = BYTE(ep);
        } else if (arg == "--script") {
            o.script = value();
        } else if (arg == "--print-capture") {
            o.printCapture = value();
        } else if (arg == "--udp") {
            o.udpPort = parseWord(value());
        } else if (arg == "--snmp") {
            o.snmpPort = parseWord(value());
            if (*o.snmpPort == 0) {
                usage("the SNMP port is not 0");
            }
        } else if (arg == "--data") {
            o.data = value();
        } else if (arg == "--scan") {
            o.scan = value();
        } else if (arg == "--scan-dpi") {
            o.scanDpi = parseWord(value());
            if (o.scanDpi < 75 || o.scanDpi > 9600) {
                usage("the scan pages' resolution is 75 to 9600 dpi");
            }
        } else if (arg == "--raw") {
            o.rawPort = parseWord(value());
        } else if (arg == "--model") {
            o.model = value();
            if (o.model.empty() || o.model.size() > 200 ||
                o.model.find_first_of("\"\\\n\r") != std::string::npos) {
                usage("the model name has 1 to 200 characters, no quotes or backslashes");
            }
        } else {
            usage("unknown option " + arg);
        }
    }
    if (o.usbName.empty() && !o.udpPort) {
        usage("--usb NAME or --udp PORT is required");
    }
    if (!o.usbName.empty() && !orvia::usb::validSimulatedName(o.usbName)) {
        usage("a device name has 1 to 32 of A-Z a-z 0-9 _ - .");
    }
    return o;
}

// Up to 24 bytes of hex digits; nothing for other text or "off".
std::optional<orvia::devsim::Bytes> hexBytes(const std::string& text) {
    if (text.empty() || text.size() % 2 || text.size() > 48) {
        return std::nullopt;
    }
    orvia::devsim::Bytes out;
    for (size_t i = 0; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
            return std::nullopt;
        }
        out.push_back(BYTE(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Runs one control line and reports it; true when it asks to quit.
bool control(const std::string& line, orvia::devsim::DeviceModel& model,
             orvia::devsim::SimulatedUsb& usb, orvia::devsim::UdpCommandServer& lan,
             orvia::devsim::SnmpAgent& agent, orvia::devsim::LpdPusher& pusher,
             orvia::devsim::SimulatedScanner& scanner) {
    auto outcome = lan.runControl(line);
    if (!outcome) {
        outcome = scanner.runControl(line);
    }
    if (!outcome) {
        outcome = pusher.runControl(line);
    }
    if (!outcome) {
        outcome = agent.runControl(line);
    }
    if (!outcome) {
        outcome = orvia::devsim::runControl(line, model, usb);
    }
    std::string verb = line.substr(0, line.find(' '));
    if (!verb.empty() && verb[0] != '#') {
        say(outcome->ok ? "ok " + verb : "error " + outcome->message);
    }
    return outcome->quit;
}

// The interface name the system gives a still-image device: its hardware id, serial number
// and class, which is what programs match their models against.
std::string interfaceName(const Options& o) {
    char name[160];
    std::snprintf(name, sizeof name,
                  "\\\\?\\USB#VID_%04X&PID_%04X#%s#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}",
                  o.vendorId, o.productId, o.serial.c_str());
    return name;
}

std::string describeFaxJob(const orvia::devsim::FaxJob& job,
                           const orvia::devsim::DeviceData& data) {
    std::string text = job.complete ? "faxjob complete dest=" : "faxjob aborted dest=";
    for (size_t i = 0; i < job.destinations.size(); ++i) {
        const auto& d = job.destinations[i];
        text += (i ? ";" : "") + data.fromDevice(d.name.data(), d.name.size()) + "/" + d.number;
    }
    std::string lines, bytes, sums;
    for (size_t i = 0; i < job.pages.size(); ++i) {
        const auto& p = job.pages[i];
        DWORD sum = 0;
        for (BYTE b : p.strip) {
            sum += b;
        }
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", unsigned(sum));
        const char* comma = i ? "," : "";
        lines += comma + std::to_string(p.lines);
        bytes += comma + std::to_string(p.strip.size());
        sums += comma + std::string(hex);
    }
    return text + " pages=" + std::to_string(job.pages.size()) + " lines=" + lines +
           " bytes=" + bytes + " sums=" + sums;
}

void broadcastDeviceChange(WPARAM event, const Options& o) {
    std::string record = deviceInterfaceRecord(kStillImageClass, interfaceName(o));
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND h, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (HWND h : windows) {
        SendMessageWithData(h, WM_DEVICECHANGE, event, 0, record.data(), record.size(), 5000,
                            nullptr);
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    orvia::devsim::DeviceModel model;
    model.productId = options.productId;
    model.serial.assign(options.serial.begin(), options.serial.end());
    // The model text is the maker's name and the product name, as the USB strings give them.
    if (auto blank = options.model.find(' '); blank != std::string::npos) {
        model.manufacturer.assign(options.model.begin(), options.model.begin() + long(blank));
        model.product.assign(options.model.begin() + long(blank) + 1, options.model.end());
    } else {
        model.product.assign(options.model.begin(), options.model.end());
    }
    orvia::devsim::SimulatedUsb usb(model, {options.vendorId, 0x0100, options.interruptEndpoint});
    usb.onCommand = [](const orvia::devsim::ReceivedCommand& c) {
        say(orvia::devsim::describeCommand(c));
    };
    usb.onProblem = [](const std::string& text) { say("error " + text); };
    // The printer interface describes the device by its model text too.
    usb.description = options.model;
    usb.deviceId = orvia::devsim::familyDeviceId(orvia::devsim::PrinterState::Ready, options.model);
    usb.onDeviceIdRead = [] { say("device-id read"); };
    orvia::devsim::SimulatedScanner scanner;
    scanner.onCommand = usb.onCommand;
    if (!options.scan.empty()) {
        std::string problem;
        if (!scanner.load(options.scan, options.scanDpi, &problem)) {
            usage(problem);
        }
        usb.scanner = &scanner;
    }
    std::ofstream printCapture;
    if (!options.printCapture.empty()) {
        printCapture.open(options.printCapture, std::ios::binary | std::ios::app);
        if (!printCapture) {
            usage("cannot write " + options.printCapture);
        }
    }
    orvia::devsim::DeviceData data;
    if (!options.data.empty()) {
        std::string problem;
        auto loaded = orvia::devsim::DeviceData::load(options.data, &problem);
        if (!loaded) {
            usage(problem);
        }
        data = std::move(*loaded);
        for (auto& [item, bytes] : data.items()) {
            model.setItem(item, bytes);
        }
        model.setDevInfo(0x34, 0x2A, data.faxInfo());
        if (!data.receivedFax.empty()) {
            std::ifstream fax(data.receivedFax, std::ios::binary);
            orvia::devsim::Bytes document((std::istreambuf_iterator<char>(fax)),
                                          std::istreambuf_iterator<char>());
            if (!fax.is_open() || document.empty() || document.size() > 0x800000) {
                usage("cannot read the received fax " + data.receivedFax.string());
            }
            model.setWaitingFax(std::move(document));
        }
    }
    orvia::devsim::PrintStreamReader jobs;
    // "fax-result <hex>|off": the device reports a send result on its own after every complete
    // fax job (USB), as fast as it can: what a benchmark of many sends needs.
    std::optional<orvia::devsim::Bytes> faxResult;
    bool resultRaised = false;
    jobs.onFax = [&](const orvia::devsim::FaxJob& job) {
        say(describeFaxJob(job, data));
        if (job.complete && faxResult) {
            resultRaised = usb.raiseEvent(0x36, 0x01, *faxResult) || resultRaised;
        }
    };
    jobs.onProblem = [](const std::string& text) { say("error print stream: " + text); };
    // Remote-control writes change the data file's items, all or none.
    bool refuseSettings = false;
    jobs.onSettings = [&](const std::vector<BYTE>& payload) {
        if (options.data.empty()) {
            say("settings " + std::to_string(payload.size()) + " (no data file)");
            return;
        }
        std::string problem =
            refuseSettings ? "refused by the control script" : data.applyWrites(payload);
        if (!problem.empty()) {
            say("settings refused: " + problem);
            return;
        }
        for (auto& [item, bytes] : data.items()) {
            model.setItem(item, bytes);
        }
        say(data.save(options.data) ? "settings written" : "error cannot write " + options.data);
    };
    auto printed = [&](const std::vector<BYTE>& bytes) {
        if (printCapture.is_open()) {
            printCapture.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
            printCapture.flush();
        }
        say("print " + std::to_string(bytes.size()));
        jobs.feed(bytes.data(), bytes.size());
    };
    usb.onPrintData = printed;
    // Before the servers, which tell it of the connections they close until they go.
    orvia::devsim::PollSet pollSet;
    auto forget = [&pollSet](int fd) { pollSet.forget(fd); };
    orvia::devsim::RawPrintServer rawPrint;
    rawPrint.onData = printed;
    rawPrint.onClosing = forget;

    orvia::devsim::UdpCommandServer lan(model);
    lan.onCommand = [](const orvia::devsim::ReceivedCommand& c) {
        say(orvia::devsim::describeCommand(c));
    };
    orvia::devsim::SnmpAgent agent;
    orvia::devsim::LpdPusher pusher;
    lan.onRegistration = [&pusher](BYTE code, std::uint32_t sender, const orvia::devsim::Bytes& r) {
        char address[INET_ADDRSTRLEN] = {};
        in_addr a{};
        a.s_addr = sender;
        inet_ntop(AF_INET, &a, address, sizeof address);
        std::string hex;
        for (BYTE b : r) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        say(std::string(code == 3 ? "register " : "release ") + address + " " + hex);
        if (code == 3 && r.size() >= 4) {
            // Pushes go to the PC that registered last.
            std::uint32_t pc = 0;
            std::memcpy(&pc, r.data(), 4);
            pusher.setTarget(pc);
        }
    };
    lan.onDataRequest = [&pusher](const orvia::devsim::DeviceModel::LanData& request) {
        pusher.pushData(request);
    };
    if (!options.scan.empty()) {
        // Over the LAN a page request is answered by pushing the page to the PC.
        lan.onScanPacket = [&scanner, &pusher](const orvia::devsim::Bytes& packet) {
            auto answer = scanner.handleLanPacket(packet);
            if (auto page = scanner.takePage(); page && !page->silent) {
                unsigned char end = page->deviceError ? 0xE0 : page->another ? 0x90 : 0xA0;
                pusher.pushScan(page->key, std::move(page->data), end);
            }
            return answer;
        };
    }
    agent.sysName = options.usbName.empty() ? "devsim" : options.usbName;

    bool quit = false;
    if (!options.script.empty()) {
        std::ifstream script(options.script);
        if (!script) {
            usage("cannot read " + options.script);
        }
        for (std::string line; !quit && std::getline(script, line);) {
            quit = control(line, model, usb, lan, agent, pusher, scanner);
        }
    }

    orvia::devsim::UsbServer server(usb);
    server.onClosing = forget;
    std::optional<std::string> subkey;
    if (!options.usbName.empty()) {
        if (!server.listen(orvia::usb::sim::socketPath(options.usbName))) {
            std::fprintf(stderr, "devsim: cannot listen as %s: %s\n", options.usbName.c_str(),
                         std::strerror(errno));
            return 1;
        }
        const std::string path = orvia::usb::simulatedDevicePath(options.usbName);
        char matching[32];
        std::snprintf(matching, sizeof matching, "USB\\VID_%04X&PID_%04X", options.vendorId,
                      options.productId);
        subkey = orvia::usb::addClassKey(path, "Orvia Simulated Device", matching);
        if (!subkey) {
            std::fprintf(stderr, "devsim: cannot list the device in the registry\n");
            return 1;
        }
        say("plugged " + *subkey + " " + path);
        broadcastDeviceChange(DBT_DEVICEARRIVAL, options);
    }
    if (options.udpPort) {
        if (!lan.listen(*options.udpPort)) {
            std::fprintf(stderr, "devsim: cannot listen on UDP port %u: %s\n",
                         unsigned(*options.udpPort), std::strerror(errno));
            return 1;
        }
        say("udp " + std::to_string(lan.port()));
    }
    if (options.snmpPort) {
        std::string problem;
        auto values = orvia::devsim::deviceSnmpValues(options.model, options.serial);
        if (!options.scan.empty()) {
            values.merge(orvia::devsim::scannerSnmpValues(scanner.feeder()));
        }
        if (!agent.start(*options.snmpPort, std::move(values), &problem)) {
            std::fprintf(stderr, "devsim: the SNMP agent did not start: %s\n", problem.c_str());
            return 1;
        }
        say("snmp " + std::to_string(*options.snmpPort));
    }
    if (options.rawPort) {
        if (!rawPrint.listen(*options.rawPort)) {
            std::fprintf(stderr, "devsim: cannot listen on TCP port %u: %s\n",
                         unsigned(*options.rawPort), std::strerror(errno));
            return 1;
        }
        say("raw " + std::to_string(rawPrint.port()));
    }
    say("ready");

    std::string pending;
    bool stdinOpen = true;
    std::vector<pollfd> fds;
    while (!quit) {
        fds.clear();
        if (stdinOpen) {
            fds.push_back({STDIN_FILENO, POLLIN, 0});
        }
        fds.push_back({signalFd, POLLIN, 0});
        server.addPollFds(&fds);
        rawPrint.addPollFds(&fds);
        output().addPollFds(&fds);
        if (lan.fd() >= 0) {
            fds.push_back({lan.fd(), POLLIN, 0});
        }
        fds.push_back({pusher.fd(), POLLIN, 0});
        if (pollSet.wait(&fds, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        output().hold(); // what this round says goes out after its answers
        for (const pollfd& p : fds) {
            if (p.fd == lan.fd() && (p.revents & POLLIN)) {
                lan.handleReadable();
            }
            if (p.fd == signalFd && (p.revents & POLLIN)) {
                quit = true;
            }
            if (p.fd == pusher.fd() && (p.revents & POLLIN)) {
                for (const std::string& line : pusher.takeLines()) {
                    say(line);
                }
            }
            if (p.fd == STDIN_FILENO && stdinOpen && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[4096];
                ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0) {
                    quit = true; // the controlling program has gone
                    break;
                }
                pending.append(buffer, size_t(n));
                for (size_t nl; !quit && (nl = pending.find('\n')) != std::string::npos;) {
                    std::string line = pending.substr(0, nl);
                    pending.erase(0, nl + 1);
                    if (!line.empty() && line.back() == '\r') {
                        line.pop_back();
                    }
                    if (line.rfind("fax-result ", 0) == 0) {
                        faxResult = hexBytes(line.substr(11));
                        say(faxResult || line.substr(11) == "off"
                                ? "ok fax-result"
                                : "error usage: fax-result <hex>|off");
                        continue;
                    }
                    if (line.rfind("refuse-settings ", 0) == 0) {
                        refuseSettings = line.substr(16) == "on";
                        say("ok refuse-settings");
                        continue;
                    }
                    quit = control(line, model, usb, lan, agent, pusher, scanner);
                }
                server.serveWaiting(); // a new event or new data may answer a waiting handle
            }
        }
        if (!quit) {
            server.handlePoll(fds);
            rawPrint.handlePoll(fds);
            output().handlePoll(fds);
            if (std::exchange(resultRaised, false)) {
                server.serveWaiting(); // the result answers a waiting interrupt read
            }
        }
        output().release();
    }

    agent.stop();
    if (subkey) {
        orvia::usb::removeClassKey(*subkey);
        server.close();
        broadcastDeviceChange(DBT_DEVICEREMOVECOMPLETE, options);
    }
    say("unplugged");
    output().drain(5000);
    return 0;
}
