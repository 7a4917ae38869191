// The device access object against a scripted device link: retries, list layouts, the send
// and receive paths; and received page files checked by libtiff's tools.
#include "fax/engine/fax_device.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>

#include "fax/engine/fax_document.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/fax_page_file.h"
#include "fax/engine/tests/fax_page_support.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace orvia::faxengine;

namespace orvia::faxengine::test {
namespace {

// A device link that answers from scripts and records what it was asked.
struct FakeLink {
    // A test scripts a device by filling this map; an item number that is missing makes readDBItem
    // answer 1, so an empty map is already a device that gives no answer.
    std::map<DWORD, std::vector<BYTE>> items;
    std::deque<LONG> readResults; // taken first; then 0
    // opens counts successful opens alone, while openedNames also records the attempts that fail.
    // That is what lets opens and closes be compared after a test that made an open fail.
    int opens = 0, closes = 0, reads = 0;
    std::vector<std::string> openedNames;
    std::vector<TELPLACEINFO> places;
    DWORD flags = 0;
    std::vector<BYTE> sent;
    std::vector<BYTE> waiting; // a received document
    std::vector<bool> answers; // the answers to the device: stored or not
    DWORD statusWord = 0;
    bool openFails = false;

    // The callables that capture this keep a pointer to the link, not a copy of it. The link must
    // therefore outlive any device built from the result, and a field changed later, such as
    // openFails, takes effect at the device's next call.
    DevmanApi api() {
        DevmanApi a;
        a.open = [this](const char* name) {
            openedNames.push_back(name ? name : "(none)");
            // The name is recorded before this test and the open is counted after it: a failed
            // open hands out no handle, so no close may follow it.
            if (openFails)
                return INVALID_HANDLE_VALUE;
            ++opens;
            return reinterpret_cast<HANDLE>(intptr_t(3));
        };
        a.close = [this](HANDLE) {
            ++closes;
            return LONG(0);
        };
        a.readDBItem = [this](HANDLE, DWORD item, BYTE* buffer, DWORD length) {
            ++reads;
            // A scripted nonzero result ends the read before the buffer is touched. A scripted 0
            // is used up as well, but goes on to the item lookup, so it succeeds only if the item
            // exists.
            if (!readResults.empty()) {
                LONG r = readResults.front();
                readResults.pop_front();
                if (r != 0)
                    return r;
            }
            auto it = items.find(item);
            if (it == items.end())
                return LONG(1);
            // The smaller of the two sizes is copied. A short item leaves the rest of the caller's
            // buffer as it was, and a long one is cut at the length asked for.
            std::memcpy(buffer, it->second.data(), std::min<size_t>(length, it->second.size()));
            return LONG(0);
        };
        a.getDeviceStatus = [this](HANDLE, DWORD kind, BYTE* answer) {
            // The kind asked for is added above the low 16 bits, so a test can see in answer[2]
            // which status request the device object made: kind 2 with status word 1 gives
            // 0x00020001, stored as 01 00 02 00.
            DWORD v = statusWord + kind * 0x10000;
            std::memcpy(answer, &v, 4);
            return LONG(0);
        };
        a.setFaxDest = [this](HANDLE, TELPLACEINFO* p, DWORD count, DWORD f) {
            // The records are copied because the caller's array need not live on after the call;
            // the count shows up as the size of places.
            places.assign(p, p + count);
            flags = f;
            return BOOL(TRUE);
        };
        a.sendPcFax = [this](HANDLE, BYTE* block, DWORD length) {
            sent.assign(block, block + length);
            return LONG(0);
        };
        a.recvPcFax = [this](HANDLE, BYTE* buffer, DWORD length) {
            if (waiting.empty())
                return LONG(1);
            std::memcpy(buffer, waiting.data(), std::min<size_t>(waiting.size(), length));
            DWORD n = DWORD(waiting.size());
            // The length goes behind the document area, at kReceiveCapacity, so the caller's
            // buffer needs at least four bytes more than that. It is written after the document,
            // and would replace any document bytes copied that far.
            std::memcpy(buffer + kReceiveCapacity, &n, 4);
            return LONG(0);
        };
        a.recvPcFaxDone = [this](HANDLE, BOOL stored) {
            answers.push_back(stored != FALSE);
            return LONG(0);
        };
        a.manualRecvRequest = [](HANDLE) { return LONG(0); };
        a.getDevInfo = [](HANDLE, BYTE* answer, DWORD length, BYTE app, BYTE cmd) {
            std::memset(answer, 0, length);
            // Echoing the two request bytes shows the test which request was sent. They are set
            // after the clearing, which would otherwise wipe them.
            answer[0] = app;
            answer[1] = cmd;
            return LONG(0);
        };
        return a;
    }
};

// Writes v low byte first whatever the byte order of the machine: 0x01020304 becomes 04 03 02 01.
// The caller makes sure that at + 3 lies inside the vector.
void wr(std::vector<BYTE>& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = BYTE(v >> (8 * i));
}

void put16(std::vector<BYTE>& b, size_t at, int v) {
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}

// The system item: counts of the record at 7 and a character table at 145 where code n is
// U+00n except code 0x80, which is U+00E9 (é).
std::vector<BYTE> systemItem(int entries, int groups, int members, int directory, int nameLen,
                             int numberLen, int codeType = 13) {
    // Offsets are written as 7 plus the place inside the record, so the entry count lies at byte
    // 53 and the number length at 65. The character table takes 512 bytes from 145 to 656, which
    // fits the 1024 bytes the tests read.
    std::vector<BYTE> b(1024, 0);
    put16(b, 7 + 26, codeType);
    put16(b, 7 + 46, entries);
    put16(b, 7 + 48, groups);
    put16(b, 7 + 52, members);
    put16(b, 7 + 54, directory);
    put16(b, 7 + 56, nameLen);
    put16(b, 7 + 58, numberLen);
    for (int n = 0; n < 256; ++n)
        put16(b, 145 + 2 * size_t(n), n == 0x80 ? 0xE9 : n);
    return b;
}

// The device is declared last and so destroyed first, while the link, the host and the two tables
// it was given pointers to still exist.
class DeviceTest : public ::testing::Test {
protected:
    FakeLink link;
    FaxDeviceHost host;
    std::string deviceName = "Orvia Fax"; // the setting the host reads
    std::vector<DIALENTRY> dial;
    std::vector<DIRENTRY> directory;
    std::unique_ptr<CFaxDevice> device;

