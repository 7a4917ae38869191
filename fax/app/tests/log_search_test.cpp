// The log search on a real database file: every result is checked against the same query run
// by the sqlite3 tool on the same file.
#include "fax/app/log_search.h"

#include "fax/app/find_command.h"
#include "fax/app/telesend_texts.h"

#include "fax/app/tests/log_view_fixture.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace orvia::faxapp {
namespace {

// Runs log searches on a real database file and compares the results with queries that the sqlite3
// tool runs on the same file. SetUp fills the log tables; a search copies the matching log rows
// into a working table, S_SENDLOG or S_RECEIVELOG, and lists them with two keys, the copy's own
// and the log row's. A further Find on the same result folder works on those copies, so the order
// of the calls within a test matters. The base fixture records the message boxes, and the last
// test drives the same search through the find command with a scripted dialog.
class LogSearchTest : public test::LogViewFixture {
protected:
    LogSearchTest() : LogViewFixture("faxsearch") {}
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        ASSERT_NO_FATAL_FAILURE(OpenLogTables());
        // The rows share values so that conditions differ in what they pick: two names are exactly
        // Ann, while Anne merely contains it, and two rows have 4 pages. The quote in O'Brien is
        // doubled for SQL.
        Sql("INSERT INTO SENDLOG (Name, [Page number], [Communication Result]) VALUES "
            "('Ann', 1, 0), ('Bob', 4, 0), ('O''Brien', 7, 2), ('Ann', 9, 2), "
            "('Carl', 4, 0), ('Anne', 12, 0);"
            "INSERT INTO RECEIVELOG ([Sender Information], [Page Number]) VALUES "
            "('x', 1), ('y', 2), ('z', 3);");
    }
    // The AutoNo column of a query, as the keys a result lists.
    std::vector<long> SqlKeys(const std::string& query) {
        // The query must select one integer column, because stol throws on a line that does not
        // start with a number. No output gives no keys, as a query without matches needs.
        std::vector<long> keys;
        std::istringstream lines(Sql(query));
        for (std::string line; std::getline(lines, line);)
            keys.push_back(std::stol(line));
        return keys;
    }
    // The log rows behind the result, in listed order, so that a comparison with an ORDER BY query
    // checks the order too.
    std::vector<long> MainKeys() const {
        std::vector<long> keys;
        for (const FoundRow& row : search.Rows())
            keys.push_back(row.mainKey);
        return keys;
    }
    // The copies' own keys in the working table. Narrowing a result changes them, unlike the main
    // keys.
    std::vector<long> Keys() const {
        std::vector<long> keys;
        for (const FoundRow& row : search.Rows())
            keys.push_back(row.key);
        return keys;
    }

    // Built after the base's connection, messages and view, which it takes, but before SetUp opens
    // the tables.
    LogSearch search{connection, messages, view};
};

// One search with up to two conditions, where an empty condition stands for none. The where text
// is appended to a SELECT as it stands, so "1" expects all log rows and "0" expects none.
struct SearchCase {
    const char* name;
    FindCondition first, second;
    const char* where; // the same conditions for sqlite3
};

TEST_F(LogSearchTest, FirstSearchCopiesWhatSqliteFinds) {
    // Two values without an operator form an inclusive range: 4 to 9 finds Bob, O'Brien, the
    // second Ann and Carl, and adding result 0 leaves Bob and Carl. A second condition without a
    // first is ignored, so that case expects all six rows.
    const SearchCase cases[] = {
        {"no conditions", {}, {}, "1"},
        {"equal text", {"Name", "Ann", "", "="}, {}, "Name = 'Ann'"},
        {"quote taken as text", {"Name", "O'Brien", "", "="}, {}, "Name = 'O''Brien'"},
        {"range", {"Page number", "4", "9", ""}, {}, "[Page number] BETWEEN 4 AND 9"},
        {"range and",
         {"Page number", "4", "9", ""},
         {"Communication Result", "0", "", "="},
         "[Page number] BETWEEN 4 AND 9 AND [Communication Result] = 0"},
        {"second without first", {}, {"Name", "Bob", "", "="}, "1"},
        {"nothing", {"Name", "Zed", "", "="}, {}, "0"},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        FindRequest request{kFolderFoundSent, {c.first, c.second, {}}};
        ASSERT_EQ(search.Search(kFolderFoundSent, BuildFindCriteria(request)), 1);
        const auto expected = SqlKeys(std::string("SELECT AutoNo FROM SENDLOG WHERE ") + c.where +
                                      " ORDER BY AutoNo;");
        EXPECT_EQ(MainKeys(), expected);
        EXPECT_EQ(connection.FoundSentCount(), long(expected.size()));
        // The working table holds the copies: their own keys, the log row's key first.
        EXPECT_EQ(Keys(), SqlKeys("SELECT AutoNo FROM S_SENDLOG ORDER BY AutoNo;"));
        EXPECT_EQ(MainKeys(), SqlKeys("SELECT send_key FROM S_SENDLOG ORDER BY AutoNo;"));
        // IS NOT also counts NULL against a value as a difference, where <> would yield NULL and
        // hide it.
        EXPECT_EQ(Sql("SELECT count(*) FROM S_SENDLOG s JOIN SENDLOG m ON s.send_key = m.AutoNo "
                      "WHERE s.Name IS NOT m.Name OR s.[Page number] IS NOT m.[Page number];"),
                  "0\n");
        // The checks above compare the whole working table with one search's result, so copies
        // left here would fail the next case.
        Sql("DELETE FROM S_SENDLOG;");
    }
}

