// The device link end to end: clients call the DEVMAN_ functions through unitlink, the
// delivered linkhost runs them against devsim over the USB stand-in and the spooler's USB port,
// or over the LAN (lanlink, the LAN manager, devsim's command port and agent) and the spooler's
// TCP/IP port (devsim keeps what its printer interface received), and device events become the
// notices that stand-ins of the fax and scan programs receive. Each test in its own sysroot.
#include "devicelink/include/devman_records.h"
#include "devicelink/linkhost/spool_path.h"
#include "devicelink/packet/mfpp_packet.h"
#include "devicelink/testing/lan_device.h"
#include "devicelink/testing/linkhost_control.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"
#include "platform/spool/names.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/usb/usb_device.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "status/portstatus/port_status.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;
using orvia::devlink::testing::installLanPrinter;
using orvia::devlink::testing::installUsbPrinter;
using orvia::devlink::testing::kLanPrinter;
using orvia::devlink::testing::LanDevice;
using orvia::devlink::testing::setMachineText;
using orvia::testing::ChildProcess;
using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;

namespace {

constexpr auto kAttach = 30s;
constexpr auto kAnswer = 20s;
// A request to a device that hears it and never answers ends with the USB read's time-out; the
// rest is a margin for a loaded machine.
constexpr auto kSilentRead = std::chrono::milliseconds(orvia::usb::kReadTimeoutMs) + 30s;
constexpr const char* kPrinter = orvia::devlink::testing::kUsbPrinter;
// No language monitor in these tests: the status text's mapping is named by the port alone.
constexpr const char* kMonitor = "";

// A fax send result as the device reports it, and a push-scan request.
constexpr const char* kSendResult = "e9070c110a0b0c002a0003000100";
const Bytes kScanRequest(24, 0x37);

std::string hex(const Bytes& bytes) {
    std::string text;
    for (BYTE b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream a raw job of that kind puts on the device's printer interface.
Bytes jobStream(int kind, const Bytes& data, const std::string& destinations = {}) {
    Bytes out;
    orvia::linkhost::writeJobStream(kind, data.data(), DWORD(data.size()), destinations,
                                    [&](const BYTE* b, DWORD n) {
                                        out.insert(out.end(), b, b + n);
                                        return true;
                                    });
    return out;
}

// A one-page fax document as the fax program writes it (first directory at byte 298).
Bytes faxDocument(BYTE fill, WORD lines) {
    Bytes doc(298, 0);
    std::memcpy(doc.data(), "II*\0\x2a\x01\0\0", 8);
    auto put16 = [&](size_t at, WORD v) { std::memcpy(&doc[at], &v, 2); };
    auto put32 = [&](size_t at, DWORD v) { std::memcpy(&doc[at], &v, 4); };
    const WORD tags[] = {256, 257, 259, 266, 273, 279, 282, 283};
    const WORD types[] = {3, 3, 3, 3, 4, 4, 5, 5};
    size_t values = 298 + 2 + 8 * 12 + 4;
    const DWORD data = DWORD(values + 16);
    const DWORD size = 40 + lines;
    const DWORD entryValues[] = {1728, lines, 3, 2, data, size, DWORD(values), DWORD(values + 8)};
    doc.resize(data + size, fill);
    put16(298, 8);
    for (int i = 0; i < 8; ++i) {
        size_t e = 300 + size_t(i) * 12;
        put16(e, tags[i]);
        put16(e + 2, types[i]);
        put32(e + 4, 1);
        put32(e + 8, entryValues[i]);
    }
    put32(300 + 96, 0);
    put32(values, 200);
    put32(values + 4, 1);
    put32(values + 8, 200);
    put32(values + 12, 1);
    return doc;
}

Bytes places(const std::string& first, const std::string& second) {
    Bytes records(160, 0);
    std::memcpy(records.data(), first.c_str(), std::min<size_t>(first.size(), 15));
    std::memcpy(records.data() + 16, (first + " no").c_str(), first.size() + 3);
    std::memcpy(records.data() + 80, second.c_str(), std::min<size_t>(second.size(), 15));
    std::memcpy(records.data() + 96, (second + " no").c_str(), second.size() + 3);
    return records;
}

// The destination file as the handler writes it, for the expected stream.
std::string destinationFile(const fs::path& folder, const Bytes& records, DWORD options) {
    static int n = 0;
    fs::path path = folder / ("dest" + std::to_string(++n));
    std::ofstream out(path, std::ios::binary);
    DWORD head[2] = {DWORD(records.size() / 80), options};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    out.write(reinterpret_cast<const char*>(records.data()), long(records.size()));
    return path.string();
}

// A sysroot, the clients (devman_client, which starts linkhost through unitlink as programs do)
// and what the device's printer interface received.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        sysroot = orvia::testing::useFreshSysroot();
        folder = orvia::testing::makeTempDirectory("devlink");
        capture = folder / "print.bin";
    }

    void TearDown() override {
        clients.clear();
        orvia::devlink::testing::stopLinkhost();
        orvia::spool::stopSpooler();
    }

    ChildProcess& client() {
        clients.push_back(std::make_unique<ChildProcess>("devman_client"));
        EXPECT_TRUE(clients.back()->waitFor("ready", kAttach));
        return *clients.back();
    }

    static std::string ask(ChildProcess& c, const std::string& command,
                           std::chrono::milliseconds wait = kAnswer) {
        EXPECT_TRUE(c.writeLine(command));
        auto line = c.readLine(wait);
        return line ? *line : "(no answer to " + command + ")";
    }

    // Waits until the printer interface received `size` bytes.
    bool printed(size_t size) {
        for (int i = 0; i < 300; ++i) {
            std::error_code ec;
            if (fs::exists(capture) && fs::file_size(capture, ec) >= size) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        std::ifstream log(sysroot / "spool" / "joblog");
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        ADD_FAILURE() << "spooler's job log:\n" << text;
        return false;
    }

    // The capturer stand-in in the suite's install folder, where linkhost starts it from; the
    // file it logs its command lines to.
    fs::path installCapturer() {
        fs::path install = folder / "install";
        fs::create_directories(install);
        fs::create_symlink(orvia::testing::binDirectory() / "capturer_standin",
                           install / "capturer");
        setMachineText("Software\\Arventa\\Orvia", "DefaultDir", install.string());
        char temp[MAX_PATH];
        EXPECT_GT(GetTempPath(sizeof temp, temp), 0u);
        return fs::path(temp) / "capturer.log";
    }

    // The capturer's log once it holds `lines` lines (empty after 10 s).
    static std::vector<std::string> capturerLog(const fs::path& log, size_t lines) {
        for (int i = 0; i < 100; ++i) {
            std::ifstream in(log);
            std::vector<std::string> all;
            for (std::string line; std::getline(in, line);) {
                all.push_back(line);
            }
            if (all.size() >= lines) {
                return all;
            }
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

    // The device raises a waiting fax, a fax send result and a push scan with the three control
    // lines (the last two get their data appended): the fax program hears of the first two and
    // the capturer is started for the scan. The capturer's first log line.
    std::string raiseFaxAndScanEvents(const std::function<void(const std::string&)>& control,
                                      ChildProcess& telesend, const fs::path& log,
                                      const std::array<std::string, 3>& lines) {
        control(lines[0]);
        EXPECT_TRUE(telesend.waitFor("receive", 15s));
        control(lines[1] + " " + kSendResult);
        EXPECT_EQ(telesend.waitFor("sendresult", 15s),
                  std::optional<std::string>(std::string("sendresult ") + kSendResult));
        control(lines[2] + " " + hex(kScanRequest));
        auto logged = capturerLog(log, 1);
        return logged.empty() ? std::string("(the capturer did not start)") : logged[0];
    }

    // What the device's printer interface received from the request table of the Every...
    // tests, in the order of the jobs: the settings, the fax with its numbers, the service data.
    void expectJobsOfTheTable(const Bytes& document, const Bytes& records) {
        Bytes expected = jobStream(orvia::linkhost::kJobSettings,
                                   {0x03, 0x00, 0x02, 0x00, 0x41, 0x41, 0x0D, 0x0A, 0x0D, 0x0A});
        Bytes fax =
            jobStream(orvia::linkhost::kJobFax, document, destinationFile(folder, records, 3));
        Bytes service = jobStream(orvia::linkhost::kJobService1, Bytes(24, 0x24));
        expected.insert(expected.end(), fax.begin(), fax.end());
        expected.insert(expected.end(), service.begin(), service.end());
        ASSERT_TRUE(printed(expected.size()));
        EXPECT_EQ(readFile(capture), expected);
    }

    fs::path sysroot;
    fs::path folder;
    fs::path capture;
    std::vector<std::unique_ptr<ChildProcess>> clients;
};

// devsim on the USB stand-in, its printer interface behind the spooler's USB port.
class DeviceLinkTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        device = std::make_unique<ChildProcess>(
            "devsim", std::vector<std::string>{"--usb", "linksim", "--serial", "SER123456789",
                                               "--print-capture", capture.string()});
        ASSERT_TRUE(device->waitFor("ready", 10s));
        ASSERT_TRUE(installUsbPrinter("linksim", "SER123456789"));
    }

    void control(const std::string& line) {
        ASSERT_TRUE(device->writeLine(line));
        ASSERT_TRUE(device->waitFor("ok ", 5s)) << line;
    }

    std::unique_ptr<ChildProcess> device;
};

TEST_F(DeviceLinkTest, EveryRequestReachesTheDeviceOverUsbAndThroughTheSpooler) {
    control("item 5 0102030405");
    control("sysinfo 7 aabbcc");
    control("devinfo 34 2a 0badcafe");
    control("service-status 91");
    control("fax 00ff1080");
    // The port's status text as its language monitor publishes it: "VSTATUS:" and the block.
    Bytes status = {0, 0};
    std::string text = "MFG:Arventa;VSTATUS:";
    status.insert(status.end(), text.begin(), text.end());
    for (int i = 0; i < 124; ++i) {
        status.push_back(BYTE(i));
    }
    status[0] = BYTE(status.size() >> 8);
    status[1] = BYTE(status.size());
    orvia::portstatus::StatusMapping mapping;
    ASSERT_TRUE(mapping.publish(orvia::portstatus::mappingName(kMonitor, "USB001", true), status));

    ChildProcess& c = client();
    ASSERT_EQ(ask(c, std::string("open ") + kPrinter), "handle 0");
    ASSERT_EQ(ask(c, "writeitem 0 3 2"), "result 0");
    Bytes document = faxDocument(0x5A, 9);
    fs::path documentFile = folder / "fax.tif";
    std::ofstream(documentFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(document.data()), long(document.size()));
    Bytes records = places("Office", "Lab");
    const std::string service24 = hex(Bytes(24, 0x24));

    struct Row {
        std::string request;
        std::string answer;
        std::string deviceSaw; // a "recv" line of devsim, or empty
        std::string exactly{}; // when set: what that line is, in full
    };
    const std::vector<Row> rows = {
        // 1 ReadDBItem: the item, then a shorter buffer whose surplus is drained.
        {"read 0 5 8", "result 0 0102030405000000", "recv app=34 code=28 params=6400000014000500"},
        {"read 0 5 3", "result 0 010203", "recv app=34 code=28"},
        {"read 0 9 8", "result 8 0000000000000000", "recv app=34 code=28 params=6400000014000900"},
        // 2 WriteDevconsole: the remote-control file goes out as a settings job.
        {"devconsole 0 1", "result 0", ""},
        // 3 GetDeviceStatus from the port's status text.
        {"status 0 0", "result 0 6c6d6e6f", ""},
        {"status 0 2", "result 0 78797a7b", ""},
        {"status 0 3", "result 8 00000000", ""},
        // 4 and 5: destinations, then the fax through the spooler.
        {"dest 0 3 " + hex(records), "result 1", ""},
        {"sendfax 0 " + documentFile.string(), "result 0", ""},
        // 6 RecvPcFax: size query, data with its trailer; the device keeps the fax, and gives
        // it again, until the client says it stored it; then nothing waits for an answer.
        {"recvfax 0", "result 0 4 00ff1080", "recv app=35 code=1", "recv app=35 code=12"},
        {"recvfax 0", "result 0 4 00ff1080", "recv app=35 code=1", "recv app=35 code=12"},
        {"recvdone 0 1", "result 0", "recv app=35 code=1", "recv app=35 code=13"},
        {"recvdone 0 1", "result 8", ""},
        // 7 ManualRecvRequest.
        {"manualrecv 0", "result 0", "recv app=35 code=15"},
        // 11 without a session: no device selected.
        {"service 0 0x40 01", "result 8 01", ""},
        // 8 to 13: a service session.
        {"service-open " + std::string(kPrinter), "handle 1", ""},
        {"svcstatus 1", "result 0 91", "recv app=34 code=24"},
        {"service 1 0x40 0102", "result 0 0102", "recv app=34 code=40 params=0102"},
        {"svcdata 1 1 " + service24, "result 0 " + service24, ""},
        {"svcdata 1 1 " + hex(Bytes(23, 0x24)), "result 8 " + hex(Bytes(23, 0x24)), ""},
        {"sysinfo 1 7 4", "result 0 aabbcc00", "recv app=34 code=21 params=6400000014000700"},
        {"svcclose 1", "result 0", ""},
        // 14 GetDevInfo, and an answer capacity beyond one USB packet.
        {"info 0 4 52 42", "result 0 0badcafe", "recv app=34 code=2a"},
        {"info 0 209 52 42", "result 8 " + hex(Bytes(209, 0)), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request);
        EXPECT_EQ(ask(c, row.request), row.answer);
        if (!row.deviceSaw.empty()) {
            auto line = device->waitFor(row.deviceSaw, 5s);
            ASSERT_TRUE(line);
            if (!row.exactly.empty()) {
                EXPECT_EQ(line->substr(0, row.exactly.size()), row.exactly);
            }
        }
    }

    expectJobsOfTheTable(document, records);
}

TEST_F(DeviceLinkTest, TwoClientsFaxingAtOnceEachReachTheirOwnNumbers) {
    ChildProcess& a = client();
    ChildProcess& b = client();
    ASSERT_EQ(ask(a, std::string("open ") + kPrinter), "handle 0");
    ASSERT_EQ(ask(b, std::string("open ") + kPrinter), "handle 0");
    Bytes docA = faxDocument(0xAA, 5);
    Bytes docB = faxDocument(0xBB, 6);
    fs::path fileA = folder / "a.tif";
    fs::path fileB = folder / "b.tif";
    std::ofstream(fileA, std::ios::binary)
        .write(reinterpret_cast<const char*>(docA.data()), long(docA.size()));
    std::ofstream(fileB, std::ios::binary)
        .write(reinterpret_cast<const char*>(docB.data()), long(docB.size()));
    Bytes placesA = places("Alice", "Anna");
    Bytes placesB = places("Bob", "Bert");

    // B sets its numbers between A's and A's fax.
    EXPECT_EQ(ask(a, "dest 0 1 " + hex(placesA)), "result 1");
    EXPECT_EQ(ask(b, "dest 0 2 " + hex(placesB)), "result 1");
    ASSERT_TRUE(a.writeLine("sendfax 0 " + fileA.string()));
    ASSERT_TRUE(b.writeLine("sendfax 0 " + fileB.string()));
    EXPECT_EQ(a.readLine(kAnswer), std::optional<std::string>("result 0"));
    EXPECT_EQ(b.readLine(kAnswer), std::optional<std::string>("result 0"));
    // A fax without destinations of its own fails rather than borrowing another's.
    EXPECT_EQ(ask(a, "sendfax 0 " + fileA.string()), "result 9");

    Bytes jobA = jobStream(orvia::linkhost::kJobFax, docA, destinationFile(folder, placesA, 1));
    Bytes jobB = jobStream(orvia::linkhost::kJobFax, docB, destinationFile(folder, placesB, 2));
    Bytes failed = jobStream(orvia::linkhost::kJobFax, docA, (folder / "none").string());
    ASSERT_TRUE(printed(jobA.size() + jobB.size() + failed.size()));
    Bytes got = readFile(capture);
    // The two jobs may leave in either order; each whole with its own numbers.
    Bytes ab = jobA, ba = jobB;
    ab.insert(ab.end(), jobB.begin(), jobB.end());
    ba.insert(ba.end(), jobA.begin(), jobA.end());
    ab.insert(ab.end(), failed.begin(), failed.end());
    ba.insert(ba.end(), failed.begin(), failed.end());
    EXPECT_TRUE(got == ab || got == ba) << got.size();
}

TEST_F(DeviceLinkTest, SilentDeviceTimesOutAndAKilledClientLeavesTheLinkUsable) {
    control("item 5 0102030405");
    ChildProcess& dying = client();
    ChildProcess& next = client();
    ASSERT_EQ(ask(dying, std::string("open ") + kPrinter), "handle 0");
    ASSERT_EQ(ask(next, std::string("open ") + kPrinter), "handle 0");

    // linkhost announces itself to the device it detects before it takes any request; silenced
    // before that, the device would make the read wait out the announcement's time-out first.
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 10s)); // linkhost has the device

