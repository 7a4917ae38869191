// The device access object against the real device link: a program running CFaxDevice over
// unitlink, the delivered linkhost and spooler, and devsim on the USB stand-in with its fax data
// in a data file. The dial lists arrive as the file holds them, a sent document reaches the
// device's printer interface with its destinations and pages, and a fax the device holds
// becomes received page files that libtiff's tools read. Each test in its own machine.
#include "devicelink/testing/lan_device.h"
#include "devicelink/testing/suite_printers.h"
#include "devicelink/testing/usb_device.h"
#include "fax/engine/fax_document.h"
#include "fax/engine/tests/fax_page_support.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/testing/child_process.h"
#include "platform/testing/file_bytes.h"
#include "platform/testing/test_support.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using orvia::devlink::testing::UsbDevice;
using orvia::testing::ChildProcess;
using namespace std::chrono_literals;

namespace orvia::faxengine::test {
namespace {

constexpr auto kAnswer = 60s;
// The workers look at the outbox and at announced faxes every tenth of a second rather than
// every second: what these tests check is the device link, not the worker's pace.
constexpr const char* kBriskCycle = "cycle=100";
constexpr const char* kPrinter = orvia::devlink::testing::kUsbPrinter;

std::uint32_t rd32(const std::vector<BYTE>& b, size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// Each page's strip of a document: the bytes StripOffsets and StripByteCounts name.
std::vector<std::vector<BYTE>> strips(const std::vector<BYTE>& doc) {
    std::vector<std::vector<BYTE>> out;
    for (std::uint32_t d = rd32(doc, 4); d != 0;) {
        const size_t n = doc[d] | doc[d + 1] << 8;
        std::uint32_t offset = 0, count = 0;
        for (size_t i = 0; i < n; ++i) {
            const size_t e = d + 2 + 12 * i;
            const int tag = doc[e] | doc[e + 1] << 8;
            if (tag == 273)
                offset = rd32(doc, e + 8);
            if (tag == 279)
                count = rd32(doc, e + 8);
        }
        out.emplace_back(doc.begin() + offset, doc.begin() + offset + count);
        d = rd32(doc, d + 2 + 12 * n);
    }
    return out;
}

// The device's fax data: four one-touch keys of which the first two carry broadcast lists
// (the last with manual numbers), three directory entries; texts in code page 1252.
constexpr const char* kDeviceData = R"(# the simulated device of the fax device test
[system]
title = Orvalis MF4250
code-type = 13
code-page = 1252
name-length = 16
number-length = 40
one-touch = 4
broadcast = 2
members = 3
directory = 3
[one-touch]
0 = Office | 0123456
1 = Lab | 0456
2 = Café Röhr | 0789
[broadcast]
0 = 258 259 0
1 = 256 262 0
[manual]
0 = 555
2 = 777
[directory]
0 = Zoë | 12345678
2 = Ida | 99
[fax]
received = waiting.tif
)";

// The local time as seconds, the way sqlite3's strftime('%s') reads a local time text.
long long localSeconds() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<long long>(timegm(&local));
}

// Three faxes from three senders, one page each, as waiting0..2.tif in folder.
void storeThreeFaxes(const fs::path& folder) {
    const char* senders[] = {"North office", "South office", "Lab"};
    for (int i = 0; i < 3; ++i) {
        ReceivedDocumentInfo info{};
        info.year = 2026;
        info.month = 12;
        info.day = 18;
        info.hour = BYTE(8 + i);
        info.pages = 1;
        std::memcpy(info.sender, senders[i], std::strlen(senders[i]));
        BYTE area[44] = {};
        std::memcpy(area, &info, sizeof info);
        ASSERT_TRUE(storeFaxPages(folder / ("waiting" + std::to_string(i) + ".tif"),
                                  {faxLikePage(1728, 40 + 10 * i, unsigned(20 + i))}, area, 100));
    }
}

// The three faxes of storeThreeFaxes, received in turn: three rows, and three documents that
// libtiff's tiffinfo reads and that hold the pages the device sent.
void expectThreeFaxesLogged(const fs::path& db, const fs::path& folder) {
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT Date, [Sender Information], [Page Number], "
                                              "[Communication Result] FROM RECEIVELOG "
                                              "ORDER BY AutoNo"),
              "2026-12-18 08:00:00|North office|1|0\n"
              "2026-12-18 09:00:00|South office|1|0\n"
              "2026-12-18 10:00:00|Lab|1|0\n");
    const std::string files = orvia::db::test::sqliteTool(
        db, "SELECT [Transmission and Reception file name] FROM RECEIVELOG ORDER BY AutoNo");
    int checked = 0;
    for (size_t at = 0, end; (end = files.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string path = files.substr(at, end - at);
        SCOPED_TRACE(path);
        const auto info = orvia::testing::runProgram({"tiffinfo", "-D", path});
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
        EXPECT_EQ(strips(readBytes(path)),
                  strips(readBytes(folder / ("waiting" + std::to_string(checked) + ".tif"))));
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

// The outbox holds the forwarded copy for 0987654 on `printer`, due 7 s after the reception
// (which came between `before` and `after`, local seconds).
void expectForwardQueued(const fs::path& db, long long before, long long after,
                         const std::string& printer) {
    const std::string due = orvia::db::test::sqliteTool(
        db, "SELECT strftime('%s', [Start Date/Time]), [Recipient Telephone Number], Subject, "
            "[Device Name] FROM UNSENDLOG");
    const long long start = std::atoll(due.c_str());
    EXPECT_GE(start, before + 7) << due;
    EXPECT_LE(start, after + 7) << due;
    EXPECT_EQ(due.substr(due.find('|')), "|0987654|Forwarded fax|" + printer + "\n");
}

class FaxDeviceLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        sysroot = orvia::testing::useFreshSysroot();
        folder = orvia::testing::makeTempDirectory("faxlink");

        // A fax waiting in the device: two pages and the reception information.
        ReceivedDocumentInfo info{};
        info.year = 2026;
        info.month = 12;
        info.day = 17;
        info.hour = 9;
        info.pages = 2;
        std::memcpy(info.sender, "Remote \xE9", 8); // device code 0xE9 is é
        BYTE area[44] = {};
        std::memcpy(area, &info.year, sizeof info);
        ASSERT_TRUE(storeFaxPages(folder / "waiting.tif", received, area, 100));
        device = std::make_unique<UsbDevice>("faxsim", folder / "device.txt", kDeviceData);
        ASSERT_TRUE(device->ready());
    }

    void TearDown() override {
        client.reset();
        device.reset();
    }

    // The client, started by the first test that asks it (the tests of the worker run a program
    // of their own instead); whether it is ready.
    bool startClient() {
        if (!client) {
            client = std::make_unique<ChildProcess>("faxdevice_client");
            clientReady = client->waitFor("ready", 30s).has_value();
        }
        return clientReady;
    }

    // The client's lines up to and including its "result" line.
    std::vector<std::string> ask(const std::string& command) {
        EXPECT_TRUE(startClient());
        EXPECT_TRUE(client->writeLine(command));
        std::vector<std::string> lines;
        while (auto line = client->readLine(kAnswer)) {
            lines.push_back(*line);
            if (line->rfind("result ", 0) == 0)
                break;
        }
        return lines;
    }

    fs::path sysroot, folder;
    std::vector<Bilevel> received = {faxLikePage(1728, 90, 11), faxLikePage(1728, 70, 12)};
    std::unique_ptr<UsbDevice> device;
    std::unique_ptr<ChildProcess> client;
    bool clientReady{false};
};

