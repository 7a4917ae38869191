// statwake: the arguments it starts statwatch with, whose jobs are this computer's, and a
// device trap sent by net-snmp's snmptrap from a device on the agent LAN, forwarded by the
// relay, waking statwatch (a recording stand-in writes the arguments it was given).
#include "monitor/alertsvc/trap_relay.h"
#include "monitor/statwake/relay_connection.h"
#include "monitor/statwake/trap_waker.h"

#include "agent_lan.h"

#include "status/statapi/statapi.h"

#include "platform/base/system.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <unistd.h>

using namespace orvia::monitor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Waits for a condition, with a generous bound; a pause of zero looks again at once.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds pause = 5ms) {
    // The steady clock keeps the 30-second limit unaffected by changes of the system time. The
    // condition is tested before the clock, so it is looked at least once and a result that is
    // already there returns without a pause.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
    return true;
}

STATAPI_DEVICE device(DWORD transport) {
    STATAPI_DEVICE d{};
    std::strcpy(d.model, "MF \"4250\" -IP1.2.3.4");
    std::strcpy(d.sysObjectID, "1.3.6.1.4.1.3471.1.4250");
    std::strcpy(d.printerName, "Office Printer");
    std::strcpy(d.portName, transport == STATAPI_TRANSPORT_USB ? "USB001" : "LPT1:");
    d.foundBy = d.transport = transport;
    inet_pton(AF_INET, "192.168.1.20", &d.ipAddress);
    return d;
}

// The stated length is separate from the text, so a test can describe a name that was cut:
// "office-p" has 8 characters but can be stated as 63. The record is zeroed and at most size - 1
// characters are copied, so the text stays terminated.
STATAPI_CURRENTJOB job(const char* owner, DWORD statedLength) {
    STATAPI_CURRENTJOB j{};
    j.tag114Valid = 1;
    std::strncpy(j.tag114, owner, sizeof j.tag114 - 1);
    j.tag114Length = statedLength;
    return j;
}

// A current-job record as the family's traps carry it: an inline directory of (tag, kind,
// length, offset) numbers, then the fields.
std::string jobRecordHex(const std::string& owner, int jobState) {
    std::vector<std::uint8_t> data(owner.begin(), owner.end());
    // The state is a four-byte number with the high byte first; only the last byte is filled, so
    // jobState must fit in 0 to 255.
    const std::uint8_t state[4] = {0, 0, 0, std::uint8_t(jobState)};
    data.insert(data.end(), state, state + 4);
    // The directory takes 18 bytes: a two-byte entry count, then two entries of four two-byte
    // numbers.
    const std::size_t header = 2 + 2 * 8;
    auto u16 = [](std::vector<std::uint8_t>& out, std::size_t v) {
        out.push_back(std::uint8_t(v >> 8));
        out.push_back(std::uint8_t(v));
    };
    std::vector<std::uint8_t> record;
    u16(record, 2);
    // Offsets count from the start of the record, not from the start of the data. For the owner
    // "PC", tag 114 has length 2 at offset 18 and tag 100 has length 4 at offset 20, giving 24
    // bytes or 48 hex digits.
    for (auto [tag, length, offset] : {std::tuple{114, owner.size(), header},
                                       std::tuple{100, std::size_t(4), header + owner.size()}}) {
        u16(record, std::size_t(tag));
        u16(record, 4);
        u16(record, length);
        u16(record, offset);
    }
    record.insert(record.end(), data.begin(), data.end());
    std::string hex;
    // Two hex digits and the terminator.
    char byte[3];
    for (std::uint8_t b : record) {
        std::snprintf(byte, sizeof byte, "%02X", b);
        hex += byte;
    }
    return hex;
}

// The trap's job record and the waker's host both take their name from here, which is what makes
// the job count as this computer's.
std::string computerName() {
    char name[256] = {};
    DWORD size = sizeof name;
    GetComputerName(name, &size);
    return name;
}

} // namespace

// Checks both functions without a device or a network. The argument order is part of what is
// compared.
TEST(Statwake, ArgumentsAndOwner) {
    EXPECT_EQ(
        statwake::wakeArguments(device(STATAPI_TRANSPORT_SNMP)),
        (std::vector<std::string>{"-WAKEUP", "-MODELMF \"4250\" -IP1.2.3.4", "-IP192.168.1.20",
                                  "-IFSNMP", "-ID1.3.6.1.4.1.3471.1.4250"}));
    EXPECT_EQ(statwake::wakeArguments(device(STATAPI_TRANSPORT_USB)),
              (std::vector<std::string>{"-WAKEUP", "-MODELMF \"4250\" -IP1.2.3.4", "-IFUSB",
                                        "-DRVOffice Printer", "-PORTUSB001"}));
    EXPECT_EQ(statwake::wakeArguments(device(STATAPI_TRANSPORT_LPT))[2], "-IFLPT");
    // A kind that wakeArguments has no case for gives an empty list, which wake() takes as nothing
    // to start.
    EXPECT_TRUE(statwake::wakeArguments(device(3)).empty());

    struct Case {
        const char* owner;
        DWORD stated;
        const char* computer;
        bool here;
    } cases[] = {
        {"OFFICE-PC", 9, "OFFICE-PC", true},
        {"office-pc", 9, "OFFICE-PC", false}, // same length: exact
        {"office-p", 63, "OFFICE-P", true},   // a cut name: ignoring case
        {"OTHER", 5, "OFFICE-PC", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statwake::ownedHere(job(c.owner, c.stated), c.computer), c.here) << c.owner;
    }
}