    control("silent on");
    // The device hears the query and never answers: the read's time-out answers 1.
    EXPECT_EQ(ask(next, "read 0 5 8", kSilentRead), "result 1 0000000000000000");
    // Taken here, so that the wait below sees the killed client's own query.
    ASSERT_TRUE(device->waitFor("recv app=34 code=28", 10s));

    // A client killed while its request waits on the silent device.
    ASSERT_TRUE(dying.writeLine("read 0 5 8"));
    ASSERT_TRUE(device->waitFor("recv app=34 code=28", 10s));
    dying.kill();
    control("silent off");
    // The next client's request runs once the dead one's has timed out.
    EXPECT_EQ(ask(next, "read 0 5 8", kSilentRead + kAnswer), "result 0 0102030405000000");
}

// The peak of a process's resident memory, in kB (0 when it cannot be read).
long peakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// A device whose answer announces far more than it sends: linkhost drops the surplus through a
// buffer of its own size, never one of the size the device claims, and answers the next
// request as before.
TEST_F(DeviceLinkTest, AnAnnouncedLengthTakesNoMemoryOfItsSize) {
    control("sysinfo 7 aabbccddeeff0011");
    ChildProcess& c = client();
    ASSERT_EQ(ask(c, std::string("service-open ") + kPrinter), "handle 0");
    ASSERT_EQ(ask(c, "sysinfo 0 7 4"), "result 0 aabbccdd"); // the surplus of 4 dropped
    HWND window = orvia::devlink::testing::waitForLinkhost(5s);
    ASSERT_NE(window, nullptr);
    DWORD linkhost = 0;
    GetWindowThreadProcessId(window, &linkhost);
    const long before = peakResidentKb(pid_t(linkhost));
    ASSERT_GT(before, 0);

    constexpr long kAnnouncedKb = 384 * 1024;
    control("announce " + std::to_string(kAnnouncedKb * 1024));
    // Four bytes go to the caller and four are drained; the rest never comes.
    std::string answer = ask(c, "sysinfo 0 7 4", 120s);
    EXPECT_EQ(answer.substr(0, 7), "result ");
    EXPECT_NE(answer.substr(0, 9), "result 0 ");
    EXPECT_LT(peakResidentKb(pid_t(linkhost)) - before, kAnnouncedKb / 4);

    control("announce 0");
    EXPECT_EQ(ask(c, "sysinfo 0 7 4"), "result 0 aabbccdd");
}

