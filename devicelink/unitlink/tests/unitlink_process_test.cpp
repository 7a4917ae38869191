// The request path between processes: client programs that load unitlink, linkhost (the
// product, started on demand by unitlink) or linkhost with the test handler, each test in a
// sysroot of its own.
#include "devicelink/include/devman_records.h"
#include "devicelink/table/request_channel.h"
#include "devicelink/testing/linkhost_control.h"
#include "platform/testing/child_process.h"
#include "platform/testing/module_exports.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"

#include "platform/base/system.h"
#include "platform/kernel/unix_socket.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using orvia::testing::ChildProcess;
using namespace std::chrono_literals;

namespace {

// Attaching waits 2 s after linkhost is found, and starting linkhost may take a while more.
constexpr auto kAttach = 30s;
constexpr auto kAnswer = 10s;

class UnitlinkProcessTest : public ::testing::Test {
protected:
    void SetUp() override { orvia::testing::useFreshSysroot(); }
    void TearDown() override { orvia::devlink::testing::stopLinkhost(); }

    static void expectAnswer(ChildProcess& client, const std::string& command,
                             const std::string& answer) {
        ASSERT_TRUE(client.writeLine(command));
        auto line = client.readLine(kAnswer);
        ASSERT_TRUE(line) << command;
        EXPECT_EQ(*line, answer) << command;
    }

