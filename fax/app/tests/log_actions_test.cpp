// The log view's record actions on a real database file and real document files: what sqlite3
// sees of the tables afterwards, which files are left, and which boxes were shown.
#include "fax/app/log_actions.h"

#include "fax/app/log_drag_data.h"
#include "fax/app/telesend_texts.h"
#include "fax/app/tests/log_view_fixture.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace orvia::faxapp {
namespace {

namespace fs = std::filesystem;

// The fixture wires the real actions, search and list model to the test database and replaces the
// program's windows by hooks that record their calls. Members are built in the order declared, so
// actions stays last: it takes references to the ones before it.
class LogActionsTest : public test::LogViewFixture {
protected:
    LogActionsTest() : LogViewFixture("faxactions") {}
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        ASSERT_NO_FATAL_FAILURE(OpenLogTables());
    }
    // The content does not matter, as the tests ask only whether the file is still there.
    std::string Doc(const std::string& name) {
        const fs::path p = folder / name;
        std::ofstream(p) << "II*";
        return p.string();
    }
    bool Exists(const std::string& path) const { return fs::exists(path); }
    // Does what opening a folder does: the selection is dropped, since its numbers belong to the
    // old rows, and the model is filled from the log table or, for a result folder, from the work
    // table. A failed ASSERT here leaves only this helper, so the test itself goes on.
    void Show(int shown) {
        selection = SelectedRows();
        if (IsFoundFolder(shown)) {
            const int index = shown == kFolderFoundSent ? 0 : shown == kFolderFoundOutbox ? 2 : 1;
            connection.CountRecords(kFolderAll);
            ASSERT_GE(model.FillFound(connection.Database(), connection.WorkSlot(index), shown), 0);
        } else {
            const int index = shown == kFolderSent ? 0 : shown == kFolderReceived ? 1 : 2;
            ASSERT_GE(model.Fill(connection.Database(), connection.LogSlot(index), shown), 0);
        }
        // Rows are numbered after this sort, so the numbers given to Select follow the first
        // column, not the order of insertion.
        model.ApplySort(0, 1); // by the first column, rising
    }
    // Adds to the selection; Show is what empties it.
    void Select(std::initializer_list<int> rows) {
        for (int r : rows)
            selection.SetSelected(r, true);
    }
    // A request without conditions finds every row, so the result table starts as a full copy of
    // the log. Tests on mirror rows need this call before they show or change a result.
    void Search(int resultFolder) {
        FindRequest all{resultFolder, {}};
        ASSERT_EQ(search.Find(all), 1);
    }

    LogSearch search{connection, messages, view};
    PCFAXSETTINGS settings{};
    LogListModel model{TelesendText, LocalePictures{}, &settings};
    SelectedRows selection;
    std::vector<std::string> questions;
    // Answers to the question hook, used from the front, one for each question.
    std::vector<int> answers;
    // Lowered by one at each call of the hook but not below 0.
    int unread{0};
    std::set<std::string> beingSent; // by the first cell
    // Result folders the tree was told to drop, in order.
    std::vector<int> removedFolders;
    std::vector<std::vector<BYTE>> clipboard;
    LogRecordActions actions{connection,
                             model,
                             search,
                             selection,
                             messages,
                             view,
                             LocalePictures{},
                             LogActionHooks{
                                 [this](const std::string& q) {
                                     questions.push_back(q);
                                     // A question the test did not expect is answered with cancel,
                                     // so it shows up as rows left over instead of deleting more.
                                     if (answers.empty())
                                         return IDCANCEL;
                                     const int a = answers.front();
                                     answers.erase(answers.begin());
                                     return a;
                                 },
                                 [this](int row) {
                                     // The row number refers to the rows the model holds at the
                                     // moment of the call, which shift as rows are deleted.
                                     return beingSent.count(
                                                model.Rows()[std::size_t(row)].cells[0]) > 0;
                                 },
                                 [this](int f) { removedFolders.push_back(f); },
                                 [this] { unread = unread > 0 ? unread - 1 : 0; },
                                 [this](const std::vector<BYTE>& d) { clipboard.push_back(d); },
                                 {},
                             }};
};

