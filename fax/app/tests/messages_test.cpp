// The shared message boxes, answered through the message-box hook; the transfer context's
// repair and re-creation run on a real log database file.
#include "fax/app/fax_messages.h"

#include "fax/engine/log_database.h"
#include "platform/base/files.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace orvia::faxapp {
namespace {

// Checks the message boxes shown for file errors, database errors and document copies, down to
// wording, caption and owner. A hook set in SetUp records each box, answers OK so that nothing
// waits for a user, and notes how many boxes are open at that moment. The database tests put an
// error number on a log database and follow what is then reported, repaired or recreated. Texts
// supplies the wording and never returns an empty string: an id without a text becomes the id in
// angle brackets, such as <8998>, so the tests can see which id was looked up.
std::string Texts(unsigned id) {
    const std::string text = FaxMessageText(id);
    return text.empty() ? "<" + std::to_string(id) + ">" : text;
}

// The open count is taken inside the hook, while the box still counts as shown; after the call
// returns it would already be lowered again.
struct Box {
    HWND owner;
    std::string caption;
    std::string text;
    int openWhileShown;
};

class FaxMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        mfc::setMessageBoxHook([this](const mfc::MessageBoxRequest& r) {
            boxes.push_back({r.owner, r.caption, r.text, messages.GetMessageBoxCount()});
            return IDOK;
        });
    }
    // The hook holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { mfc::setMessageBoxHook(nullptr); }

    FaxMessages messages{Texts};
    std::vector<Box> boxes;
    orvia::testing::RecordingWindow window{"fax log"};
};

TEST_F(FaxMessagesTest, FileErrorsByCode) {
    // A captionId of 0 leaves the caption to the error code; another id replaces it, as the second
    // case shows with 8998.
    struct Case {
        int code;
        UINT captionId;
        const char* caption;
        const char* text;
    };
    // A code without a text of its own gets the general text of its group: 1999 reads like 1000,
    // and 3000 like 2005. For 4001 both strings are empty, so they cannot have come from Texts,
    // yet a box is still shown.
    const Case cases[] = {
        {1002, 0, "File Error", "The specified file is not found."},
        {1002, 8998, "<8998>", "The specified file is not found."},
        {1001, 0, "File Error", "An error occurred while accessing a file."},
        {1014, 0, "File Error", "Reach the end of a file."},
        {1000, 0, "File Error", "File error occurs."},
        {1999, 0, "File Error", "File error occurs."},
        {2001, 0, "Image Edit Error", "The specified image is not supported."},
        {2002, 0, "Image Edit Error", "The specified data was not expanded."},
        {2003, 0, "Image Edit Error", "The specified compression format is not supported."},
        {2004, 0, "Image Edit Error", "The specified data was not compressed."},
        {2005, 0, "Image Edit Error", "The error of editing the image occurs."},
        {3000, 0, "Image Edit Error", "The error of editing the image occurs."},
        {3001, 0, "Memory Error",
         "The memory is not enough.\nPlease exit some of the running applications."},
        {4001, 0, "", ""},
    };
    for (const Case& c : cases) {
        boxes.clear();
        messages.ShowFileError(window, c.captionId, c.code);
        ASSERT_EQ(boxes.size(), 1u) << c.code;
        EXPECT_EQ(boxes[0].owner, window.hwnd());
        EXPECT_EQ(boxes[0].caption, c.caption) << c.code;
        EXPECT_EQ(boxes[0].text, c.text) << c.code;
        EXPECT_EQ(boxes[0].openWhileShown, 1);
    }
    // Each box is counted out again when it closes. A count left over would also have made
    // openWhileShown 2 in the next case.
    EXPECT_EQ(messages.GetMessageBoxCount(), 0);
}

