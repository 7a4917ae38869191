// The log list's model on a real database file: the order of its rows after each sort is the
// order the sqlite3 tool gives for the same ORDER BY; cells, icons, widths and the sort state
// kept in the settings.
#include "fax/app/log_list_model.h"

#include "fax/app/log_connection.h"
#include "fax/app/telesend_texts.h"
#include "fax/app/unread_counter.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace orvia::faxapp {
namespace {

using orvia::db::test::sqliteTool;

class LogListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        mfc::setMessageBoxHook([](const mfc::MessageBoxRequest&) { return IDOK; });
        connection.OpenViewTables(true);
        ASSERT_TRUE(connection.TablesReady());
    }
    void TearDown() override { mfc::setMessageBoxHook(nullptr); }

    template <class R> long Add(int slot, const R& record) {
        CFaxLogDatabase& db = connection.Database();
        SHORT error = 0;
        return db.AddRecordOnce(slot, &record, sizeof record, &error);
    }
    int Sent() { return connection.LogSlot(0); }
    int Received() { return connection.LogSlot(1); }
    int Outbox() { return connection.LogSlot(2); }
    std::string Keys() const {
        std::string keys;
        for (const LogListRow& row : model.Rows())
            keys += std::to_string(row.key) + "\n";
        return keys;
    }
    std::string Sql(const std::string& statement) { return sqliteTool(file.string(), statement); }

    std::filesystem::path folder = orvia::testing::makeTempDirectory("faxlist");
    std::filesystem::path file = folder / "FaxLogENU.mdb";
    FaxMessages messages{TelesendText};
    orvia::testing::RecordingWindow view{"log view"};
    orvia::testing::RecordingWindow frame{"frame"};
    LogViewConnection connection{messages, folder.string(), view, frame, nullptr};
    PCFAXSETTINGS settings{};
    LogListModel model{TelesendText, LocalePictures{}, &settings};
};

TEST_F(LogListModelTest, EverySortOrdersTheRowsAsTheToolDoes) {
    constexpr int kRows = 400;
    for (int i = 0; i < kRows; ++i) {
        SENDLOGRECORD r{};
        r.date = {2020 + i % 3, 1 + i * 7 % 12, 1 + i * 13 % 28, i % 24, i * 11 % 60, i % 7};
        r.duration = {0, 0, 0, i % 2, i * 17 % 60, i * 3 % 60};
        r.pages = i * 37 % 23;
        r.result = i % 5 == 0 ? 9118 : i % 3 ? 0 : 64;
        std::snprintf(r.name, sizeof r.name, "n%05d", i * 7919 % kRows);
        ASSERT_GT(Add(Sent(), r), 0);
    }
    ASSERT_EQ(model.Fill(connection.Database(), Sent(), 8001), kRows);
    EXPECT_EQ(settings.nTreeSelItem, 8001);
    struct Case {
        int column;
        const char* orderBy;
    };
    const Case cases[] = {{0, "Name"},
                          {1, "Date"},
                          {4, "[Transmssion Time]"},
                          {5, "[Page number]"},
                          {6, "[Communication Result]"}};
    for (const Case& c : cases) {
        for (int direction : {1, 0}) {
            SCOPED_TRACE(std::string(c.orderBy) + (direction ? " ascending" : " descending"));
            // Rows that compare equal keep the order they were read in (AutoNo).
            model.ApplySort(c.column, direction);
            ASSERT_EQ(model.Fill(connection.Database(), Sent(), 8001), kRows);
            EXPECT_EQ(Keys(), Sql(std::string("SELECT AutoNo FROM SENDLOG ORDER BY ") + c.orderBy +
                                  (direction ? "" : " DESC") + ", AutoNo"));
        }
    }
    EXPECT_EQ(model.NonZeroRows(),
              std::stoi(Sql("SELECT COUNT(*) FROM SENDLOG WHERE [Communication Result] <> 0")));
}