TEST_F(FaxDeviceLinkTest, DialListsArriveAsTheDeviceKeepsThem) {
    const std::vector<std::string> expected = {
        "one 0 Office|0123456|258 259 0|",
        "one 1 Lab|0456|256 262 0|555,,777",
        "one 2 Caf\xC3\xA9 R\xC3\xB6hr|0789||",
        "one 3 |||",
        "dir 0 Zo\xC3\xAB|12345678",
        "dir 1 |",
        "dir 2 Ida|99",
        "result 1 0",
    };
    EXPECT_EQ(ask(std::string("lists ") + kPrinter), expected);
    // The three items, each asked over USB.
    for (const char* item : {"23e0", "22e0", "21e0"})
        EXPECT_TRUE(
            device->waitFor(std::string("recv app=34 code=28 params=640000001400") + item, 5s))
            << item;
}

TEST_F(FaxDeviceLinkTest, ASentDocumentReachesTheDeviceWithItsDestinationsAndPages) {
    const std::vector<Bilevel> pages = {faxLikePage(1728, 120, 1), faxLikePage(1728, 64, 2)};
    BYTE area[44] = {};
    std::strcpy(reinterpret_cast<char*>(area), "to send");
    const fs::path doc = folder / "tx1.tif";
    ASSERT_TRUE(storeFaxPages(doc, pages, area, 200));
    const auto docStrips = strips(readBytes(doc));
    ASSERT_EQ(docStrips.size(), 2u);
    std::string bytes, sums;
    for (size_t i = 0; i < docStrips.size(); ++i) {
        unsigned sum = 0;
        for (BYTE b : docStrips[i])
            sum += b;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", sum);
        bytes += (i ? "," : "") + std::to_string(docStrips[i].size());
        sums += (i ? "," : "") + std::string(hex);
    }
    const std::string pagePart = " pages=2 lines=120,64 bytes=" + bytes + " sums=" + sums;

    // One number: the job's name and number; the digits go in the block.
    const std::string size = std::to_string(fs::file_size(doc));
    EXPECT_EQ(ask("send " + std::string(kPrinter) + " " + doc.string() + " 0-123456 Caf\xC3\xA9"),
              std::vector<std::string>{"result 0 " + size});
    auto job = device->waitFor("faxjob", kAnswer);
    ASSERT_TRUE(job);
    EXPECT_EQ(*job, "faxjob complete dest=Caf\xC3\xA9/0-123456" + pagePart);

    // A list of four destinations on a device whose lists hold three: the first three go.
    const fs::path list = folder / "list.txt";
    std::ofstream(list) << "Office\r\n0123456\r\nLab\r\n0456\r\nZo\xC3\xAB\r\n12345678\r\n"
                           "Ida\r\n99\r\n";
    EXPECT_EQ(ask("send " + std::string(kPrinter) + " " + doc.string() + " - x " + list.string()),
              std::vector<std::string>{"result 0 " + size});
    job = device->waitFor("faxjob", kAnswer);
    ASSERT_TRUE(job);
    EXPECT_EQ(*job, "faxjob complete dest=Office/0123456;Lab/0456;Zo\xC3\xAB/12345678" + pagePart);
    EXPECT_FALSE(fs::exists(list)); // taken once sent
}