// A client that dies inside its service session never closes it: linkhost ends the session
// itself, and a fax waiting without the fax program is declined at the device again.
TEST_F(DeviceLinkTest, AClientThatDiesInsideItsServiceSessionLeavesNoSessionOpen) {
    ChildProcess& dying = client();
    ASSERT_EQ(ask(dying, std::string("service-open ") + kPrinter), "handle 0");
    ASSERT_EQ(ask(dying, "svcstatus 0").substr(0, 9), "result 0 ");
    dying.kill();
    control("event 35 02");
    EXPECT_TRUE(device->waitFor("recv app=35 code=11", 20s));
    // Another client opens a session of its own and closes it.
    ChildProcess& next = client();
    ASSERT_EQ(ask(next, std::string("service-open ") + kPrinter), "handle 0");
    EXPECT_EQ(ask(next, "svcclose 0"), "result 0");
}

// Two clients sending requests to one device as fast as each can: every answer is whole and
// the one its own request asked for, never the other client's nor a mix of both.
TEST_F(DeviceLinkTest, TwoClientsRequestsInterleavedOnOneDeviceStayWhole) {
    control("devinfo 34 2a 0badcafe");
    control("devinfo 36 41 5eed1e55aa");
    ChildProcess& a = client();
    ChildProcess& b = client();
    ASSERT_EQ(ask(a, std::string("open ") + kPrinter), "handle 0");
    ASSERT_EQ(ask(b, std::string("open ") + kPrinter), "handle 0");
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 10s)); // linkhost has the device

    constexpr int kRounds = 60;
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_TRUE(a.writeLine("info 0 4 52 42"));
        ASSERT_TRUE(b.writeLine("info 0 5 54 65"));
    }
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(a.readLine(kAnswer), std::optional<std::string>("result 0 0badcafe")) << i;
        EXPECT_EQ(b.readLine(kAnswer), std::optional<std::string>("result 0 5eed1e55aa")) << i;
    }
}

