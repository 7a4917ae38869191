/*
 * Runs CFaxLogDatabase against a real database file in a scratch folder and checks it from both
 * sides: through the manager's own calls and through the sqlite3 tool reading the same file. The
 * fixture creates SENDLOG in slot 0, and tests pass byte-packed TestRecords whose columns are
 * found by the offsets in the table's descriptors. ReadRecord, AddRecord and UpdateRecord need a
 * recordset opened on the slot first, while the "Once" calls work without one. Two results are
 * checked on failure: the small err code, whose meaning differs from method to method, and the
 * engine's number in m_nLastError.
 */
#include "fax/engine/tests/log_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace orvia::faxengine::test {
namespace {

// Builds a full record from a name and a count. The name must fit in 12 bytes: text() copies its
// whole length without a terminator, so a longer one would run past offset 36 into the Memo.
TestRecord makeRecord(const std::string& name, int count,
                      LOGDATETIME date = {2007, 8, 28, 6, 4, 5}) {
    TestRecord r;
    r.put(0, date);
    r.text(24, name);
    r.text(36, "memo of " + name);
    // Narrowed to 16 bits, so only counts up to 32768 keep their value here: 70000 would be stored
    // as -4464. A test with a larger count has to set this column itself.
    r.put<std::int16_t>(336, std::int16_t(-count));
    r.put<std::int32_t>(340, count);
    r.put<float>(344, 1.5f);
    r.put<double>(348, 2.25);
    return r;
}

// Every test starts with an empty SENDLOG already created. A failed assertion in SetUp keeps the
// test body from running, so the tests can rely on slot being 0.
class ManagerTest : public LogTest {
protected:
    // Built from the base class's dir, which is therefore constructed before the manager and
    // destroyed after it.
    CFaxLogDatabase db{dir.string()};
    LOGTABLEINFO info = tableInfo("SENDLOG");
    int slot = -1;

