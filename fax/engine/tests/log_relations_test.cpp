// The manager's table operations beyond the log's own use: renaming and freeing a table's
// slot, relations between tables, deleting a list of keys and the joined-table query. What
// lands in the file is read back by the sqlite3 tool.
#include "fax/engine/tests/log_fixture.h"

#include <vector>

namespace orvia::faxengine::test {
namespace {

// Fills a record by byte offset: the date at 0, the name at 24 and the 32-bit Count at 340. The
// offsets must agree with the test table's layout.
TestRecord named(const std::string& name, int count) {
    TestRecord r;
    r.put(0, LOGDATETIME{2007, 8, 28, 6, 4, 5});
    r.text(24, name);
    r.put<std::int32_t>(340, count);
    return r;
}

// The structure starts zeroed and strncpy stops one byte short of each field, so an overlong name
// is cut and still ends in a zero.
LOGRELATIONINFO relation(const char* name, const char* table, const char* foreignTable,
                         const char* field, const char* foreignField) {
    LOGRELATIONINFO r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    std::strncpy(r.table, table, sizeof r.table - 1);
    std::strncpy(r.foreignTable, foreignTable, sizeof r.foreignTable - 1);
    std::strncpy(r.field, field, sizeof r.field - 1);
    std::strncpy(r.foreignField, foreignField, sizeof r.foreignField - 1);
    return r;
}

// Two tables of the test layout: PARENT, and CHILD whose Count holds a PARENT row's AutoNo.
class TablesTest : public LogTest {
protected:
    CFaxLogDatabase db{dir.string()};
    LOGTABLEINFO parentInfo = tableInfo("PARENT");
    LOGTABLEINFO childInfo = tableInfo("CHILD");
    int parent = -1;
    int child = -1;

