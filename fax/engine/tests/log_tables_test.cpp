/*
 * Checks how the log tables are laid out in a database file and how records pass through them. The
 * tests cover creation in an empty file, the temporary working tables, the remaking of a dropped
 * table and the round trip of a sent row. OpenLogTables fills a slot array in the order send,
 * receive, unsend, and the tests index it on that basis. What was stored is mostly read back with
 * the sqlite tool, so the expected strings pin the form in the file itself.
 */
#include "fax/engine/log_tables.h"

#include <vector>

#include "fax/engine/tests/log_fixture.h"

namespace orvia::faxengine::test {
namespace {

// Lists name and declared type in column order, so a comparison pins spelling, order and sizes
// together. The table name is pasted into the SQL and must not contain a quote.
std::string columns(const std::string& path, const char* table) {
    return sqliteTool(path, std::string("SELECT group_concat(name || ':' || type, ',') FROM "
                                        "pragma_table_info('") +
                                table + "')");
}

TEST_F(LogTest, AFirstStartCreatesTheThreeLogTables) {
    CFaxLogDatabase db(dir.string());
    int slots[3];
    SHORT err = 0;
    std::vector<LogTable> told;
    ASSERT_TRUE(OpenLogTables(db, slots, &err, [&](LogTable t) { told.push_back(t); }));
    EXPECT_EQ(std::vector<int>(slots, slots + 3), std::vector<int>({0, 1, 2}));
    EXPECT_TRUE(told.empty()); // a new file is no missing table
    db.Close(FALSE);
    // SQLite's internal tables are filtered out, and ordering by rowid gives the order of
    // creation.
    EXPECT_EQ(sqliteTool(path, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT "
                               "LIKE 'sqlite%' ORDER BY rowid"),
              "SENDLOG\nRECEIVELOG\nUNSENDLOG\n");
    EXPECT_EQ(sqliteTool(path, "SELECT name FROM sqlite_master WHERE type='index' ORDER BY rowid"),
              "SENDLOG.primary_key\nRECEIVELOG.primary_key\nUNSENDLOG.primary_key\n");
    // Names are compared letter for letter, odd spellings such as Transmssion Time included; other
    // queries use the same spelling. The figure in brackets is the field's size, 54 for the name.
    EXPECT_EQ(columns(path, "SENDLOG"),
              "AutoNo:INTEGER,Date:DATETIME(24),Name:TEXT(54),Recipient Information:TEXT(24),"
              "Recipient Telephone Number:TEXT(46),Transmission and Reception file "
              "name:LONGTEXT(256),Subject:LONGTEXT(512),Transmssion Time:DATETIME(24),Page "
              "number:INTEGER(4),Communication Result:INTEGER(4),Untransmission Record "
              "Key:INTEGER(4),Device Name:LONGTEXT(260)\n");
    EXPECT_EQ(columns(path, "RECEIVELOG"),
              "AutoNo:INTEGER,Date:DATETIME(24),Sender Information:TEXT(24),Transmission and "
              "Reception file name:LONGTEXT(256),Reception Time:DATETIME(24),Page "
              "Number:INTEGER(4),Communication Result:INTEGER(4),Reception "
              "Condition:INTEGER(4),Subject:LONGTEXT(512)\n");
    EXPECT_EQ(columns(path, "UNSENDLOG"),
              "AutoNo:INTEGER,Date:DATETIME(24),Name:TEXT(54),Recipient Telephone "
              "Number:TEXT(46),Transmission and Reception file name:LONGTEXT(256),"
              "Subject:LONGTEXT(512),Page number:INTEGER(4),Retry Number:INTEGER(4),"
              "Status:INTEGER(4),NextSendPage:INTEGER(4),STimeTransFlg:INTEGER(4),Start "
              "Date/Time:DATETIME(24),End Date/Time:DATETIME(24),Device Name:LONGTEXT(260),"
              "Destination List File:LONGTEXT(260),Destination Count:INTEGER(4)\n");
}

TEST_F(LogTest, WorkingTablesLiveWhileTheViewIsOpen) {
    // Both objects work on the same file, so the view adds its working tables while the worker has
    // the logs open.
    CFaxLogDatabase worker(dir.string()), view(dir.string());
    int logSlots[3], viewSlots[3], work[3];
    SHORT err = 0;
    ASSERT_TRUE(OpenLogTables(worker, logSlots, &err));
    ASSERT_TRUE(OpenLogTables(view, viewSlots, &err));
    ASSERT_TRUE(OpenWorkTables(view, work, &err));
    // The 41 characters end just after Date and show the extra reseve_key column between AutoNo
    // and Date.
    EXPECT_EQ(columns(path, "S_RECEIVELOG").substr(0, 41),
              "AutoNo:INTEGER,reseve_key:INTEGER(4),Date");
    // left over from an earlier run: opened, not made again
    CFaxLogDatabase again(dir.string());
    int logs2[3], work2[3];
    ASSERT_TRUE(OpenLogTables(again, logs2, &err));
    ASSERT_TRUE(OpenWorkTables(again, work2, &err));
    again.Close(FALSE);
    DeleteWorkTables(view, work);
    view.Close(FALSE);
    // GLOB takes the underscore literally, while in LIKE it stands for any one character and would
    // match SENDLOG too.
    EXPECT_EQ(sqliteTool(path, "SELECT count(*) FROM sqlite_master WHERE name GLOB 'S_*'"), "0\n");
}

TEST_F(LogTest, AMissingOutboxIsMadeAgainAndTheOtherLogsKeepTheirRows) {
    {
        // The inner scope destroys this object before the tool drops the table.
        CFaxLogDatabase db(dir.string());
        int slots[3];
        SHORT err = 0;
        ASSERT_TRUE(OpenLogTables(db, slots, &err));
        RECEIVELOGRECORD r{};
        r.date = {2026, 12, 17, 9, 30, 0};
        std::strcpy(r.senderInfo, "+49 30 1234");
        ASSERT_EQ(db.AddRecordOnce(slots[1], &r, sizeof r, &err), 1);
        UNSENDLOGRECORD u{};
        ASSERT_EQ(db.AddRecordOnce(slots[2], &u, sizeof u, &err), 1);
    }
    sqliteTool(path, "DROP TABLE UNSENDLOG");
    CFaxLogDatabase db(dir.string());
    int slots[3];
    SHORT err = 0;
    std::vector<LogTable> told;
    ASSERT_TRUE(OpenLogTables(db, slots, &err, [&](LogTable t) { told.push_back(t); }));
    // The callback names just the table that was missing, so a caller can tell which log has been
    // lost.
    EXPECT_EQ(told, std::vector<LogTable>({LogTable::Unsend}));
    EXPECT_EQ(db.GetRecordCount(slots[2], &err), 0);
    EXPECT_EQ(db.GetRecordCount(slots[1], &err), 1);
}

TEST_F(LogTest, SentRowsKeepDurationKeyAndAFullName) {
    CFaxLogDatabase db(dir.string());
    int slots[3];
    SHORT err = 0;
    ASSERT_TRUE(OpenLogTables(db, slots, &err));
    UNSENDLOGRECORD job{};
    std::memset(job.name, 'N', sizeof job.name); // 54 characters: no terminator
    std::strcpy(job.recipientNumber, "0345678P");
    long jobKey = db.AddRecordOnce(slots[2], &job, sizeof job, &err);
    ASSERT_GT(jobKey, 0);

    SENDLOGRECORD sent{};
    sent.date = {2007, 8, 28, 6, 4, 0};
    // The source has no terminator, so all 54 bytes are copied by size; strcpy would run on into
    // the next field.
    std::memcpy(sent.name, job.name, sizeof sent.name);
    int seconds = 3725;
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. With year, month and day at zero the value
    // is stored as a time on 1899-12-30.
    sent.duration = {0, 0, 0, seconds / 3600, seconds / 60 % 60, seconds % 60};
    sent.pages = 3;
    sent.unsendKey = std::int32_t(jobKey);
    long key = db.AddRecordOnce(slots[0], &sent, sizeof sent, &err);
    ASSERT_EQ(key, 1);
    EXPECT_EQ(sqliteTool(path, "SELECT [Transmssion Time], [Untransmission Record Key], "
                               "length(Name) FROM SENDLOG"),
              "1899-12-30 01:02:05|" + std::to_string(jobKey) + "|54\n");

    ASSERT_EQ(db.OpenRecordset(slots[0], "", 1), 0);
    // Left uninitialised on purpose, because the read has to fill the fields checked below,
    // including the empty one after the full name.
    SENDLOGRECORD back;
    ASSERT_EQ(db.ReadRecord(slots[0], &back, sizeof back, &err, key), key);
    db.CloseRecordset(slots[0]);
    // The length is given explicitly because the 54 characters fill the field and no zero follows
    // them.
    EXPECT_EQ(std::string(back.name, sizeof back.name), std::string(54, 'N'));
    EXPECT_EQ(back.recipientInfo[0], 0); // the next field begins clean
    EXPECT_EQ(back.duration.hour * 3600 + back.duration.minute * 60 + back.duration.second, 3725);
    EXPECT_EQ(back.unsendKey, jobKey);
}

} // namespace
} // namespace orvia::faxengine::test
