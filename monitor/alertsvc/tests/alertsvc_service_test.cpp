// alertsvc as the service layer runs it: installed and started, relaying snmptrap's traps on
// the configured port, alone on the machine, stopped and deleted on "remove".
#include "monitor/alertsvc/relay_wire.h"
#include "relay_client.h"
#include "trap_bytes.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/service/service.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

using namespace orvia::monitor::relay;
using namespace relaytest;
using namespace std::chrono_literals;

namespace {

constexpr const char* kService = "Arventa Trap Monitor Service";

int run(const std::vector<std::string>& args) {
    orvia::testing::ChildProcess p("alertsvc", args);
    auto code = p.waitExit(60s);
    return code ? *code : -1000;
}

DWORD serviceState() {
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? OpenService(manager, kService, SERVICE_ALL_ACCESS) : nullptr;
    SERVICE_STATUS status{};
    DWORD state = 0;
    if (service && QueryServiceStatus(service, &status)) {
        state = status.dwCurrentState;
    }
    if (service) {
        CloseServiceHandle(service);
    }
    if (manager) {
        CloseServiceHandle(manager);
    }
    return state;
}

} // namespace

TEST(Alertsvc, InstalledServiceRelaysOnTheConfiguredPortAndRunsOnce) {
    orvia::testing::useFreshSysroot();
    const int port = orvia::testing::freeLoopbackPort(true);
    configureRelayPort(DWORD(port));

    // Arguments other than install and remove do nothing.
    EXPECT_EQ(run({"-debug", "/other"}), 0);
    EXPECT_EQ(serviceState(), 0u);

    ASSERT_EQ(run({"-install"}), 0);
    ASSERT_TRUE(waitUntil([] { return serviceState() == SERVICE_RUNNING; }));

    RelayClient client{std::uint16_t(port)};
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send(buildControl(kCmdRegister, {})));
    // The registration is read within the relay's own time: send until one comes through.
    ASSERT_TRUE(waitUntil([&] {
        sendDatagram(std::uint16_t(port), trap({}));
        return client.receive(50ms).has_value();
    }));

    // While it runs, a second start with or without install ends at once, leaving it alone.
    EXPECT_EQ(run({"-install"}), 0);
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(serviceState(), DWORD(SERVICE_RUNNING));

    EXPECT_EQ(run({"-remove"}), 0);
    EXPECT_EQ(serviceState(), 0u); // deleted
    // The relay's end closes the control connection: the client reads the end of its stream.
    EXPECT_TRUE(client.closedByPeer(20s));
}

namespace {

// The settings of the relay's systemd unit that say how it runs.
struct Unit {
    std::string execStart;
    std::vector<std::pair<std::string, std::string>> environment;
};

Unit readUnit(const std::filesystem::path& file) {
    Unit unit;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ExecStart=", 0) == 0) {
            unit.execStart = line.substr(10);
        } else if (line.rfind("Environment=", 0) == 0) {
            std::string value = line.substr(12);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            const std::size_t eq = value.find('=');
            unit.environment.push_back({value.substr(0, eq), value.substr(eq + 1)});
        }
    }
    return unit;
}

} // namespace

TEST(Alertsvc, RunsAsItsSystemdUnitSaysAndStopsOnTheManagersSignal) {
    const std::filesystem::path file = orvia::testing::binDirectory() / "orvia-trap-relay.service";
    // systemd's own check of the unit: its syntax, and a program that exists to run.
    auto verified = orvia::testing::runProgram({"systemd-analyze", "verify", file.string()});
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    const Unit unit = readUnit(file);
    ASSERT_EQ(unit.execStart, (orvia::testing::binDirectory() / "alertsvc").string());

    orvia::testing::useFreshSysroot();
    const int port = orvia::testing::freeLoopbackPort(true);
    configureRelayPort(DWORD(port));
    for (const auto& [name, value] : unit.environment) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    // Twice: a relay the manager stopped leaves nothing behind that keeps the next one out.
    for (int run = 0; run < 2; ++run) {
        orvia::testing::ChildProcess relay(unit.execStart);
        std::unique_ptr<RelayClient> client;
        ASSERT_TRUE(waitUntil([&] {
            client = std::make_unique<RelayClient>(std::uint16_t(port));
            return client->connected();
        })) << run;
        ASSERT_TRUE(client->send(buildControl(kCmdRegister, {})));
        ASSERT_TRUE(waitUntil([&] {
            sendDatagram(std::uint16_t(port), trap({}));
            return client->receive(50ms).has_value();
        })) << run;
        relay.kill(SIGTERM);
        const auto exitCode = relay.waitExit(30s);
        // A relay that stays says where it waits.
        EXPECT_EQ(exitCode, 0) << run << "\n"
                               << (exitCode ? "" : orvia::testing::threadBacktraces(relay.pid()));
        EXPECT_TRUE(client->closedByPeer(20s)) << run;
    }
    for (const auto& [name, value] : unit.environment) {
        unsetenv(name.c_str());
    }
}