TEST_F(LogActionsTest, ADocumentGoesWithItsRowOnlyWhenNoOtherRowNamesIt) {
    const std::string shared = Doc("shared.tif"), alone = Doc("alone.tif"), rx = Doc("rx.tif"),
                      queued = Doc("queued.tif");
    // Two rows name the shared file, s1 in the sent log and o1 in the outbox, so the search for
    // other users of a file has to cross tables.
    Sql("INSERT INTO SENDLOG (Name, [Transmission and Reception file name]) VALUES "
        "('s1', '" +
        shared + "'), ('s2', '" + alone +
        "');"
        "INSERT INTO UNSENDLOG (Name, [Transmission and Reception file name]) VALUES "
        "('o1', '" +
        shared + "'), ('o2', '" + queued +
        "');"
        "INSERT INTO RECEIVELOG ([Sender Information], [Transmission and Reception file name], "
        "[Reception Condition]) VALUES ('r1', '" +
        rx + "', 1);");
    struct Case {
        const char* name;
        int folder;
        const char* table;
        const char* rowName; // the row deleted, by its name column
        std::string document;
        bool documentGoes;
    };
    // The cases build on each other and their order matters. Deleting s1 leaves the shared file
    // because o1 still names it; when o1 goes later, no row is left and the file goes too.
    const Case cases[] = {
        {"sent row whose file a job still uses", kFolderSent, "SENDLOG", "s1", shared, false},
        {"sent row alone with its file", kFolderSent, "SENDLOG", "s2", alone, true},
        {"job alone with its file", kFolderOutbox, "UNSENDLOG", "o2", queued, true},
        {"last row of the shared file", kFolderOutbox, "UNSENDLOG", "o1", shared, true},
        {"received row", kFolderReceived, "RECEIVELOG", "r1", rx, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.folder);
        const std::string column = c.folder == kFolderReceived ? "[Sender Information]" : "Name";
        // The row is looked up by name because its number changes as earlier cases delete rows.
        for (int i = 0; i < int(model.Rows().size()); ++i)
            if (model.Rows()[std::size_t(i)].cells[0] == c.rowName)
                Select({i});
        actions.DeleteSelected(true, true);
        // One selected row is confirmed in a message box; several rows are asked about through the
        // question hook instead.
        EXPECT_EQ(boxes.back(), "Delete the selected log entry?");
        EXPECT_EQ(Sql("SELECT count(*) FROM " + std::string(c.table) + " WHERE " + column + " = '" +
                      c.rowName + "';"),
                  "0\n");
        EXPECT_EQ(Exists(c.document), !c.documentGoes);
    }
}

TEST_F(LogActionsTest, MirrorRowsGoWithTheirRowsBothWays) {
    Sql("INSERT INTO SENDLOG (Name) VALUES ('a'), ('b'), ('c');");
    Search(kFolderFoundSent);
    // From the result folder: the result row and the log row.
    Show(kFolderFoundSent);
    // Row 0 is "a". It is deleted in the result folder, and the sent log must lose it as well.
    Select({0});
    actions.DeleteSelected(false, false);
    EXPECT_EQ(Sql("SELECT Name FROM SENDLOG ORDER BY AutoNo;"), "b\nc\n");
    EXPECT_EQ(Sql("SELECT Name FROM S_SENDLOG ORDER BY AutoNo;"), "b\nc\n");
    // From the log folder: the log row and its copy in the result.
    Show(kFolderSent);
    // With "a" gone, row 1 is "c".
    Select({1});
    actions.DeleteSelected(false, false);
    EXPECT_EQ(Sql("SELECT Name FROM SENDLOG;"), "b\n");
    EXPECT_EQ(Sql("SELECT Name FROM S_SENDLOG;"), "b\n");
    // The last result row: the tree drops the result folder.
    Show(kFolderFoundSent);
    Select({0});
    actions.DeleteSelected(false, false);
    EXPECT_EQ(Sql("SELECT count(*) FROM SENDLOG;"), "0\n");
    // One entry only: the first deletion in the result folder left rows behind and must not drop
    // the folder, while this one emptied it.
    EXPECT_EQ(removedFolders, std::vector<int>{kFolderFoundSent});
}

