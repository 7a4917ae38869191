// The fetch wrappers and result handling against net-snmp agents through statapi and the
// build's model folders, as statwatch runs them: the agent's device state is writable, so a
// test changes it with snmpset between fetches. Needs root for the namespaces.
#include "monitor/statwatch/status_results.h"

#include "agent_lan.h"
#include "status/statapi/statapi.h"

#include "platform/testing/test_support.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace orvia::monitor::statwatch;
using namespace orvia::mibwire::testing;
namespace fs = std::filesystem;

namespace {

// Being shown for an error is counted but does not change the visible state; the test sets that
// itself to choose between the pop-up and the no pop-up path.
struct CountingWindow : MonitorWindow {
    bool shown = true;
    int popUps = 0, offline = 0, online = 0, changes = 0;
    bool visible() const override { return shown; }
    void showForError() override { ++popUps; }
    void restore() override {}
    void hide() override {}
    void postClose() override {}
    void statusChanged() override { ++changes; }
    void deviceOffline() override { ++offline; }
    void deviceOnline() override { ++online; }
    void suppliesChanged() override {}
    void playWarningSound() override {}
};

class StatusOnALan : public ::testing::Test {
protected:
    // The agents are built once and shared by the suite, so a device state set by one step lasts
    // until another changes it. Without root the pointer stays null.
    static void SetUpTestSuite() {
        if (geteuid() == 0) {
            s_agents = new statwatchtest::AgentLan("orvsw", 5, true);
        }
    }
    static void TearDownTestSuite() {
        delete s_agents;
        s_agents = nullptr;
    }
    void SetUp() override {
        if (geteuid() != 0) {
            // The skip returns from here, before the null agents pointer would be dereferenced.
            GTEST_SKIP() << "network namespaces need root";
        }
        ASSERT_TRUE(s_agents->ready) << "the LAN could not be built";
        orvia::testing::useFreshSysroot();
    }
    // The assertion returns from this helper alone; a failed change is reported but the calling
    // test goes on.
    static void changeState(int value) { ASSERT_TRUE(s_agents->changeState(value)); }

    static STATAPI_DEVICE device(const std::string& address) {
        STATAPI_DEVICE d{};
        std::strcpy(d.model, "Orvalis MF4250");
        std::strcpy(d.community, "zadado");
        d.foundBy = d.transport = STATAPI_TRANSPORT_SNMP;
        d.waitSeconds = 1;
        in_addr a{};
        inet_pton(AF_INET, address.c_str(), &a);
        // inet_pton writes the address in network byte order, and it is stored in that order
        // without conversion.
        d.ipAddress = a.s_addr;
        return d;
    }

    static inline statwatchtest::AgentLan* s_agents = nullptr;
};

// The reference points into the set's own bytes, so it holds only while something keeps that set.
// Callers use it before the next status fetch replaces the result.
const STATAPI_STATUS& firstStatus(const ConstSetPtr& set) {
    return set->arrays[status_array::kStatus].at<STATAPI_STATUS>(0);
}

} // namespace

TEST_F(StatusOnALan, ChangedAgentValueReachesTheResultsAndSilenceIsOffline) {
    s_agents->lan.inNamespace("pc", [&] {
        STATAPI_DEVICE d = device(s_agents->deviceAddress());
        ASSERT_EQ(STATAPI_Init(&d), 0);
        MonitorProfile profile("Arventa");
        StatusResults results(statapiCalls(), d, profile);
        CountingWindow window;
        // The window is set before the first fetch, so that the change to on-line is counted.
        results.setWindow(&window);

        changeState(2);
        results.fetchStatus();
        ASSERT_TRUE(results.answering());
        EXPECT_EQ(window.online, 1);
        EXPECT_NE(firstStatus(results.current(Kind::Status)).status, kLevelError);
        EXPECT_GT(results.current(Kind::Status)->arrays[status_array::kMessages].valid(), 0);

        results.fetchTonerTray();
        ConstSetPtr toner = results.current(Kind::TonerTray);
        ASSERT_TRUE(toner);
        ASSERT_GT(toner->arrays[toner_array::kToner].valid(), 0);
        const auto& black = toner->arrays[toner_array::kToner].at<STATAPI_TONER>(0);
        EXPECT_STREQ(black.name, "Black toner");
        EXPECT_EQ(black.percent, 30);

        // The agent now reports the device down: an error, popped up once.
        changeState(5);
        results.fetchStatus();
        EXPECT_EQ(firstStatus(results.current(Kind::Status)).status, kLevelError);
        results.fetchStatus();
        // Hidden only after both error fetches, so neither could pop up. The error itself is no
        // longer new, so hiding the window alone would not bring a pop-up.
        window.shown = false;
        EXPECT_EQ(window.popUps, 0); // it was visible: no pop-up, only the change
        EXPECT_GE(window.changes, 2);
        changeState(2);
        // This fetch must see state 2 for the next 5 to count as a new error. The sequence 5, 5,
        // 2, 5 with the window hidden after the second 5 gives exactly one pop-up.
        results.fetchStatus();
        changeState(5);
        results.fetchStatus();
        EXPECT_EQ(window.popUps, 1);
        // The agents outlive this block, so the state goes back to 2.
        changeState(2);
        STATAPI_Free();
    });
    s_agents->lan.inNamespace("pc", [&] {
        STATAPI_DEVICE d = device(s_agents->silentAddress());
        // Init succeeds for an address that never answers; the silence shows up only in the fetch.
        ASSERT_EQ(STATAPI_Init(&d), 0);
        MonitorProfile profile("Arventa");
        StatusResults results(statapiCalls(), d, profile);
        results.fetchStatus();
        EXPECT_FALSE(results.answering());
        // Silence still leaves a status set, holding the no-answer entry, while toner and trays
        // have no such entry and stay null.
        const STATAPI_STATUS& s = firstStatus(results.current(Kind::Status));
        EXPECT_EQ(s.queryFailed, 1);
        EXPECT_EQ(s.status, -1);
        results.fetchTonerTray();
        EXPECT_EQ(results.current(Kind::TonerTray), nullptr);
        STATAPI_Free();
    });
}