// A device that ends without unplugging leaves no stale object behind: linkhost notices, answers
// 1 meanwhile, and talks to the device again once it is back.
TEST_F(DeviceLinkTest, ADeviceKilledAndStartedAgainAnswersAgain) {
    control("devinfo 34 2a 0badcafe");
    ChildProcess& c = client();
    ASSERT_EQ(ask(c, std::string("open ") + kPrinter), "handle 0");
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 10s)); // linkhost has the device
    EXPECT_EQ(ask(c, "info 0 4 52 42"), "result 0 0badcafe");

    device->kill();
    EXPECT_EQ(ask(c, "info 0 4 52 42"), "result 1 00000000");

    device = std::make_unique<ChildProcess>(
        "devsim", std::vector<std::string>{"--usb", "linksim", "--serial", "SER123456789"});
    ASSERT_TRUE(device->waitFor("ready", 10s));
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 10s)); // announced to the new device
    control("devinfo 34 2a 0badcafe");
    EXPECT_EQ(ask(c, "info 0 4 52 42"), "result 0 0badcafe");
}

// linkhost keeps what it learned of a printer between requests only while the registry it was
// learned from is unchanged: a port, a model value or the USB enumeration changed by another
// process between two requests is seen by the second, and so is the change back.
TEST_F(DeviceLinkTest, APrinterChangedBetweenRequestsIsLookedUpAgain) {
    control("devinfo 34 2a 0badcafe");
    ChildProcess& c = client();
    ASSERT_EQ(ask(c, std::string("open ") + kPrinter), "handle 0");
    const std::string working = "result 0 0badcafe";
    const std::string unavailable = "result 10 00000000";
    const std::string noDevice = "result 1 00000000";
    ASSERT_EQ(ask(c, "info 0 4 52 42"), working);
    ASSERT_EQ(ask(c, "info 0 4 52 42"), working);

    const std::string printerKey =
        std::string("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\") + kPrinter;
    const std::string modelKey =
        std::string("Software\\Arventa\\Orvia\\Device List\\") + orvia::devlink::testing::kDriver;
    const std::string usbPrintKey = "SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\OrvalisMF4250\\"
                                    "7&4d5e6f&0&USB001";
    struct Change {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
        std::string answer; // while changed
    };
    const std::vector<Change> changes = {
        {"the printer's port", [&] { setMachineText(printerKey, "Port", "LPT1:"); },
         [&] { setMachineText(printerKey, "Port", "USB001"); }, unavailable},
        {"the model's product id",
         [&] { orvia::devlink::testing::setMachineNumber(modelKey, "Product ID", 0x1502); },
         [&] {
             orvia::devlink::testing::setMachineNumber(modelKey, "Product ID",
                                                       orvia::devlink::testing::kProductId);
         },
         noDevice},
        {"the USB enumeration of the port",
         [&] { ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, usbPrintKey.c_str()), 0); },
         [&] { setMachineText(usbPrintKey, "Driver", "x"); }, unavailable},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.change();
        EXPECT_EQ(ask(c, "info 0 4 52 42"), change.answer);
        change.undo();
        EXPECT_EQ(ask(c, "info 0 4 52 42"), working);
    }
}