TEST(Statwake, DeviceTrapThroughTheRelayWakesStatwatch) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "network namespaces need root";
    }
    statwatchtest::AgentLan agents("orvwk", 7);
    ASSERT_TRUE(agents.ready);
    ASSERT_TRUE(agents.changeState(5)); // the device is in error
    const auto record = orvia::testing::makeTempDirectory("wake") / "arguments";
    const std::string recorder = (orvia::testing::binDirectory() / "launch_recorder").string();
    // Set before the program is started, because startProgram passes no environment of its own and
    // the recorder inherits this one. It tells the recorder where to write.
    setenv("LAUNCH_RECORD", record.c_str(), 1);

    // The relay, the connection and the waker live inside the namespace. A failing ASSERT here
    // leaves only this lambda; the test goes on to the wait for the record below.
    agents.lan.inNamespace("pc", [&] {
        relay::RelayOptions options;
        // Port 0 lets the system choose a free port, so the real number is read from port() once
        // the relay has started.
        options.port = 0;
        relay::TrapRelay trapRelay(options);
        ASSERT_EQ(trapRelay.start(), 0);
        ASSERT_EQ(STATAPI_Init(nullptr), 0);
        statwake::TrapWaker::Options wakerOptions;
        wakerOptions.host.computerName = computerName();
        wakerOptions.start = [&](const std::vector<std::string>& args) {
            statwake::startProgram(recorder, args);
        };
        statwake::TrapWaker waker(std::move(wakerOptions));
        statwake::RelayConnection connection(trapRelay.port());
        ASSERT_TRUE(connection.connect());
        // The trap must not be sent before the relay has registered the connection, or there would
        // be no client to forward it to.
        ASSERT_TRUE(waitUntil([&] { return trapRelay.counters().registered == 1; }));

        const std::string pc = "10.207.1.1:" + std::to_string(trapRelay.port());
        // A version 1 trap: enterprise, agent address, generic type 6 (enterprise specific),
        // specific type 3 and an uptime, then one variable of type x, whose value is given in hex.
        // handleTrap takes the job record from that variable.
        auto sent = agents.lan.runIn("mf", {"snmptrap", "-v", "1", "-c", "public", pc,
                                            "1.3.6.1.4.1.3471.1.4250", agents.deviceAddress(), "6",
                                            "3", "", "1.3.6.1.4.1.3471.405.2.1", "x",
                                            jobRecordHex(computerName(), 3)});
        ASSERT_EQ(sent.exitCode, 0) << sent.output;
        auto trap = connection.receive(20s);
        ASSERT_TRUE(trap);
        // Bytes 4 to 7 of the forwarded datagram hold the sender's address; handleTrap reads the
        // device address from the same place.
        EXPECT_EQ(std::vector<std::uint8_t>(trap->begin() + 4, trap->begin() + 8),
                  (std::vector<std::uint8_t>{10, 207, 1, 11})); // the device, as the relay saw it
        waker.handleTrap(trap->data(), trap->size());
        STATAPI_Free();
    });
    // The recorder is a separate process that startProgram does not wait for, so its file can
    // appear after handleTrap has returned.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(record); }));
    std::ifstream in(record);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) {
        args.push_back(line);
    }
    // The trap does not contain the model name; it comes from the lookup by enterprise number or
    // from the device. The address comes from the relay's header and the -ID value from the trap's
    // enterprise.
    EXPECT_EQ(args, (std::vector<std::string>{"-WAKEUP", "-MODELOrvalis MF4250",
                                              "-IP" + agents.deviceAddress(), "-IFSNMP",
                                              "-ID1.3.6.1.4.1.3471.1.4250"}));
}

TEST(Statwake, ProgramRunsOnceAndEndsOnTheStopBroadcast) {
    orvia::testing::useFreshSysroot();
    orvia::testing::ChildProcess client("statwake");
    HWND window = nullptr;
    // The window shows that the first instance is up, so the second start below really meets a
    // running one.
    ASSERT_TRUE(waitUntil([&] {
        window = FindWindow("Statwake Main Frame", nullptr);
        return window != nullptr;
    }));
    // A second start ends at once.
    auto second = orvia::testing::runProgram(
        {(orvia::testing::binDirectory() / "statwake").string()}, {}, 60s);
    EXPECT_EQ(second.exitCode, 0);
    // Registering the same string gives the same message number in each process, which is how the
    // test and the program agree on it.
    const UINT command = RegisterWindowMessage("Tvk command message");
    PostMessage(HWND_BROADCAST, command, 1, 0x00020002); // another low word: nothing
    PostMessage(HWND_BROADCAST, command, 0x80000001, 1); // another command: nothing
    // Only this pair ends the program: command 1 with a low word of 1. The first broadcast differs
    // in the low word (2), the second in the command.
    PostMessage(HWND_BROADCAST, command, 1, 0x00020001);
    EXPECT_EQ(client.waitExit(30s), 0);
}

TEST(Statwake, ProgramTakesTheStopBroadcastAsSoonAsItsWindowCanBeFound) {
    orvia::testing::useFreshSysroot();
    // Registered before the program starts, so that no other call comes between finding the window
    // and posting the broadcast.
    const UINT command = RegisterWindowMessage("Tvk command message");
    orvia::testing::ChildProcess client("statwake");
    // Looked for without a pause, so that the broadcast follows the window's appearance as
    // closely as another process can make it.
    ASSERT_TRUE(
        waitUntil([] { return FindWindow("Statwake Main Frame", nullptr) != nullptr; }, 0ms));
    PostMessage(HWND_BROADCAST, command, 1, 0x00020001);
    // A broadcast lost between the window's creation and the program's readiness to handle it
    // would show here as a timeout.
    EXPECT_EQ(client.waitExit(30s), 0);
}