TEST_F(FaxDeviceLinkTest, AReceivedFaxBecomesPageFilesThatShowThePagesTheDeviceSent) {
    const fs::path out = folder / "R012";
    fs::create_directories(out);
    const std::vector<BYTE> waiting = readBytes(folder / "waiting.tif");
    // The device announces the fax; the device manager keeps which device it was and tells
    // the fax program, whose worker then takes the fax without naming a device.
    ASSERT_TRUE(startClient()); // its unitlink starts linkhost
    ChildProcess telesend("telesend_standin");
    ASSERT_TRUE(telesend.waitFor("ready", 10s));
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 30s)); // linkhost has the device
    ASSERT_TRUE(device->writeLine("event 35 02"));
    ASSERT_TRUE(telesend.waitFor("receive", 10s));
    const auto lines = ask("receive " + out.string());
    ASSERT_EQ(lines.size(), 3u) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(lines[2], "result 0 " + std::to_string(waiting.size()) + " 2");
    EXPECT_TRUE(device->waitFor("recv app=35 code=13", 5s)); // taken at the device
    EXPECT_EQ(readBytes(out / "rx.tif"), waiting);
    for (size_t p = 1; p <= 2; ++p) {
        SCOPED_TRACE(p);
        const fs::path page = out / (p == 1 ? "FILE0C01.TIF" : "FILE0C02.TIF");
        EXPECT_EQ(lines[p - 1], "page " + std::to_string(p) + " " + page.string() + " " +
                                    std::to_string(fs::file_size(page)));
        const auto info = orvia::testing::runProgram({"tiffinfo", "-D", page.string()});
        ASSERT_EQ(info.exitCode, 0) << info.output;
        EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Image Width: 1728 Image Length: " +
                                   std::to_string(received[p - 1].height)),
                  std::string::npos)
            << info.output;
        EXPECT_NE(info.output.find("Resolution: 203, 98 pixels/inch"), std::string::npos)
            << info.output;
        EXPECT_NE(info.output.find("Page Number: " + std::to_string(p) + "-2"), std::string::npos)
            << info.output;
        ASSERT_EQ(run({"tiffcp", "-c", "none", "-f", "msb2lsb", page.string(),
                       (folder / "n.tif").string()}),
                  0);
        ASSERT_EQ(run({"tifftopnm", (folder / "n.tif").string()}, folder / "p.pbm"), 0);
        EXPECT_TRUE(readPbm(folder / "p.pbm") == received[p - 1]);
    }
    // Nothing waits any more.
    EXPECT_EQ(ask("receive " + out.string()).back().substr(0, 9), "result 8 ");
}

