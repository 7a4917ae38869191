// The relay's event log: newest first, at most 50 lines.
#include "monitor/alertsvc/event_log.h"

#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <sstream>

using namespace orvia::monitor::relay;

namespace {

std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        // EXPECT_NE does not end the function. Without this break, npos + 2 would wrap to 1 and
        // the scan would start again near the front.
        if (end == std::string::npos) {
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

} // namespace

TEST(EventLog, NewLineFirstAndFiftyAtMost) {
    auto dir = orvia::testing::makeTempDirectory("eventlog");
    // expectedLines counts the new entry too. The second case expects blank lines to vanish and a
    // bare LF to end a line, leaving the entry, a and b; the last expects 600 x's to come back as
    // two lines, the first of 511.
    struct Case {
        std::string old;
        std::size_t expectedLines;
        std::string secondLine;
    } cases[] = {
        {"", 1, ""},
        {"a\r\n\r\n\nb\n", 3, "a"},
        {[] {
             std::string s;
             // With the new entry on top, only 49 of these 60 lines can stay, and old 0 must come
             // right after the entry.
             for (int i = 0; i < 60; ++i) {
                 s += "old " + std::to_string(i) + "\r\n";
             }
             return s;
         }(),
         50, "old 0"},
        {std::string(600, 'x') + "\r\n", 3, std::string(511, 'x')},
    };
    for (const Case& c : cases) {
        auto file = dir / "Event.log";
        // The cases share one file name. An empty old text leaves no file at all, so the first
        // case tests creation.
        std::filesystem::remove(file);
        if (!c.old.empty()) {
            std::ofstream(file, std::ios::binary) << c.old;
        }
        writeEventLog(file, Event::UdpBind, 7);
        auto got = lines(file);
        ASSERT_EQ(got.size(), c.expectedLines);
        EXPECT_TRUE(std::regex_match(
            got[0],
            std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d , \[Event\]:UDP socket bind error )"
                       R"(, \[IP Address\]:--, \[Retry count\]:7)")))
            << got[0];
        if (!c.secondLine.empty()) {
            EXPECT_EQ(got[1], c.secondLine);
        }
    }
}
