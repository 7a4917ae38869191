// alertwatch: the relay behind a hidden window, stopped only by the messages meant to stop it,
// and never beside the service.
#include "monitor/alertsvc/relay_wire.h"
#include "relay_client.h"
#include "trap_bytes.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

using namespace orvia::monitor::relay;
using namespace relaytest;
using namespace std::chrono_literals;

namespace {

// Relays: a registered client receives a trap sent now.
bool relays(RelayClient& client, std::uint16_t port) {
    return waitUntil([&] {
        sendDatagram(port, trap({}));
        return client.receive(50ms).has_value();
    });
}

} // namespace

TEST(Alertwatch, StopsOnlyOnItsStopMessagesAndExcludesTheService) {
    orvia::testing::useFreshSysroot();
    const auto port = std::uint16_t(orvia::testing::freeLoopbackPort(true));
    configureRelayPort(port);
    orvia::testing::ChildProcess watch("alertwatch");
    HWND window = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        window = FindWindow("Arventa Trap Monitor", "Arventa Trap Monitor Service");
        return window != nullptr;
    }));
    EXPECT_FALSE(IsWindowVisible(window));

    RelayClient client(port);
    ASSERT_TRUE(client.send(buildControl(kCmdRegister, {})));
    ASSERT_TRUE(relays(client, port));

    // The service program, started beside it, ends at once without installing anything.
    auto service = orvia::testing::runProgram(
        {(orvia::testing::binDirectory() / "alertsvc").string(), "-install"}, {}, 60s);
    EXPECT_EQ(service.exitCode, 0);

    // Other parameters of the stop message, and a log-off, leave it relaying.
    struct Ignored {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    } ignored[] = {{WM_USER + 100, 1, 0}, {WM_USER + 100, 0, 1}, {WM_USER + 100, 1, 0x10001}};
    for (const Ignored& m : ignored) {
        ASSERT_TRUE(PostMessage(window, m.msg, m.wParam, m.lParam));
    }
    EXPECT_TRUE(relays(client, port));
    EXPECT_EQ(watch.exitCode(), std::nullopt);

    ASSERT_TRUE(PostMessage(window, WM_USER + 100, 1, 1));
    EXPECT_EQ(watch.waitExit(30s), 0);
    EXPECT_TRUE(client.closedByPeer(20s));
}