    void SetUp() override {
        SHORT err = 0;
        slot = db.CreateTable(&info, sizeof info, &err);
        ASSERT_EQ(slot, 0);
        ASSERT_EQ(err, 0);
    }
    long add(const TestRecord& r) {
        SHORT err = 0;
        // Returns the new row's AutoNo, counting from 1 in a fresh table. No recordset has to be
        // open.
        long key = db.AddRecordOnce(slot, r.b, sizeof r.b, &err);
        EXPECT_EQ(err, 0);
        return key;
    }
    // Numbers Count from 1 in the order given, so in a fresh table a row's Count equals its key:
    // the third name has Count 3 and key 3.
    void addNames(std::initializer_list<const char*> names) {
        int i = 0;
        for (const char* n : names)
            add(makeRecord(n, ++i));
    }
    // Names of the rows the conditions select, in the recordset's order.
    std::string names(std::vector<LOGCRITERIA> c, const char* sort = "", int asc = 1) {
        SHORT err = 0;
        // The first of two passes: the count sizes the buffers for the read. A condition that is
        // refused already fails here, so the "error 2" the tests expect is this call's code and
        // not that of ReadRecordsWhere.
        long n = db.GetRecordCountWhere(slot, c.data(), sizeof(LOGCRITERIA), int(c.size()), &err);
        if (n < 0)
            return "error " + std::to_string(err);
        // One spare element keeps both buffers non-empty when nothing matches; only the first n
        // rows are joined into the result.
        std::vector<TestRecord> rows(size_t(n) + 1);
        std::vector<std::int32_t> keys(size_t(n) + 1);
        if (!db.ReadRecordsWhere(slot, c.data(), sizeof(LOGCRITERIA), int(c.size()), rows.data(),
                                 sizeof(TestRecord), keys.data(), n + 1, &err, sort, asc))
            return "error " + std::to_string(err);
        std::string out;
        for (long i = 0; i < n; ++i)
            out += (i ? "," : "") + rows[size_t(i)].text(24, 12);
        return out;
    }
};

TEST_F(ManagerTest, SchemaAsTheSqliteToolSeesIt) {
    db.Close(FALSE);
    // AutoNo comes first although no descriptor names it: the manager adds the key column itself.
    // The declared type follows both kind and size, so an integer of size 2 becomes SMALLINT(2)
    // and one of size 4 INTEGER(4).
    EXPECT_EQ(sqliteTool(path, "SELECT name || ' ' || type || ' ' || pk FROM "
                               "pragma_table_info('SENDLOG') ORDER BY cid"),
              "AutoNo INTEGER 1\nDate DATETIME(24) 0\nName TEXT(12) 0\nMemo LONGTEXT(300) 0\n"
              "Small SMALLINT(2) 0\nCount INTEGER(4) 0\nRatio FLOAT(4) 0\nCost DOUBLE(8) 0\n");
    // The column listing does not show this keyword. With it SQLite never hands out the key of a
    // deleted row again.
    EXPECT_NE(sqliteTool(path, ".schema SENDLOG").find("AUTOINCREMENT"), std::string::npos);
    // SQLite makes no index of its own for an INTEGER PRIMARY KEY, so the one listed here was
    // created by name.
    EXPECT_EQ(sqliteTool(path, "SELECT name FROM sqlite_master WHERE type='index' AND "
                               "tbl_name='SENDLOG'"),
              "SENDLOG.primary_key\n");
    // WAL mode is stored in the database file, which is why a separate program sees it too.
    EXPECT_EQ(sqliteTool(path, "PRAGMA journal_mode"), "wal\n");
}

TEST_F(ManagerTest, The65thTableFindsNoSlotAndEveryOpenAfterCloseTakesANewOne) {
    SHORT err = 0;
    // Starts at 1 because the fixture's SENDLOG holds slot 0.
    for (int i = 1; i < CFaxLogDatabase::kSlots; ++i) {
        auto t = tableInfo(("T" + std::to_string(i)).c_str());
        ASSERT_EQ(db.CreateTable(&t, sizeof t, &err), i);
    }
    auto extra = tableInfo("T64");
    EXPECT_EQ(db.CreateTable(&extra, sizeof extra, &err), -1);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(db.m_nLastError, 0x800A0BC6L);
    EXPECT_EQ(db.m_strLastError, "Couldn't open tables more.");
    // The same shortage of slots is code 6 from OpenTable but code 1 from CreateTable, so err can
    // only be read together with the method that set it.
    EXPECT_EQ(db.OpenTable(&info, sizeof info, &err), -1);
    EXPECT_EQ(err, 6);

    // Close frees no slot: a manager with one table takes a new slot per reopening.
    CFaxLogDatabase other(dir.string());
    for (int i = 0; i < 3; ++i) {
        // The slot number changes with each reopening, so callers must use the one returned and
        // not keep an earlier one.
        EXPECT_EQ(other.OpenTable(&info, sizeof info, &err), i);
        other.Close(FALSE);
    }
    EXPECT_EQ(other.GetSlotCount(), 3);
}

TEST_F(ManagerTest, TableErrors) {
    SHORT err = 0;
    EXPECT_EQ(db.CreateTable(&info, sizeof info, &err), -1);
    EXPECT_EQ(err, 5);
    // Setting the high half on both sides lets the check pass whether the error is kept as plain
    // 3010 or with the 0x800A prefix.
    EXPECT_EQ(db.m_nLastError | 0x800A0000L, 3010 | 0x800A0000L);
    auto missing = tableInfo("NOSUCH");
    EXPECT_EQ(db.OpenTable(&missing, sizeof missing, &err), -1);
    EXPECT_EQ(err, 4);
    EXPECT_EQ(db.m_nLastError, 3265);
    // The size must match the structure exactly: one byte less or one byte more is refused before
    // the table is looked at.
    EXPECT_EQ(db.CreateTable(&info, sizeof info - 1, &err), -1);
    EXPECT_EQ(err, 2);
    EXPECT_EQ(db.OpenTable(&info, sizeof info + 1, &err), -1);
    EXPECT_EQ(err, 1);

    // A file that does not exist is reported and not made.
    CFaxLogDatabase fresh(dir.string());
    auto elsewhere = tableInfo("SENDLOG", kTestFields, 7, "Other.mdb");
    EXPECT_EQ(fresh.OpenTable(&elsewhere, sizeof elsewhere, &err), -1);
    EXPECT_EQ(err, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "Other.mdb"));