TEST_F(LogActionsTest, ARowThatWillNotGoKeepsItsDocumentAndItsMirror) {
    const std::string doc = Doc("kept.tif");
    Sql("INSERT INTO SENDLOG (Name, [Transmission and Reception file name]) VALUES ('a', '" + doc +
        "');");
    // Makes the mirror row that the trigger then holds back.
    Search(kFolderFoundSent);
    // The mirror row refuses to go: the log row must come back, and the file stay.
    Sql("CREATE TRIGGER keep BEFORE DELETE ON S_SENDLOG BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    Show(kFolderSent);
    Select({0});
    actions.DeleteSelected(false, true);
    // The first argument is false, so no confirmation comes up and the failure is the only box.
    EXPECT_EQ(boxes, std::vector<std::string>{"Deleting ended in failure."});
    EXPECT_EQ(Sql("SELECT Name FROM SENDLOG;"), "a\n");
    EXPECT_EQ(Sql("SELECT Name FROM S_SENDLOG;"), "a\n");
    EXPECT_TRUE(Exists(doc));
    // The list must keep the row as well, or it would differ from the restored table.
    EXPECT_EQ(model.Rows().size(), 1u);
}

TEST_F(LogActionsTest, QuestionsAboutASelectionOfSeveralRows) {
    struct Case {
        const char* name;
        std::vector<int> answers;
        std::set<std::string> beingSent; // by the first cell
        const char* left;                // names left in the outbox
        int questions;
    };
    // Rows a, b and c are selected and d is not, so d is left in each case. In the first case a
    // and c go. "Delete the rest" at the second question takes b and c without asking again, but
    // it passes over b while b is being sent. Cancel stops the run but does not bring back a,
    // which was already deleted.
    const Case cases[] = {
        {"yes, no, yes", {IDYES, IDNO, IDYES}, {}, "b\nd\n", 3},
        {"delete the rest at the second", {IDYES, kDeleteAllOfSelection}, {}, "d\n", 2},
        {"the rest never takes the job being sent", {kDeleteAllOfSelection}, {"b"}, "b\nd\n", 1},
        {"cancel at the second", {IDYES, IDCANCEL}, {}, "b\nc\nd\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same four jobs, whatever the one before left.
        Sql("DELETE FROM UNSENDLOG; INSERT INTO UNSENDLOG (Name) VALUES ('a'), ('b'), ('c'), "
            "('d');");
        Show(kFolderOutbox);
        Select({0, 1, 2});
        answers = c.answers;
        beingSent = c.beingSent;
        questions.clear();
        actions.DeleteSelected(true, false);
        EXPECT_EQ(Sql("SELECT Name FROM UNSENDLOG ORDER BY AutoNo;"), c.left);
        EXPECT_EQ(int(questions.size()), c.questions);
        // Each name left ends in a line feed, so counting them gives the number of rows the list
        // must still show.
        EXPECT_EQ(long(model.Rows().size()), std::count(c.left, c.left + strlen(c.left), '\n'));
    }
    // These are the questions of the last case; the text begins with the name of the row it is
    // about.
    EXPECT_EQ(questions.front().substr(0, 2), "a\n");
}

TEST_F(LogActionsTest, DeletingTheReceivedLogLowersTheUnreadCountOncePerUnreadFax) {
    struct Case {
        const char* name;
        bool failAtThird;
        int unreadLeft;
        const char* rowsLeft;
    };
    const Case cases[] = {
        {"all rows go", false, 0, "0\n"},
        // Rows 1 and 2 went (one unread): two unread faxes are still in the log.
        {"the third row will not go", true, 2, "3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Condition 0 is unread, so rows 1, 3 and 5 make the three unread faxes. AutoNo is given
        // explicitly because the trigger names row 3, and an old trigger is dropped first, as it
        // would also stop this clearing of the table.
        Sql("DROP TRIGGER IF EXISTS keep; DELETE FROM RECEIVELOG;"
            "INSERT INTO RECEIVELOG (AutoNo, [Sender Information], [Reception Condition]) VALUES "
            "(1, 'a', 0), (2, 'b', 1), (3, 'c', 0), (4, 'd', 1), (5, 'e', 0);");
        if (c.failAtThird)
            Sql("CREATE TRIGGER keep BEFORE DELETE ON RECEIVELOG WHEN old.AutoNo = 3 BEGIN "
                "SELECT RAISE(ABORT, 'kept'); END;");
        // Set to match the three unread rows. When row 3 refuses, rows 1 and 2 have gone and only
        // row 1 was unread, so 2 remain; lowering the count for row 2 as well would give 1.
        unread = 3;
        Show(kFolderReceived);
        actions.DeleteAll();
        EXPECT_EQ(unread, c.unreadLeft);
        EXPECT_EQ(Sql("SELECT count(*) FROM RECEIVELOG;"), c.rowsLeft);
    }
}

TEST_F(LogActionsTest, MarkingAsViewedCountsOnlyWhatTheLogRecorded) {
    // Only a and c are unread, which matches the count of 2 set below.
    Sql("INSERT INTO RECEIVELOG ([Sender Information], [Reception Condition]) VALUES "
        "('a', 0), ('b', 1), ('c', 0);");
    Search(kFolderFoundReceived);
    unread = 2;
    Show(kFolderReceived);
    Select({0, 1});
    // Called with false while the log folder is shown and with true for the result folder. Both
    // tables have to change, whichever one is on screen.
    actions.MarkReceivedAsRead(false);
    EXPECT_EQ(unread, 1); // b was viewed before
    EXPECT_EQ(Sql("SELECT [Reception Condition] FROM RECEIVELOG ORDER BY AutoNo;"), "1\n1\n0\n");
    EXPECT_EQ(Sql("SELECT [Reception Condition] FROM S_RECEIVELOG ORDER BY AutoNo;"), "1\n1\n0\n");
    // A log that refuses the change: nothing is counted, the row stays unread.
    Sql("CREATE TRIGGER keep BEFORE UPDATE ON RECEIVELOG BEGIN SELECT RAISE(ABORT, 'no'); END;");
    Show(kFolderFoundReceived);
    // Row 2 is "c", the one fax still unread.
    Select({2});
    actions.MarkReceivedAsRead(true);
    EXPECT_EQ(unread, 1);
    // The trigger is on the log alone, yet the result's copy must stay unread too, or the two
    // would disagree.
    EXPECT_EQ(Sql("SELECT [Reception Condition] FROM S_RECEIVELOG WHERE [Sender Information] = "
                  "'c';"),
              "0\n");
}

TEST_F(LogActionsTest, RetryJobsAndJobsPutBack) {
    // Ann's sent row points to outbox job 7, its retry. Bob's key of 0 points to none.
    Sql("INSERT INTO UNSENDLOG (AutoNo, Name) VALUES (7, 'retry');"
        "INSERT INTO SENDLOG (Name, [Untransmission Record Key]) VALUES ('Ann', 7), ('Bob', 0);");
    // Gives the job a copy in the outbox result, so the last check can see that the copy goes with
    // it.
    Search(kFolderFoundOutbox);
    SENDLOGRECORD ann{}, bob{};
    ASSERT_EQ(actions.ReadSentRecord(1, &ann), 1);
    ASSERT_EQ(actions.ReadSentRecord(2, &bob), 1);
    // 0 means no retry is waiting. For Ann, false as the first argument just reports the job and
    // gives -1; true asks, and the job is removed only on OK, with 1 as the result.
    EXPECT_EQ(actions.CheckRetryInOutbox(false, bob), 0);
    EXPECT_EQ(actions.CheckRetryInOutbox(false, ann), -1);
    EXPECT_EQ(boxes.back().substr(0, 4), "Ann\n");
    boxAnswer = IDCANCEL;
    EXPECT_EQ(actions.CheckRetryInOutbox(true, ann), -1);
    // After cancel the retry job must still be in the outbox.
    EXPECT_EQ(Sql("SELECT count(*) FROM UNSENDLOG;"), "1\n");
    boxAnswer = IDOK;
    EXPECT_EQ(actions.CheckRetryInOutbox(true, ann), 1);
    EXPECT_EQ(Sql("SELECT count(*) FROM UNSENDLOG; SELECT count(*) FROM S_UNSENDLOG;"), "0\n0\n");

    UNSENDLOGRECORD job{};
    std::strcpy(job.name, "again");
    // Values of a job that has already run. Putting it back must start it afresh: no retries,
    // status 0, first page, sent at once.
    job.retries = 5;
    job.status = 3;
    job.nextSendPage = 4;
    job.timeMode = 1;
    ASSERT_EQ(actions.AddOutboxJob(&job), 1);
    EXPECT_EQ(
        Sql("SELECT Name, [Retry Number], Status, NextSendPage, STimeTransFlg FROM UNSENDLOG;"),
        "again|0|0|1|0\n");
    // A table that refuses the row: reported, nothing added.
    Sql("CREATE TRIGGER keep BEFORE INSERT ON UNSENDLOG BEGIN SELECT RAISE(ABORT, 'no'); END;");
    // Earlier boxes are cleared so that the check below sees only the one for the refused row.
    boxes.clear();
    EXPECT_EQ(actions.AddOutboxJob(&job), 0);
    EXPECT_FALSE(boxes.empty());
    EXPECT_EQ(Sql("SELECT count(*) FROM UNSENDLOG;"), "1\n");
}

TEST_F(LogActionsTest, SubjectsAreStoredBeforeTheListShowsThem) {
    Sql("INSERT INTO SENDLOG (Name, Subject) VALUES ('a', 'old');");
    Show(kFolderSent);
    EXPECT_EQ(actions.GetSubject(1), "old");
    // The first argument is the record's key, the second its row in the list. The table keeps the
    // line break, while the cell shows the text without it, as "twolines".
    ASSERT_TRUE(actions.SetSubject(1, 0, "two\r\nlines"));
    EXPECT_EQ(Sql("SELECT Subject FROM SENDLOG;"), "two\r\nlines\n");
    EXPECT_EQ(model.Rows()[0].cells[3], "twolines");
    Sql("CREATE TRIGGER keep BEFORE UPDATE ON SENDLOG BEGIN SELECT RAISE(ABORT, 'no'); END;");
    EXPECT_FALSE(actions.SetSubject(1, 0, "refused"));
    // The cell still shows the earlier subject: a text the table refused must not appear in the
    // list.
    EXPECT_EQ(model.Rows()[0].cells[3], "twolines");
}

TEST_F(LogActionsTest, SelectedDocumentsComeFromTheLogRowsOrTheRowsAResultHolds) {
    Sql("INSERT INTO SENDLOG (Name, [Transmission and Reception file name], [Page number]) "
        "VALUES ('a', 'one.tif', 2), ('b', 'two.tif', 5);");
    std::vector<std::string> names;
    std::vector<int> pages;
    Show(kFolderSent);
    // Row 1 is "b". Names and page counts come back as parallel lists, so the same position in
    // both belongs to one document.
    Select({1});
    actions.CollectSelectedDocuments(names, pages);
    EXPECT_EQ(names, std::vector<std::string>{"two.tif"});
    EXPECT_EQ(pages, std::vector<int>{5});

    Search(kFolderFoundSent);
    Show(kFolderFoundSent);
    Select({0, 1});
    // Emptied so that the expected lists hold for this call alone.
    names.clear();
    pages.clear();
    actions.CollectSelectedDocuments(names, pages);
    EXPECT_EQ(names, (std::vector<std::string>{"one.tif", "two.tif"}));
    EXPECT_EQ(pages, (std::vector<int>{2, 5}));
}

TEST_F(LogActionsTest, DragDataNamesTheMainRowsAndReadsBack) {
    const std::string a = Doc("a.tif"), b = Doc("b.tif");
    // Rows y and z name the same file, so the keys in the data have to identify rows, not
    // documents.
    Sql("INSERT INTO RECEIVELOG ([Sender Information], [Transmission and Reception file name]) "
        "VALUES ('x', '" +
        a + "'), ('y', '" + b + "'), ('z', '" + b +
        "');"
        "INSERT INTO SENDLOG (Name, [Transmission and Reception file name]) VALUES "
        "('gone', '" +
        (folder / "missing.tif").string() + "');");
    Search(kFolderFoundReceived);
    Show(kFolderFoundReceived);
    // Rows 0 and 2 are x and z, with keys 1 and 3 in the received log.
    Select({0, 2});
    std::vector<BYTE> data;
    ASSERT_EQ(actions.WriteDragData(data, false), DragData::Complete);
    // The marker is its length 6 followed by "FAXLOG". Then come four-byte numbers, low byte
    // first: the kind of log (1), the count of keys (2) and the keys 1 and 3, in all 7 + 16 = 23
    // bytes.
    const std::vector<BYTE> expected = {6, 'F', 'A', 'X', 'L', 'O', 'G', 1, 0, 0, 0, 2,
                                        0, 0,   0,   1,   0,   0,   0,   3, 0, 0, 0};
    EXPECT_EQ(data, expected);
    auto rows = ReadDragData(data);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->keys, (std::vector<std::int32_t>{1, 3}));

    Show(kFolderSent);
    Select({0});
    // One document that cannot be found fails the whole drag, and the box names the file.
    EXPECT_EQ(actions.WriteDragData(data, false), DragData::Failed);
    EXPECT_NE(boxes.back().find("missing.tif"), std::string::npos);
}

TEST(LogDragData, DataFromAnotherProgramIsReadWithinItsBytes) {
    // A valid block with one key: 7 bytes of marker, then kind, count and key of 4 bytes each, 19
    // in all. The cut case drops the last byte, leaving three of the key's four.
    std::vector<BYTE> good = DragDataBytes({kDragOutbox, {5}});
    struct Case {
        const char* name;
        std::vector<BYTE> data;
        bool reads;
    };
    // The marker is right and the kind is 0, but the count is 0x7FFFFFFF (2147483647) with no keys
    // behind it. The count has to be compared with the bytes left before it is used for a size or
    // a loop.
    std::vector<BYTE> huge = DragMarkerBytes();
    for (BYTE b : {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F})
        huge.push_back(b);
    // The block with another marker is well formed otherwise, with kind 0 and no keys, so the
    // marker alone must get it refused.
    const Case cases[] = {
        {"whole", good, true},
        {"cut in the keys", {good.begin(), good.end() - 1}, false},
        {"a count far beyond the bytes", huge, false},
        {"another marker", {3, 'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadDragData(c.data).has_value(), c.reads);
    }
}

} // namespace
} // namespace orvia::faxapp
