/*
 * Exercises the upkeep of a log database file: copying it on close, deleting it, compacting,
 * repairing and setting it aside under a dated name. The fixture opens the three log tables before
 * a test body starts, and addRows fills the first of them. Results are then read from the
 * directory listing or through a separate SQLite tool, so they show what is on disk and not what
 * the database object believes. Several tests close the database before touching the file and open
 * the tables again to show that a usable log follows.
 */
#include <ctime>
#include <fstream>

#include "fax/engine/log_tables.h"
#include "fax/engine/tests/log_fixture.h"

namespace fs = std::filesystem;

namespace orvia::faxengine::test {
namespace {

class MaintenanceTest : public LogTest {
protected:
    CFaxLogDatabase db{dir.string()};
    int slots[3]{};

    void SetUp() override {
        SHORT err = 0;
        ASSERT_TRUE(OpenLogTables(db, slots, &err));
    }
    // Adds the rows in one transaction, closing the recordset before the commit. The subject
    // length must stay below the size of the field, because memset does not check it and the
    // zeroed remainder of the record is what ends the text.
    void addRows(int n, int subjectLength = 200) {
        SHORT err = 0;
        db.BeginTrans(slots[0]);
        ASSERT_EQ(db.OpenRecordset(slots[0], "", 1), 0);
        for (int i = 0; i < n; ++i) {
            SENDLOGRECORD r{};
            r.date = {2026, 12, 17, 10, 0, 0};
            std::snprintf(r.name, sizeof r.name, "row%d", i);
            std::memset(r.subject, 's', size_t(subjectLength));
            ASSERT_GT(db.AddRecord(slots[0], &r, sizeof r, &err), 0);
        }
        db.CloseRecordset(slots[0]);
        db.CommitTrans(slots[0]);
    }
    std::string count(const std::string& file) {
        return sqliteTool(file, "SELECT count(*) FROM SENDLOG");
    }
    std::string backName() { return (dir / "FaxLogENUBack.MDB").string(); }
    std::string bytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared with fixed lists.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(MaintenanceTest, CopyNames) {
    EXPECT_EQ(db.GetCopyName(), backName());
    // The comparison ignores case: the lower-case spelling still counts as the copy's name.
    EXPECT_FALSE(db.IsNotCopyName((dir / "faxlogenuback.mdb").c_str()));
    EXPECT_TRUE(db.IsNotCopyName(db.GetDatabasePath().c_str()));
    CFaxLogDatabase bare(dir.string());
    LOGTABLEINFO t = LogTableInfo(LogTable::Send);
    // The suffix replaces an extension and is simply appended where there is none: NoExt becomes
    // NoExtBack.MDB.
    std::strcpy(t.databaseFile, "NoExt");
    SHORT err = 0;
    ASSERT_GE(bare.CreateTable(&t, sizeof t, &err), 0);
    EXPECT_EQ(bare.GetCopyName(), (dir / "NoExtBack.MDB").string());
}

TEST_F(MaintenanceTest, CloseWithCopyTakesTheCopyAfterClosing) {
    addRows(10);
    // Another program still holds the file, so its log is not yet folded into it.
    CFaxLogDatabase worker(dir.string());
    int other[3];
    SHORT err = 0;
    ASSERT_TRUE(OpenLogTables(worker, other, &err));
    // These rows go in while the second connection is open. The copy must hold 10 + 5 = 15 rows,
    // which fails if rows still in the write-ahead log are left out.
    addRows(5);
    db.Close(TRUE);
    EXPECT_EQ(count(backName()), "15\n");
    EXPECT_FALSE(fs::exists(backName() + "-wal"));

    // A closed database is not copied again.
    fs::remove(backName());
    db.Close(TRUE);
    EXPECT_FALSE(fs::exists(backName()));
    // An explicit target replaces what is there.
    std::ofstream(dir / "mine.mdb") << "old";
    db.CopyDatabase((dir / "mine.mdb").c_str());
    EXPECT_EQ(count((dir / "mine.mdb").string()), "15\n");
}

TEST_F(MaintenanceTest, DeleteFileLeavesTheCopyAndNoLogFiles) {
    addRows(3);
    // Shows that there is a companion log file for the deletion to remove; without it the listing
    // below would prove less.
    ASSERT_TRUE(fs::exists(path + "-wal"));
    EXPECT_TRUE(db.DeleteFile());
    EXPECT_EQ(files(), std::vector<std::string>({"FaxLogENUBack.MDB"}));
    EXPECT_EQ(count(backName()), "3\n");
    // nothing left to delete: TRUE, nothing changes
    EXPECT_TRUE(db.DeleteFile());
    EXPECT_EQ(files(), std::vector<std::string>({"FaxLogENUBack.MDB"}));
    // the next opening starts a new log
    SHORT err = 0;
    int again[3];
    ASSERT_TRUE(OpenLogTables(db, again, &err));
    EXPECT_EQ(db.GetRecordCount(again[0], &err), 0);
}

TEST_F(MaintenanceTest, CompactShrinksTheFileAndKeepsTheRows) {
    addRows(2000, 500);
    SHORT err = 0;
    db.BeginTrans(slots[0]);
    ASSERT_EQ(db.OpenRecordset(slots[0], "", 1), 0);
    // Keys count from 1 and row names from 0, so key 1901 holds row1900. Deleting 1 to 1900 leaves
    // 100 rows, the smallest name being row1900.
    for (long key = 1; key <= 1900; ++key)
        ASSERT_EQ(db.DeleteRecord(slots[0], key, &err), 1) << key;
    db.CloseRecordset(slots[0]);
    db.CommitTrans(slots[0]);
    db.Close(FALSE);
    auto before = fs::file_size(path);
    EXPECT_TRUE(db.Compact());
    // A twentieth of the rows remains; a quarter of the size leaves room for the fixed parts of
    // the file.
    EXPECT_LT(fs::file_size(path), before / 4);
    EXPECT_EQ(sqliteTool(path, "PRAGMA integrity_check"), "ok\n");
    EXPECT_EQ(sqliteTool(path, "SELECT count(*), min(Name) FROM SENDLOG"), "100|row1900\n");
    EXPECT_EQ(files(), std::vector<std::string>({"FaxLogENU.mdb"})); // no temporary file left
    int again[3];
    ASSERT_TRUE(OpenLogTables(db, again, &err));
    EXPECT_EQ(db.GetRecordCount(again[0], &err), 100);
}

TEST_F(MaintenanceTest, DamagedFilesGiveTheirNumbersAndRepairKeepsWhatSurvives) {
    addRows(2000);
    db.Close(FALSE);
    {
        // Opening for both reading and writing keeps the existing contents, where writing alone
        // would truncate the file. Offset 60 * 4096 = 245760 lies among the rows, since 2000
        // subjects of 200 bytes need over 400000 bytes.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(60 * 4096);
        f.write(std::string(4096, '\xA5').data(), 4096);
    }
    const std::string damaged = bytes(path);
    // Compaction of a damaged file fails, keeps the number and leaves the file alone.
    EXPECT_FALSE(db.Compact());
    EXPECT_EQ(db.m_nLastError, 3049);
    EXPECT_EQ(bytes(path), damaged);
    EXPECT_EQ(files(), std::vector<std::string>({"FaxLogENU.mdb"}));

    SHORT err = 0;
    int again[3];
    bool opened = OpenLogTables(db, again, &err);
    long n = opened ? db.GetRecordCount(again[0], &err) : -1;
    // The damage may show up on opening or on counting, so either is accepted. Setting the same
    // high bits on both sides makes the number match with or without them.
    EXPECT_TRUE(n < 0 || err != 0 || (db.m_nLastError | 0x800A0000L) == (3049 | 0x800A0000L));
    EXPECT_EQ(db.m_nLastError, 3049);
    EXPECT_TRUE(db.Repair());
    EXPECT_EQ(sqliteTool(path, "PRAGMA integrity_check"), "ok\n");
    ASSERT_TRUE(OpenLogTables(db, again, &err));
    n = db.GetRecordCount(again[0], &err);
    // Some rows must be lost, but a 4096-byte page holds at most about 20 subjects of 200 bytes,
    // so the loss stays well under 100.
    EXPECT_GT(n, 1900);
    EXPECT_LT(n, 2000);
    db.Close(FALSE);

    // A file whose header is gone is no database at all.
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        // The first 100 bytes are the SQLite file header; the pages behind it stay as they were.
        f.write(std::string(100, '\x11').data(), 100);
    }
    EXPECT_FALSE(OpenLogTables(db, again, &err));
    EXPECT_EQ(err, 3);
    EXPECT_EQ(db.m_nLastError, 3343);
    EXPECT_FALSE(db.Repair());
    EXPECT_EQ(db.m_nLastError, 3343);
}

// Gives the expected name in local time, cut to the minute: 17 December 2026, 10:05 gives
// BackUp_2026_12_17_10_05_FaxLogENU_.mdb.
std::string backupName(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y_%m_%d_%H_%M", &local);
    return "BackUp_" + std::string(stamp) + "_FaxLogENU_.mdb";
}

TEST_F(MaintenanceTest, RenameToBackupSetsTheLogAsideUnderTheMinute) {
    addRows(4);
    // The minute may turn during the call, so the names for the times before and after it are both
    // accepted.
    std::time_t before = std::time(nullptr);
    EXPECT_TRUE(db.RenameToBackup());
    std::time_t after = std::time(nullptr);
    auto names = files();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0] == backupName(before) || names[0] == backupName(after)) << names[0];
    EXPECT_EQ(count((dir / names[0]).string()), "4\n");

    // A new log starts; setting it aside within the same minute finds the name taken.
    SHORT err = 0;
    int again[3];
    ASSERT_TRUE(OpenLogTables(db, again, &err));
    std::time_t now = std::time(nullptr);
    // Occupies the names of this minute and the next, so the call meets a taken name even if the
    // minute turns first.
    for (std::time_t t : {now, now + 60})
        if (!fs::exists(dir / backupName(t)))
            std::ofstream(dir / backupName(t)) << "taken";
    EXPECT_FALSE(db.RenameToBackup());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(count(path), "0\n");
}

} // namespace
} // namespace orvia::faxengine::test