    // A file that is no database.
    {
        // The file exists but lacks SQLite's header, so it gets code 3, apart from the 2 of a file
        // that is not there.
        std::FILE* f = std::fopen((dir / "Junk.mdb").c_str(), "w");
        std::fputs(std::string(4096, 'x').c_str(), f);
        std::fclose(f);
    }
    auto junk = tableInfo("SENDLOG", kTestFields, 7, "Junk.mdb");
    EXPECT_EQ(fresh.OpenTable(&junk, sizeof junk, &err), -1);
    EXPECT_EQ(err, 3);
    EXPECT_EQ(fresh.m_nLastError, 3343);

    EXPECT_EQ(db.DeleteTable("FaxLogENU.mdb", "NOSUCH", &err), -1);
    EXPECT_EQ(err, 3);
    EXPECT_EQ(fresh.DeleteTable("Gone.mdb", "SENDLOG", &err), -1);
    EXPECT_EQ(err, 1);
}

TEST_F(ManagerTest, ValuesGoThroughTextAndComeBack) {
    TestRecord r = makeRecord("exactly12chr", 70000);
    // Replaces the -70000 of makeRecord, which does not fit in 16 bits. The fractions used here,
    // 0.125 and -1234.5, are exact in binary, so the trip through text can be compared bit for
    // bit.
    r.put<std::int16_t>(336, -1234);
    r.put<float>(344, 0.125f);
    r.put<double>(348, -1234.5);
    long key = add(r);
    EXPECT_EQ(key, 1);
    EXPECT_EQ(sqliteTool(path, "SELECT Date, Name, Small, Count, Ratio, Cost FROM SENDLOG"),
              "2007-08-28 06:04:05|exactly12chr|-1234|70000|0.125|-1234.5\n");

    ASSERT_EQ(db.OpenRecordset(slot, "", 1), 0);
    TestRecord back;
    // Filled with a non-zero pattern so that the comparison proves every byte is written,
    // including the padding after the Memo text and bytes 338 and 339, which belong to no column
    // and must come back as zero.
    std::memset(back.b, 0x55, sizeof back.b);
    SHORT err = 0;
    EXPECT_EQ(db.ReadRecord(slot, back.b, sizeof back.b, &err, key), key);
    EXPECT_EQ(std::memcmp(back.b, r.b, sizeof r.b), 0); // the name fills its column: no NUL
    EXPECT_TRUE(db.CloseRecordset(slot));
}