TEST_F(LogSearchTest, LaterSearchesNarrowAndNothingKeepsTheResult) {
    // 4 to 12 pages leaves out just the first Ann, so five rows are listed.
    FindRequest pages{kFolderFoundSent, {FindCondition{"Page number", "4", "12", ""}}};
    ASSERT_EQ(search.Find(pages), 1);
    EXPECT_EQ(MainKeys(), SqlKeys("SELECT AutoNo FROM SENDLOG WHERE [Page number] >= 4 AND "
                                  "[Page number] <= 12 ORDER BY AutoNo;"));
    EXPECT_EQ(search.ShownFolder(), kFolderFoundSent);

    // Narrowing: searches the result, whose rows get new keys but keep the log row's key.
    const std::vector<long> before = Keys();
    FindRequest good{kFolderFoundSent, {FindCondition{"Communication Result", "0", "", "="}}};
    ASSERT_EQ(search.Find(good), 1);
    EXPECT_EQ(MainKeys(), SqlKeys("SELECT AutoNo FROM SENDLOG WHERE [Page number] BETWEEN 4 AND "
                                  "12 AND [Communication Result] = 0 ORDER BY AutoNo;"));
    EXPECT_EQ(MainKeys(), SqlKeys("SELECT send_key FROM S_SENDLOG ORDER BY AutoNo;"));
    // Even the lowest new key lies above the highest old one, so a key kept from the earlier
    // result cannot be mistaken for a row of the new one.
    EXPECT_GT(Keys().front(), before.back());
    EXPECT_TRUE(boxes.empty());

    // A narrowing to nothing says so and lists the result unchanged.
    const std::vector<long> kept = Keys();
    // The log does hold two rows named Ann, but the page range dropped one and the result
    // condition the other. A search that went back to the log would find them.
    FindRequest none{kFolderFoundSent, {FindCondition{"Name", "Ann", "", "="}}};
    ASSERT_EQ(search.Find(none), 1);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "No record of the faxes that meet the criteria you specified."});
    EXPECT_EQ(Keys(), kept);
    EXPECT_EQ(Keys(), SqlKeys("SELECT AutoNo FROM S_SENDLOG ORDER BY AutoNo;"));
    EXPECT_EQ(connection.FoundSentCount(), long(kept.size()));
    EXPECT_EQ(search.LastFolder(), kFolderLogRoot);
}

TEST_F(LogSearchTest, FirstSearchFindingNothingSaysSo) {
    FindRequest none{kFolderFoundReceived, {FindCondition{"Sender Information", "q", "", "="}}};
    // No sender is q, yet Find returns 1: the value does not tell whether rows were found. The box
    // and the empty list do.
    ASSERT_EQ(search.Find(none), 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(search.Rows().empty());
    EXPECT_EQ(connection.FoundReceivedCount(), 0);
}

TEST_F(LogSearchTest, RowsLeftFromAnEarlierRunAreListedAndNarrowed) {
    Sql("INSERT INTO S_RECEIVELOG (reseve_key, [Sender Information], [Page Number]) VALUES "
        "(2, 'y', 2), (3, 'z', 3);");
    // The tool wrote these rows past the connection, so the counts are taken again before they are
    // read.
    ASSERT_EQ(connection.CountRecords(kFolderAll), 1);
    ASSERT_EQ(connection.FoundReceivedCount(), 2);
    ASSERT_EQ(search.ShowResult(kFolderFoundReceived, {}), 1);
    EXPECT_EQ(MainKeys(), (std::vector<long>{2, 3}));
    FindRequest narrow{kFolderFoundReceived, {FindCondition{"Page Number", "3", "", ">="}}};
    ASSERT_EQ(search.Find(narrow), 1);
    EXPECT_EQ(MainKeys(), std::vector<long>{3});
    // Looks up a copy by its log row's key. The narrowing dropped the row with key 2, and a key
    // without a copy gives 0.
    EXPECT_EQ(search.FindResultRow(kFolderReceived, "reseve_key", 3),
              SqlKeys("SELECT AutoNo FROM S_RECEIVELOG WHERE reseve_key = 3;").at(0));
    EXPECT_EQ(search.FindResultRow(kFolderReceived, "reseve_key", 2), 0);
}

} // namespace
} // namespace orvia::faxapp

