// lanlink end to end: the LAN manager program serves the channel, devsim plays the device on
// loopback (command datagrams and net-snmp's agent), and net-snmp's own tools read the same
// agent for comparison.
#include "devicelink/lanlink/tests/lanlink_exports.h"
#include "devicelink/testing/lan_device.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "tools/devsim/tests/devsim_child.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using orvia::devlink::NETFUNC_TARGET;
using orvia::devlink::testing::LanDevice;
using orvia::lanlink::testing::LanlinkExports;
using orvia::lanlink::testing::loopbackTarget;
using orvia::testing::ChildProcess;
using namespace std::chrono_literals;

// The tools' state folder, made with the index folder they would otherwise announce making.
std::filesystem::path persistentDir() {
    // A static local, so the folder is made at the first call and shared by the later tool runs.
    static const std::filesystem::path dir = [] {
        auto made = orvia::testing::makeTempDirectory("snmp-tools");
        std::filesystem::create_directories(made / "cert_indexes");
        return made;
    }();
    return dir;
}

// net-snmp's tool run against devsim's agent; its output line without the trailing newline.
std::string netSnmp(const std::string& tool, const std::string& oid, int port) {
    // The empty MIB list and the nonexistent paths keep the machine's own net-snmp setup from
    // changing the output. With -On and -Oq a line is the numeric OID, a space and the value,
    // without a type, which is the form the tests build for comparison. Two seconds with one retry
    // come to about four, well inside the 10 s limit.
    auto result = orvia::testing::runProgram(
        {tool, "-v1", "-c", "zadado", "-m", "", "-M", "/nonexistent", "-On", "-Oq", "-t", "2", "-r",
         "1", "127.0.0.1:" + std::to_string(port), oid},
        {"MIBS=", "SNMPCONFPATH=/nonexistent", "SNMP_PERSISTENT_DIR=" + persistentDir().string()},
        10s);
    std::string out = result.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

// The tests share one device and one LAN manager, started once for the suite. Whatever a test sets
// through control stays in force for the tests after it, so a mode such as silence has to be
// switched off again by the test that turned it on.
class LanlinkDevsim : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orvia::testing::useFreshSysroot();
        s_lan = new LanDevice();
        s_devsim = &s_lan->devsim();
        s_snmpPort = s_lan->snmpPort();
        // Kept for SetUp, where a failed start then fails each test with a message.
        s_ready = s_lan->ready();
    }
    static void TearDownTestSuite() { delete s_lan; }
    void SetUp() override {
        ASSERT_TRUE(s_ready) << "devsim or lpdadmin did not start";
        ASSERT_TRUE(lanlink.complete());
    }

    // The next "recv" line of devsim.
    static std::optional<std::string> received() { return s_devsim->waitForLine("recv ", 5000); }

    // Points into the object s_lan owns, so it is not deleted separately and is not valid after
    // the suite's teardown.
    static inline orvia::devsim::testing::DevsimChild* s_devsim = nullptr;
    static inline LanDevice* s_lan = nullptr;
    static inline int s_snmpPort = 0;
    static inline bool s_ready = false;

    LanlinkExports lanlink;
    NETFUNC_TARGET target = loopbackTarget();
};

TEST_F(LanlinkDevsim, CommandWithoutAnswerReachesTheDevice) {
    BYTE parameters[8] = {0x64, 0, 0, 0, 0, 0, 0x10, 0x00};
    DEVCMD_RECORD command{};
    command.code = 0x20;
    command.application = 0x34;
    command.length = sizeof parameters;
    command.data = parameters;
    ASSERT_EQ(lanlink.send(&target, 0, &command), 0);
    // The eight parameter bytes appear as 16 hex digits in sending order, 0x64 first.
    EXPECT_EQ(received(), "recv app=34 code=20 params=6400000000001000");
}

TEST_F(LanlinkDevsim, CommandWithAnswerComesBackFromTheDeviceModel) {
    // Gives the device the answer for application 36, code 41: the three bytes 0a 0b 0c. These
    // numbers are hexadecimal, matching 0x36 and 0x41 below.
    ASSERT_TRUE(s_devsim->control("devinfo 36 41 0a0b0c"));
    DEVCMD_RECORD request{};
    request.code = 0x41;
    request.application = 0x36;
    BYTE buffer[255] = {};
    DEVCMD_RECORD answer{};
    // The length is the buffer's capacity on the way in and the answer's length on the way out:
    // 255 becomes 3.
    answer.length = sizeof buffer;
    answer.data = buffer;
    ASSERT_EQ(lanlink.sendResponse(&target, &request, &answer), 0);
    EXPECT_EQ(received(), "recv app=36 code=41 params=");
    EXPECT_EQ(answer.code, 0x80);
    EXPECT_EQ(answer.application, 0x36);
    EXPECT_EQ(answer.length, 3u);
    EXPECT_EQ(std::memcmp(buffer, "\x0a\x0b\x0c", 3), 0);
}

