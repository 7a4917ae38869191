/*
 * Tests the schema the DAO classes write, the Jet numbers they raise, the quoting of table names
 * and the workspace transactions. Tables are made through createLogTable and then examined from
 * two sides: as SQL text or query output through sqliteTool, and as field types and sizes through
 * CDaoTableDef. Failures are provoked inside jetOf, which gives the number to compare. Several
 * tests go on using the same objects after a failure, so they also check that a refused call
 * leaves the state usable.
 */
#include "platform/db/tests/dao_fixture.h"

#include <fstream>

#include "platform/db/dao_errors.h"

namespace orvia::db::test {
namespace {

TEST_F(DaoTest, CreatedTableShowsTypesSizesKeyAndIndexToTheSqliteTool) {
    {
        CDaoDatabase db;
        db.Create(path);
        createLogTable(db, "SENDLOG");
        createLogTable(db, "RECEIVELOG");
    }
    std::string schema = sqliteTool(path, ".schema SENDLOG");
    // The declared types carry the DAO sizes in brackets. SQLite index names share one namespace
    // per database, so the table name in front keeps the two primary_key indexes apart.
    for (const char* want :
         {"\"AutoNo\" INTEGER PRIMARY KEY AUTOINCREMENT", "\"Date\" DATETIME(24)",
          "\"Name\" TEXT(54)", "\"Subject\" LONGTEXT(512)", "\"Pages\" SMALLINT(2)",
          "\"Result\" INTEGER(4)", "\"Ratio\" FLOAT(4)", "\"Cost\" DOUBLE(8)",
          "CREATE UNIQUE INDEX \"SENDLOG.primary_key\" ON \"SENDLOG\" (\"AutoNo\" ASC)"})
        EXPECT_NE(schema.find(want), std::string::npos) << want << "\n" << schema;
    // WAL mode is stored in the file itself, so it still shows after the creating connection has
    // gone.
    EXPECT_EQ(sqliteTool(path, "PRAGMA journal_mode"), "wal\n");
    EXPECT_EQ(sqliteTool(path, ".indexes RECEIVELOG"), "RECEIVELOG.primary_key\n");

    CDaoDatabase db;
    db.Open(path);
    CDaoTableDef td(&db);
    td.Open("SENDLOG");
    ASSERT_EQ(td.GetFieldCount(), 8);
    const struct {
        int index;
        short type;
        long size;
    } fields[] = {{0, dbLong, 4},    {1, dbDate, 24}, {2, dbText, 54},  {3, dbMemo, 512},
                  {4, dbInteger, 2}, {5, dbLong, 4},  {6, dbSingle, 4}, {7, dbDouble, 8}};
    for (const auto& f : fields) {
        CDaoFieldInfo info;
        td.GetFieldInfo(f.index, info);
        EXPECT_EQ(info.m_nType, f.type) << info.m_strName;
        EXPECT_EQ(info.m_lSize, f.size) << info.m_strName;
    }
    CDaoFieldInfo key;
    // The lower-case name must find AutoNo: field lookup ignores case.
    td.GetFieldInfo("autono", key);
    EXPECT_TRUE(key.m_lAttributes & dbAutoIncrField);
}

TEST_F(DaoTest, FileAndTableFailuresCarryTheJetNumbers) {
    CDaoDatabase db;
    EXPECT_EQ(jetOf([&] { db.Open(path); }), jet::kFileNotFound);
    EXPECT_FALSE(std::filesystem::exists(path)); // opening creates nothing
    db.Create(path);
    createLogTable(db, "SENDLOG");
    EXPECT_EQ(jetOf([&] { createLogTable(db, "SENDLOG"); }), jet::kTableExists);
    // SQLite compares table names without regard to case, so this is the same table.
    EXPECT_EQ(jetOf([&] { createLogTable(db, "sendlog"); }), jet::kTableExists);
    CDaoTableDef td(&db);
    EXPECT_EQ(jetOf([&] { td.Open("UNSENDLOG"); }), jet::kItemNotFound);
    EXPECT_EQ(jetOf([&] { db.DeleteTableDef("UNSENDLOG"); }), jet::kItemNotFound);
    db.DeleteTableDef("SENDLOG");
    EXPECT_EQ(jetOf([&] { td.Open("SENDLOG"); }), jet::kItemNotFound);
    db.Close();
    // The table definition outlives the open database; using it after Close must raise an error.
    EXPECT_EQ(jetOf([&] { td.Open("SENDLOG"); }), jet::kObjectClosed);
    CDaoDatabase other;
    EXPECT_EQ(jetOf([&] { other.Create(path); }), jet::kDatabaseExists);

    std::string text = (dir / "notes.mdb").string();
    // The temporary stream is flushed and closed at the end of this statement, so the whole 8192
    // bytes are on disk before Open reads them.
    std::ofstream(text) << std::string(8192, 'x');
    EXPECT_EQ(jetOf([&] { other.Open(text); }), jet::kUnrecognizedFormat);
    EXPECT_FALSE(other.IsOpen());
}

TEST_F(DaoTest, HostileNamesStayNames) {
    CDaoDatabase db;
    db.Create(path);
    createLogTable(db, "we\"ird]; DROP TABLE x; --");
    // The table x exists before the odd name is used again below, so a DROP that escaped from the
    // quotes would make the last Open fail.
    createLogTable(db, "x");
    CDaoTableDef td(&db);
    td.Open("we\"ird]; DROP TABLE x; --");
    td.Open("x");
    EXPECT_EQ(td.GetFieldCount(), 8);
}

TEST_F(DaoTest, WorkspaceTransactionCommitsAndRollsBack) {
    CDaoDatabase db;
    db.Create(path);
    createLogTable(db, "SENDLOG");
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, {"SENDLOG"});
    auto add = [&](const char* name) {
        rs.AddNew();
        rs.SetFieldValue("Name", COleVariant(name));
        rs.Update();
    };
    db.m_pWorkspace->BeginTrans();
    add("kept");
    db.m_pWorkspace->CommitTrans();
    db.m_pWorkspace->BeginTrans();
    // The refused second BeginTrans must leave the first transaction running, or the Rollback
    // below could not undo "dropped".
    EXPECT_EQ(jetOf([&] { db.m_pWorkspace->BeginTrans(); }), jet::kInvalidOperation);
    add("dropped");
    db.m_pWorkspace->Rollback();
    EXPECT_EQ(jetOf([&] { db.m_pWorkspace->CommitTrans(); }), jet::kInvalidOperation);
    EXPECT_EQ(sqliteTool(path, "SELECT Name FROM SENDLOG"), "kept\n");
}

} // namespace
} // namespace orvia::db::test