// The transfer worker in a program of the fax program's shape: a queued job goes to the device
// at the first outbox poll, the device's result notice comes back through linkhost, and the
// sent log holds the row the device reported, as the sqlite3 tool reads it.
TEST_F(FaxDeviceLinkTest, TheWorkerSendsAQueuedJobAndLogsTheDevicesResult) {
    BYTE area[44] = {};
    std::strcpy(reinterpret_cast<char*>(area), "PC fax document");
    const fs::path doc = folder / "tx1.tif";
    ASSERT_TRUE(storeFaxPages(doc, {faxLikePage(1728, 80, 3)}, area, 200));
    // The device takes single-destination jobs of up to 8 MiB.
    ASSERT_TRUE(device->writeLine("devinfo 34 2a 000080000000800001000000"));
    const fs::path data = folder / "pcfax";
    ChildProcess worker("transfer_client",
                        {data.string(), kPrinter, doc.string(), "0-123456", kBriskCycle});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    const auto job = device->waitFor("faxjob", kAnswer);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->rfind("faxjob complete dest=Office/0-123456 pages=1", 0), 0u) << *job;
    // 2026-12-18 10:30:05, 75 s, 1 page, result 0, no further result.
    ASSERT_TRUE(device->writeLine("event 36 01 ea070c120a1e05004b0001000000"));
    ASSERT_TRUE(worker.waitFor("log 2 0 1", kAnswer)); // the job left the outbox
    EXPECT_EQ(orvia::db::test::sqliteTool(
                  data / "FaxLogENU.mdb",
                  "SELECT Date, Name, [Recipient Telephone Number], [Transmssion Time], "
                  "[Page number], [Communication Result] FROM SENDLOG"),
              "2026-12-18 10:30:05|Office|0-123456|1899-12-30 00:01:15|1|0\n");
    EXPECT_EQ(orvia::db::test::sqliteTool(data / "FaxLogENU.mdb", "SELECT count(*) FROM UNSENDLOG"),
              "0\n");
}

// A fax the device announces is taken by the worker, stored in the receive folder and logged.
TEST_F(FaxDeviceLinkTest, TheWorkerReceivesAnAnnouncedFaxIntoTheLogAndTheReceiveFolder) {
    const fs::path data = folder / "pcfax";
    ChildProcess worker("transfer_client", {data.string(), kPrinter, kBriskCycle});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 30s)); // linkhost has the device
    ASSERT_TRUE(device->writeLine("event 35 02"));
    ASSERT_TRUE(worker.waitFor("log 3 ", kAnswer));
    EXPECT_TRUE(device->waitFor("recv app=35 code=13", 5s)); // taken at the device
    const fs::path db = data / "FaxLogENU.mdb";
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT [Sender Information], [Page Number], "
                                              "[Communication Result], Subject FROM RECEIVELOG"),
              "Remote \xC3\xA9|2|0|Received fax\n");
    std::string path = orvia::db::test::sqliteTool(
        db, "SELECT [Transmission and Reception file name] FROM RECEIVELOG");
    ASSERT_GT(path.size(), 1u);
    path.pop_back();
    EXPECT_EQ(fs::path(path).parent_path(), data / "RECVFILE");
    const auto info = orvia::testing::runProgram({"tiffinfo", "-D", path});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
    // The pages are the device's, the private area now the stored document's text, the whole
    // in the form the send path takes.
    std::vector<BYTE> stored = readBytes(path), waiting = readBytes(folder / "waiting.tif");
    EXPECT_EQ(rd32(stored, 4), 298u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&stored[8]), "Received fax");
    EXPECT_EQ(strips(stored), strips(waiting));
}

