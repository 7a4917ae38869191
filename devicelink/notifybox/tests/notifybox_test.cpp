// notifybox broadcasts the device error about four seconds after each start, and ends.
#include "platform/testing/child_process.h"
#include "status/portstatus/tests/broadcast_listener.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(Notifybox, EachRunBroadcastsAfterItsWait) {
    portstatustest::BroadcastListener listener;
    for (size_t run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        auto start = std::chrono::steady_clock::now();
        orvia::testing::ChildProcess notifybox("notifybox");
        auto& got = listener.waitFor(run, 15s);
        auto waited = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(got.size(), run);
        EXPECT_GE(waited, 3900ms);
        // A receiver acts on wParam 0x80000000 with lParam 1, not on the stop command (1).
        EXPECT_EQ(got.back().first, orvia::portstatus::TVK_COMMAND_DEVICE_ERROR);
        EXPECT_NE(got.back().first, WPARAM(1));
        EXPECT_EQ(LOWORD(got.back().second), 1);
        EXPECT_EQ(notifybox.waitExit(5s), 0);
    }
}
