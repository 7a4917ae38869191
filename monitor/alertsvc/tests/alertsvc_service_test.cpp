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

#include <gtest/gtest.h>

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
