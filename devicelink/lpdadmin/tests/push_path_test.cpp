// The push path end to end: lpdadmin starts pushserve in a fresh sysroot and registers with
// it; a plain RFC 1179 client (Python) and rlpr push jobs as a device does, and datagrams come
// as device notices. A window of linkhost's class in this process records what lpdadmin hands
// to linkhost.
#include "devicelink/include/push_records.h"
#include "devicelink/pushserve/push_protocol.h"
#include "devicelink/pushserve/tests/lpd_peer.h"
#include "devicelink/testing/linkhost_window.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace orvia::devlink;
using namespace orvia::push::testing;
using orvia::devlink::testing::LinkhostWindow;
using orvia::testing::ChildProcess;

namespace {

void setMachine(const char* name, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvalis", 0, nullptr, 0, KEY_ALL_ACCESS,
                   nullptr, &key, nullptr);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void setMachineText(const char* name, const std::string& value) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvalis", 0, nullptr, 0, KEY_ALL_ACCESS,
                   nullptr, &key, nullptr);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                  DWORD(value.size()));
    RegCloseKey(key);
}

fs::path orvwork() {
    char temp[MAX_PATH];
    DWORD n = GetTempPath(sizeof temp, temp);
    return fs::path(std::string(temp, n)) / "Orvwork";
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

class PushPath : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orvia::testing::useFreshSysroot();
        s_listen = orvia::testing::freeLoopbackPort();
        setMachine("PUSHSERVE PORT", DWORD(orvia::testing::freeLoopbackPort(true)));
        setMachine("PUSHSERVE LISTEN PORT", DWORD(s_listen));
        setMachineText("PUSHSERVE PEERS", "127.0.0.1");
        s_linkhost = new LinkhostWindow;
        // linkhost keeps the data event; lpdadmin sets it.
        s_dataEvent = CreateEvent(nullptr, TRUE, FALSE, kManagerDataEvent);
        s_lpdadmin = new ChildProcess("lpdadmin");
        s_ready = s_lpdadmin->waitFor("ready", 20s).has_value();
    }
    static void TearDownTestSuite() {
        delete s_lpdadmin;
        orvia::testing::runProgram(
            {(orvia::testing::binDirectory() / "pushserve").string(), "-remove"});
        delete s_linkhost;
        CloseHandle(s_dataEvent);
    }
    void SetUp() override { ASSERT_TRUE(s_ready) << "lpdadmin did not start"; }

    // Runs the Python client until lpdadmin has registered with pushserve (a refusal of the
    // first steps means it has not yet); its exit code and output.
    orvia::testing::RunResult push(const Bytes& control, const Bytes* data) {
        fs::path dir = orvia::testing::makeTempDirectory("job");
        writeFile(dir / "control", control);
        std::vector<std::string> argv = {"/usr/bin/python3", LPD_CLIENT_SCRIPT,
                                         std::to_string(s_listen), (dir / "control").string()};
        if (data) {
            writeFile(dir / "data", *data);
            argv.push_back((dir / "data").string());
        }
        return orvia::testing::runProgram(argv, {}, 90s);
    }
    void waitUntilRegistered() {
        // A job whose application nobody claims is refused at once after its control file.
        Bytes control = controlFile(routingPacket('9', 0x80, 1));
        for (int i = 0; i < 50; ++i) {
            auto r = push(control, nullptr);
            if (r.output.find("ack control-command") != std::string::npos) {
                return;
            }
            std::this_thread::sleep_for(200ms);
        }
        FAIL() << "pushserve never routed to lpdadmin";
    }

    static inline ChildProcess* s_lpdadmin = nullptr;
    static inline LinkhostWindow* s_linkhost = nullptr;
    static inline bool s_ready = false;
    static inline int s_listen = 0;
    static inline HANDLE s_dataEvent = nullptr;
};

} // namespace