    // linkhost with the test handler, started before any client.
    std::unique_ptr<ChildProcess> startTestHost() {
        auto host = std::make_unique<ChildProcess>("linkhost_test_host");
        EXPECT_NE(orvia::devlink::testing::waitForLinkhost(10s), nullptr);
        return host;
    }
};

// Whether a linkhost serves the request channel now (a connection is taken).
bool channelServed() {
    auto path = orvia::devman::requestChannelPath();
    int fd = path ? orvia::kernel::connectSocket(*path, SOCK_STREAM) : -1;
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

bool waitForChannel(std::chrono::milliseconds timeout) {
    for (auto end = std::chrono::steady_clock::now() + timeout;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
        if (channelServed()) {
            return true;
        }
    }
    return false;
}

TEST_F(UnitlinkProcessTest, LoadingStartsLinkhostAndOpensThirtyTwoHandles) {
    ChildProcess client("devman_client");
    ASSERT_TRUE(client.waitFor("ready", kAttach));
    ASSERT_NE(orvia::devlink::testing::linkhostProcess(), 0) << "unitlink started no linkhost";

    for (int i = 0; i < kDevmanSlotCount; ++i) {
        expectAnswer(client, i == 0 ? "open-null" : "open printer", "handle " + std::to_string(i));
    }
    expectAnswer(client, "open one-more", "handle -1");
    expectAnswer(client, "close 5", "closed 0");
    expectAnswer(client, "open again", "handle 32");

    // No device behind these names: a service command outside a session has no device (8),
    // a printer the device list does not know cannot be asked (10); the data area comes back
    // as it went.
    expectAnswer(client, "service 0 0x1234 0102", "result 8 0102");
    expectAnswer(client, "devinfo 0 12 52 42", "result 10");
    expectAnswer(client, "readitem-null 0 5", "result 8");
    expectAnswer(client, "service-bad", "result 6");

    // A second linkhost leaves at once.
    ChildProcess second("linkhost");
    EXPECT_EQ(second.waitExit(10s), std::optional<int>(0));
    EXPECT_NE(orvia::devlink::testing::linkhostProcess(), second.pid());
}

TEST_F(UnitlinkProcessTest, RequestsOfTwoClientsRunOneAfterTheOther) {
    auto host = startTestHost();
    ChildProcess first("devman_client");
    ChildProcess second("devman_client");
    ASSERT_TRUE(first.waitFor("ready", kAttach));
    ASSERT_TRUE(second.waitFor("ready", kAttach));
    expectAnswer(first, "open a", "handle 0");
    expectAnswer(second, "open b", "handle 0");

    // Each request sleeps 600 ms in linkhost and inverts its data area.
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(first.writeLine("service 0 0x070258 00ff10"));
    ASSERT_TRUE(second.writeLine("service 0 0x090258 a5"));
    EXPECT_EQ(first.readLine(kAnswer), std::optional<std::string>("result 7 ff00ef"));
    EXPECT_EQ(second.readLine(kAnswer), std::optional<std::string>("result 9 5a"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1150ms);
}

TEST_F(UnitlinkProcessTest, FaxDestinationsWhoseSizeWouldWrapAreRefused) {
    auto host = startTestHost();
    ChildProcess client("devman_client");
    ASSERT_TRUE(client.waitFor("ready", kAttach));
    expectAnswer(client, "open a", "handle 0");
    expectAnswer(client, "faxdest 0 2", "result 1");
    // 0x10000001 records of 80 bytes are 5 x 2^32 + 80 bytes: in 32 bits they would go out as
    // one record. Nothing is sent.
    expectAnswer(client, "faxdest 0 0x10000001", "result 0");
}

TEST_F(UnitlinkProcessTest, ClientThatDiesHoldingTheLockDoesNotBlockTheNext) {
    auto host = startTestHost();
    ChildProcess dying("devman_client");
    ChildProcess next("devman_client");
    ASSERT_TRUE(dying.waitFor("ready", kAttach));
    ASSERT_TRUE(next.waitFor("ready", kAttach));
    expectAnswer(dying, "lock-and-die", "locked 0");
    ASSERT_TRUE(dying.waitExit(5s));

    // The abandoned lock is taken over: the open gets a slot instead of failing after the
    // 10 s lock wait (how long the take-over lasts is measured in the round-trip benchmark).
    expectAnswer(next, "open c", "handle 0");
    expectAnswer(next, "service 0 0x050000 01", "result 5 fe");
}

TEST_F(UnitlinkProcessTest, LinkhostEndingDuringARequestAnswersNoDevice) {
    auto host = startTestHost();
    ChildProcess client("devman_client");
    ASSERT_TRUE(client.waitFor("ready", kAttach));
    expectAnswer(client, "open d", "handle 0");

    // A 30 s request; linkhost is closed while it runs.
    ASSERT_TRUE(client.writeLine("service 0 0x037530 33"));
    ASSERT_TRUE(host->waitFor("request 11", kAnswer));
    PostMessage(orvia::devlink::testing::waitForLinkhost(10s), WM_CLOSE, 0, 0);
    EXPECT_EQ(client.readLine(kAnswer), std::optional<std::string>("result 1 33"));
    EXPECT_EQ(host->waitExit(15s), std::optional<int>(0));
}

TEST_F(UnitlinkProcessTest, LinkhostKilledDuringARequestAnswersNoDevice) {
    auto host = startTestHost();
    ChildProcess client("devman_client");
    ASSERT_TRUE(client.waitFor("ready", kAttach));
    expectAnswer(client, "open e", "handle 0");
    ASSERT_TRUE(client.writeLine("service 0 0x037530 44"));
    ASSERT_TRUE(host->waitFor("request 11", kAnswer));
    host->kill();
    EXPECT_EQ(client.readLine(kAnswer), std::optional<std::string>("result 1 44"));
}

TEST_F(UnitlinkProcessTest, RequestThatOutlastsTheRelayAnswersNoDeviceAndItsLateResultIsDropped) {
    ChildProcess host("linkhost_test_host", {"--request-timeout", "500"});
    ASSERT_NE(orvia::devlink::testing::waitForLinkhost(10s), nullptr);
    ChildProcess client("devman_client");
    ASSERT_TRUE(client.waitFor("ready", kAttach));
    expectAnswer(client, "open f", "handle 0");

    // 1.5 s of work against a 0.5 s wait: no answer, and the data area stays as it was.
    expectAnswer(client, "service 0 0x0705dc 1234", "result 1 1234");
    // Once the worker is through with it, the next request gets its own result and data, not
    // what the late one left behind.
    std::this_thread::sleep_for(1500ms);
    expectAnswer(client, "service 0 0x090000 0f", "result 9 f0");
}

// linkhost ends between two requests of one client (closed, or killed) and another starts:
// the client's next request reaches the new linkhost over a fresh connection instead of
// failing on the one the old linkhost left.
TEST_F(UnitlinkProcessTest, ARequestAfterLinkhostRestartedReachesTheNewOne) {
    struct Case {
        const char* how;
        bool kill;
    };
    for (const Case& c : {Case{"closed", false}, Case{"killed", true}}) {
        SCOPED_TRACE(c.how);
        auto host = startTestHost();
        ASSERT_TRUE(waitForChannel(10s));
        ChildProcess client("devman_client");
        ASSERT_TRUE(client.waitFor("ready", kAttach));
        expectAnswer(client, "open g", "handle 0");
        expectAnswer(client, "service 0 0x050000 01", "result 5 fe");

        if (c.kill) {
            host->kill();
        } else {
            PostMessage(orvia::devlink::testing::waitForLinkhost(10s), WM_CLOSE, 0, 0);
        }
        ASSERT_TRUE(host->waitExit(15s));
        ASSERT_FALSE(channelServed());
        host = startTestHost();
        ASSERT_TRUE(waitForChannel(10s));

        // A closed linkhost freed every slot; a killed one left the client's slot taken.
        std::string handle = "0";
        if (!c.kill) {
            expectAnswer(client, "open g", "handle 1");
            handle = "1";
        }
        expectAnswer(client, "service " + handle + " 0x090000 0f", "result 9 f0");
        expectAnswer(client, "service " + handle + " 0x060000 a5", "result 6 5a");
        orvia::devlink::testing::stopLinkhost();
    }
}

// A request that comes while the worker still runs one that timed out waits its turn and gets
// its own result and data, never the late request's.
TEST_F(UnitlinkProcessTest, ARequestBehindOneThatTimedOutGetsItsOwnAnswer) {
    ChildProcess host("linkhost_test_host", {"--request-timeout", "500"});
    ASSERT_NE(orvia::devlink::testing::waitForLinkhost(10s), nullptr);
    ChildProcess client("devman_client");
    ASSERT_TRUE(client.waitFor("ready", kAttach));
    expectAnswer(client, "open h", "handle 0");

    expectAnswer(client, "service 0 0x0705dc 1234", "result 1 1234");
    expectAnswer(client, "service 0 0x090000 0f", "result 9 f0");
    expectAnswer(client, "service 0 0x0a0000 3c", "result 10 c3");
}

TEST_F(UnitlinkProcessTest, RemoteControlFileIsCollectedAndSentWhole) {
    auto host = startTestHost();
    ChildProcess client("devman_client");
    ASSERT_TRUE(client.waitFor("ready", kAttach));
    expectAnswer(client, "service-open printer", "handle 0");
    expectAnswer(client, "devconsole 0 0", "result 0");
    expectAnswer(client, "devconsole 0 1", "result 0"); // no file: nothing is sent

    expectAnswer(client, "writeitem 0 5 0x8000", "result 8");
    expectAnswer(client, "writeitem 0 0x10007 3", "result 0");
    expectAnswer(client, "writeitem 0 6 0x7fff", "result 0");
    char temp[MAX_PATH];
    GetTempPath(sizeof temp, temp);
    // The file of this client (its process, slot 0).
    std::ifstream in(std::string(temp) + "PRCWRT86-" + std::to_string(client.pid()) + "-0.DAT",
                     std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(file.size(), 4 + 3 + 2 + 4 + 0x7fffu + 2);
    EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.begin() + 9),
              (std::vector<unsigned char>{0x07, 0x00, 0x03, 0x00, 'A', 'A', 'A', 0x0D, 0x0A}));
    EXPECT_EQ(file[9 + 2], 0xFF);
    EXPECT_EQ(file[9 + 3], 0x7F);

    // The file and a final CR LF go in one request (the test handler answers 50 + length).
    expectAnswer(client, "devconsole 0 1", "result " + std::to_string(50 + file.size() + 2));
    expectAnswer(client, "devconsole 0 0", "result 0");
    expectAnswer(client, "writeitem 0 1 0", "result 0");
    expectAnswer(client, "devconsole 0 1", "result " + std::to_string(50 + 6 + 2));

    // The device information query carries application and command in its param.
    expectAnswer(client, "devinfo 0 12 52 42", "result " + std::to_string(0x2A34));
}

// The module shows the dynamic linker the DEVMAN_ family and nothing of its inner parts.
TEST(UnitlinkExports, OnlyTheDevmanFunctions) {
    std::set<std::string> expected = {"DEVMAN_Open",
                                      "DEVMAN_Close",
                                      "DEVMAN_WriteDBItem",
                                      "DEVMAN_WriteDevconsole",
                                      "DEVMAN_ReadDBItem",
                                      "DEVMAN_GetDeviceStatus",
                                      "DEVMAN_SetFaxDest",
                                      "DEVMAN_SendPcFax",
                                      "DEVMAN_RecvPcFax",
                                      "DEVMAN_RecvPcFaxDone",
                                      "DEVMAN_ManualRecvRequest",
                                      "DEVMAN_ServiceOpen",
                                      "DEVMAN_ServiceClose",
                                      "DEVMAN_GetServiceStatus",
                                      "DEVMAN_ServiceCommand",
                                      "DEVMAN_ServiceData",
                                      "DEVMAN_GetSystemInfo",
                                      "DEVMAN_GetDevInfo"};
    EXPECT_EQ(orvia::testing::dynamicExports(orvia::testing::binDirectory() / "libunitlink.so"),
              expected);
}

} // namespace
