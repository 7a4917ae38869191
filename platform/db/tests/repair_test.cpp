/*
 * Tests how the database layer repairs a damaged file and compacts an intact one. SetUp fills a
 * fresh SENDLOG with kRows rows and lets go of the file, overwrite then damages bytes on disk
 * directly, and jetOf turns the failure of a DAO call into a Jet number to compare. Results are
 * read back through sqliteTool as well as through the DAO classes, so the two views check each
 * other. The helpers open and close the file within one call, because nothing should hold it while
 * its bytes change.
 */
#include "platform/db/tests/dao_fixture.h"

#include <fstream>

#include "platform/db/dao_errors.h"

namespace orvia::db::test {
namespace {

constexpr int kRows = 2000;

class RepairTest : public DaoTest {
protected:
    void SetUp() override {
        CDaoDatabase db;
        db.Create(path);
        createLogTable(db, "SENDLOG", false);
        db.m_pWorkspace->BeginTrans();
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, {"SENDLOG"});
        for (int i = 0; i < kRows; ++i) {
            rs.AddNew();
            rs.SetFieldValue("Name", COleVariant("row" + std::to_string(i)));
            rs.SetFieldValue("Subject", COleVariant(std::string(200, 's')));
            rs.Update();
        }
        db.m_pWorkspace->CommitTrans();
    }
    // Opening with both in and out keeps the existing bytes, so just n bytes from offset at are
    // replaced and the file keeps its length when the range lies inside it.
    void overwrite(std::streamoff at, size_t n) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(at);
        f.write(std::string(n, '\xA5').data(), std::streamsize(n));
    }
    long count() {
        CDaoDatabase db;
        db.Open(path);
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, {"SENDLOG"});
        return rs.GetRecordCount();
    }
};

TEST_F(RepairTest, DamagedPageGives3049AndRepairKeepsTheRowsThatSurvive) {
    overwrite(40 * 4096, 4096); // a leaf page in the middle of the table
    EXPECT_EQ(jetOf([&] { count(); }), jet::kCorrupt);
    CDaoWorkspace::RepairDatabase(path);
    EXPECT_EQ(sqliteTool(path, "PRAGMA integrity_check"), "ok\n");
    long n = count();
    EXPECT_LT(n, kRows);
    // Each row carries a 200-byte Subject, so a 4096-byte page holds at most 20 rows (4096 / 200),
    // well under the 40 allowed here.
    EXPECT_GT(n, kRows - 40); // only the rows of the one page are gone
    EXPECT_EQ(
        sqliteTool(path, "SELECT Name FROM SENDLOG WHERE AutoNo IN (1, 2000) ORDER BY AutoNo"),
        "row0\nrow1999\n");
    // the rebuilt table keeps its counter: a new row continues after the highest
    CDaoDatabase db;
    db.Open(path);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, {"SENDLOG"});
    rs.AddNew();
    rs.Update();
    rs.MoveLast();
    EXPECT_EQ(rs.GetFieldValue(0).lVal, kRows + 1);
}

TEST_F(RepairTest, DamagedHeaderGives3343AndRepairOfAnIntactFileChangesNothing) {
    std::string before = sqliteTool(path, "SELECT count(*) FROM SENDLOG");
    CDaoWorkspace::RepairDatabase(path);
    EXPECT_EQ(sqliteTool(path, "SELECT count(*) FROM SENDLOG"), before);
    // The first 16 bytes hold SQLite's format signature; without it the file is no longer taken
    // for a database, even by repair.
    overwrite(0, 16);
    CDaoDatabase db;
    EXPECT_EQ(jetOf([&] { db.Open(path); }), jet::kUnrecognizedFormat);
    EXPECT_EQ(jetOf([&] { CDaoWorkspace::RepairDatabase(path); }), jet::kUnrecognizedFormat);
    EXPECT_EQ(jetOf([&] { CDaoWorkspace::RepairDatabase((dir / "none.mdb").string()); }),
              jet::kFileNotFound);
}

TEST_F(RepairTest, CompactionWritesACompleteSmallerCopy) {
    {
        CDaoDatabase db;
        db.Open(path);
        CDaoRecordset rs(&db);
        Query q{"SENDLOG", {{"AutoNo", Op::Greater, COleVariant("100")}}};
        rs.Open(dbOpenDynaset, q);
        db.m_pWorkspace->BeginTrans();
        for (; !rs.IsEOF(); rs.MoveNext())
            rs.Delete();
        db.m_pWorkspace->CommitTrans();
    }
    std::string target = (dir / "db1.MDB").string();
    CDaoWorkspace::CompactDatabase(path, target);
    // 100 of 2000 rows are left, but SQLite keeps freed pages in the source file, so the copy must
    // be far smaller.
    EXPECT_LT(std::filesystem::file_size(target), std::filesystem::file_size(path) / 4);
    EXPECT_EQ(sqliteTool(target, "PRAGMA integrity_check; SELECT count(*) FROM SENDLOG;"),
              "ok\n100\n");
    EXPECT_EQ(jetOf([&] { CDaoWorkspace::CompactDatabase(path, target); }), jet::kDatabaseExists);
    // The target is a name not yet used, so the missing source is the sole reason to fail.
    EXPECT_EQ(
        jetOf([&] { CDaoWorkspace::CompactDatabase((dir / "none.mdb").string(), target + "2"); }),
        jet::kFileNotFound);
}

} // namespace
} // namespace orvia::db::test
