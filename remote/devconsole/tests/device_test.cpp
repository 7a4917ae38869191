// The remote control's device item link against the real device link: a program running
// CDeviceLink over unitlink, the delivered linkhost and spooler, and devsim on the USB stand-in
// with its items in a data file, and devsim on the LAN through the LAN manager. Every item kind
// reads as the file holds it, over USB and over the LAN; changed entries are written as one
// settings job and read back the same, and the file agrees; a job the device refuses leaves the
// earlier values; the journal and caller-ID list export to CSV that Python's csv module reads
// back field for field.
#include "devicelink/testing/lan_device.h"
#include "devicelink/testing/linkhost_control.h"
#include "devicelink/testing/suite_printers.h"
#include "devicelink/testing/usb_device.h"
#include "platform/spool/spooler_link.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "remote/devconsole/tests/read_text.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using orvia::devlink::testing::UsbDevice;
using orvia::testing::ChildProcess;
using namespace std::chrono_literals;

namespace {

constexpr auto kAnswer = 60s;
constexpr const char* kPrinter = orvia::devlink::testing::kUsbPrinter;

using orvia::devconsole::test::readText;

// A device with texts in code page 1252: commas and quotes inside device texts, a journal line
// with too few fields and one whose time does not parse.
const std::string kWestern = R"([system]
title = Orvalis MF4250
code-type = 13
code-page = 1252
name-length = 16
number-length = 20
one-touch = 3
broadcast = 1
members = 2
directory = 2
journal = 3
caller-id = 2
[one-touch]
0 = Office | 0123456
1 = Café | 0456
[broadcast]
0 = 257 259
[manual]
0 = 555
[directory]
0 = Zoë | 12345678
[setup]
group = Clock
item = #101 | Date&Time | 2026.12.17 09:30 | W
item = #201 | Volume | 2 | 3 | Low | Mid | High | 1 | 2 | 3 | W
group = Fax
item = #102 | Name | Büro Süd     | W
[journal]
0 = Smith, J. | 12.17 09:30 | Send | G3 | 2 | OK | 0
1 = short | 12.17 09:31 | x | y | z | w
2 = Ré "Q" | 13.40 25:00 | Recv | ECM | 1 | NG | 12
[caller-id]
0 = Bob "B" Lee | 0123 | 12.16 18:05 | Yes | New
)";

// The same kind of device with texts in code page 1251.
const std::string kCyrillic = R"([system]
code-type = 28
code-page = 1251
name-length = 16
number-length = 20
one-touch = 1
directory = 1
caller-id = 1
[one-touch]
0 = Пётр | 0123
[directory]
0 = Иван, Ольга | 0456
[setup]
group = Звук
item = #201 | Громкость | 1 | 2 | Тихо | Громко | 1 | 2 | W
[caller-id]
0 = Мария "М" | 0789 | 01.02 03:04 | Да | Новый
)";

class DevconsoleDeviceTest : public ::testing::Test {
protected:
    void start(const std::string& data) {
        orvia::testing::useFreshSysroot();
        folder = orvia::testing::makeTempDirectory("devconsole");
        dataFile = folder / "device.txt";
        device = std::make_unique<UsbDevice>("consolesim", dataFile, data);
        ASSERT_TRUE(device->ready());
        client =
            std::make_unique<ChildProcess>("devconsole_client", std::vector<std::string>{kPrinter});
        ASSERT_TRUE(client->waitFor("ready", 30s));
    }

    // The same device on the LAN: devsim's command datagrams and raw printing behind a printer
    // on a standard TCP/IP port, the LAN manager serving the device link's channel.
    void startLan(const std::string& data) {
        orvia::testing::useFreshSysroot();
        folder = orvia::testing::makeTempDirectory("devconsole-lan");
        dataFile = folder / "device.txt";
        std::ofstream(dataFile) << data;
        lan = std::make_unique<orvia::devlink::testing::LanDevice>(
            std::vector<std::string>{"--raw", "0", "--data", dataFile.string()});
        ASSERT_TRUE(lan->ready()) << "devsim or lpdadmin did not start";
        auto raw = lan->lineSeen("raw ");
        ASSERT_TRUE(raw);
        ASSERT_TRUE(
            orvia::devlink::testing::installLanPrinter("127.0.0.1", std::stoi(raw->substr(4))));
        client = std::make_unique<ChildProcess>(
            "devconsole_client", std::vector<std::string>{orvia::devlink::testing::kLanPrinter});
        ASSERT_TRUE(client->waitFor("ready", 30s));
    }