TEST_F(FaxMessagesTest, NoBoxWithoutAWindow) {
    // The inner scope destroys the window object while gone keeps its handle, so a check for null
    // alone would not hold back the second box.
    HWND gone = nullptr;
    {
        orvia::testing::RecordingWindow closed("closed");
        gone = closed;
    }
    messages.ShowFileError(nullptr, 0, 1002);
    messages.ShowFileError(gone, 0, 1002);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FaxMessagesTest, PlainBoxUsesTheTitleAndTheMainWindow) {
    // Without a main window a plain box is still shown, just without an owner, whereas a file
    // error without a window shows nothing.
    messages.MessageBox("one", MB_OK);
    messages.SetMainWindow(window);
    messages.MessageBox("two", MB_OK);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[1].owner, window.hwnd());
    EXPECT_EQ(boxes[1].caption, "<57344>");
    // Both calls return the count after their change: 1 because the two boxes above have closed,
    // then 0.
    EXPECT_EQ(messages.BeginMessageBox(), 1);
    EXPECT_EQ(messages.EndMessageBox(), 0);
}

// A log view whose repair and re-creation give scripted results and errors.
class ScriptedView : public LogDatabaseRecovery {
public:
    // The view keeps a reference to the database, which must therefore outlive it. The scripted
    // errors are written there because the report takes the next error number from it.
    ScriptedView(CFaxLogDatabase& db, BOOL repairOk, long repairError, BOOL recreateOk,
                 long recreateError)
        : m_db(db), m_repairOk(repairOk), m_repairError(repairError), m_recreateOk(recreateOk),
          m_recreateError(recreateError) {}
    // The error is stored even when the result is TRUE, so a case can show that the return value
    // decides and not the number left behind.
    BOOL RepairDatabase() override {
        ++repairs;
        m_db.m_nLastError = m_repairError;
        return m_repairOk;
    }
    BOOL RecreateDatabase() override {
        ++recreations;
        m_db.m_nLastError = m_recreateError;
        return m_recreateOk;
    }
    int repairs{0};
    int recreations{0};

private:
    CFaxLogDatabase& m_db;
    BOOL m_repairOk;
    long m_repairError;
    BOOL m_recreateOk;
    long m_recreateError;
};

// The text of an error box: the heading, the database's own description and the advice for the
// error. The middle line must match the m_strLastError that the test sets.
std::string Report(const char* advice) {
    return std::string("The error of the Log database occurs.\nJet says no\n") + advice;
}

TEST_F(FaxMessagesTest, LogViewReportsRepairsAndRecreates) {
    const char* damaged = "Restore the Communication Log database automatically.";
    const char* lost = "The Communication Log database goes back to the initial condition.";
    // The first error starts the report. Each scripted pair is a return value and the error number
    // left behind, and texts lists the expected boxes in order.
    struct Case {
        const char* name;
        long error;
        BOOL repairOk;
        long repairError;
        BOOL recreateOk;
        long recreateError;
        std::vector<std::string> texts;
        int repairs;
        int recreations;
    };
    // 3049 and 3343 count as damaged and lead to a repair; 3056 and 3182 count as lost and lead to
    // a re-creation; 1234 and 3026 are just reported. A repair that fails with 3343 again ends
    // there, without a second report, while one that fails with 3182 is reported anew and followed
    // by a re-creation.
    const Case cases[] = {
        {"unknown error",
         1234,
         TRUE,
         0,
         TRUE,
         0,
         {Report("Please refer to a manufacturer for information.")},
         0,
         0},
        {"disk full",
         3026,
         TRUE,
         0,
         TRUE,
         0,
         {Report("Please redo after increasing free space by deleting some of the starting "
                 "files.")},
         0,
         0},
        {"damaged, repaired",
         3049,
         TRUE,
         3049,
         TRUE,
         0,
         {Report(damaged), "Restoration is completed normally."},
         1,
         0},
        {"damaged, repair fails the same way", 3343, FALSE, 3343, TRUE, 0, {Report(damaged)}, 1, 0},
        {"lost, recreated",
         3056,
         TRUE,
         0,
         TRUE,
         0,
         {Report(lost), "The Communication Log database went back to the initial condition."},
         0,
         1},
        {"repair fails as lost, then recreated",
         3049,
         FALSE,
         3182,
         TRUE,
         0,
         {Report(damaged), Report(lost),
          "The Communication Log database went back to the initial condition."},
         1,
         1},
        // Each failure names the other kind: one repair and one re-creation, then the report
        // ends instead of starting over for ever.
        {"failures that alternate",
         3049,
         FALSE,
         3056,
         FALSE,
         3343,
         {Report(damaged), Report(lost), Report(damaged)},
         1,
         1},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // A new database object in its own folder, so no error number carries over from the case
        // before.
        CFaxLogDatabase db(orvia::testing::makeTempDirectory("faxlog").string());
        db.m_nLastError = c.error;
        db.m_strLastError = "Jet says no";
        ScriptedView view(db, c.repairOk, c.repairError, c.recreateOk, c.recreateError);
        messages.ReportDatabaseError(window, kContextLogView, db, &view);
        std::vector<std::string> texts;
        for (const Box& b : boxes) {
            texts.push_back(b.text);
            EXPECT_EQ(b.caption, "Database error") << c.name;
        }
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_EQ(view.repairs, c.repairs) << c.name;
        EXPECT_EQ(view.recreations, c.recreations) << c.name;
    }
    EXPECT_EQ(messages.GetMessageBoxCount(), 0);
}

