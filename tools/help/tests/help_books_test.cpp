// Every help topic the programs and the driver open by context number, in the book of the help
// file they open: its index names the topic, its page exists and holds the topic's anchor, and
// the contents page links it. The books are the ones the build made in its program folder.
#include "platform/mfc/help_book.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string textOf(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Book {
    const char* file;
    std::vector<std::uint32_t> topics;
};

// The contexts as the programs ask for them.
const Book kBooks[] = {
    // The driver's pages and dialogs by template, and the contexts of its help-id table; topic
    // 1 is the one docshow's "-prndrv" opens, 645 the topic of a control the table lacks.
    {"drvhelpnt.chm", {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,
                       16,  17,  18,  19,  20,  21,  22,  23,  25,  31,  501, 502, 503, 504, 505,
                       506, 507, 508, 509, 510, 511, 512, 513, 514, 515, 516, 517, 518, 519, 520,
                       521, 522, 523, 524, 525, 526, 527, 528, 529, 551, 552, 553, 570, 645}},
    // The Viewer: its help topic command, and its dialogs' F1 (0x20000 + template).
    {"Viewer.chm",
     {1053, 0x20000 + 133, 0x20000 + 139, 0x20000 + 149, 0x20000 + 160, 0x20000 + 217,
      0x20000 + 218, 0x20000 + 219}},
    // The suite's book: the scanner source (10012), the launcher (10050, 0x20003), the scan
    // application (0x20002), the remote control (0x20004), the settings program (10048) and
    // the fax program's windows and dialogs.
    {"Orvia.chm",
     {10012, 10048, 10050, 0x20002, 0x20003, 0x20004, 0x20082, 0x20000 + 7900, 0x20000 + 7902,
      0x20000 + 7903, 0x20000 + 7003, 0x20000 + 7004, 0x2001E, 0x2001F, 0x20020, 0x200BB, 0x200D4}},
    // The programs that open their help at its contents.
    {"Statwatch.chm", {}},
    {"Statlist.chm", {}},
    {"sitecfg.HLP", {}},
};

TEST(HelpBooks, EveryTopicTheProgramsOpenHasItsPageAndAnchor) {
    const fs::path bin = orvia::testing::binDirectory();
    for (const Book& b : kBooks) {
        SCOPED_TRACE(b.file);
        const auto book = orvia::mfc::readHelpBook(bin / b.file);
        ASSERT_TRUE(book.has_value());
        EXPECT_FALSE(book->title.empty());
        const std::string contents = textOf(book->folder / book->contents);
        ASSERT_FALSE(contents.empty()) << book->contents;
        for (std::uint32_t context : b.topics) {
            SCOPED_TRACE(context);
            const auto topic = book->topics.find(context);
            ASSERT_NE(topic, book->topics.end());
            EXPECT_FALSE(topic->second.text.empty());
            const std::string& page = topic->second.page;
            const std::size_t hash = page.find('#');
            ASSERT_NE(hash, std::string::npos) << page;
            const std::string html = textOf(book->folder / page.substr(0, hash));
            EXPECT_NE(html.find("id=\"" + page.substr(hash + 1) + "\""), std::string::npos) << page;
            EXPECT_NE(contents.find("href=\"" + fs::path(page).filename().string() + "\""),
                      std::string::npos)
                << page;
            const std::string url = orvia::mfc::helpTopicUrl(*book, context);
            EXPECT_EQ(url.substr(url.size() - (page.size() - hash)), page.substr(hash)) << url;
        }
    }
}

} // namespace
