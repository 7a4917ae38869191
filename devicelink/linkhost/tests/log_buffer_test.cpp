// The debug log: buffering, line ends, the cut at the capacity, trimming of the log text and
// saving it.
#include "devicelink/linkhost/log_buffer.h"

#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using orvia::linkhost::LogBuffer;
using orvia::linkhost::LogText;

// append answers true when the text finds the buffer empty, so a burst of texts asks for a single
// flush; take empties the buffer and thereby arms the next request. A text that already ends in CR
// LF gains no second CR.
TEST(LogBufferTest, LineEndsBecomeCrLfAndOnlyTheFirstAppendAsksForAFlush) {
    LogBuffer log;
    EXPECT_TRUE(log.append("first\n"));
    EXPECT_FALSE(log.append("second\r\n"));
    EXPECT_FALSE(log.append("no end"));
    // Line ends are counted, not texts, so the unfinished "no end" adds nothing.
    EXPECT_EQ(log.lineCount(), 2u);
    EXPECT_EQ(log.take(), "first\r\nsecond\r\nno end");
    EXPECT_EQ(log.lineCount(), 0u);
    EXPECT_TRUE(log.append("after the flush"));
}

TEST(LogBufferTest, TextsBeyondTheCapacityAreCutKeepingTheLineEnd) {
    LogBuffer log;
    std::string line(1000, 'a');
    log.append(line + "\n");
    log.append(line + "\n");
    log.append("tail" + std::string(96, 't') + "\n"); // 41 of its bytes fit
    std::string text = log.take();
    EXPECT_EQ(text.size(), LogBuffer::kCapacity - 1);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Each long line takes 1000 + 2 bytes, so the third text starts at byte 2004.
    EXPECT_EQ(text.substr(2004, 4), "tail");

    // A full buffer takes nothing more, not even a line end.
    LogBuffer full;
    full.append(std::string(LogBuffer::kCapacity, 'x'));
    full.append("more\n");
    EXPECT_EQ(full.take(), std::string(LogBuffer::kCapacity - 1, 'x'));
}

TEST(LogBufferTest, CutNeverSplitsACharacter) {
    LogBuffer log;
    log.append(std::string(LogBuffer::kCapacity - 3, 'x'));
    log.append("\xc3\xa9\xc3\xa9"); // two two-byte characters, room for one
    // At most kCapacity - 1 bytes are held, so two are free after the x's: the first character
    // takes both and the second is left out whole.
    EXPECT_EQ(log.take(), std::string(LogBuffer::kCapacity - 3, 'x') + "\xc3\xa9");
}

TEST(LogTextTest, KeepsTheNewestTextWhenTheLimitIsReached) {
    LogText text;
    std::string line = std::string(98, 'l') + "\r\n"; // 100 bytes a line
    for (int i = 0; i < 300; ++i) {
        text.appendAtEnd(line);
    }
    EXPECT_EQ(text.text().size(), 30000u);
    text.appendAtEnd("newest\r\n");
    EXPECT_LE(text.text().size(), LogText::kLimit);
    // 300 lines of 100 bytes still stay whole. The next 8 bytes cost the older 150 lines, which
    // leaves 15000 + 8 bytes.
    EXPECT_EQ(text.text().size(), 150 * 100 + 8u);
    EXPECT_EQ(text.text().substr(text.text().size() - 8), "newest\r\n");
}

TEST(LogTextTest, DropFirstHalfOfLinesCutsAtALineStart) {
    LogText text;
    text.appendAtEnd("1\r\n2\r\n3\r\n4\r\n5");
    text.dropFirstHalfOfLines();
    // Five lines, the last without an end: 5 / 2 rounds down to 2, so "1" and "2" go.
    EXPECT_EQ(text.text(), "3\r\n4\r\n5");
}

TEST(LogSaveTest, SavingTwiceLeavesExactlyTheCurrentText) {
    auto path = (orvia::testing::makeTempDirectory("log") / "log.txt").string();
    ASSERT_TRUE(orvia::linkhost::saveLogText(path, "a much longer first text\r\n"));
    // The second text is the shorter one, so leftovers of the first would show if the file were
    // not truncated.
    ASSERT_TRUE(orvia::linkhost::saveLogText(path, "short"));
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "short");
    EXPECT_FALSE(orvia::linkhost::saveLogText("/nonexistent-folder/log.txt", "x"));
    EXPECT_EQ(orvia::linkhost::logWindowTitle(path), "ResistUnitlinkR7Q - log.txt");
    EXPECT_EQ(orvia::linkhost::logWindowTitle(""), "ResistUnitlinkR7Q - Untitled");
}

} // namespace