TEST_F(FaxMessagesTest, FollowUpBoxesNeedAWindowButTheReportDoesNot) {
    CFaxLogDatabase db(orvia::testing::makeTempDirectory("faxlog").string());
    db.m_nLastError = 3056;
    ScriptedView view(db, TRUE, 0, TRUE, 0);
    // Without a window the error box still appears and the re-creation still runs; what is left
    // out is the closing box about the initial condition, hence one box and one re-creation.
    messages.ReportDatabaseError(nullptr, kContextLogView, db, &view);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(view.recreations, 1);
}

TEST_F(FaxMessagesTest, DescriptionWithFormatSignsIsShownAsText) {
    CFaxLogDatabase db(orvia::testing::makeTempDirectory("faxlog").string());
    db.m_nLastError = 9999;
    // Used as a printf-style format, this text would make %s read and %n write through arguments
    // that were not passed. 9999 gets the general advice, and the worker context adds its retry
    // line.
    db.m_strLastError = "bad %s %n";
    messages.ReportDatabaseError(window, kContextWorker, db, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The error of the Log database occurs.\nbad %s %n\nPlease refer to "
                             "a manufacturer for information.\nPlease retry MERO LINK.");
}

TEST_F(FaxMessagesTest, WorkerRepairsAndDeletesTheRealFile) {
    const auto folder = orvia::testing::makeTempDirectory("faxlog");
    CFaxLogDatabase db(folder.string());
    // Zeroed first, so the copied names stay terminated and the members not set here are 0. The
    // table points at field, which must stay alive through CreateTable.
    LOGFIELDINFO field{};
    std::strcpy(field.name, "Name");
    field.kind = kLogKindText;
    field.size = 12;
    LOGTABLEINFO table{};
    std::strcpy(table.databaseFile, "FaxLogENU.mdb");
    std::strcpy(table.tableName, "Sent");
    table.fieldCount = 1;
    table.fields = &field;
    SHORT error = 0;
    ASSERT_GE(db.CreateTable(&table, sizeof table, &error), 0) << error;
    // Closed first, so that the repair and the deletion below do not meet a file this object still
    // holds open.
    db.Close(FALSE);
    const std::filesystem::path file = folder / "FaxLogENU.mdb";
    ASSERT_TRUE(std::filesystem::exists(file));

    // The file is intact; the error number alone starts the repair. With no view passed, the
    // worker context works on the file itself, which must still exist afterwards.
    db.m_nLastError = 3049;
    messages.ReportDatabaseError(window, kContextWorker, db, nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("Restore the Communication Log database automatically."),
              std::string::npos);
    EXPECT_EQ(boxes[1].text, "Restored normally, please retry MERO LINK.");
    EXPECT_TRUE(std::filesystem::exists(file));

    boxes.clear();
    // 3182 counts as lost here too, but this context deletes the file and creates no new one
    // during the call.
    db.m_nLastError = 3182;
    messages.ReportDatabaseError(window, kContextWorker, db, nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "The Communication Log database went back to the initial "
                             "condition.\nPlease retry MERO LINK.");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(FaxMessagesTest, DocumentCopy) {
    const auto folder = orvia::testing::makeTempDirectory("faxcopy");
    const std::string source = (folder / "page.tif").string();
    // Streaming a literal stops at its first NUL, so the file holds just the three bytes II*,
    // which is what the copy is compared with at the end.
    std::ofstream(source) << "II*\0 page";
    const std::string target = (folder / "copy.tif").string();
    const std::string missing = (folder / "missing.tif").string();
    const std::string readOnly = (folder / "locked.tif").string();
    std::ofstream(readOnly) << "old";
    // Taken away after the write, since the stream above needs to open the file for writing.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);

    struct Case {
        HWND parent;
        const char* from;
        const char* to;
        BOOL failIfExists;
        BOOL result;
        const char* box;
    };
    // The order matters: the second case creates the target that the third, with failIfExists set,
    // must refuse to replace. A null box means that none may appear, which holds for the success
    // and also for the failure without a parent window.
    const Case cases[] = {
        {nullptr, source.c_str(), target.c_str(), FALSE, FALSE, nullptr},
        {window, source.c_str(), target.c_str(), FALSE, TRUE, nullptr},
        {window, source.c_str(), target.c_str(), TRUE, FALSE, "Copying the file ended in failure."},
        {window, source.c_str(), readOnly.c_str(), FALSE, FALSE,
         "The file to be copied is read-only."},
        {window, missing.c_str(), target.c_str(), FALSE, FALSE,
         "Copying the file ended in failure."},
    };
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_EQ(messages.CopyDocumentFile(c.parent, 8998, c.from, c.to, c.failIfExists), c.result)
            << c.to;
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.empty()) << c.to;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << c.to;
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_EQ(boxes[0].caption, "<8998>");
    }
    std::ifstream copied(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "II*");
    // The refused copy must leave the old content in place, neither emptied nor partly
    // overwritten.
    std::ifstream kept(readOnly);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
}

} // namespace
} // namespace orvia::faxapp