TEST_F(LanlinkDevsim, SilentDeviceGivesNoAnswerAfterThreeTries) {
    ASSERT_TRUE(s_devsim->control("lan-silent on"));
    DEVCMD_RECORD request{};
    request.code = 0x26;
    request.application = 0x34;
    DEVCMD_RECORD answer{};
    // An EXPECT, so that the test goes on after a wrong result and still switches the silence off
    // for the tests that follow.
    EXPECT_EQ(lanlink.sendResponse(&target, &request, &answer), -101);
    ASSERT_TRUE(s_devsim->control("lan-silent off"));
    int tries = 0;
    // The lines come from the device shared by the suite, so the count relies on code 26 not being
    // used by another test here.
    for (const auto& line : s_devsim->lines()) {
        tries += line == "recv app=34 code=26 params=" ? 1 : 0;
    }
    EXPECT_EQ(tries, 3);
}

TEST_F(LanlinkDevsim, WrongSequenceAnswersAreNotTaken) {
    // Three wrong answers use up the three tries. With two, the third try gets the matching answer
    // and the call succeeds.
    ASSERT_TRUE(s_devsim->control("lan-wrong-sequence 3"));
    DEVCMD_RECORD request{};
    request.code = 0x24;
    request.application = 0x34;
    DEVCMD_RECORD answer{};
    EXPECT_EQ(lanlink.sendResponse(&target, &request, &answer), -101);
    ASSERT_TRUE(s_devsim->control("lan-wrong-sequence 2"));
    EXPECT_EQ(lanlink.sendResponse(&target, &request, &answer), 0);
    EXPECT_EQ(answer.code, 0x80);
}