    void TearDown() override {
        client.reset();
        device.reset(); // with a USB device: also stops linkhost and the spooler
        if (lan) {
            orvia::devlink::testing::stopLinkhost();
            orvia::spool::stopSpooler();
            lan.reset();
        }
    }

    std::string ask(const std::string& command) {
        EXPECT_TRUE(client->writeLine(command));
        auto line = client->readLine(kAnswer);
        return line ? *line : "(no answer to " + command + ")";
    }

    std::vector<std::string> dump() {
        EXPECT_TRUE(client->writeLine("dump"));
        std::vector<std::string> lines;
        while (auto line = client->readLine(kAnswer)) {
            if (*line == "end")
                break;
            lines.push_back(*line);
        }
        return lines;
    }

    // The file's rows as Python's csv module reads them, one line a row, fields joined by '|'.
    std::string csvRows(const fs::path& file) {
        const char* script = "import csv,sys\n"
                             "for row in csv.reader(open(sys.argv[1], encoding='utf-8', "
                             "newline='')):\n"
                             "    print('|'.join(row))\n";
        auto r = orvia::testing::runProgram({"python3", "-c", script, file.string()});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output;
    }

    fs::path folder, dataFile;
    std::unique_ptr<UsbDevice> device;
    std::unique_ptr<ChildProcess> client;
    std::unique_ptr<orvia::devlink::testing::LanDevice> lan;
};

// What kWestern's device holds, as the client dumps it after a full read.
const std::vector<std::string> kWesternDump = {
    "sys 3 1 2 2 3 2",
    "key 0 Office|0123456|257 259|555,",
    "key 1 Caf\xC3\xA9|0456||",
    "key 2 |||",
    "dir 0 Zo\xC3\xAB|12345678",
    "dir 1 |",
    "journal 0 Smith, J.|12/17 09:30|Send|G3|2|OK|0",
    "journal 1 R\xC3\xA9 \"Q\"|?????????|Recv|ECM|1|NG|12",
    "caller 0 Bob \"B\" Lee|0123|12/16 18:05|Yes|New",
    "setup #101 Date&Time|2|0|12/17 09:30|0",
    "setup #201 Volume|0|1||0",
    "setup #102 Name|1|0|B\xC3\xBCro S\xC3\xBC"
    "d|0",
};

TEST_F(DevconsoleDeviceTest, EveryItemKindReadsAsTheDeviceKeepsIt) {
    start(kWestern);
    ASSERT_EQ(ask("read 0"), "result 1 0");
    EXPECT_EQ(dump(), kWesternDump);
    // Each item asked for over USB.
    for (const char* item : {"23e0", "22e0", "21e0", "20e0", "80e0", "d0e0"})
        EXPECT_TRUE(
            device->waitFor(std::string("recv app=34 code=28 params=640000001400") + item, 5s))
            << item;
}

// Over the LAN every item is asked with a data request, and its data come back as an LPD job
// through the LAN manager.
TEST_F(DevconsoleDeviceTest, EveryItemKindReadsOverTheLan) {
    startLan(kWestern);
    ASSERT_EQ(ask("read 0"), "result 1 0");
    EXPECT_EQ(dump(), kWesternDump);
    for (const char* item : {"23e0", "22e0", "21e0", "20e0", "80e0", "d0e0"})
        EXPECT_TRUE(lan->devsim().waitForLine(
            std::string("recv app=34 code=21 params=640000001400") + item, 5000))
            << item;
}