namespace orvia::faxapp {
namespace {

// A sparse file larger than any free space, and beyond 32 bits, so a size cut to 32 bits would
// pass the check.
TEST_F(FaxMessagesTest, FreeSpaceIsTheFileSystemsOwn) {
    const auto folder = orvia::testing::makeTempDirectory("faxspace");
    const std::string big = (folder / "big.tif").string();
    std::ofstream(big) << "x";
    std::error_code ec;
    // 15 shifted left by 40 is 15 TiB; with the extra byte, the low 32 bits of the size are just
    // 1, which would fit on nearly any disk. The cast comes before the shift because an int cannot
    // hold the result. The error code overload lets the test skip where the file system refuses
    // such a size.
    std::filesystem::resize_file(big, (std::uintmax_t(15) << 40) + 1, ec);
    if (ec)
        GTEST_SKIP() << "no sparse file of 15 TiB here: " << ec.message();
    // The folder sub does not exist at this point, so the call has to answer for a target whose
    // parent is missing.
    const std::string target = (folder / "sub" / "copy.tif").string();
    EXPECT_FALSE(messages.CopyDocumentFile(window, 0, big.c_str(), target.c_str(), FALSE));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "File Error");
    // Compared with the plain text, not with Texts: if 9514 had no text, the box would show <9514>
    // and the check would fail.
    EXPECT_EQ(boxes[0].text, FaxMessageText(9514));
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
} // namespace orvia::faxapp
