// The log view's connection on real database files; tables are dropped and rows added with the
// sqlite3 tool.
#include "fax/app/log_connection.h"

#include "fax/engine/log_tables.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace orvia::faxapp {
namespace {

using orvia::db::test::sqliteTool;

std::string connectionTexts(unsigned id) {
    return FaxMessageText(id);
}

class LogConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        mfc::setMessageBoxHook([this](const mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            EXPECT_EQ(r.owner, view.hwnd());
            return IDOK;
        });
    }
    void TearDown() override { mfc::setMessageBoxHook(nullptr); }

    std::string Sql(const std::string& statement) { return sqliteTool(file.string(), statement); }

    std::filesystem::path folder = orvia::testing::makeTempDirectory("faxview");
    std::filesystem::path file = folder / "FaxLogENU.mdb";
    FaxMessages messages{connectionTexts};
    std::vector<std::string> boxes;
    orvia::testing::RecordingWindow view{"log view"};
    orvia::testing::RecordingWindow frame{"frame"};
};

const std::vector<std::string> kThreeBoxes = {"Create a new Sent Log table.",
                                              "Create a new Received Log table.",
                                              "Create a new Outbox table."};

TEST_F(LogConnectionTest, ANewDatabaseGetsItsTablesAfterThreeBoxes) {
    LogViewConnection connection(messages, folder.string(), view, frame, nullptr);
    connection.OpenViewTables(false);
    EXPECT_TRUE(connection.TablesReady());
    EXPECT_EQ(boxes, kThreeBoxes);
    const std::string tables = Sql(".tables");
    for (const char* table : {"SENDLOG", "RECEIVELOG", "UNSENDLOG", "S_SENDLOG"})
        EXPECT_NE(tables.find(table), std::string::npos) << tables;
    EXPECT_EQ(connection.SentCount() + connection.ReceivedCount() + connection.OutboxCount(), 0);
    EXPECT_TRUE(frame.messages(WM_CLOSE).empty());
}

TEST_F(LogConnectionTest, AMissingTableAloneIsMadeAndRowsAreCounted) {
    {
        LogViewConnection first(messages, folder.string(), view, frame, nullptr);
        first.OpenViewTables(false);
    }
    Sql("DROP TABLE RECEIVELOG; INSERT INTO SENDLOG DEFAULT VALUES; "
        "INSERT INTO SENDLOG DEFAULT VALUES; INSERT INTO UNSENDLOG DEFAULT VALUES;");
    boxes.clear();
    LogViewConnection connection(messages, folder.string(), view, frame, nullptr);
    connection.OpenViewTables(false);
    EXPECT_EQ(boxes, std::vector<std::string>{"Create a new Received Log table."});
    EXPECT_EQ(connection.SentCount(), 2);
    EXPECT_EQ(connection.OutboxCount(), 1);
    EXPECT_EQ(connection.ReceivedCount(), 0);
    EXPECT_EQ(connection.FoundSentCount(), 0);
}

TEST_F(LogConnectionTest, RecreatingADeletedFile) {
    LogViewConnection connection(messages, folder.string(), view, frame, nullptr);
    connection.OpenViewTables(false);
    connection.Database().Close(FALSE);
    std::filesystem::remove(file);
    boxes.clear();
    EXPECT_TRUE(connection.RecreateDatabase());
    EXPECT_EQ(boxes, kThreeBoxes);
    EXPECT_NE(Sql(".tables").find("UNSENDLOG"), std::string::npos);
}

TEST_F(LogConnectionTest, ABrokenDatabaseIsSetAsideAtClose) {
    {
        LogViewConnection connection(messages, folder.string(), view, frame, nullptr);
        connection.OpenViewTables(false);
        EXPECT_TRUE(Sql(".tables").find("S_SENDLOG") != std::string::npos);
        Sql("INSERT INTO SENDLOG DEFAULT VALUES;");
        connection.MarkBroken();
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path() != file ? 1 : 0;
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_GE(files, 1u);
    boxes.clear();
    LogViewConnection next(messages, folder.string(), view, frame, nullptr);
    next.OpenViewTables(false);
    EXPECT_EQ(boxes, kThreeBoxes);
    EXPECT_EQ(next.SentCount(), 0);
}

TEST_F(LogConnectionTest, WorkingTablesGoAtClose) {
    {
        LogViewConnection connection(messages, folder.string(), view, frame, nullptr);
        connection.OpenViewTables(false);
    }
    EXPECT_EQ(Sql(".tables").find("S_SENDLOG"), std::string::npos);
}

TEST_F(LogConnectionTest, AnUnreadableFileIsReportedAndClosesTheFrame) {
    std::filesystem::create_directories(folder);
    {
        std::ofstream junk(file);
        junk << std::string(4096, 'x');
    }
    LogViewConnection connection(messages, folder.string(), view, frame, nullptr);
    connection.OpenViewTables(false);
    EXPECT_FALSE(connection.TablesReady());
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("The error of the Log database occurs."), std::string::npos);
    EXPECT_TRUE(frame.waitFor(WM_CLOSE));

    boxes.clear();
    LogViewConnection quiet(messages, folder.string(), view, frame, nullptr);
    quiet.OpenViewTables(true);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace orvia::faxapp