// A busy line reported by the device (225) keeps the job for another try; the 31st busy answer
// ends it with 261. devsim answers every fax job with the busy result by itself; the worker's
// waits are cut so the 31 tries take seconds.
TEST_F(FaxDeviceLinkTest, BusyAnswersAreRetriedAndTheThirtyFirstGives261) {
    BYTE area[44] = {};
    std::strcpy(reinterpret_cast<char*>(area), "PC fax document");
    const fs::path doc = folder / "tx1.tif";
    ASSERT_TRUE(storeFaxPages(doc, {faxLikePage(1728, 40, 3)}, area, 200));
    ASSERT_TRUE(device->writeLine("devinfo 34 2a 000080000000800001000000"));
    // 2026-12-18 10:30:05, 75 s, 1 page, result 225 (busy), no further result.
    ASSERT_TRUE(device->writeLine("fax-result ea070c120a1e05004b000100e100"));
    const fs::path data = folder / "pcfax";
    ChildProcess worker("transfer_client",
                        {data.string(), kPrinter, doc.string(), "0-123456", "fast"});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    ASSERT_TRUE(worker.waitFor("log 2 0 1", 180s)); // the job left the outbox
    int jobs = 0;
    while (device->waitFor("faxjob complete", 1s))
        ++jobs;
    EXPECT_EQ(jobs, 31);
    const fs::path db = data / "FaxLogENU.mdb";
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT Name, [Communication Result] FROM SENDLOG"),
              "Office|261\n");
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT count(*) FROM UNSENDLOG"), "0\n");
}

// A job for the night waits, marked so, until its window opens, and is sent then.
TEST_F(FaxDeviceLinkTest, ANightJobWaitsForItsWindow) {
    BYTE area[44] = {};
    std::strcpy(reinterpret_cast<char*>(area), "PC fax document");
    const fs::path doc = folder / "tx1.tif";
    ASSERT_TRUE(storeFaxPages(doc, {faxLikePage(1728, 40, 3)}, area, 200));
    ASSERT_TRUE(device->writeLine("devinfo 34 2a 000080000000800001000000"));
    ASSERT_TRUE(device->writeLine("fax-result ea070c120a1e05004b0001000000"));
    const fs::path data = folder / "pcfax";
    ChildProcess worker("transfer_client",
                        {data.string(), kPrinter, doc.string(), "0-123456", "fast", "night=4"});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    const fs::path db = data / "FaxLogENU.mdb";
    const long long opens = std::atoll(
        orvia::db::test::sqliteTool(db, "SELECT strftime('%s', [Start Date/Time]) FROM UNSENDLOG")
            .c_str());
    // Well before the window: polled (at once, with the waits cut) and kept.
    EXPECT_FALSE(device->waitFor("faxjob", 1s));
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT Status FROM UNSENDLOG"), "4\n");
    ASSERT_TRUE(worker.waitFor("log 2 0 1", kAnswer));
    EXPECT_GE(localSeconds(), opens);
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT Name, [Communication Result] FROM SENDLOG"),
              "Office|0\n");
}

// A fax the worker cannot store stays at the device (which hears "not received") and is taken
// at the next notice once the receive folder takes files again.
TEST_F(FaxDeviceLinkTest, AFaxTheWorkerCannotStoreStaysAtTheDeviceUntilItCan) {
    const fs::path data = folder / "pcfax";
    fs::create_directories(data);
    std::ofstream(data / "RECVFILE") << "not a folder";
    ChildProcess worker("transfer_client", {data.string(), kPrinter, kBriskCycle});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 30s)); // linkhost has the device
    ASSERT_TRUE(device->writeLine("event 35 02"));
    ASSERT_TRUE(worker.waitFor("log 3 ", kAnswer));
    auto answer = device->waitFor("recv app=35 code=1", 10s); // 12 was the size query
    while (answer && answer->rfind("recv app=35 code=12", 0) == 0)
        answer = device->waitFor("recv app=35 code=1", 10s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->substr(0, 19), "recv app=35 code=14"); // not received: the device keeps it

    fs::remove(data / "RECVFILE");
    fs::create_directories(data / "RECVFILE");
    ASSERT_TRUE(device->writeLine("event 35 02"));
    ASSERT_TRUE(worker.waitFor("log 3 ", kAnswer));
    EXPECT_TRUE(device->waitFor("recv app=35 code=13", 10s)); // now taken
    EXPECT_EQ(orvia::db::test::sqliteTool(data / "FaxLogENU.mdb",
                                          "SELECT [Communication Result] FROM RECEIVELOG "
                                          "ORDER BY AutoNo"),
              "260\n0\n");
}