TEST_F(PushPath, FaxAndRemoteControlJobsBecomeFilesAndNotices) {
    waitUntilRegistered();
    struct Case {
        const char* name;
        BYTE application;
        WORD id;
        DWORD size;
        const char* extension;
    } cases[] = {
        {"fax", '5', PUSHNOTICE_FAX_DATA, kFaxDataNoticeSize, ".fax"},
        {"remote control", '4', PUSHNOTICE_DEVICE_DATA, kDeviceDataNoticeSize, ".rmc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data(70000);
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = BYTE(i * 13 + c.application);
        }
        auto result = push(controlFile(routingPacket(c.application, 0x80, 0x2345)), &data);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        auto notice = s_linkhost->next();
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->dwData, kPushNoticeMarker + 0x80 * 0x10000 + c.id);
        ASSERT_EQ(notice->data.size(), c.size);
        EXPECT_EQ(notice->data[0] | (notice->data[1] << 8), 0x2345);
        std::string path(reinterpret_cast<const char*>(notice->data.data() + 2));
        EXPECT_EQ(fs::path(path).parent_path(), orvwork());
        EXPECT_EQ(fs::path(path).extension(), c.extension);
        EXPECT_EQ(readFile(path), data);
        EXPECT_EQ(WaitForSingleObject(s_dataEvent, 0), WAIT_OBJECT_0);
        ResetEvent(s_dataEvent);
    }
}

TEST_F(PushPath, FaxSendResultAndNoDataStatusReachLinkhost) {
    waitUntilRegistered();
    Bytes result14 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const BYTE device[4] = {127, 0, 0, 1};
    auto r = push(controlFile(routingPacket('6', 1, 7, result14), device), nullptr);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    auto notice = s_linkhost->next();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->dwData, kPushNoticeMarker + PUSHNOTICE_SEND_RESULT);
    ASSERT_EQ(notice->data.size(), kForwardNoticeSize);
    EXPECT_STREQ(reinterpret_cast<const char*>(notice->data.data()), "127.0.0.1");
    EXPECT_EQ(Bytes(notice->data.begin() + 16, notice->data.begin() + 30), result14);

    // "Busy" (0x81): no data file, the status as result byte and no path.
    r = push(controlFile(routingPacket('5', 0x81, 9)), nullptr);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    notice = s_linkhost->next();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->dwData, kPushNoticeMarker + 0x81 * 0x10000 + PUSHNOTICE_FAX_DATA);
    EXPECT_EQ(notice->data[2], 0);
}

TEST_F(PushPath, JobsNobodyClaimsAreRefusedAtOnce) {
    waitUntilRegistered();
    // A job of an application no job kind takes: closed after its control file, at once.
    auto started = std::chrono::steady_clock::now();
    auto r = push(controlFile(routingPacket('7', 0x80, 3)), nullptr);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("refused at control-file"), std::string::npos) << r.output;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    // An ordinary print job (no extension records) from a real LPD client.
    fs::path dir = orvia::testing::makeTempDirectory("rlpr");
    std::ofstream(dir / "page.txt") << "hello\n";
    auto rlpr = orvia::testing::runProgram({"rlpr", "-N", "-H", "127.0.0.1",
                                            "--port=" + std::to_string(s_listen), "-P", "lp",
                                            (dir / "page.txt").string()},
                                           {}, 60s);
    EXPECT_NE(rlpr.exitCode, 0) << rlpr.output;
    // Plain control file from the Python client without the routing record: refused too.
    r = push(controlFile({}), nullptr);
    EXPECT_NE(r.output.find("refused at control-file"), std::string::npos) << r.output;
    EXPECT_FALSE(s_linkhost->next(500ms).has_value());
}

// Another program of the user posts and sends lpdadmin its own messages with numbers where
// lpdadmin's threads hand their records by address: nothing of it reaches the handlers, and
// lpdadmin serves on.
TEST_F(PushPath, ItsOwnMessagesFromAnotherProgramNeverCrashIt) {
    HWND manager = FindWindow(kManagerWindowClass, kManagerWindowTitle);
    ASSERT_NE(manager, nullptr);
    const LPARAM values[] = {1, 0x1000, LPARAM(0xDEADBEEF), -1, LPARAM(0x602000000010)};
    for (UINT msg : {0x52CU, 0x52EU, 0x531U, 0x532U, 0x537U}) {
        for (LPARAM value : values) {
            EXPECT_TRUE(PostMessage(manager, msg, WPARAM(value), value));
            DWORD_PTR result = 0;
            EXPECT_EQ(
                SendMessageTimeout(manager, msg, WPARAM(value), value, SMTO_NORMAL, 5000, &result),
                0);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        }
    }
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeout(manager, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result), 0);
    EXPECT_FALSE(s_lpdadmin->waitExit(0ms).has_value());
    waitUntilRegistered();
}