TEST_F(DeviceLinkTest, DeviceEventsBecomeNoticesForTheFaxAndScanPrograms) {
    fs::path log = installCapturer();

    ChildProcess& c = client(); // starts linkhost
    ASSERT_EQ(ask(c, std::string("open ") + kPrinter), "handle 0");
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 10s)); // linkhost has the device
    auto telesend = std::make_unique<ChildProcess>("telesend_standin");
    ASSERT_TRUE(telesend->waitFor("ready", 10s));

    // Over USB: a fax waits, a send result, a push scan.
    auto control = [this](const std::string& line) { this->control(line); };
    const std::string first = raiseFaxAndScanEvents(control, *telesend, log,
                                                    {"event 35 02", "event 36 01", "event 37 32"});
    auto waitLog = [&](size_t lines) { return capturerLog(log, lines); };
    const std::string scan = hex(kScanRequest);
    // -S and the hand-off file: kind 1, product id, 0, the serial's 12 bytes, the request.
    const std::string usbRecord =
        "01000000"
        "0115"
        "0000" +
        hex(Bytes({'S', 'E', 'R', '1', '2', '3', '4', '5', '6', '7', '8', '9'})) + scan;
    EXPECT_EQ(first.substr(0, 2), "-S");
    EXPECT_NE(first.find("PshScn_001.dat " + usbRecord), std::string::npos) << first;
    EXPECT_FALSE(fs::exists(log.parent_path() / "Orvwork" / "PshScn_001.dat"));

    // From the LAN manager: a push scan, a marker other than 1, a payload too short.
    HWND linkhost = orvia::devlink::testing::waitForLinkhost(5s);
    ASSERT_NE(linkhost, nullptr);
    auto copyData = [&](ULONG_PTR id, Bytes payload) {
        COPYDATASTRUCT cds{id, DWORD(payload.size()), payload.data()};
        SendMessage(linkhost, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    };
    Bytes lanScan(16, 0);
    std::memcpy(lanScan.data(), "127.0.0.7", 9);
    Bytes shortScan = lanScan;
    lanScan.insert(lanScan.end(), 24, 0x42);
    shortScan.insert(shortScan.end(), 4, 0x42);
    copyData(0x02000005, lanScan);
    copyData(0x01000005, shortScan);
    copyData(0x01000005, lanScan);
    auto lines = waitLog(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("PshScn_002.dat 02000000" + hex(Bytes(lanScan.begin(), lanScan.end()))),
              std::string::npos)
        << lines[1];
    // A LAN send result longer than the record: telesend reads its 14 bytes.
    Bytes lanResult(16, 0);
    Bytes resultBytes(256, 0x66);
    lanResult.insert(lanResult.end(), resultBytes.begin(), resultBytes.end());
    copyData(0x01000006, lanResult);
    EXPECT_EQ(telesend->waitFor("sendresult", 10s),
              std::optional<std::string>("sendresult " + hex(Bytes(14, 0x66))));

    // Without the fax program a waiting fax is declined at the device.
    PostMessage(FindWindow("TELESENDMAINR7Q", nullptr), WM_CLOSE, 0, 0);
    EXPECT_TRUE(telesend->waitExit(10s));
    control("event 35 02");
    EXPECT_TRUE(device->waitFor("recv app=35 code=11", 10s));
}