    void SetUp() override {
        // The host asks for the name at each call, so a test can change or clear deviceName after
        // SetUp and the device sees the new setting.
        host.deviceName = [this] { return deviceName; };
        device = std::make_unique<CFaxDevice>(&host, link.api());
        // The device gets the addresses of the vectors themselves. Tests may therefore resize or
        // refill dial and directory later without calling SetRecords again.
        device->SetRecords(host.systemRecord, &dial, &directory);
    }
    void expectBalanced() { EXPECT_EQ(link.opens, link.closes); }
};

TEST_F(DeviceTest, ReadsAreTriedFourTimesUnlessTheDeviceIsNotThere) {
    link.items[0xE023] = systemItem(0, 0, 0, 0, 16, 40);
    BYTE buffer[1024];
    // Two busy results and then the item itself make three reads. The time is checked from below
    // only, so a slow machine cannot fail the test, but dropping the waits between the attempts
    // would.
    link.readResults = {2, 2};
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(device->ReadDBItem(0, 0xE023, sizeof buffer, buffer, nullptr));
    EXPECT_EQ(link.reads, 3);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(950));
    link.reads = 0;
    // Result 1 ends the call after one read, unlike 2, which is tried again.
    link.readResults = {1};
    EXPECT_FALSE(device->ReadDBItem(0, 0xE023, sizeof buffer, buffer, nullptr));
    EXPECT_EQ(link.reads, 1);
    EXPECT_EQ(device->GetLastResult(), 1);
    EXPECT_FALSE(device->ReadDBItem(1, 0xE023, sizeof buffer, buffer, nullptr)); // no writing
    EXPECT_EQ(device->GetLastResult(), 10);
    link.openFails = true;
    // A failed open gives 10, the same result as the refused write above, so 10 does not tell the
    // two apart.
    EXPECT_FALSE(device->ReadDBItem(0, 0xE023, sizeof buffer, buffer, "Other"));
    EXPECT_EQ(device->GetLastResult(), 10);
    link.openFails = false;
    expectBalanced();
    // The first read passed no name, so the host's setting was opened.
    EXPECT_EQ(link.openedNames.front(), "Orvia Fax");
}

// The window side tells "no answer" (the address notice of a network device) from "busy" and
// from "no device" by the result a failed character-set read leaves.
TEST_F(DeviceTest, AFailedCharsetReadLeavesTheLinksOwnResult) {
    struct Case {
        const char* name;
        std::deque<LONG> reads;
        bool openFails;
        LONG result;
    };
    const Case cases[] = {
        {"no answer", {1}, false, 1},
        {"busy every time", {2, 2, 2, 2}, false, 2},
        {"the device manager cannot be opened", {}, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.readResults = c.reads;
        link.openFails = c.openFails;
        EXPECT_FALSE(device->ReadCharsetInfo(nullptr));
        EXPECT_EQ(device->GetLastResult(), c.result);
        EXPECT_FALSE(device->ReadDeviceSettings(6, nullptr));
        // By now the script is empty and no system item exists, so the second read gets 1 even in
        // the busy case. The failed open still gives 10, because openFails stays set for the whole
        // case.
        EXPECT_EQ(device->GetLastResult(), c.result == 2 ? 1 : c.result); // scripts used up
    }
    link.openFails = false;
    link.items[0xE023] = systemItem(0, 0, 0, 0, 16, 40);
    EXPECT_TRUE(device->ReadCharsetInfo(nullptr));
    // Success must reset the stored result: the last failed case left 10 in it.
    EXPECT_EQ(device->GetLastResult(), 0);
    expectBalanced();
}

TEST_F(DeviceTest, DialListsAsTheDeviceLaysThemOut) {
    // 3 one-touch entries, 2 groups of 2 members, 2 directory entries; names 5, numbers 8.
    const int C = 3, G = 2, M = 2, D = 2, L = 6, N = 9;
    link.items[0xE023] = systemItem(C, G, M, D, L - 1, N - 1);
    // With L = 6 and N = 9 an entry takes 17 bytes, so the parts are 51 for entries, 12 for groups
    // and 22 for members. The other 28 are the three headings of 7, 6 and 9 bytes and two bytes
    // after each part: 113 in all.
    std::vector<BYTE> one(size_t(C * (L + N + 2) + G * (2 * M + 2) + M * (N + 2) + 28), 0);
    std::memcpy(one.data(), "[ONE]\r\n", 7);
    const char* names[] = {"Ren\x80", "Bob", "Ida"};
    for (int i = 0; i < C; ++i) {
        std::strcpy(reinterpret_cast<char*>(&one[7 + size_t(i) * (L + N + 2)]), names[i]);
        std::snprintf(reinterpret_cast<char*>(&one[7 + size_t(i) * (L + N + 2) + L]), N, "0%d", i);
    }
    // The group heading starts at 51 + 9 = 60: past the 7-byte heading, the three entries and the
    // two bytes that close that part.
    size_t at = size_t(C * (L + N + 2) + 9);
    std::memcpy(&one[at], "[BC]\r\n", 6);
    put16(one, at + 6, 1);
    put16(one, at + 8, 2);
    // The second group starts 2 * M + 2 = 6 bytes after the first. Its second member stays 0, and
    // the read must keep that as an empty place in the list.
    put16(one, at + 6 + 6, 3);
    // 51 + 12 + 17 = 80, the start of the member heading; the two numbers follow at 89 and 100, 11
    // bytes apart.
    at = size_t(C * (L + N + 2) + G * (2 * M + 2) + 17);
    std::memcpy(&one[at], "[BCMAN]\r\n", 9);
    std::strcpy(reinterpret_cast<char*>(&one[at + 9]), "555");
    std::strcpy(reinterpret_cast<char*>(&one[at + 9 + N + 2]), "777");
    link.items[0xE022] = one;
    // The seven heading bytes stay zero here, and the read below still succeeds: the directory's
    // heading is not checked the way that of the one-touch list is.
    std::vector<BYTE> dir(size_t(D * (L + N + 2) + 9), 0);
    std::strcpy(reinterpret_cast<char*>(&dir[7]), "Zoe");
    std::strcpy(reinterpret_cast<char*>(&dir[7 + L]), "12345678");
    link.items[0xE021] = dir;
    // The tables must have their size before the read, which fills existing places and does not
    // grow them.
    dial.resize(C);
    directory.resize(D);
    std::vector<std::pair<int, int>> steps;
    host.progress = [&](int position, int range) { steps.emplace_back(position, range); };

    ASSERT_TRUE(device->ReadDeviceSettings(8, nullptr));
    EXPECT_EQ(dial[0].name, "Ren\xC3\xA9"); // converted to the PC's characters
    EXPECT_EQ(dial[2].number, "02");
    EXPECT_EQ(dial[0].members, std::vector<std::int16_t>({1, 2}));
    // Group lists are put into the same table as the one-touch entries, by index: the second group
    // lands in dial[1] next to Bob.
    EXPECT_EQ(dial[1].members, std::vector<std::int16_t>({3, 0}));
    EXPECT_EQ(dial[1].memberNames, std::vector<std::string>({"555", "777"}));
    EXPECT_EQ(directory[0].name, "Zoe");
    EXPECT_EQ(directory[0].number, "12345678");
    // The position runs one step past the range of 2, and the pair of zeros is the closing call. A
    // progress display has to accept both.
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 2}, {0, 0}}));
    expectBalanced();

    // A list that does not begin as it should changes nothing.
    one[0] = 'X';
    link.items[0xE022] = one;
    // The entries are blanked first, as names left from the good read would hide whether the
    // refused one wrote anything.
    dial.assign(C, DIALENTRY{});
    EXPECT_FALSE(device->ReadDeviceSettings(1, nullptr));
    EXPECT_TRUE(dial[0].name.empty());
    // Fewer table entries than the device reports: refused, not overrun.
    dial.resize(1);
    EXPECT_FALSE(device->ReadDialEntries());
}