namespace orvia::faxapp {
namespace {

TEST_F(LogSearchTest, TheFindCommandSearchesFromTheLogAndNarrowsFromItsResult) {
    std::vector<std::string> dialogs;
    std::vector<int> shown;
    // The dialog hook calls whatever this holds at that moment, so each step scripts its own
    // input. It must be set before a Run that opens the dialog, since calling an empty
    // std::function throws.
    std::function<int(FindConditionSet&)> answer;
    FindCommand find{
        search, connection, TelesendText,
        FindCommandHooks{[&](const std::vector<FindColumn>& columns,
                             const std::vector<FindChoice>& choices, FindConditionSet& set) {
                             dialogs.push_back(columns[0].title + "/" + columns[5].dbName + "/" +
                                               std::to_string(choices.size()));
                             return answer(set);
                         },
                         [&](int folder) { shown.push_back(folder); }}};
    // From the Sent Log: names containing "Ann".
    answer = [](FindConditionSet& set) {
        set.rows[0].column = 0;
        set.rows[0].text = "Ann";
        set.activeRows = 1;
        return kFindButton;
    };
    // A result row left from before, with a key that no log row has. A search started from the log
    // must replace it, not narrow it.
    Sql("INSERT INTO S_SENDLOG (send_key, Name) VALUES (99, 'stale');");
    connection.CountRecords(kFolderAll);
    ASSERT_EQ(find.Run(kFolderSent), 1);
    EXPECT_EQ(dialogs.back(), "Name/Page number/13");
    EXPECT_EQ(shown, std::vector<int>{kFolderFoundSent});
    EXPECT_EQ(MainKeys(), SqlKeys("SELECT AutoNo FROM SENDLOG WHERE Name LIKE '%Ann%' ORDER BY "
                                  "AutoNo;"));
    EXPECT_EQ(Sql("SELECT count(*) FROM S_SENDLOG WHERE Name = 'stale';"), "0\n");

    // From the result folder the stored conditions come back, and a page range narrows.
    answer = [](FindConditionSet& set) {
        EXPECT_EQ(set.rows[0].text, "Ann");
        // Column 5 is the page number, as the recorded dialog shows. Of the three rows found
        // before, those with 9 and 12 pages remain.
        set.rows[0].column = 5;
        set.rows[0].countFrom = 9;
        set.rows[0].countTo = 12;
        return kFindButton;
    };
    ASSERT_EQ(find.Run(kFolderFoundSent), 1);
    EXPECT_EQ(MainKeys(), SqlKeys("SELECT AutoNo FROM SENDLOG WHERE Name LIKE '%Ann%' AND [Page "
                                  "number] BETWEEN 9 AND 12 ORDER BY AutoNo;"));

    // Cancelled: the stored conditions and the result stay.
    const std::vector<long> kept = Keys();
    answer = [](FindConditionSet& set) {
        set.rows[0].column = -1;
        return IDCANCEL;
    };
    EXPECT_EQ(find.Run(kFolderSent), 0);
    // The cancelled edit to -1 must not reach the stored set. It is read through the Sent Log
    // although the range was entered from the result folder, so both folders share one set.
    EXPECT_EQ(find.Stored(kFolderSent).rows[0].column, 5);
    EXPECT_EQ(Keys(), SqlKeys("SELECT AutoNo FROM S_SENDLOG ORDER BY AutoNo;"));
    EXPECT_EQ(Keys(), kept);
    // Other folders have no search.
    EXPECT_EQ(find.Run(kFolderLogRoot), 0);
}

} // namespace
} // namespace orvia::faxapp