// devsim on the LAN (command datagrams, its SNMP agent, raw printing, its pushes) behind a
// printer of the suite whose standard TCP/IP port names devsim's address; the LAN manager serves
// the channel and, registered at devsim, takes the data devsim pushes as LPD jobs.
class LanLinkTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        lan = std::make_unique<LanDevice>(
            std::vector<std::string>{"--raw", "0", "--print-capture", capture.string()}, true);
        ASSERT_TRUE(lan->ready()) << "devsim or lpdadmin did not start";
        ASSERT_TRUE(lan->registered()) << "lpdadmin did not register the PC at devsim";
    }

    void TearDown() override {
        LinkTest::TearDown();
        lan.reset();
    }

    void control(const std::string& line) { ASSERT_TRUE(lan->devsim().control(line)) << line; }

    std::unique_ptr<LanDevice> lan;
};

TEST_F(LanLinkTest, EveryRequestReachesTheDeviceOverTheLanAndThroughTheSpooler) {
    control("item 5 0102030405");
    // Over the LAN the system information is asked with the item query; its length comes from
    // the device's item table.
    control("item 7 aabbcc");
    control("devinfo 34 2a 0badcafe");
    control("service-status 91");
    control("fax 00ff1080");

    ChildProcess& c = client();
    ASSERT_EQ(ask(c, std::string("open ") + kLanPrinter), "handle 0");
    ASSERT_EQ(ask(c, "writeitem 0 3 2"), "result 0");
    Bytes document = faxDocument(0x5A, 9);
    fs::path documentFile = folder / "fax.tif";
    std::ofstream(documentFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(document.data()), long(document.size()));
    Bytes records = places("Office", "Lab");
    const std::string service24 = hex(Bytes(24, 0x24));

    struct Row {
        std::string request; // empty: one more line of devsim for the request before
        std::string answer;
        std::string deviceSaw; // a line of devsim, or empty
    };
    const std::vector<Row> rows = {
        // 1 ReadDBItem: the item query, then the data request, answered by an LPD job.
        {"read 0 5 8", "result 0 0102030405000000", "recv app=34 code=21 params=6400000014000500"},
        {"read 0 5 3", "result 0 010203", "recv app=34 code=21 params=6400000014000500"},
        {"read 0 9 8", "result 8 0000000000000000", "recv app=34 code=20 params=6400000014000900"},
        // 2 WriteDevconsole: the remote-control file goes out as a settings job.
        {"devconsole 0 1", "result 0", ""},
        // 3 GetDeviceStatus from the device's agent.
        {"status 0 0", "result 0 53543031", ""},
        {"status 0 2", "result 0 53543033", ""},
        {"status 0 3", "result 8 00000000", ""},
        // 4 and 5: destinations, then the fax through the spooler.
        {"dest 0 3 " + hex(records), "result 1", ""},
        {"sendfax 0 " + documentFile.string(), "result 0", ""},
        // 6 RecvPcFax: size query, the fax data by LPD with their trailer; the answer once the
        // client stored it.
        {"recvfax 0", "result 0 4 00ff1080", "recv app=35 code=16"},
        {"recvdone 0 1", "result 0", "recv app=35 code=13"},
        // 7 ManualRecvRequest.
        {"manualrecv 0", "result 0", "recv app=35 code=15"},
        // 11 without a session: no device selected.
        {"service 0 0x40 01", "result 8 01", ""},
        // 8 to 13: a service session.
        {"service-open " + std::string(kLanPrinter), "handle 1", ""},
        {"svcstatus 1", "result 0 91", "recv app=34 code=24"},
        {"service 1 0x40 0102", "result 0 0102", "recv app=34 code=40 params=0102"},
        {"svcdata 1 1 " + service24, "result 0 " + service24, ""},
        {"svcdata 1 1 " + hex(Bytes(23, 0x24)), "result 8 " + hex(Bytes(23, 0x24)), ""},
        // The data request names no item: the device sends the one of the query before.
        {"sysinfo 1 7 4", "result 0 aabbcc00", "recv app=34 code=21 params="},
        {"svcclose 1", "result 0", ""},
        // 14 GetDevInfo.
        {"info 0 4 52 42", "result 0 0badcafe", "recv app=34 code=2a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request.empty() ? row.deviceSaw : row.request);
        if (row.request.empty()) {
            EXPECT_TRUE(lan->devsim().waitForLine(row.deviceSaw, 10000));
            continue;
        }
        EXPECT_EQ(ask(c, row.request), row.answer);
        if (!row.deviceSaw.empty()) {
            EXPECT_TRUE(lan->devsim().waitForLine(row.deviceSaw, 10000));
        }
    }
    // devsim pushed every data request's data as an LPD job that the push server took.
    control("lan-silent off"); // every line devsim wrote before is read
    std::vector<std::string> pushed;
    for (const std::string& line : lan->devsim().lines()) {
        if (line.rfind("pushed ", 0) == 0) {
            pushed.push_back(line);
        }
    }
    EXPECT_EQ(pushed, (std::vector<std::string>{"pushed rmc ok", "pushed rmc ok", "pushed fax ok",
                                                "pushed rmc ok"}));
    // The data files the LAN manager received were read and deleted.
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPath(sizeof temp, temp), 0u);
    std::error_code ec;
    EXPECT_TRUE(fs::is_empty(fs::path(temp) / "Orvwork", ec)) << ec.message();

    expectJobsOfTheTable(document, records);
}

