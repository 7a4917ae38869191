// The registration thread against a device the test plays: a device may push as soon as it has
// answered the registration, so pushes from it must already be accepted by then.
#include "devicelink/lanlink/tests/fake_device.h"
#include "devicelink/lpdadmin/registration.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orvia::lanlink::testing::FakeDevice;

TEST(Registration, APrintersDeviceMayPushBeforeItAnswersTheRegistration) {
    FakeDevice device;
    std::mutex lock;
    std::vector<std::uint32_t> accepted;
    orvia::lpdadmin::RegistrationHooks hooks;
    hooks.printerAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
    hooks.commandPort = device.port();
    hooks.peersChanged = [&](std::vector<std::uint32_t> peers) {
        std::lock_guard guard(lock);
        accepted = std::move(peers);
    };
    orvia::lpdadmin::Registration registration(hooks);
    ASSERT_EQ(registration.start(), 0);

    auto request = device.receive(10s);
    ASSERT_TRUE(request.has_value());
    ASSERT_GE(request->size(), 20u);
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(accepted.size(), 1u) << "the device is asked before its pushes are accepted";
        in_addr shown{};
        shown.s_addr = accepted[0];
        EXPECT_STREQ(inet_ntoa(shown), "127.0.0.1");
    }
    std::vector<std::uint8_t> answer(request->begin(), request->begin() + 20);
    answer[15] = MFPP_STATUS_REGISTERED;
    answer[16] = 0;
    device.reply(answer);

    EXPECT_EQ(registration.stop(), 0);
    EXPECT_EQ(registration.registered().size(), 0u); // released at the stop
}

} // namespace