TEST_F(LogListModelTest, EachHeaderClickFlipsTheFoldersOneDirection) {
    for (int i = 0; i < 5; ++i) {
        UNSENDLOGRECORD r{};
        r.date = r.start = {2026, 1, 1 + i, 0, 0, 0};
        r.pages = (i * 3) % 5;
        ASSERT_GT(Add(Outbox(), r), 0);
    }
    ASSERT_EQ(model.Fill(connection.Database(), Outbox(), 8003), 5);
    struct Step {
        int column;
        int direction; // after the click
        const char* orderBy;
    };
    const Step steps[] = {{4, 0, "[Page number] DESC"},
                          {4, 1, "[Page number]"},
                          {1, 0, "Date DESC"},
                          {0, 1, "Name, Date DESC"}}; // equal names keep their places
    for (const Step& s : steps) {
        SCOPED_TRACE(s.orderBy);
        model.SortByColumn(s.column);
        EXPECT_EQ(model.SortDirection(8003), s.direction);
        EXPECT_EQ(model.SortColumn(8003), s.column);
        EXPECT_EQ(Keys(), Sql(std::string("SELECT AutoNo FROM UNSENDLOG ORDER BY ") + s.orderBy +
                              ", AutoNo"));
    }
    // Another folder keeps its own state.
    EXPECT_EQ(model.SortDirection(8001), 1);
    EXPECT_EQ(model.SortColumn(8001), 1);
}

TEST_F(LogListModelTest, CellsShowTheRecordAsTheColumnsSay) {
    SENDLOGRECORD s{};
    s.date = {2026, 12, 18, 9, 5, 30};
    std::memset(s.name, 'x', sizeof s.name);
    std::memcpy(s.name + sizeof s.name - 1, "\xC3", 1); // half of a character at the end
    std::strcpy(s.recipientNumber, "0123 456");
    std::strcpy(s.subject, "first\r\nsecond");
    s.duration = {0, 0, 0, 1, 2, 3};
    s.pages = 7;
    s.result = 0x108;
    std::strcpy(s.deviceName, "Office");
    const long sentKey = Add(Sent(), s);
    ASSERT_GT(sentKey, 0);
    ASSERT_EQ(model.Fill(connection.Database(), Sent(), 8001), 1);
    // A listed row's texts are made when it is first shown, from its item.
    ASSERT_EQ(model.RowCount(), 1u);
    EXPECT_TRUE(model.RowAt(0).cells.empty());
    const std::vector<std::string> shown = model.CellsOf(0);
    const LogListRow& sent = model.Rows().at(0);
    EXPECT_EQ(sent.key, sentKey);
    EXPECT_EQ(sent.mainKey, 0);
    const std::vector<std::string> sentCells = {std::string(sizeof s.name - 1, 'x'),
                                                "12/18/2026 9:05 AM",
                                                "0123 456",
                                                "firstsecond",
                                                "01:02:03",
                                                "7   ",
                                                "Sent to the group Office"};
    EXPECT_EQ(sent.cells, sentCells);
    EXPECT_EQ(sent.image, 4);
    // The same texts as a row made from its record at once (one the worker adds).
    EXPECT_EQ(shown, sentCells);
    ASSERT_TRUE(model.AddSentRow(s, sentKey + 1));
    EXPECT_EQ(model.Rows().back().cells, sentCells);

    UNSENDLOGRECORD u{};
    u.date = {2020, 1, 1, 0, 0, 0};
    u.start = {2026, 1, 2, 23, 59, 0};
    std::strcpy(u.name, "Müller");
    u.status = 5;
    u.pages = 12345;
    ASSERT_GT(Add(Outbox(), u), 0);
    ASSERT_EQ(model.Fill(connection.Database(), Outbox(), 8003), 1);
    const std::vector<std::string> outboxCells = {
        "Müller", "1/2/2026 11:59 PM", "", "", "12345", "Waiting Retry(Night Delivery)"};
    EXPECT_EQ(model.Rows().at(0).cells, outboxCells);
    EXPECT_EQ(model.Rows().at(0).image, kOutboxRowImage);
    EXPECT_EQ(model.Rows().at(0).resultValue, 5);

    struct Status {
        int status;
        const char* text;
    };
    const Status statuses[] = {{0, "Untransmit"},
                               {2, "Untransmit(Time Specify)"},
                               {4, "Untransmit(Night Delivery)"},
                               {6, "Other"},
                               {-1, "Other"}};
    for (const Status& st : statuses)
        EXPECT_EQ(GetStatusText(TelesendText, st.status), st.text) << st.status;
}

