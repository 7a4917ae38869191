// The log view's connection on a log database in a test folder of its own, with the view's and
// the frame's windows recorded and the message boxes recorded and answered.
#pragma once

#include "fax/app/fax_messages.h"
#include "fax/app/log_connection.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::faxapp::test {

class LogViewFixture : public ::testing::Test {
protected:
    explicit LogViewFixture(const char* folderName)
        : folder(orvia::testing::makeTempDirectory(folderName)) {}
    // Every message box from now on is recorded and answered with boxAnswer; the log tables are
    // opened, and the boxes that announce new tables are forgotten.
    void OpenLogTables() {
        mfc::setMessageBoxHook([this](const mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return boxAnswer;
        });
        connection.OpenViewTables(false);
        ASSERT_TRUE(connection.TablesReady());
        boxes.clear();
    }
    void TearDown() override { mfc::setMessageBoxHook(nullptr); }

    // What the sqlite3 tool prints for a statement on the log file.
    std::string Sql(const std::string& statement) {
        return orvia::db::test::sqliteTool(file.string(), statement);
    }

    std::filesystem::path folder;
    std::filesystem::path file = folder / "FaxLogENU.mdb";
    FaxMessages messages{FaxMessageText};
    std::vector<std::string> boxes;
    int boxAnswer{IDOK};
    orvia::testing::RecordingWindow view{"log view"};
    orvia::testing::RecordingWindow frame{"frame"};
    LogViewConnection connection{messages, folder.string(), view, frame, nullptr};
};

} // namespace orvia::faxapp::test