// Over the LAN the device's notices come as datagrams and jobs to the push server; lpdadmin
// hands them to linkhost, which tells the fax program or starts the capturer.
TEST_F(LanLinkTest, DeviceNoticesReachTheFaxAndScanPrograms) {
    fs::path log = installCapturer();
    ChildProcess& c = client(); // starts linkhost
    ASSERT_EQ(ask(c, std::string("open ") + kLanPrinter), "handle 0");
    auto telesend = std::make_unique<ChildProcess>("telesend_standin");
    ASSERT_TRUE(telesend->waitFor("ready", 10s));

    // Notice datagrams for the waiting fax and the push scan, a job for the send result. The
    // capturer gets the device's address and the request.
    auto control = [this](const std::string& line) { this->control(line); };
    const std::string first = raiseFaxAndScanEvents(
        control, *telesend, log, {"notice 35 02", "push-status 36 01", "notice 37 32"});
    Bytes address(16, 0);
    std::memcpy(address.data(), "127.0.0.1", 9);
    EXPECT_EQ(first.substr(0, 2), "-S");
    EXPECT_NE(first.find("PshScn_001.dat 02000000" + hex(address) + hex(kScanRequest)),
              std::string::npos)
        << first;

    // Without the fax program a waiting fax is declined at the device, over the LAN.
    PostMessage(FindWindow("TELESENDMAINR7Q", nullptr), WM_CLOSE, 0, 0);
    EXPECT_TRUE(telesend->waitExit(10s));
    control("notice 35 02");
    EXPECT_TRUE(lan->devsim().waitForLine("recv app=35 code=11", 15000));
}

TEST_F(LanLinkTest, ASilentDeviceAndAnAbsentOneAnswerNoDevice) {
    control("devinfo 34 2a 0badcafe");
    ChildProcess& c = client();
    ASSERT_EQ(ask(c, std::string("open ") + kLanPrinter), "handle 0");
    EXPECT_EQ(ask(c, "info 0 4 52 42"), "result 0 0badcafe");
    // The device hears the command and never answers: every try times out.
    control("lan-silent on");
    EXPECT_EQ(ask(c, "info 0 4 52 42", 90s), "result 1 00000000");
    control("lan-silent off");
    EXPECT_EQ(ask(c, "info 0 4 52 42"), "result 0 0badcafe");
    // The device gone (the LAN manager stays): the presence check fails, nothing is sent.
    lan->devsim().closeStdin();
    ASSERT_TRUE(lan->devsim().waitExit(10000));
    EXPECT_EQ(ask(c, "info 0 4 52 42", 90s), "result 1 00000000");
}

} // namespace