// A fax whose data count pushserve refuses: the job still ends, linkhost hears of the failure
// and the work folder keeps no empty file of it.
TEST_F(PushPath, AJobWhoseDataCountIsRefusedEndsAndLeavesNoFile) {
    waitUntilRegistered();
    while (s_linkhost->next(200ms)) {
    }
    for (const std::string count : {"2147483647", "12345678901234567890123"}) {
        SCOPED_TRACE(count);
        auto before = fs::exists(orvwork()) ? std::distance(fs::directory_iterator(orvwork()),
                                                            fs::directory_iterator())
                                            : 0;
        LpdClient client(s_listen);
        Bytes control = controlFile(routingPacket('5', 0x80, 0x0815));
        std::string command = "\x02" + std::to_string(control.size()) + " cfA001host\n";
        ASSERT_TRUE(client.send(std::string("\x02lp\n")));
        ASSERT_EQ(client.reply(), BYTE(0));
        Bytes step(command.begin(), command.end());
        step.insert(step.end(), control.begin(), control.end());
        step.push_back(0);
        ASSERT_TRUE(client.send(step));
        ASSERT_EQ(client.reply(), BYTE(0));    // the control-file command
        ASSERT_EQ(client.reply(60s), BYTE(0)); // the control file, once lpdadmin made its file
        client.send("\x03" + count + " dfA001host\n");
        EXPECT_TRUE(client.closedWithoutReply());
        auto notice = s_linkhost->next();
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->dwData, kPushNoticeMarker + 0xFF * 0x10000 + PUSHNOTICE_FAX_DATA);
        EXPECT_EQ(notice->data[2], 0); // no path
        EXPECT_EQ(std::distance(fs::directory_iterator(orvwork()), fs::directory_iterator()),
                  before);
    }
}

TEST_F(PushPath, DeviceNoticesReachLinkhostAndFloodsDoNotStopTheReceiver) {
    waitUntilRegistered();
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(s_listen));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto sendDatagram = [&](const Bytes& d) {
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    // Oversized, foreign and flooding datagrams first.
    sendDatagram(Bytes(4000, 'x'));
    sendDatagram(routingPacket('7', 50, 1, Bytes(3, 0)));
    Bytes otherKey = routingPacket('7', 50, 1);
    otherKey[11] = '9';
    for (int i = 0; i < 2000; ++i) {
        sendDatagram(otherKey);
    }
    // The first valid one went with the flood; wait out the rate window, then one more.
    while (s_linkhost->next(1500ms)) {
    }
    Bytes request(24);
    for (int i = 0; i < 24; ++i) {
        request[std::size_t(i)] = BYTE(i + 1);
    }
    sendDatagram(routingPacket('7', 50, 2, request));
    auto notice = s_linkhost->next();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->dwData, kPushNoticeMarker + PUSHNOTICE_PUSH_SCAN);
    ASSERT_EQ(notice->data.size(), kForwardNoticeSize);
    EXPECT_STREQ(reinterpret_cast<const char*>(notice->data.data()), "127.0.0.1");
    EXPECT_EQ(Bytes(notice->data.begin() + 16, notice->data.begin() + 40), request);

    struct Case {
        BYTE command;
        std::optional<WORD> id;
    } cases[] = {{1, PUSHNOTICE_FAX_RECEPTION}, {2, PUSHNOTICE_FAX_WAITING}, {3, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.command));
        sendDatagram(routingPacket('5', c.command, 3));
        auto n = s_linkhost->next(c.id ? 15s : 1s);
        ASSERT_EQ(n.has_value(), c.id.has_value());
        if (c.id) {
            EXPECT_EQ(n->dwData, kPushNoticeMarker + *c.id);
        }
    }
    ::close(fd);
}