TEST_F(DeviceTest, EmptyListsNeedNoRead) {
    link.items[0xE023] = systemItem(0, 0, 0, 0, 16, 40);
    // This reads the system item, whose counts are all zero. After it the read of the lists has
    // nothing to fetch and succeeds without asking the device.
    ASSERT_TRUE(device->ReadDeviceSettings(6, nullptr));
    link.reads = 0;
    EXPECT_TRUE(device->ReadDeviceSettings(0, nullptr));
    EXPECT_EQ(link.reads, 0);
    EXPECT_FALSE(device->ReadDeviceSettings(5, nullptr));
}

TEST_F(DeviceTest, CodePages) {
    struct Case {
        int type;
        UINT ansi;
        BOOL usable;
    };
    // The answer depends on the pair, not on the type alone: 28 is refused with code page 1252 but
    // accepted with 65001.
    const Case cases[] = {{13, 1252, TRUE},  {28, 1252, FALSE}, {5, 1252, TRUE},  {0, 932, TRUE},
                          {-1, 1252, FALSE}, {50, 1252, FALSE}, {28, 65001, TRUE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(CodePageUsable(c.type, c.ansi), c.usable);
    }
}

TEST_F(DeviceTest, SendingToOneNumberAndToAList) {
    // The three members reported here are the limit for the recipients taken from a list file
    // further down.
    link.items[0xE023] = systemItem(0, 0, 3, 0, 16, 40);
    std::vector<BYTE> block(100, 0x11);
    // The flags handed to setFaxDest come out of the block itself, from the four bytes at 48.
    wr(block, 48, 5);
    UNSENDLOGRECORD job{};
    std::strcpy(job.name, "A name of twenty by");
    std::strcpy(job.recipientNumber, "0345678");
    std::strcpy(job.deviceName, "Orvia Fax 2");
    DWORD sent = 0;
    EXPECT_EQ(device->SendFax(block.data(), DWORD(block.size()), &sent, &job), 0);
    EXPECT_EQ(sent, 100u);
    ASSERT_EQ(link.places.size(), 1u);
    // The name is cut to 16 characters, which drops " by". The comparison gives the length because
    // a full field need not end in a zero.
    EXPECT_EQ(std::string(link.places[0].name, 16), "A name of twenty");
    EXPECT_STREQ(link.places[0].number, "0345678");
    EXPECT_EQ(link.flags, 5u);
    EXPECT_EQ(link.sent, block);
    // The job's own device name goes before the host's setting, which is still "Orvia Fax".
    EXPECT_EQ(link.openedNames.back(), "Orvia Fax 2");

    fs::path dir = orvia::testing::makeTempDirectory("faxsend");
    fs::path list = dir / "snd1.tmp";
    // Lines alternate between name and number. The temporary stream closes at the end of the
    // statement, so the file is complete before the send reads it; the fourth pair is one more
    // than the device takes.
    std::ofstream(list) << "One\r\n111\r\nTwo\r\n222\r\nThree\r\n333\r\nFour\r\n444\r\n";
    std::strcpy(job.listFile, list.c_str());
    EXPECT_EQ(device->SendFax(block.data(), DWORD(block.size()), &sent, &job), 0);
    ASSERT_EQ(link.places.size(), 3u); // the device's member count
    EXPECT_STREQ(link.places[2].name, "Three");
    EXPECT_STREQ(link.places[2].number, "333");
    EXPECT_FALSE(fs::exists(list)); // deleted after the send
    EXPECT_EQ(device->SendFax(block.data(), DWORD(block.size()), &sent, &job), 10); // list gone
    EXPECT_EQ(device->SendFax(nullptr, 0, &sent, &job), 10);
    expectBalanced();
}

TEST_F(DeviceTest, ReceivingTakesTheLengthFromTheBuffersEnd) {
    link.items[0xE023] = systemItem(0, 0, 0, 0, 16, 40);
    // The buffer must have the full receive size, since the length is read from behind the
    // document area.
    std::vector<BYTE> buffer(kReceiveBufferSize);
    DWORD length = 0;
    EXPECT_EQ(device->ReceiveFax(buffer.data(), &length), 1);
    link.waiting.assign(5000, 0x42);
    EXPECT_EQ(device->ReceiveFax(buffer.data(), &length), 0);
    EXPECT_EQ(length, 5000u);
    EXPECT_EQ(link.openedNames.back(), "(none)");
    // a length beyond the buffer
    DevmanApi liar = link.api();
    liar.recvPcFax = [](HANDLE, BYTE* b, DWORD) {
        DWORD n = DWORD(kReceiveCapacity + 1);
        std::memcpy(b + kReceiveCapacity, &n, 4);
        return LONG(0);
    };
    CFaxDevice other(&host, liar);
    EXPECT_EQ(other.ReceiveFax(buffer.data(), &length), 10);
    EXPECT_EQ(link.answers, std::vector<bool>{false}); // refused: the device keeps it
    // The 5000-byte receive left no answer in the list, so a good document is not confirmed by
    // ReceiveFax: the caller answers once it has stored it. A refused length is answered with
    // FALSE inside ReceiveFax.
    EXPECT_EQ(device->AnswerReceivedFax(TRUE), 0);
    EXPECT_EQ(link.answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(link.openedNames.back(), "(none)");
    expectBalanced();
}

TEST_F(DeviceTest, StatusAndInformation) {
    BYTE answer[4];
    link.statusWord = 0;
    EXPECT_TRUE(device->GetDeviceStatus(answer));
    // One set bit in the low byte is enough for GetDeviceStatus to fail with 2, though the link
    // call itself returned 0.
    link.statusWord = 0x01;
    EXPECT_FALSE(device->GetDeviceStatus(answer));
    EXPECT_EQ(device->GetLastResult(), 2);
    EXPECT_TRUE(device->GetDeviceStatus2(answer)); // no busy test
    EXPECT_EQ(answer[2], 2);
    BYTE info[12];
    EXPECT_EQ(device->GetDeviceInfo(info, nullptr), 0);
    EXPECT_EQ(info[0], 0x34);
    EXPECT_EQ(info[1], 0x2A);
    link.openFails = true;
    // A failed open is reported as 8 here, where the reads report 10.
    EXPECT_EQ(device->RequestManualReceive(nullptr), 8);
    expectBalanced();
}

TEST_F(DeviceTest, DevpickerWithoutAFaxDevice) {
    // devpicker beside the program, on a machine (this test's sysroot) with no printer.
    std::vector<unsigned> messages;
    host.showMessage = [&](unsigned id, bool) { messages.push_back(id); };
    int cursor = 0;
    // Counting up and down shows that each switch to the wait cursor was undone, also on the path
    // that finds no device.
    host.waitCursor = [&](bool on) { cursor += on ? 1 : -1; };
    // The name starts filled, so the check below proves that it is cleared.
    std::string name = "x";
    EXPECT_EQ(device->SelectFaxDevice(nullptr, &name, nullptr), 2);
    EXPECT_EQ(name, "");
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(device->SelectFaxDevice(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(device->GetInstalledFaxDeviceCount(), 0);
    deviceName.clear();
    EXPECT_EQ(device->EnsureFaxDeviceSelected(nullptr), 10);
    // Covers the calls above together: neither the failed selection nor the missing setting may
    // show a message.
    EXPECT_TRUE(messages.empty());
    // A device already chosen is written to the settings.
    std::string written;
    host.writeDeviceName = [&](const std::string& n) {
        written = n;
        return 0;
    };
    deviceName = "Orvia Fax";
    EXPECT_EQ(device->EnsureFaxDeviceSelected(nullptr), 0);
    EXPECT_EQ(written, "Orvia Fax");
    // Without a host there is no setting to ask for, and the call must fail with 10 instead of
    // using the null pointer.
    CFaxDevice orphan(nullptr, link.api());
    EXPECT_EQ(orphan.EnsureFaxDeviceSelected(nullptr), 10);
}

// Received page files: each page of a document written as a page file that libtiff reads.
TEST(ReceivedPages, PageFilesPassTiffinfoAndShowThePages) {
    fs::path dir = orvia::testing::makeTempDirectory("faxpages");
    // Different heights and patterns make a swapped or repeated page fail the pixel comparison.
    const std::vector<Bilevel> pages = {faxLikePage(1728, 100, 7), faxLikePage(1728, 80, 8)};
    fs::path doc = dir / "rx1.tif";
    for (const Bilevel& page : pages) {
        CFaxImage holder;
        holder.SetImage(dibOf(page), 200, 100, 2);
        ASSERT_TRUE(holder.StorePage(doc.c_str()));
    }
    std::vector<BYTE> bytes = readBytes(doc);
    // Naming, writing and deleting page files need neither a host nor a link, so both are left
    // empty.
    CFaxDevice device(nullptr, DevmanApi{});
    fs::path folder = dir / "R012";
    fs::create_directories(folder);
    // The offset of the first directory is stored low byte first at byte 4. The top byte is
    // widened before the shift, as an int could not hold it at bit 31.
    std::uint32_t ifd = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | std::uint32_t(bytes[7]) << 24;
    for (WORD p = 1; ifd != 0; ++p) {
        SCOPED_TRACE(p);
        std::string name = device.MakeReceivedPageName(folder.c_str(), p);
        // The folder number becomes two hexadecimal digits, so R012 gives 0C, followed by two
        // digits for the page.
        EXPECT_EQ(fs::path(name).filename(), p == 1 ? "FILE0C01.TIF" : "FILE0C02.TIF");
        FAXPAGERECORD record{bytes.data(), ifd, p, WORD(pages.size()), DWORD(bytes.size())};
        long written = device.WriteReceivedPageFile(name.c_str(), &record);
        // The strip starts at byte 290, so a longer file is one that holds picture data.
        ASSERT_GT(written, 290);
        EXPECT_EQ(written, long(fs::file_size(name)));
        const orvia::testing::RunResult info = orvia::testing::runProgram({"tiffinfo", "-D", name});
        ASSERT_EQ(info.exitCode, 0);
        const std::string& text = info.output; // standard output and error together
        EXPECT_EQ(text.find("rror"), std::string::npos) << text;
        // The pages were stored with 200 by 100, yet the page file states 203 by 98: the
        // resolution is not simply passed through.
        EXPECT_NE(text.find("Resolution: 203, 98 pixels/inch"), std::string::npos) << text;
        EXPECT_NE(text.find("Page Number: " + std::to_string(p) + "-2"), std::string::npos) << text;
        EXPECT_NE(text.find("DateTime: 20"), std::string::npos) << text;
        ASSERT_EQ(run({"tiffcp", "-c", "none", "-f", "msb2lsb", name, dir / "n.tif"}), 0);
        ASSERT_EQ(run({"tifftopnm", dir / "n.tif"}, dir / "p.pbm"), 0);
        EXPECT_TRUE(readPbm(dir / "p.pbm") == pages[p - 1]);

        // read back by the page file class
        CFaxPageFile file;
        ASSERT_TRUE(file.OpenForRead(name.c_str()));
        ASSERT_TRUE(file.ReadDirectory());
        EXPECT_EQ(file.m_values.stripOffset, 290u);
        EXPECT_EQ(file.m_values.pageNumber, p);
        std::vector<BYTE> strip(file.m_values.stripByteCount);
        EXPECT_TRUE(file.ReadStrip(strip.data(), DWORD(strip.size())));
        file.Close();

        std::uint16_t n = std::uint16_t(bytes[ifd] | bytes[ifd + 1] << 8);
        // The offset of the next directory follows the two-byte count and the 12-byte entries;
        // with 14 entries it lies 170 bytes past the start. Zero ends the loop.
        size_t next = ifd + 2 + 12 * size_t(n);
        ifd = bytes[next] | bytes[next + 1] << 8 | bytes[next + 2] << 16 |
              std::uint32_t(bytes[next + 3]) << 24;
        EXPECT_TRUE(device.DeleteReceivedPageFile(name.c_str()));
        EXPECT_FALSE(fs::exists(name));
    }
    // Page 256 needs a third hexadecimal digit, so no name is made and the caller gets an empty
    // string.
    EXPECT_EQ(device.MakeReceivedPageName(folder.c_str(), 256), "");
    EXPECT_EQ(device.MakeReceivedPageName("", 1), "");
    EXPECT_FALSE(device.DeleteReceivedPageFile(""));
    // A page whose strip lies beyond the buffer is refused.
    FAXPAGERECORD cut{bytes.data(), DWORD(bytes[4] | bytes[5] << 8u), 1, 1, 300};
    EXPECT_EQ(device.WriteReceivedPageFile((dir / "cut.tif").c_str(), &cut), -1);
}

} // namespace
} // namespace orvia::faxengine::test