// A received fax forwarded: its copy is queued due 7 s after the reception, and goes to the
// device through the device link's fax writer with the pages the device sent.
TEST_F(FaxDeviceLinkTest, AForwardedFaxIsQueuedSevenSecondsOnAndReachesTheDevice) {
    ASSERT_TRUE(device->writeLine("devinfo 34 2a 000080000000800001000000"));
    const fs::path data = folder / "pcfax";
    ChildProcess worker("transfer_client",
                        {data.string(), kPrinter, "forward=0987654", kBriskCycle});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 30s));
    const long long before = localSeconds();
    ASSERT_TRUE(device->writeLine("event 35 02"));
    ASSERT_TRUE(worker.waitFor("log 2 ", kAnswer)); // the outbox got the job
    const long long after = localSeconds();
    expectForwardQueued(data / "FaxLogENU.mdb", before, after, kPrinter);
    const auto job = device->waitFor("faxjob", kAnswer);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->rfind("faxjob complete dest=/0987654 pages=2 lines=" +
                             std::to_string(received[0].height) + "," +
                             std::to_string(received[1].height),
                         0),
              0u)
        << *job;
}

// Three faxes the device announces one after another over USB: three rows and three documents,
// each taken at the device once stored.
TEST_F(FaxDeviceLinkTest, ThreeAnnouncedFaxesGiveThreeRowsAndThreeDocuments) {
    storeThreeFaxes(folder);
    const fs::path data = folder / "pcfax";
    ChildProcess worker("transfer_client", {data.string(), kPrinter, kBriskCycle});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 30s)); // linkhost has the device
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(device->writeLine(
            "fax-file " + (folder / ("waiting" + std::to_string(i) + ".tif")).string()));
        ASSERT_TRUE(device->writeLine("event 35 02"));
        ASSERT_TRUE(worker.waitFor("log 3 ", kAnswer));
        EXPECT_TRUE(device->waitFor("recv app=35 code=13", 10s)); // taken
    }
    expectThreeFaxesLogged(data / "FaxLogENU.mdb", folder);
}

// A worker killed while it waits for the device's result of a send the device has taken: the
// job is still in the outbox, and the restarted worker does not send it again but waits for the
// result, which the device then reports, and logs the job once with it.
TEST_F(FaxDeviceLinkTest, AWorkerKilledWhileItAwaitsTheResultDoesNotSendTheJobAgain) {
    BYTE area[44] = {};
    std::strcpy(reinterpret_cast<char*>(area), "PC fax document");
    const fs::path doc = folder / "tx1.tif";
    ASSERT_TRUE(storeFaxPages(doc, {faxLikePage(1728, 40, 3)}, area, 200));
    ASSERT_TRUE(device->writeLine("devinfo 34 2a 000080000000800001000000"));
    const fs::path data = folder / "pcfax";
    const fs::path db = data / "FaxLogENU.mdb";
    {
        ChildProcess worker("transfer_client",
                            {data.string(), kPrinter, doc.string(), "0-123456", kBriskCycle});
        ASSERT_TRUE(worker.waitFor("ready", 30s));
        ASSERT_TRUE(device->waitFor("faxjob complete", kAnswer));
        // The worker has the device link's word that the job was taken once its record says so.
        ASSERT_TRUE(orvia::testing::waitUntil([&] {
            const std::vector<BYTE> record = orvia::testing::readBytes(data / "FaxHandedOver.dat");
            return record.size() > 4 && record[4] == 2;
        }));
        worker.kill(SIGKILL); // its result never reached the worker
    }
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT count(*) FROM SENDLOG"), "0\n");
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT Name FROM UNSENDLOG"), "Office\n");

    ChildProcess worker("transfer_client", {data.string(), kPrinter, kBriskCycle});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    // The device reports the result, again until the job has left the outbox.
    bool logged = false;
    for (int i = 0; i < 20 && !logged; ++i) {
        ASSERT_TRUE(device->writeLine("event 36 01 ea070c120a1e05004b0001000000"));
        logged = worker.waitFor("log 2 0 1", 3s).has_value();
    }
    ASSERT_TRUE(logged);
    EXPECT_FALSE(device->waitFor("faxjob", 1s)) << "the job was sent again";
    EXPECT_EQ(
        orvia::db::test::sqliteTool(db, "SELECT Name, Date, [Communication Result] FROM SENDLOG"),
        "Office|2026-12-18 10:30:05|0\n");
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT count(*) FROM UNSENDLOG"), "0\n");
}

