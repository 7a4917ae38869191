// Saving the journal and caller-ID list: the file's name and kind, appending to a file that
// exists, entries the device never sent, and text columns.
#include "platform/testing/test_support.h"
#include "remote/devconsole/date_time.h"
#include "remote/devconsole/device_data.h"
#include "remote/devconsole/tests/read_text.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace orvia::devconsole;
namespace fs = std::filesystem;

namespace {

using orvia::devconsole::test::readText;

TEST(ListExport, NamesAppendingAndEntriesNeverSent) {
    CDeviceData data;
    std::vector<BYTE> sys(128, 0);
    sys[60] = 3; // three journal entries, one of them never sent
    ASSERT_TRUE(data.ValidateSysRecord(sys.data()));
    ASSERT_FALSE(data.AllocateData(TRUE)); // no setup block: the lists are there all the same
    auto& journal = data.GetJournal();
    ASSERT_EQ(journal.size(), 3u);
    std::time_t t = 0;
    ASSERT_TRUE(ParseDateTime("2026.03.04 09:05", t, 0));
    journal[0] = {"Ann", t, "Send", "G3", "1", "OK", "0", ""};
    journal[2] = {"Bo", kInvalidTime, "Recv", "ECM", "2", "NG", "5", ""};

    const fs::path dir = orvia::testing::makeTempDirectory("listsave");
    std::string chosen = (dir / "log").string();
    std::string offered;
    bool appendAnswer = true;
    int questions = 0;
    ListFileHost host;
    host.text = [](unsigned id) {
        return id == kJournalNameText       ? std::string("Sendebericht")
               : id == kCallDisplayNameText ? std::string("Anzeige")
                                            : std::string("Anrufer");
    };
    host.saveDialog = [&](const std::string& name) {
        offered = name;
        return chosen;
    };
    host.askAppend = [&] {
        ++questions;
        return appendAnswer;
    };
    host.iniValue = [](const char*, const char* key) {
        return std::string(key) == "IDC_LIST_OTHER" ? "Other party,120" : "";
    };
    ASSERT_TRUE(data.SaveListAs(4, host));
    EXPECT_EQ(offered, "Sendebericht"); // the string table's name
    EXPECT_EQ(questions, 0);            // a new file
    const std::string first = readText(dir / "log.txt");
    const std::string entries =
        " 1   Ann                   03/04 09:05     Send       G3          1       OK         "
        "           0\r\n"
        " 3   Bo                    ?????????       Recv       ECM         2       NG         "
        "           5\r\n";
    EXPECT_EQ(first, std::string("     Other party") + std::string(80, ' ') + "\r\n\r\n" + entries);
    // Yes to the question: the entries again, without the titles.
    chosen = (dir / "log.txt").string();
    ASSERT_TRUE(data.SaveListAs(4, host));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(readText(dir / "log.txt"), first + entries);
    // No: the file is replaced.
    appendAnswer = false;
    ASSERT_TRUE(data.SaveListAs(4, host));
    EXPECT_EQ(readText(dir / "log.txt"), first);
    // Cancelled, or another kind: nothing written.
    chosen.clear();
    EXPECT_FALSE(data.SaveListAs(4, host));
    EXPECT_FALSE(data.SaveListAs(3, host));
    data.SaveListAs(5, host);
    EXPECT_EQ(offered, "Anrufer");
    host.usesCallDisplay = true;
    data.SaveListAs(5, host);
    EXPECT_EQ(offered, "Anzeige");
    // A file that cannot be opened: the system's reason, nothing written.
    std::string error;
    host.fileError = [&](const std::string& text) { error = text; };
    chosen = (dir / "missing" / "log.txt").string();
    EXPECT_FALSE(data.SaveListAs(4, host));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// Text columns count characters: a name with a two-byte letter does not shift the next column.
TEST(ListExport, TextColumnsCountCharacters) {
    CDeviceData data;
    std::vector<BYTE> sys(128, 0);
    sys[62] = 2;
    ASSERT_TRUE(data.ValidateSysRecord(sys.data()));
    data.AllocateData(TRUE);
    std::time_t t = 0;
    ASSERT_TRUE(ParseDateTime("2026.03.04 19:05", t, 0));
    data.GetCallerIds()[0] = {"Zoë Brontë", "0123", t, "Yes", "OK"};
    data.GetCallerIds()[1] = {"Zoe Bronte", "0123", t, "Yes", "OK"};
    std::string text;
    data.FormatCallerIdText(text, FALSE, data.GetCallerIds(), TRUE, nullptr);
    const size_t lineEnd = text.find("\r\n");
    const std::string first = text.substr(0, lineEnd), second = text.substr(lineEnd + 2);
    auto characters = [](const std::string& s, size_t bytes) {
        size_t n = 0;
        for (size_t i = 0; i < bytes; ++i)
            n += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
        return n;
    };
    // Each column starts at the same character position in both lines.
    for (const char* field : {"'0123", "03/04", "Yes", "OK"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(characters(first, first.find(field)), characters(second, second.find(field)));
    }
    EXPECT_EQ(characters(first, first.find("'0123")), 27u);
}

// The short date and time of real locales, built with localedef: no year and no seconds,
// whatever conversions the locale writes its formats with (%r, %T, units after the seconds).
TEST(DeviceTimes, ShortFormsOfRealLocales) {
    const fs::path dir = orvia::testing::makeTempDirectory("locales");
    struct Case {
        const char* locale;
        const char* date; // month 3, day 4
        const char* time; // 14:05:37
    };
    const Case cases[] = {
        {"C", "03/04", "14:05"},     {"en_US", "03/04", "02:05 PM"},    {"de_DE", "04.03", "14:05"},
        {"fi_FI", "04.03", "14.05"}, {"ja_JP", "03月04日", "14時05分"}, {"hu_HU", "03-04", "14:05"},
    };
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 37;
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* previousPath = std::getenv("LOCPATH");
    setenv("LOCPATH", dir.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        std::string name = c.locale;
        if (name != "C") {
            name += ".UTF-8";
            const std::string command = "localedef -i " + std::string(c.locale) + " -f UTF-8 " +
                                        (dir / name).string() + " 2>/dev/null";
            if (std::system(command.c_str()) != 0 && !fs::exists(dir / name)) {
                ADD_FAILURE() << "localedef could not build " << name;
                continue;
            }
        }
        ASSERT_NE(std::setlocale(LC_ALL, name.c_str()), nullptr);
        EXPECT_EQ(FormatShortDateTime(t), std::string(c.date) + " " + c.time);
    }
    std::setlocale(LC_ALL, previous.c_str());
    if (previousPath)
        setenv("LOCPATH", previousPath, 1);
    else
        unsetenv("LOCPATH");
}

} // namespace