// A record with no year, month or day holds a duration. It is stored on day zero of OLE dates,
// 1899-12-30, and reads back with that date and not with zeros, so only the hour, minute and
// second are meaningful.
TEST_F(ManagerTest, TimeOfDayAloneReadsBackOnTheDayBeforeThe1900s) {
    long key = add(makeRecord("duration", 1, {0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(sqliteTool(path, "SELECT Date FROM SENDLOG"), "1899-12-30 01:02:03\n");
    ASSERT_EQ(db.OpenRecordset(slot, "", 1), 0);
    TestRecord back;
    SHORT err = 0;
    ASSERT_EQ(db.ReadRecord(slot, back.b, sizeof back.b, &err, key), key);
    LOGDATETIME d = back.date();
    EXPECT_EQ(std::vector<int>({d.year, d.month, d.day, d.hour, d.minute, d.second}),
              std::vector<int>({1899, 12, 30, 1, 2, 3}));
    db.CloseRecordset(slot);
}

TEST_F(ManagerTest, LongerValuesOfAnotherProgramAreCutToTheRecord) {
    db.Close(FALSE);
    // SQLite does not enforce the declared length, so 400 characters go into LONGTEXT(300). Small
    // is left out and Count set to NULL, which covers both ways a column can end up null.
    sqliteTool(path, "INSERT INTO SENDLOG (Name, Memo, Count) VALUES ('short', '" +
                         std::string(400, 'm') + "', NULL)");
    SHORT err = 0;
    // Slot 1, because closing did not give back slot 0.
    ASSERT_EQ(db.OpenTable(&info, sizeof info, &err), 1);
    ASSERT_EQ(db.OpenRecordset(1, "", 1), 0);
    TestRecord back;
    ASSERT_EQ(db.ReadRecord(1, back.b, sizeof back.b, &err, 0), 1);
    EXPECT_EQ(back.text(36, 300), std::string(300, 'm'));
    EXPECT_EQ(back.get<std::int16_t>(336), 0); // null reads as zero
    EXPECT_EQ(back.get<std::int32_t>(340), 0);
    db.CloseRecordset(1);
}

TEST_F(ManagerTest, ReadingWalksFromTheRowAKeyFound) {
    addNames({"a", "b", "c", "d"});
    ASSERT_EQ(db.OpenRecordset(slot, "", 1), 0);
    TestRecord r;
    SHORT err = 0;
    // A key above zero seeks that row; key 0 moves on to the next. From key 2 the walk gives 3, 4
    // and then 0 at the end. An end or an unknown key returns 0 with err 0; only a failure returns
    // -1.
    EXPECT_EQ(db.ReadRecord(slot, r.b, sizeof r.b, &err, 2), 2);
    EXPECT_EQ(r.text(24, 12), "b");
    EXPECT_EQ(db.ReadRecord(slot, r.b, sizeof r.b, &err, 0), 3);
    EXPECT_EQ(db.ReadRecord(slot, r.b, sizeof r.b, &err, 0), 4);
    EXPECT_EQ(db.ReadRecord(slot, r.b, sizeof r.b, &err, 0), 0);
    EXPECT_EQ(db.ReadRecord(slot, r.b, sizeof r.b, &err, 99), 0);
    EXPECT_EQ(err, 0);
    // a descriptor beyond the length the caller gives
    EXPECT_EQ(db.ReadRecord(slot, r.b, 100, &err, 1), -1);
    EXPECT_EQ(err, 4);
    EXPECT_TRUE(db.CloseRecordset(slot));
    EXPECT_FALSE(db.CloseRecordset(slot));
}

TEST_F(ManagerTest, UpdateAndDelete) {
    addNames({"a", "b", "c"});
    SHORT err = 0;
    EXPECT_EQ(db.UpdateRecordOnce(slot, makeRecord("B", 9).b, kTestRecordSize, 2, &err), 1);
    // No row has key 7: the result is the number of rows changed, so 0 is not an error.
    EXPECT_EQ(db.UpdateRecordOnce(slot, makeRecord("X", 9).b, kTestRecordSize, 7, &err), 0);
    EXPECT_EQ(db.DeleteRecordOnce(slot, 1, &err), 1);
    EXPECT_EQ(db.DeleteRecordOnce(slot, 1, &err), 0);
    EXPECT_EQ(names({}), "B,c");
    ASSERT_EQ(db.OpenRecordset(slot, "", 1), 0);
    // A recordset just opened stands on its first row, here "B" with key 2, since row 1 is gone.
    EXPECT_EQ(db.DeleteCurrent(slot, &err), 1);
    db.CloseRecordset(slot);
    EXPECT_EQ(names({}), "c");
    // Returns 0 although one row was there to delete: this is a success code, not a row count.
    EXPECT_EQ(db.DeleteAllOnce(slot, &err), 0);
    EXPECT_EQ(db.GetRecordCount(slot, &err), 0);
    ASSERT_EQ(db.OpenRecordset(slot, "", 1), 0);
    EXPECT_EQ(db.DeleteCurrent(slot, &err), 0);
    db.CloseRecordset(slot);
    // an empty table reads as nothing
    TestRecord untouched;
    std::int32_t key = 77;
    EXPECT_TRUE(db.ReadAllRecords(slot, untouched.b, kTestRecordSize, &key, 1, &err, "", 1));
    EXPECT_EQ(key, 77);
}

TEST_F(ManagerTest, BadSlotsAndClosedRecordsets) {
    SHORT err = 0;
    TestRecord r;
    struct Case {
        const char* what;
        std::function<long()> call;
        long result;
        SHORT error;
    };
    // Code 1 means the slot holds no table and 2 that its recordset is closed. "update closed"
    // passes a length of only 10 and still gets 2, so the recordset is checked before the length.
    const Case cases[] = {
        {"read bad slot", [&] { return db.ReadRecord(5, r.b, kTestRecordSize, &err, 0); }, -1, 1},
        {"read closed", [&] { return db.ReadRecord(slot, r.b, kTestRecordSize, &err, 0); }, -1, 2},
        {"add closed", [&] { return db.AddRecord(slot, r.b, kTestRecordSize, &err); }, -1, 2},
        {"add negative", [&] { return db.AddRecord(-1, r.b, kTestRecordSize, &err); }, -1, 1},
        {"update closed", [&] { return long(db.UpdateRecord(slot, r.b, 10, 1, &err)); }, -1, 2},
        {"delete bad", [&] { return long(db.DeleteRecord(1, 1, &err)); }, -1, 1},
        {"count bad", [&] { return db.GetRecordCount(1, &err); }, -1, 1},
        {"add once bad", [&] { return db.AddRecordOnce(64, r.b, kTestRecordSize, &err); }, -1, 1},
        {"open bad",
         [&] {
             // OpenRecordset and CloseRecordset take no err pointer, so these cases clear it
             // themselves to pass the shared check below.
             err = 0;
             return long(db.OpenRecordset(1, "", 1));
         },
         1, 0},
        {"close bad",
         [&] {
             err = 0;
             return long(db.CloseRecordset(-3));
         },
         0, 0},
        {"unknown sort",
         [&] {
             err = 0;
             return long(db.OpenRecordset(slot, "Nope", 1));
         },
         -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A value no call reports, so a call that forgets to set err fails the check.
        err = 99;
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(err, c.error);
    }
    // a descriptor beyond the record's length: the row is not added
    EXPECT_EQ(db.AddRecordOnce(slot, r.b, 300, &err), -1);
    EXPECT_EQ(err, 4);
    // Date and Name fit in 300 bytes but Memo ends at 336; the count shows that no partial row was
    // left behind.
    EXPECT_EQ(db.GetRecordCount(slot, &err), 0);
}

TEST_F(ManagerTest, ConditionsSelectAsTheOperatorsSay) {
    addNames({"alpha", "beta", "it's", "a*b", "a%b", "5#2", "a_c", "Alphabet"});
    struct Case {
        std::vector<LOGCRITERIA> where;
        const char* expect;
    };
    // In the pattern operators the underscore marks where the value stands: "_*" is starts with,
    // "*_" ends with, and "*" alone contains. A connector belongs to the condition before the
    // join, so "AND" on the first of two is right and on the last is an error. Count runs from 1
    // to 8 in the order of the names, so 3 to 5 selects it's, a*b and a%b.
    const Case cases[] = {
        {{}, "alpha,beta,it's,a*b,a%b,5#2,a_c,Alphabet"},
        {{criterion("Name", "ALPHA", "=")}, "alpha"}, // as case-blind as the engine
        {{criterion("Name", "it's", "=")}, "it's"},
        {{criterion("Name", "alpha", "<>")}, "beta,it's,a*b,a%b,5#2,a_c,Alphabet"},
        {{criterion("Name", "alph", "_*")}, "alpha,Alphabet"},
        {{criterion("Name", "a*", "_*")}, "a*b"}, // "*" is matched as itself
        {{criterion("Name", "a%", "_*")}, "a%b"}, // and so is the engine's own wildcard
        {{criterion("Name", "a_", "_*")}, "a_c"},
        {{criterion("Name", "5#2", "*")}, "5#2"},
        {{criterion("Name", "ta", "*_")}, "beta"},
        {{criterion("Name", "pha", "*")}, "alpha,Alphabet"},
        {{criterion("Count", "3", ">="), criterion("Count", "5", "<=", "AND")}, "error 2"},
        {{criterion("Count", "3", ">=", "AND"), criterion("Count", "5", "<=")}, "it's,a*b,a%b"},
        {{criterion("Count", "2", "<", "or"), criterion("Count", "7", ">")}, "alpha,Alphabet"},
        {{criterion("Date", "2007/08/28 06:04:05", "=")},
         "alpha,beta,it's,a*b,a%b,5#2,a_c,Alphabet"},
        {{criterion("Date", "2007/08/28", "<")}, ""},
        {{criterion("Name", "x' OR '1'='1", "=")}, ""},     // stays a value
        {{criterion("Count", "1 OR 1=1", "=")}, "error 2"}, // no number
        {{criterion("Count", "1", "; DROP")}, "error 2"},   // no operator
        {{criterion("Count", "1", "=", "UNION"), criterion("Count", "2", "=")}, "error 2"},
        {{criterion("Nope", "1", "=")}, "error 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where.empty()
                         ? std::string("none")
                         : std::string(c.where[0].column) + c.where[0].op + c.where[0].value);
        EXPECT_EQ(names(c.where), c.expect);
    }
    // All eight rows are still there after every condition above, the refused ones included.
    EXPECT_EQ(sqliteTool(path, "SELECT count(*) FROM SENDLOG"), "8\n");
    // sorted by a column, both ways
    EXPECT_EQ(names({criterion("Count", "4", "<=")}, "Name", 1), "a*b,alpha,beta,it's");
    EXPECT_EQ(names({criterion("Count", "4", "<=")}, "Count", 0), "a*b,it's,beta,alpha");
}

TEST_F(ManagerTest, WhatTheConditionBuilderRefuses) {
    addNames({"a"});
    LOGCRITERIA c[2] = {criterion("Count", "1", "=", "AND"), criterion("Nope", "1", "=")};
    // The codes follow the stage that fails: 2 for a wrong element size, 3 for a condition that
    // cannot be built, 4 for a finished condition the engine rejects.
    EXPECT_EQ(db.OpenRecordsetWhere(slot, c, 326, 1, "", 1), 2);
    EXPECT_EQ(db.OpenRecordsetWhere(slot, nullptr, 326, 0, "", 1), 0); // no conditions: no checks
    db.CloseRecordset(slot);
    // Cleared so that the 3265 checked below must come from the next call.
    db.m_nLastError = 0;
    EXPECT_EQ(db.OpenRecordsetWhere(slot, c, sizeof(LOGCRITERIA), 2, "", 1), 3);
    EXPECT_EQ(db.m_nLastError, 3265); // the column the table lacks
    EXPECT_EQ(db.OpenRecordsetWhere(slot, nullptr, sizeof(LOGCRITERIA), 1, "", 1), 3);
    // a connector on the last condition, or none between two: the engine's syntax error
    LOGCRITERIA dangling = criterion("Count", "1", "=", "AND");
    EXPECT_EQ(db.OpenRecordsetWhere(slot, &dangling, sizeof dangling, 1, "", 1), 4);
    EXPECT_EQ(db.m_nLastError, 3075);
    LOGCRITERIA loose[2] = {criterion("Count", "1", "="), criterion("Count", "1", "=")};
    EXPECT_EQ(db.OpenRecordsetWhere(slot, loose, sizeof(LOGCRITERIA), 2, "", 1), 4);
}

TEST_F(ManagerTest, ReadingStopsAtTheRoomTheCallerHas) {
    addNames({"a", "b", "c"});
    std::vector<TestRecord> rows(2);
    std::int32_t keys[2] = {};
    SHORT err = 0;
    // Returns TRUE although a third row did not fit, so the result does not tell a caller that
    // rows were left out.
    EXPECT_TRUE(db.ReadAllRecords(slot, rows.data(), kTestRecordSize, keys, 2, &err, "Count", 0));
    EXPECT_EQ(keys[0], 3);
    EXPECT_EQ(keys[1], 2);
}

TEST_F(ManagerTest, TransactionsCoverTheWorkspace) {
    SHORT err = 0;
    // The add inside must join this transaction; if it committed on its own, "gone" would survive
    // the rollback.
    db.BeginTrans(slot);
    add(makeRecord("gone", 1));
    db.Rollback(slot);
    db.BeginTrans(slot);
    add(makeRecord("kept", 2));
    db.CommitTrans(slot);
    db.Rollback(slot); // no transaction marked: nothing happens
    EXPECT_EQ(names({}), "kept");
    db.BeginTrans(slot);
    // Slot 1 holds no table, yet the call collides with the transaction begun through slot 0:
    // there is one transaction for the manager, not one per slot.
    db.BeginTrans(1); // nested: refused, kept as the last error
    EXPECT_EQ(db.m_nLastError, 3219);
    db.CommitTrans(1);
    db.CommitTrans(slot);
    EXPECT_EQ(db.GetRecordCount(slot, &err), 1);
}

TEST_F(ManagerTest, AnOlderLayoutWithFewerColumnsIsUsedAsItIs) {
    // Only Date, Name and Memo; with AutoNo the table has four columns.
    auto three = tableInfo("OLDLOG", kTestFields, 3);
    SHORT err = 0;
    ASSERT_EQ(db.CreateTable(&three, sizeof three, &err), 1);
    db.Close(FALSE);

    auto seven = tableInfo("OLDLOG");
    CFaxLogDatabase newer(dir.string());
    int s = newer.OpenTable(&seven, sizeof seven, &err);
    ASSERT_EQ(s, 0);
    // The four descriptors without a column are passed over, so the row is added but its Count of
    // 5 is dropped.
    EXPECT_EQ(newer.AddRecordOnce(s, makeRecord("n", 5).b, kTestRecordSize, &err), 1);
    ASSERT_EQ(newer.OpenRecordset(s, "", 1), 0);
    TestRecord back;
    ASSERT_EQ(newer.ReadRecord(s, back.b, kTestRecordSize, &err, 0), 1);
    EXPECT_EQ(back.text(24, 12), "n");
    EXPECT_EQ(back.get<std::int32_t>(340), 0); // no such column: zero
    newer.CloseRecordset(s);
    newer.Close(FALSE);
    // Still four: opening with a longer layout does not alter the table.
    EXPECT_EQ(sqliteTool(path, "SELECT count(*) FROM pragma_table_info('OLDLOG')"), "4\n");
}

TEST_F(ManagerTest, TwoProcessesAppendAtOnceAndNoRowIsLost) {
    // An open SQLite connection must not be carried across fork(), so the parent closes first and
    // each child opens its own manager.
    db.Close(FALSE);
    constexpr int kRows = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            int failures = 0;
            {
                CFaxLogDatabase mine(dir.string());
                SHORT err = 0;
                int s = mine.OpenTable(&info, sizeof info, &err);
                for (int i = 0; i < kRows; ++i) {
                    std::string name = (c ? "b" : "a") + std::to_string(i);
                    // The other program's lock is waited for only briefly, so a row may be
                    // refused for it; the engine keeps such a row and adds it later, and so does
                    // this writer. Any other failure, or a lock that outlasts the deadline, counts.
                    const auto deadline =
                        std::chrono::steady_clock::now() + std::chrono::minutes(1);
                    bool added = false;
                    for (;;) {
                        // Clears the error of the previous attempt so that it cannot be taken for
                        // this one's.
                        mine.m_nLastError = 0;
                        added =
                            mine.AddRecordOnce(s, makeRecord(name, i).b, kTestRecordSize, &err) > 0;
                        if (added || !mine.LastFailureWasLock() ||
                            std::chrono::steady_clock::now() > deadline)
                            break;
                    }
                    failures += !added;
                }
            }
            // Leaves without running the test framework or the fixture's cleanup a second time. It
            // runs no destructors either, which is why the manager lives in the inner block. An
            // exit status keeps only 8 bits, so kRows must stay below 256 or a count of failures
            // could wrap to 0.
            _exit(failures);
        }
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The names a0 to a149 and b0 to b149 are all distinct, so 300 distinct names means none was
    // lost or doubled, and a highest key of 300 means no key was skipped.
    EXPECT_EQ(sqliteTool(path, "SELECT count(*), count(DISTINCT Name), max(AutoNo) FROM SENDLOG"),
              "300|300|300\n");
}

} // namespace
} // namespace orvia::faxengine::test