// A worker killed while it takes a fax from the device (the device hears it but does not answer):
// the fax stays at the device and the restarted worker takes it at the next announcement,
// logging it once.
TEST_F(FaxDeviceLinkTest, AWorkerKilledDuringAReceptionTakesTheFaxAfterTheRestart) {
    const fs::path data = folder / "pcfax";
    const fs::path db = data / "FaxLogENU.mdb";
    {
        ChildProcess worker("transfer_client", {data.string(), kPrinter, kBriskCycle});
        ASSERT_TRUE(worker.waitFor("ready", 30s));
        ASSERT_TRUE(device->waitFor("recv app=34 code=30", 30s)); // linkhost has the device
        ASSERT_TRUE(device->writeLine("silent on"));
        ASSERT_TRUE(device->writeLine("event 35 02"));
        ASSERT_TRUE(device->waitFor("recv app=35 ", kAnswer)); // the reception has begun
        worker.kill(SIGKILL);
    }
    ASSERT_TRUE(device->writeLine("silent off"));
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT count(*) FROM RECEIVELOG"), "0\n");

    ChildProcess worker("transfer_client", {data.string(), kPrinter, kBriskCycle});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    ASSERT_TRUE(device->writeLine("event 35 02"));
    ASSERT_TRUE(worker.waitFor("log 3 ", kAnswer));
    EXPECT_TRUE(device->waitFor("recv app=35 code=13", 10s)); // taken at the device
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT [Sender Information], [Page Number], "
                                              "[Communication Result] FROM RECEIVELOG"),
              "Remote \xC3\xA9|2|0\n");
    std::string path = orvia::db::test::sqliteTool(
        db, "SELECT [Transmission and Reception file name] FROM RECEIVELOG");
    ASSERT_GT(path.size(), 1u);
    path.pop_back();
    const auto info = orvia::testing::runProgram({"tiffinfo", "-D", path});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_EQ(strips(readBytes(path)), strips(readBytes(folder / "waiting.tif")));
}

// The worker over the LAN: devsim takes print data on its raw port and pushes its notices and
// the fax data to the push server, which the LAN manager serves. A queued job is sent and the
// device's result logged; three faxes announced one after another give three rows and three
// documents that libtiff's tiffinfo reads, each taken at the device once stored.
// devsim on the LAN with the device's fax data, the three faxes of storeThreeFaxes beside it
// (the first also the data file's), taking single-destination jobs of up to 8 MiB.
class FaxLanLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        folder = orvia::testing::makeTempDirectory("faxlan");
        storeThreeFaxes(folder);
        fs::copy_file(folder / "waiting0.tif", folder / "waiting.tif");
        const fs::path dataFile = folder / "device.txt";
        std::ofstream(dataFile) << kDeviceData;
        lan = std::make_unique<orvia::devlink::testing::LanDevice>(
            std::vector<std::string>{"--raw", "0", "--data", dataFile.string()}, true);
        ASSERT_TRUE(lan->ready());
        ASSERT_TRUE(lan->registered());
        ASSERT_TRUE(control("devinfo 34 2a 000080000000800001000000"));
    }

    bool control(const std::string& line) { return lan->devsim().control(line); }

    fs::path folder;
    std::unique_ptr<orvia::devlink::testing::LanDevice> lan;
};

TEST_F(FaxLanLinkTest, TheWorkerSendsAndReceivesOverTheLanAndLogsWhatTheDeviceReports) {
    BYTE area[44] = {};
    std::strcpy(reinterpret_cast<char*>(area), "PC fax document");
    const fs::path doc = folder / "tx1.tif";
    ASSERT_TRUE(storeFaxPages(doc, {faxLikePage(1728, 80, 3)}, area, 200));
    const fs::path data = folder / "pcfax";
    const char* printer = orvia::devlink::testing::kLanPrinter;
    ChildProcess worker("transfer_client",
                        {data.string(), printer, doc.string(), "0-123456", kBriskCycle});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    const auto job = lan->devsim().waitForLine("faxjob", 60000);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->rfind("faxjob complete dest=Office/0-123456 pages=1", 0), 0u) << *job;
    ASSERT_TRUE(control("push-status 36 01 ea070c120a1e05004b0001000000"));
    ASSERT_TRUE(worker.waitFor("log 2 0 1", kAnswer)); // the job left the outbox
    const fs::path db = data / "FaxLogENU.mdb";
    EXPECT_EQ(orvia::db::test::sqliteTool(
                  db, "SELECT Date, Name, [Recipient Telephone Number], [Page number], "
                      "[Communication Result] FROM SENDLOG"),
              "2026-12-18 10:30:05|Office|0-123456|1|0\n");

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(
            control("fax-file " + (folder / ("waiting" + std::to_string(i) + ".tif")).string()));
        ASSERT_TRUE(control("notice 35 02"));
        ASSERT_TRUE(worker.waitFor("log 3 ", kAnswer));
        EXPECT_TRUE(lan->devsim().waitForLine("recv app=35 code=13", 15000)); // taken
    }
    expectThreeFaxesLogged(db, folder);
}