TEST_F(LogListModelTest, ReceivedRowsShowWhetherTheyWereViewed) {
    struct Case {
        int condition;
        int result;
        int image;       // as listed
        int viewedImage; // after marking it viewed; -1: it already was
    };
    const Case cases[] = {{0, 0, 0, 1}, {0, 9118, 0, 5}, {1, 0, 1, -1}, {1, 64, 5, -1}};
    for (const Case& c : cases) {
        RECEIVELOGRECORD r{};
        r.date = {2026, 3, 1, 12, 0, 0};
        r.condition = c.condition;
        r.result = c.result;
        std::strcpy(r.senderInfo, "+49 30 1234");
        ASSERT_GT(Add(Received(), r), 0);
    }
    ASSERT_EQ(model.Fill(connection.Database(), Received(), 8002), 4);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.Rows()[i].image, cases[i].image);
        EXPECT_EQ(model.MarkViewed(int(i)), cases[i].viewedImage >= 0);
        EXPECT_EQ(model.Rows()[i].image,
                  cases[i].viewedImage >= 0 ? cases[i].viewedImage : cases[i].image);
    }
}

TEST_F(LogListModelTest, SearchResultsCarryTheirMainRowsKey) {
    S_SENDLOGRECORD found{};
    found.sendKey = 4711;
    std::strcpy(found.row.name, "found");
    const long key = Add(connection.WorkSlot(0), found);
    ASSERT_GT(key, 0);
    ASSERT_EQ(model.FillFound(connection.Database(), connection.WorkSlot(0), kFolderFoundSent), 1);
    EXPECT_EQ(model.Rows()[0].key, key);
    EXPECT_EQ(model.Rows()[0].mainKey, 4711);
    EXPECT_EQ(model.Rows()[0].cells[0], "found");
    EXPECT_EQ(model.Columns().size(), 7u);
    // A search result is not the last folder of the settings.
    EXPECT_EQ(settings.nTreeSelItem, 0);
}

TEST_F(LogListModelTest, AnEmptyTableOrAFailedReadListsNothing) {
    EXPECT_EQ(model.Fill(connection.Database(), Received(), 8002), 0);
    EXPECT_TRUE(model.Rows().empty());
    EXPECT_EQ(model.Fill(connection.Database(), 99, 8001), -1);
    EXPECT_TRUE(model.Rows().empty());
    EXPECT_EQ(model.Fill(connection.Database(), Sent(), 8000), -1);
    EXPECT_TRUE(model.Rows().empty());
}

TEST_F(LogListModelTest, RowsAddedLaterStayAtTheEndUntilTheNextSort) {
    for (int day : {5, 1}) {
        SENDLOGRECORD r{};
        r.date = {2026, 1, day, 0, 0, 0};
        ASSERT_GT(Add(Sent(), r), 0);
    }
    ASSERT_EQ(model.Fill(connection.Database(), Sent(), 8001), 2);
    SENDLOGRECORD early{};
    early.date = {2000, 1, 1, 0, 0, 0};
    EXPECT_TRUE(model.AddSentRow(early, 99));
    EXPECT_FALSE(model.AddOutboxRow(UNSENDLOGRECORD{}, 100)); // not the folder shown
    EXPECT_EQ(Keys(), "2\n1\n99\n");
    model.ApplySort(1, 1);
    EXPECT_EQ(Keys(), "99\n2\n1\n");
}

struct SortStateCase {
    int treeSel, sort, sortField;
    int folder, direction, column; // the folder's state afterwards
    int treeSelAfter;
};

