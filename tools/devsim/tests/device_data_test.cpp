// The simulated device's data file and what it makes of the jobs on its printer interface.
#include "devicelink/packet/mfpp_packet.h"
#include "platform/testing/test_support.h"
#include "tools/devsim/device_data.h"
#include "tools/devsim/print_stream.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

using orvia::devsim::Bytes;
using orvia::devsim::DeviceData;

namespace {

// The temporary stream closes at the end of its statement, so the text is complete on disk before
// load() opens it. Each call gets its own directory, so no case sees another's file.
std::optional<DeviceData> loadText(const std::string& text, std::string* problem) {
    auto path = orvia::testing::makeTempDirectory("devsimdata") / "device.txt";
    std::ofstream(path) << text;
    return DeviceData::load(path, problem);
}

TEST(DeviceData, FilesTheDeviceCannotHoldAreRefusedWithTheReason) {
    // The limits are kept small so that a case can pass them by one step: two one-touch keys (0
    // and 1), one broadcast list of two members, one directory entry, names of four characters and
    // numbers of five.
    const std::string head = "[system]\none-touch = 2\nbroadcast = 1\nmembers = 2\ndirectory = 1\n"
                             "name-length = 4\nnumber-length = 5\n";
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // Each text breaks one rule, and the reason is only a fragment to be found in the message.
    // Against the head above, key 2 is the third of two, "Abcde" has five characters for four, and
    // 123456 has six digits for five. The last case shows that 0x80000000, exactly 2 GiB, is
    // already refused.
    const Case cases[] = {
        {"no '='", head + "[one-touch]\n0 Office\n", "no '='"},
        {"23 keys", "[system]\none-touch = 23\n", "bad value for one-touch"},
        {"key beyond the count", head + "[one-touch]\n2 = A | 1\n", "beyond the count"},
        {"name longer than its field", head + "[one-touch]\n0 = Abcde | 1\n", "longer"},
        {"number longer than its field", head + "[directory]\n0 = A | 123456\n", "longer"},
        {"entry without a number", head + "[directory]\n0 = A\n", "name | number"},
        {"too many members", head + "[broadcast]\n0 = 256 257 258\n", "too many members"},
        {"member code not a number", head + "[broadcast]\n0 = 256 x\n", "bad member code"},
        {"unknown section", head + "[nonsense]\n0 = x\n", "unknown section"},
        {"UTF-8 as a device code page", "[system]\ncode-page = 65001\n", "code-page"},
        {"negative fax memory", "[system]\nfax-memory = -1\n", "bad value for fax-memory"},
        {"fax memory beyond 2 GiB", "[system]\nfax-memory = 0x80000000\n", "fax-memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_FALSE(loadText(c.text, &problem));
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
}

TEST(DeviceData, SavedDataReadsBackAndTextsTakeTheDevicesCodes) {
    std::string problem;
    // The name is given as UTF-8 bytes, and entries are left out on purpose: one-touch keys 0 and
    // 2, manual number 0 and directory entry 1 have no line.
    auto d =
        loadText("[system]\ncode-page = 1251\ncode-type = 28\none-touch = 3\nbroadcast = 1\n"
                 "members = 2\ndirectory = 2\nfax-memory = 0x123456\n"
                 "[one-touch]\n1 = \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"
                 " | 0123\n[broadcast]\n0 = 257 258\n[manual]\n1 = 99\n[directory]\n0 = Zoe | 1\n",
                 &problem);
    ASSERT_TRUE(d) << problem;
    // Иван in code page 1251: C8 E2 E0 ED.
    EXPECT_EQ(d->toDevice(d->oneTouch[1].name), Bytes({0xC8, 0xE2, 0xE0, 0xED}));
    // The array has five bytes but the width passed is eight, so the zero has to end the name.
    const BYTE back[] = {0xC8, 0xE2, 0xE0, 0xED, 0};
    EXPECT_EQ(d->fromDevice(back, 8), d->oneTouch[1].name);
    auto path = orvia::testing::makeTempDirectory("devsimsave") / "saved.txt";
    ASSERT_TRUE(d->save(path));
    auto again = DeviceData::load(path, &problem);
    ASSERT_TRUE(again) << problem;
    // Comparing all items after saving and loading shows up whatever the text form would lose.
    EXPECT_EQ(again->items(), d->items());
    // Only manual number 1 was in the file; the place before it is filled with an empty string so
    // that the index stays the key.
    EXPECT_EQ(again->manual, (std::vector<std::string>{"", "99"}));
    // The PC fax's device information: the free memory as the largest document ever and now,
    // little-endian, and both kinds of job.
    EXPECT_EQ(again->faxInfo(), Bytes({0x56, 0x34, 0x12, 0, 0x56, 0x34, 0x12, 0, 3, 0, 0, 0}));
}

// A fax job in pieces of three bytes between ordinary print data: one job with its
// destination and page; an aborted one is told as such.
TEST(PrintStream, AFaxJobInPiecesGivesItsDestinationsAndPages) {
    Bytes stream = {'%', '!', 0x1B, 'E'}; // print data before the job
    // Appends one five-byte command: ESC, two ampersands, a digit and a letter.
    auto esc = [&](char digit, char letter) {
        stream.insert(stream.end(), {0x1B, '&', '&', BYTE(digit), BYTE(letter)});
    };
    esc('0', 'A');
    esc('1', 'C');
    stream.insert(stream.end(), {3, 0, 0, 0});
    esc('0', 'B');
    Bytes block(16, 0);
    block[0] = 90;
    block[2] = 1;
    block[5] = 1; // copy flag
    stream.insert(stream.end(), block.begin(), block.end());
    // The number sits at offset 0 and the name at 74. The zeros after them are padding, which must
    // not turn up in the number or name expected below.
    Bytes entry(90, 0);
    std::memcpy(entry.data(), "0123", 4);
    std::memcpy(entry.data() + 74, "Lab", 3);
    // The entry travels substituted, so the reader has to turn it back before "0123" and "Lab" can
    // be read.
    orvia::mfpp::substituteBytes(entry.data(), entry.size());
    stream.insert(stream.end(), entry.begin(), entry.end());
    esc('0', 'C');
    Bytes page(32, 0);
    // The checks below find these again: a strip of 3 bytes, resolution code 1, coding 22 and 7
    // lines.
    page[0] = 3;
    page[4] = 1;
    page[8] = 22;
    page[10] = 7;
    stream.insert(stream.end(), page.begin(), page.end());
    // The strip holds an ESC byte on purpose. The reader must take the strip by its length, since
    // a search for the next ESC would cut it after 0xAA.
    stream.insert(stream.end(), {0xAA, 0x1B, 0xCC});
    esc('1', 'A');
    // A second job is opened and aborted at once, so it has no page.
    esc('0', 'A');
    esc('2', 'A');

    orvia::devsim::PrintStreamReader reader;
    std::vector<orvia::devsim::FaxJob> jobs;
    reader.onFax = [&](const orvia::devsim::FaxJob& job) { jobs.push_back(job); };
    // Any reported problem fails the test, which includes the ordinary print data ahead of the
    // job.
    reader.onProblem = [](const std::string& text) { ADD_FAILURE() << text; };
    // The first command starts at offset 4, so its first two bytes end one piece and its other
    // three fill the next. The stream has 184 bytes, so the last piece is a single byte and needs
    // the smaller size.
    for (size_t i = 0; i < stream.size(); i += 3)
        reader.feed(stream.data() + i, std::min<size_t>(3, stream.size() - i));
    // An aborted job is reported as well, hence two.
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(jobs[0].complete);
    EXPECT_EQ(jobs[0].copy, 1);
    ASSERT_EQ(jobs[0].destinations.size(), 1u);
    EXPECT_EQ(jobs[0].destinations[0].number, "0123");
    EXPECT_EQ(jobs[0].destinations[0].name, Bytes({'L', 'a', 'b'}));
    ASSERT_EQ(jobs[0].pages.size(), 1u);
    EXPECT_EQ(jobs[0].pages[0].lines, 7u);
    EXPECT_EQ(jobs[0].pages[0].coding, 22);
    EXPECT_EQ(jobs[0].pages[0].resolutionCode, 1);
    EXPECT_EQ(jobs[0].pages[0].strip, Bytes({0xAA, 0x1B, 0xCC}));
    EXPECT_FALSE(jobs[1].complete);
    EXPECT_TRUE(jobs[1].pages.empty());
}

} // namespace