// SnmpGet and SnmpGetNext through the channel give what snmpget and snmpgetnext give.
TEST_F(LanlinkDevsim, SnmpValuesEqualNetSnmpTools) {
    for (const char* oid : {".1.3.6.1.2.1.1.5.0", ".1.3.6.1.2.1.1.6.0",
                            ".1.3.6.1.4.1.3471.405.1.1.1.1.1.0", ".1.3.6.1.2.1.25.3.2.1.3.1"}) {
        SCOPED_TRACE(oid);
        SNMPGET_REQUEST get{};
        // The record takes the OID without the leading dot that the tools print under -On.
        std::strcpy(get.oid, oid + 1);
        BYTE value[256] = {};
        // One byte less than the zeroed buffer. SnmpGet does not report a length, so the remaining
        // zero is what ends the text below.
        get.capacity = 255;
        get.value = value;
        ASSERT_EQ(lanlink.snmpGet(&target, nullptr, &get), 0);
        std::string expected = netSnmp("snmpget", oid, s_snmpPort);
        EXPECT_EQ(std::string(oid) + " \"" + reinterpret_cast<char*>(value) + "\"", expected);
    }
    for (const char* oid : {".1.3.6.1.2.1.25.3.2.1.3", ".1.3.6.1.4.1.3471.405.1.1.1.1.1.0",
                            ".1.3.6.1.4.1.3471.405.4.4"}) {
        SCOPED_TRACE(oid);
        SNMPGETNEXT_REQUEST next{};
        std::strcpy(next.oid, oid + 1);
        ASSERT_EQ(lanlink.snmpGetNext(&target, nullptr, &next), 0);
        std::string expected = netSnmp("snmpgetnext", oid, s_snmpPort);
        std::string text(reinterpret_cast<char*>(next.value), next.valueLength);
        // The dot is put back to match the tool's output.
        std::string got = "." + std::string(next.nextOid) + " ";
        // The tool prints strings in quotes and integers bare, so its output decides how the
        // value's bytes are read here.
        if (expected.find('"') != std::string::npos) {
            got += "\"" + text + "\"";
        } else {
            ASSERT_EQ(next.valueLength, 4u);
            std::int32_t number = 0; // the library keeps integers in the host's order
            std::memcpy(&number, next.value, 4);
            got += std::to_string(number);
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(lanlink.snmpMemoryFree(&next), 0);
        EXPECT_EQ(next.value, nullptr);
    }
}

TEST_F(LanlinkDevsim, SnmpGetRefusesWhatDoesNotFit) {
    SNMPGET_REQUEST get{};
    std::strcpy(get.oid, "1.3.6.1.4.1.3471.405.4.4.1.0"); // an INTEGER
    BYTE value[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    get.capacity = 0;
    get.value = value;
    // The four bytes of the integer exceed a capacity of 0, so the call fails before copying and
    // the marker stays.
    EXPECT_EQ(lanlink.snmpGet(&target, nullptr, &get), -3);
    EXPECT_EQ(value[0], 0xEE);
    std::strcpy(get.oid, "1.3.6.1.4.1.3471.405.9.9.9.0"); // no such variable: an error status
    get.capacity = 4;
    EXPECT_EQ(lanlink.snmpGet(&target, nullptr, &get), -1);
    EXPECT_EQ(lanlink.snmpGet(&target, "wrong-community", &get), -1);
    EXPECT_EQ(lanlink.snmpMemoryFree(nullptr), -3);
    SNMPGETNEXT_REQUEST empty{};
    // A record whose value is null is accepted, as freeing null does nothing; the missing record
    // above is what gives -3.
    EXPECT_EQ(lanlink.snmpMemoryFree(&empty), 0);
}

TEST_F(LanlinkDevsim, ValuesSetInDevsimAreServedByItsAgent) {
    // The text after the type is taken whole, including its space, so the value is "tray empty".
    ASSERT_TRUE(s_devsim->control("snmp 1.3.6.1.4.1.3471.405.9.1.0 string tray empty"));
    SNMPGET_REQUEST get{};
    std::strcpy(get.oid, "1.3.6.1.4.1.3471.405.9.1.0");
    BYTE value[64] = {};
    get.capacity = sizeof value - 1;
    get.value = value;
    ASSERT_EQ(lanlink.snmpGet(&target, nullptr, &get), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(value), "tray empty");
    // Malformed input has to be turned down: an OID with an empty part, and an integer with a
    // letter in it.
    EXPECT_FALSE(s_devsim->control("snmp 1.3..6 string x"));
    EXPECT_FALSE(s_devsim->control("snmp 1.3.6 integer 12a"));
}

TEST_F(LanlinkDevsim, TwoClientProcessesAtOnceEachGetTheirOwnAnswers) {
    // Each code gets a payload equal to itself, so an answer that reached the wrong process can be
    // recognised.
    ASSERT_TRUE(s_devsim->control("devinfo 36 51 51"));
    ASSERT_TRUE(s_devsim->control("devinfo 36 52 52"));
    ChildProcess first("lanlink_client", {"send", "51", "25"});
    // Both processes are started before either is waited for; otherwise their requests would not
    // overlap.
    ChildProcess second("lanlink_client", {"send", "52", "25"});
    EXPECT_EQ(first.waitFor("", 60s), "ok 25");
    EXPECT_EQ(second.waitFor("", 60s), "ok 25");
}

TEST_F(LanlinkDevsim, ClientKilledMidRequestLeavesTheChannelUsable) {
    ASSERT_TRUE(s_devsim->control("devinfo 36 53 53"));
    // Set before the client starts, so that its request stays open until it is killed.
    ASSERT_TRUE(s_devsim->control("lan-silent on"));
    ChildProcess holder("lanlink_client", {"hold", "53", "1"});
    ASSERT_EQ(holder.waitFor("", 10s), "sending");
    // Its request is at the device, and the device stays silent.
    ASSERT_TRUE(s_devsim->waitForLine("recv app=36 code=53"));
    // SIGKILL leaves the process no chance to release what it holds, so the channel has to recover
    // from an owner that simply vanished.
    holder.kill(SIGKILL);
    // Without this the request below would get no answer either.
    ASSERT_TRUE(s_devsim->control("lan-silent off"));
    // The server still waits for the dead client's answer; then this request is served, and
    // its answer is the one for this request.
    DEVCMD_RECORD request{};
    request.code = 0x53;
    request.application = 0x36;
    BYTE buffer[255] = {};
    DEVCMD_RECORD answer{};
    answer.length = sizeof buffer;
    answer.data = buffer;
    ASSERT_EQ(lanlink.sendResponse(&target, &request, &answer), 0);
    EXPECT_EQ(buffer[0], 0x53);
}

} // namespace