TEST(LogListSortState, TheLastFolderAloneTakesTheSavedState) {
    const SortStateCase cases[] = {
        {8002, 1, 3, 8002, 0, 3, 8002}, {8001, 0, 5, 8001, 1, 5, 8001},
        {8003, 0, 0, 8002, 1, 1, 8003}, // the others keep date, ascending
        {8019, 1, 4, 8019, 1, 1, 8000}, // a search result is replaced by the root
        {0, 1, 4, 8001, 1, 1, 8000},
    };
    for (const SortStateCase& c : cases) {
        SCOPED_TRACE(c.treeSel);
        PCFAXSETTINGS settings{};
        settings.nTreeSelItem = c.treeSel;
        settings.nSort = c.sort;
        settings.nSortField = c.sortField;
        LogListModel model(TelesendText, {}, &settings);
        model.InitSortState();
        EXPECT_EQ(model.SortDirection(c.folder), c.direction);
        EXPECT_EQ(model.SortColumn(c.folder), c.column);
        EXPECT_EQ(settings.nTreeSelItem, c.treeSelAfter);
    }
}

TEST(LogListWidths, StoredWidthsOrHeaderDefaultsAndTheirSaving) {
    orvia::testing::useFreshSysroot();
    FaxSettingsStore store;
    PCFAXSETTINGS* settings = store.LoadSettings();
    settings->nSndColWidth[1] = 150;
    settings->nRcvColWidth[5] = 33;
    LogListModel model(TelesendText, {}, settings);
    model.LoadColumnWidths();
    EXPECT_EQ(model.Widths(8001), (std::vector<int>{100, 150, 100, 100, 70, 70, 370}));
    EXPECT_EQ(model.Widths(8021), (std::vector<int>{100, 120, 100, 100, 70, 33}));
    EXPECT_EQ(model.Widths(8003), (std::vector<int>{100, 120, 100, 100, 70, 80}));
    EXPECT_TRUE(model.Widths(8000).empty());
    model.SaveColumnWidths(8020, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(model.Widths(8003), (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // Closed on the root: nothing is written.
    settings->nTreeSelItem = 8000;
    EXPECT_EQ(model.SaveLogSettings(store), 0);
    FaxSettingsStore before;
    EXPECT_EQ(before.LoadSettings()->nUnsndColWidth[0], 0);

    // Closed on the outbox after a click: its state and every width are written.
    settings->nTreeSelItem = 8003;
    settings->nSort = 1;
    settings->nSortField = 4;
    model.InitSortState();
    EXPECT_EQ(model.SaveLogSettings(store), 0);
    FaxSettingsStore after;
    const PCFAXSETTINGS* read = after.LoadSettings();
    EXPECT_EQ(read->nTreeSelItem, 8003);
    EXPECT_EQ(read->nSort, 1);
    EXPECT_EQ(read->nSortField, 4);
    EXPECT_EQ(read->nUnsndColWidth[5], 6);
    EXPECT_EQ(read->nSndColWidth[1], 150);
    EXPECT_EQ(read->nSndColWidth[0], 100);
    EXPECT_EQ(read->nRcvColWidth[5], 33);
}

TEST(UnreadCount, NoticesCountUpAndDownButNeverBelowZero) {
    struct Step {
        int notice;
        long count;
        const char* label;
    };
    const Step steps[] = {{1, 1, "Received Log (1)"}, {5, 2, "Received Log (2)"},
                          {0, 1, "Received Log (1)"}, {0, 0, "Received Log"},
                          {0, 0, "Received Log"},     {1, 1, "Received Log (1)"}};
    UnreadCounter counter;
    for (const Step& s : steps) {
        counter.OnReceptionNotice(s.notice);
        EXPECT_EQ(counter.Count(), s.count);
        EXPECT_EQ(counter.ShowsNewFaxIcon(), s.count > 0);
        EXPECT_EQ(CountedLabel("Received Log", counter.Count()), s.label);
    }
}

TEST(LogColumns, HeadersGiveTitleAndDefaultWidth) {
    EXPECT_EQ(ColumnTitle(TelesendText(8107)), "Communication Result");
    EXPECT_EQ(ColumnDefaultWidth(TelesendText(8107)), 370);
    EXPECT_EQ(ColumnDefaultWidth("No width"), 0);
    EXPECT_EQ(ColumnsOf(8021).size(), 6u);
    EXPECT_EQ(ColumnsOf(8018).size(), 0u);
    EXPECT_EQ(ColumnsOf(8001)[4].kind, std::uint32_t(kKindTime));
}

} // namespace
} // namespace orvia::faxapp
