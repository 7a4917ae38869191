/*
 * Tests that two processes can append to one database while a third reads it. The parent creates
 * the table, closes its connection and forks two writers that run appendRows; it then reads in a
 * loop, waits for both and counts the rows.
 */
#include "platform/db/tests/dao_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

namespace orvia::db::test {
namespace {

// Appends rows as the log writer does, one short transaction per row.
int appendRows(const std::string& path, const std::string& who, int count) {
    // The exception must not leave the child, so it becomes exit code 1, which the parent checks.
    // It is caught by pointer and frees itself through Delete.
    try {
        CDaoDatabase db;
        db.Open(path);
        for (int i = 0; i < count; ++i) {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenDynaset, {"SENDLOG"});
            rs.AddNew();
            rs.SetFieldValue("Name", COleVariant(who + std::to_string(i)));
            rs.Update();
            rs.Close();
        }
    } catch (CDaoException* e) {
        e->Delete();
        return 1;
    }
    return 0;
}

TEST_F(DaoTest, TwoProcessesAppendAtOnceAndNoRowIsLost) {
    {
        // This connection ends before fork, since SQLite connections must not be carried into a
        // child process.
        CDaoDatabase db;
        db.Create(path);
        createLogTable(db, "SENDLOG");
    }
    constexpr int kRows = 300;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        // _exit ends the child without running the parent's exit handlers or the rest of the test.
        if (children[c] == 0)
            _exit(appendRows(path, c ? "b" : "a", kRows));
    }
    // this process reads while they write
    CDaoDatabase reader;
    reader.Open(path);
    for (int i = 0; i < 20; ++i) {
        CDaoRecordset rs(&reader);
        rs.Open(dbOpenDynaset, {"SENDLOG"});
        for (; !rs.IsEOF(); rs.MoveNext())
            (void)rs.GetFieldValue("Name");
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    reader.Close();
    // The names a0 to a299 and b0 to b299 are distinct, so 600 in all three columns means no row
    // was lost, doubled or given a skipped number.
    EXPECT_EQ(sqliteTool(path, "SELECT count(*), count(DISTINCT Name), max(AutoNo) FROM SENDLOG"),
              "600|600|600\n");
}

} // namespace
} // namespace orvia::db::test