    // In a new file the slots are handed out in order, PARENT 0 and CHILD 1. An ASSERT here keeps
    // the test body from running with slots it does not expect.
    void SetUp() override {
        SHORT err = 0;
        parent = db.CreateTable(&parentInfo, sizeof parentInfo, &err);
        child = db.CreateTable(&childInfo, sizeof childInfo, &err);
        ASSERT_EQ(parent, 0);
        ASSERT_EQ(child, 1);
    }
    // Returns the new row's key. Keys count from 1 in a new table, which is why the tests can name
    // rows by literal keys. The temporary record lives until the call has returned, so passing its
    // buffer is sound.
    long add(int slot, const std::string& name, int count) {
        SHORT err = 0;
        return db.AddRecordOnce(slot, named(name, count).b, kTestRecordSize, &err);
    }
    std::string tool(const std::string& sql) { return sqliteTool(path, sql); }
};

TEST_F(TablesTest, RenameTableRenamesItInTheFileAndForTheSlot) {
    SHORT err = 0;
    ASSERT_EQ(db.RenameTable(parent, "PARENT_OLD", &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_GT(add(parent, "kept", 1), 0);
    // The pattern matches both names, so a single line of output also proves that the old name is
    // gone.
    EXPECT_EQ(tool("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'PARENT%'"),
              "PARENT_OLD\n");
    EXPECT_EQ(tool("SELECT Name FROM PARENT_OLD"), "kept\n");
    // A name is kept to 63 characters.
    const std::string longName(70, 'L');
    ASSERT_EQ(db.RenameTable(parent, longName.c_str(), &err), 0);
    // The 70-character name is cut to 63, and the row added earlier is still in the table.
    EXPECT_EQ(tool("SELECT count(*) FROM [" + longName.substr(0, 63) + "]"), "1\n");

    struct Case {
        const char* what;
        int slot;
        const char* name;
        SHORT error;
    };
    const Case cases[] = {
        {"a slot never bound", 5, "X", 2},
        {"a negative slot", -1, "X", 2},
        {"a name another table has", parent, "CHILD", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(db.RenameTable(c.slot, c.name, &err), -1);
        EXPECT_EQ(err, c.error);
    }
    // The number comes from the last case in the list, the name clash, so that case has to stay
    // last.
    EXPECT_EQ(db.m_nLastError | 0x800A0000L, 3010 | 0x800A0000L);
    // A slot whose table was closed gives 3, unlike one that was never bound, which gives 2.
    db.CloseTable(child);
    EXPECT_EQ(db.RenameTable(child, "X", &err), -1);
    EXPECT_EQ(err, 3) << "the slot's table definition is closed";
    db.Close(FALSE);
    EXPECT_EQ(db.RenameTable(parent, "X", &err), -1);
    EXPECT_EQ(err, 1) << "the database is closed";
    EXPECT_EQ(tool("SELECT count(*) FROM sqlite_master WHERE name='X'"), "0\n");
}

TEST_F(TablesTest, CloseTableFreesItsSlotForTheNextTable) {
    SHORT err = 0;
    // Opened so that CloseTable has a recordset to take down with the table.
    ASSERT_EQ(db.OpenRecordset(parent, "", 1), 0);
    db.CloseTable(parent);
    EXPECT_EQ(db.ReadRecord(parent, named("", 0).b, kTestRecordSize, &err, 0), -1);
    EXPECT_EQ(err, 2) << "its recordset went with it";
    EXPECT_EQ(db.OpenTable(&parentInfo, sizeof parentInfo, &err), parent);
    // The table went back into slot 0 instead of taking a third slot, so the count stays at 2.
    EXPECT_EQ(db.GetSlotCount(), 2);
    EXPECT_GT(add(parent, "again", 1), 0);
    db.CloseTable(99); // out of range: nothing happens
    EXPECT_EQ(tool("SELECT Name FROM PARENT"), "again\n");
}

TEST_F(TablesTest, RelationsCascadeDeletesAndRefuseRowsWithoutTheirPrimaryRow) {
    const LOGRELATIONINFO relations[] = {
        relation("ParentChild", "PARENT", "CHILD", "AutoNo", "Count")};
    EXPECT_EQ(db.CreateRelations(relations, sizeof(LOGRELATIONINFO), 1), 0);
    for (const char* p : {"p1", "p2"})
        add(parent, p, 0);
    // p1 and p2 have keys 1 and 2, so c1 and c2 belong to p1 and c3 belongs to p2.
    add(child, "c1", 1);
    add(child, "c2", 1);
    add(child, "c3", 2);
    // The engine refuses a row whose primary row is missing, from us and from the tool.
    SHORT err = 0;
    EXPECT_EQ(db.AddRecordOnce(child, named("orphan", 9).b, kTestRecordSize, &err), -1);
    EXPECT_EQ(err, 3);
    EXPECT_EQ(db.m_nLastError | 0x800A0000L, 3201 | 0x800A0000L);
    // The refusal also reaches a program that knows nothing of this class, so the rule is kept in
    // the file itself. The tool's error text comes back as its output.
    EXPECT_NE(tool("INSERT INTO CHILD(Count) VALUES(7)").find("related record"), std::string::npos);
    // Deleting a primary row deletes its rows, here and through the tool.
    EXPECT_EQ(db.DeleteRecordOnce(parent, 1, &err), 1);
    // Deleting key 1 takes c1 and c2 with it and leaves c3.
    EXPECT_EQ(tool("SELECT Name FROM CHILD ORDER BY AutoNo"), "c3\n");
    EXPECT_EQ(tool("DELETE FROM PARENT WHERE AutoNo=2; SELECT count(*) FROM CHILD"), "0\n");

    struct Case {
        const char* what;
        std::vector<LOGRELATIONINFO> list;
        int size;
        long lastError; // 0: not looked at
    };
    // A size of 296 passes the size check, so those cases fail on their names, while 295 is one
    // byte short. The empty list is passed as a null pointer.
    const std::vector<Case> cases = {
        {"a name taken",
         {relation("ParentChild", "PARENT", "CHILD", "AutoNo", "Count")},
         296,
         3012},
        {"a missing field", {relation("Other", "PARENT", "CHILD", "AutoNo", "Nothing")}, 296, 3265},
        {"a missing table", {relation("Other", "PARENT", "NOWHERE", "AutoNo", "Count")}, 296, 3265},
        {"the wrong record size",
         {relation("Other", "PARENT", "CHILD", "AutoNo", "Count")},
         295,
         0},
        {"no array", {}, 296, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so an expected 0 means that the call was refused without setting
        // an engine number.
        db.m_nLastError = 0;
        EXPECT_EQ(db.CreateRelations(c.list.empty() ? nullptr : c.list.data(), c.size, 1), -1);
        EXPECT_EQ(db.m_nLastError | 0x800A0000L, c.lastError | 0x800A0000L);
    }
    // A refused relation leaves nothing behind in the file under its name.
    EXPECT_EQ(tool("SELECT count(*) FROM sqlite_master WHERE name LIKE 'relation Other%'"), "0\n");

    // Without the relation a primary row goes alone.
    EXPECT_EQ(db.DeleteRelation("ParentChild"), 0);
    // The second removal finds no such relation and reports it with the same number as a missing
    // field or table.
    EXPECT_EQ(db.DeleteRelation("ParentChild"), -1);
    EXPECT_EQ(db.m_nLastError | 0x800A0000L, 3265 | 0x800A0000L);
    // With the triggers gone, emptying PARENT leaves the CHILD row in place.
    EXPECT_EQ(tool("INSERT INTO PARENT(Name) VALUES('p3'); INSERT INTO CHILD(Name, Count) "
                   "VALUES('c4', 3); DELETE FROM PARENT; SELECT Name FROM CHILD"),
              "c4\n");
    EXPECT_EQ(tool("SELECT count(*) FROM sqlite_master WHERE type='trigger'"), "0\n");

    db.Close(FALSE);
    // Creating and deleting relations both succeed after Close, unlike RenameTable, which refuses
    // with 1.
    EXPECT_EQ(db.CreateRelations(relations, sizeof(LOGRELATIONINFO), 1), 0);
    EXPECT_EQ(db.DeleteRelation("ParentChild"), 0);
    EXPECT_EQ(tool("SELECT count(*) FROM sqlite_master WHERE type='trigger'"), "0\n");
}

TEST_F(TablesTest, DeleteRecordsOnceStopsAtTheFirstKeyNotDeleted) {
    for (const char* n : {"a", "b", "c", "d", "e"})
        add(parent, n, 0);
    SHORT err = 0;
    // Keys 2 and 4 are deleted, 9 does not exist and ends the run, and 5 is not reached, leaving
    // 1, 3 and 5. The earlier deletions are not undone, and a missing key gives 0 with no error
    // code.
    const std::int32_t keys[] = {2, 4, 9, 5};
    EXPECT_EQ(db.DeleteRecordsOnce(parent, keys, 4, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(tool("SELECT group_concat(AutoNo) FROM PARENT"), "1,3,5\n");
    // The list now holds just key 5, and a list deleted to its end gives 1.
    EXPECT_EQ(db.DeleteRecordsOnce(parent, keys + 3, 1, &err), 1);
    EXPECT_EQ(db.DeleteRecordsOnce(parent, keys, 0, &err), -1) << "no keys";
    EXPECT_EQ(err, 0);
    EXPECT_EQ(db.DeleteRecordsOnce(7, keys, 1, &err), -1);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(tool("SELECT group_concat(AutoNo) FROM PARENT"), "1,3\n");
    // CloseRecordset gives false when there is none to close, so the deletion has not left its own
    // open.
    EXPECT_FALSE(db.CloseRecordset(parent)) << "closed again after the deletes";
}

TEST_F(TablesTest, TheJoinedQueryReadsTheFirstTablesRowsThatHaveAPartner) {
    for (const char* n : {"a", "b", "c", "d"})
        add(parent, n, 0);
    // CHILD rows: Count names the PARENT row, Small is the filter column.
    auto link = [&](int key, std::int16_t flag) {
        // The key goes into Count through named, and the flag into the 16-bit Small column at
        // offset 336.
        TestRecord r = named("link", key);
        r.put<std::int16_t>(336, flag);
        SHORT err = 0;
        db.AddRecordOnce(child, r.b, kTestRecordSize, &err);
    };
    // Rows a and c get a partner flagged 1, d gets one flagged 0 and b gets none, so the join with
    // Small = 1 must yield a and c.
    link(1, 1);
    link(3, 1);
    link(4, 0);
    // The same join written out in SQL and run by the tool gives an expected value that does not
    // depend on the code under test.
    const std::string oracle =
        tool("SELECT group_concat(Name) FROM (SELECT PARENT.Name FROM PARENT INNER JOIN CHILD "
             "ON PARENT.AutoNo = CHILD.Count WHERE CHILD.Small = 1 ORDER BY PARENT.Name DESC)");
    ASSERT_EQ(oracle, "c,a\n");

    auto names = [&](std::vector<LOGCRITERIA> c, const char* sort, int ascending,
                     SHORT* error) -> std::string {
        auto h = db.OpenJoinedRecordset("PARENT", "CHILD", "AutoNo", "Count", "Small", 1, c.data(),
                                        sizeof(LOGCRITERIA), int(c.size()), sort, ascending, error);
        if (!h)
            return "none";
        std::string out;
        TestRecord r;
        SHORT err = 0;
        // The first call starts at the first row and later ones move on from the current row; key
        // 0 accepts whichever row comes next. The loop ends on 0 at the end of the rows and on a
        // negative result.
        for (int first = 1;
             db.ReadJoinedRecord(h, first, &parentInfo, r.b, kTestRecordSize, &err, 0) > 0;
             first = 0)
            out += (out.empty() ? "" : ",") + r.text(24, 12);
        db.CloseJoinedRecordset(h);
        return out + "\n";
    };
    SHORT err = 0;
    EXPECT_EQ(names({}, "Name", 0, &err), oracle);
    EXPECT_EQ(names({}, "", 1, &err), "a,c\n");
    EXPECT_EQ(names({criterion("Name", "c", "=")}, "", 1, &err), "c\n");
    // b meets the second condition but has no CHILD row, so the OR must not let it past the join.
    EXPECT_EQ(names({criterion("Name", "a", "=", "OR"), criterion("Name", "b", "=")}, "", 1, &err),
              "a\n")
        << "the conditions stay inside the join's filter";

    struct Case {
        const char* what;
        std::vector<LOGCRITERIA> conditions;
        int size;
        SHORT error;
    };
    const std::vector<Case> cases = {
        {"a wrong criteria size", {criterion("Name", "c", "=")}, 300, 2},
        {"a column the first table lacks", {criterion("Nothing", "c", "=")}, 327, 3},
        {"a connector after the last condition", {criterion("Name", "c", "=", "AND")}, 327, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(db.OpenJoinedRecordset("PARENT", "CHILD", "AutoNo", "Count", "Small", 1,
                                         c.conditions.data(), c.size, 1, "", 1, &err),
                  nullptr);
        EXPECT_EQ(err, c.error);
    }
    // A missing join column in the second table gives -1, a different code from the 3 for a
    // condition on an unknown column.
    EXPECT_EQ(db.OpenJoinedRecordset("PARENT", "CHILD", "AutoNo", "Nothing", "Small", 1, nullptr, 0,
                                     0, "", 1, &err),
              nullptr);
    EXPECT_EQ(err, -1);

    // Reading by key, and what reads refuse.
    auto h = db.OpenJoinedRecordset("PARENT", "CHILD", "AutoNo", "Count", "Small", 1, nullptr, 0, 0,
                                    "", 1, &err);
    ASSERT_NE(h, nullptr);
    TestRecord r;
    // Reading with a key searches from the first row and returns the key it found, here 3 for c.
    EXPECT_EQ(db.ReadJoinedRecord(h, 1, &parentInfo, r.b, kTestRecordSize, &err, 3), 3);
    EXPECT_EQ(r.text(24, 12), "c");
    EXPECT_EQ(db.ReadJoinedRecord(h, 0, &parentInfo, r.b, kTestRecordSize, &err, 1), 0)
        << "no row with key 1 after the current one";
    // Key 2 exists in PARENT but has no partner, so even a search from the first row ends with 0.
    EXPECT_EQ(db.ReadJoinedRecord(h, 1, &parentInfo, r.b, kTestRecordSize, &err, 2), 0);
    EXPECT_EQ(db.ReadJoinedRecord(h, 1, &parentInfo, r.b, 0, &err, 0), -1);
    EXPECT_EQ(err, 4);
    // The fields at 336 and 340 lie past 100 bytes, so the read is refused.
    EXPECT_EQ(db.ReadJoinedRecord(h, 1, &parentInfo, r.b, 100, &err, 0), -1);
    EXPECT_EQ(err, 4) << "a column beyond the length";
    int notAHandle = 0;
    EXPECT_EQ(db.ReadJoinedRecord(&notAHandle, 1, &parentInfo, r.b, kTestRecordSize, &err, 0), -1);
    EXPECT_EQ(err, 2);
    db.CloseJoinedRecordset(h);
    // The closed handle gives the same code as a pointer that did not come from
    // OpenJoinedRecordset.
    EXPECT_EQ(db.ReadJoinedRecord(h, 1, &parentInfo, r.b, kTestRecordSize, &err, 0), -1);
    EXPECT_EQ(err, 2);
}

} // namespace
} // namespace orvia::faxengine::test