TEST_F(DevconsoleDeviceTest, ChangedEntriesAreWrittenAndReadBackAndARefusedWriteChangesNothing) {
    start(kWestern);
    ASSERT_EQ(ask("read 0"), "result 1 0");
    EXPECT_EQ(ask("key 2 Neu Caf\xC3\xA9 und mehr|0999"), "ok"); // cut to 16 characters
    EXPECT_EQ(ask("members 0 258 0"), "ok");
    EXPECT_EQ(ask("manual 1 777"), "ok");
    EXPECT_EQ(ask("dir 1 Ida|555"), "ok");
    EXPECT_EQ(ask("setup 201 2"), "ok");
    EXPECT_EQ(ask("setup 102 Nord"), "ok");
    EXPECT_EQ(ask("setup 101 2027.01.02 03:04"), "ok");
    EXPECT_EQ(ask("write 0"), "result 1 0 0");
    // One series each: keys, directory, setup items.
    for (int series = 0; series < 3; ++series) {
        ASSERT_TRUE(device->waitFor("settings", kAnswer));
        ASSERT_EQ(device->transcript().back(), "settings written");
    }
    EXPECT_EQ(ask("write 9"), "result 1 0 0");
    ASSERT_TRUE(device->waitFor("settings", kAnswer));
    ASSERT_EQ(device->transcript().back(), "settings written");
    ASSERT_EQ(ask("read 1"), "result 1 0");
    ASSERT_EQ(ask("read 2"), "result 1 0");
    ASSERT_EQ(ask("read 3"), "result 1 0");
    const auto after = dump();
    EXPECT_EQ(after[after.size() - 3], "setup #101 Date&Time|2|0|01/02 03:04|0");
    EXPECT_EQ(after[after.size() - 2], "setup #201 Volume|0|2||0");
    EXPECT_EQ(after.back(), "setup #102 Name|1|0|Nord|0");
    EXPECT_EQ(after[1], "key 0 Office|0123456|258 0|555,777");
    EXPECT_EQ(after[3], "key 2 Neu Caf\xC3\xA9 und meh|0999||");
    EXPECT_EQ(after[5], "dir 1 Ida|555");
    // The device's file agrees.
    const std::string file = readText(dataFile);
    EXPECT_NE(file.find("2 = Neu Caf\xC3\xA9 und meh | 0999\n"), std::string::npos) << file;
    EXPECT_NE(file.find("0 = 258 0\n"), std::string::npos) << file;
    EXPECT_NE(file.find("1 = 777\n"), std::string::npos) << file;
    EXPECT_NE(file.find("1 = Ida | 555\n"), std::string::npos) << file;
    EXPECT_NE(file.find("item = #201 | Volume | 3 |"), std::string::npos) << file;
    EXPECT_NE(file.find("item = #102 | Name | Nord | W"), std::string::npos) << file;
    EXPECT_NE(file.find("item = #101 | Date&Time | 2027.01.02 03:04 | W"), std::string::npos)
        << file;

    // A job the device refuses: it keeps every earlier value.
    ASSERT_TRUE(device->writeLine("refuse-settings on"));
    ASSERT_TRUE(device->waitFor("ok refuse-settings", 5s));
    EXPECT_EQ(ask("key 0 Other|1"), "ok");
    EXPECT_EQ(ask("write 1"), "result 1 0 0");
    EXPECT_TRUE(device->waitFor("settings refused", kAnswer));
    ASSERT_EQ(ask("read 1"), "result 1 0");
    EXPECT_EQ(dump()[1], "key 0 Office|0123456|258 0|555,777");
    EXPECT_EQ(readText(dataFile), file);
}

TEST_F(DevconsoleDeviceTest, ListsExportToCsvThatReadsBackFieldForField) {
    start(kWestern);
    ASSERT_EQ(ask("read 0"), "result 1 0");
    const fs::path journal = folder / "journal.CSV", callers = folder / "callers";
    ASSERT_EQ(ask("save 4 " + journal.string()), "result 1");
    ASSERT_EQ(ask("save 5 " + callers.string()), "result 1");
    EXPECT_EQ(csvRows(journal), "IDC_LIST_NUMBER|IDC_LIST_OTHER|IDC_LIST_START|IDC_LIST_USAGE|"
                                "IDC_LIST_MODE|IDC_LIST_PAGE|IDC_LIST_RESULT|IDC_LIST_CODE\n"
                                "\n"
                                " 1|Smith, J.|12/17 09:30|Send|G3|2|OK|0\n"
                                " 2|R\xC3\xA9 \"Q\"|?????????|Recv|ECM|1|NG|12\n");
    // Without an extension the list is text: columns padded with blanks.
    const std::string text = readText(fs::path(callers.string() + ".txt"));
    EXPECT_NE(text.find(" 1   Bob \"B\" Lee" + std::string(11, ' ') + "'0123" +
                        std::string(19, ' ') + "12/16 18:05"),
              std::string::npos)
        << text;
}

TEST_F(DevconsoleDeviceTest, TextsOfACyrillicDeviceReadAndExport) {
    start(kCyrillic);
    ASSERT_EQ(ask("read 0"), "result 1 0");
    const auto lines = dump();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "key 0 Пётр|0123||");
    EXPECT_EQ(lines[2], "dir 0 Иван, Ольга|0456");
    EXPECT_EQ(lines[3], "caller 0 Мария \"М\"|0789|01/02 03:04|Да|Новый");
    const fs::path callers = folder / "callers.csv";
    ASSERT_EQ(ask("save 5 " + callers.string()), "result 1");
    const std::string rows = csvRows(callers);
    EXPECT_NE(rows.find("\n 1|Мария \"М\"|'0789|01/02 03:04|Да|Новый\n"), std::string::npos)
        << rows;
}

} // namespace