// Over the LAN, a job for the night waits for its window, then every busy answer (225) keeps it
// for another try until the 31st ends it with 261; the device reports each result by a push.
TEST_F(FaxLanLinkTest, ANightJobWaitsForItsWindowAndThirtyOneBusyAnswersEndIt) {
    BYTE area[44] = {};
    std::strcpy(reinterpret_cast<char*>(area), "PC fax document");
    const fs::path doc = folder / "tx1.tif";
    ASSERT_TRUE(storeFaxPages(doc, {faxLikePage(1728, 40, 3)}, area, 200));
    const fs::path data = folder / "pcfax";
    ChildProcess worker("transfer_client", {data.string(), orvia::devlink::testing::kLanPrinter,
                                            doc.string(), "0-123456", "fast", "night=4"});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    const fs::path db = data / "FaxLogENU.mdb";
    const long long opens = std::atoll(
        orvia::db::test::sqliteTool(db, "SELECT strftime('%s', [Start Date/Time]) FROM UNSENDLOG")
            .c_str());
    EXPECT_FALSE(lan->devsim().waitForLine("faxjob", 1000));
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT Status FROM UNSENDLOG"), "4\n");
    for (int attempt = 1; attempt <= 31; ++attempt) {
        SCOPED_TRACE(attempt);
        const auto job = lan->devsim().waitForLine("faxjob", 60000);
        ASSERT_TRUE(job);
        if (attempt == 1)
            EXPECT_GE(localSeconds(), opens);
        EXPECT_EQ(job->rfind("faxjob complete dest=Office/0-123456 pages=1", 0), 0u) << *job;
        // 75 s, 1 page, result 225 (busy).
        ASSERT_TRUE(control("push-status 36 01 ea070c120a1e05004b000100e100"));
        if (attempt < 31) {
            ASSERT_TRUE(worker.waitFor("log 2 ", kAnswer)); // kept, its retry counted
        }
    }
    ASSERT_TRUE(worker.waitFor("log 2 0 1", kAnswer)); // the job left the outbox
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT Name, [Communication Result] FROM SENDLOG"),
              "Office|261\n");
    EXPECT_EQ(orvia::db::test::sqliteTool(db, "SELECT count(*) FROM UNSENDLOG"), "0\n");
}

// Over the LAN, a received fax forwarded: its copy is queued due 7 s after the reception and
// reaches the device's raw port with the pages the device pushed.
TEST_F(FaxLanLinkTest, AForwardedFaxIsQueuedSevenSecondsOnAndReachesTheDevice) {
    ASSERT_TRUE(control("fax-file " + (folder / "waiting1.tif").string()));
    const fs::path data = folder / "pcfax";
    const char* printer = orvia::devlink::testing::kLanPrinter;
    ChildProcess worker("transfer_client",
                        {data.string(), printer, "forward=0987654", kBriskCycle});
    ASSERT_TRUE(worker.waitFor("ready", 30s));
    const long long before = localSeconds();
    ASSERT_TRUE(control("notice 35 02"));
    ASSERT_TRUE(worker.waitFor("log 2 ", kAnswer)); // the outbox got the job
    const long long after = localSeconds();
    expectForwardQueued(data / "FaxLogENU.mdb", before, after, printer);
    const auto job = lan->devsim().waitForLine("faxjob", 60000);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->rfind("faxjob complete dest=/0987654 pages=1 lines=50", 0), 0u) << *job;
}

} // namespace
} // namespace orvia::faxengine::test
