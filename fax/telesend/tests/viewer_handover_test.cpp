// View of several received faxes: each document waits in the instance block until the Viewer
// started for it took it, so a Viewer slower than a second loses none of them.
#include "fax/telesend/instance.h"
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/tests/telesend_fixture.h"
#include "platform/base/handles.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/sync_objects.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace orvia::telesend::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::db::test::sqliteTool;

class TelesendViewerHandOverTest : public ::testing::Test, public TelesendFixture {
protected:
    // Ends the program while the test object is still whole, also when an ASSERT has left the test
    // body early.
    void TearDown() override { Stop(); }
    fs::path folder = orvia::testing::makeTempDirectory("telesendview");
};

TEST_F(TelesendViewerHandOverTest, EachDocumentWaitsForTheViewerStartedForIt) {
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    std::vector<std::string> documents;
    std::string values;
    for (const char* name : {"a.tif", "b.tif", "c.tif"}) {
        documents.push_back((folder / name).string());
        // Just the first three bytes of a little-endian TIFF header: the Viewer played below
        // copies paths and does not open the files.
        std::ofstream(documents.back()) << "II*";
        // Builds the SQL row list, with a comma before each row but the first: ('a.tif',
        // '<folder>/a.tif'), ('b.tif', ...).
        values += std::string(values.empty() ? "" : ", ") + "('" + name + "', '" +
                  documents.back() + "')";
    }
    sqliteTool(LogFile(), "INSERT INTO RECEIVELOG ([Sender Information], [Transmission and "
                          "Reception file name]) VALUES " +
                              values + ";");
    // A program that starts; the Viewer is played below.
    std::strcpy(app->LoadSettings()->szViewerPath, "/bin/true");

    // The Viewer takes a document one and a half seconds after it was left for it.
    std::atomic<bool> stop{false};
    // Guards taken, which the viewer thread fills while the test thread polls its size.
    std::mutex lock;
    std::vector<std::string> taken;
    auto takenCount = [&] {
        std::lock_guard g(lock);
        return taken.size();
    };
    std::thread viewer([&] {
        // Both objects are opened by name, not created, so the program must be running. If either
        // is missing the loop below is skipped and the wait for the documents times out.
        HANDLE mutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName);
        HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kInstanceBlockName);
        auto* block = mapping ? static_cast<PCFAXINSTANCEINFO*>(MapViewOfFile(
                                    mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(PCFAXINSTANCEINFO)))
                              : nullptr;
        while (block && mutex && !stop && takenCount() < documents.size()) {
            if (block->viewerCommand == 0) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            // The delay passes before the mutex is taken, so the block stays within the program's
            // reach while its document waits. Three documents need at least 4.5 s, well inside the
            // 60 s of WaitUntil.
            std::this_thread::sleep_for(1500ms);
            WaitForSingleObject(mutex, 10000);
            {
                std::lock_guard g(lock);
                taken.emplace_back(block->path);
            }
            // The path has been copied by now; 0 is the value the loop above reads as an empty
            // block.
            block->viewerCommand = 0;
            block->path[0] = '\0';
            ReleaseMutex(mutex);
        }
        if (block)
            UnmapViewOfFile(block);
        if (mapping)
            CloseHandle(mapping);
        if (mutex)
            CloseHandle(mutex);
    });
    f->ExecuteCommand(int(kCmdShowReceived));
    CListCtrl& rows = f->View().GetListCtrl();
    ASSERT_EQ(rows.GetItemCount(), 3);
    std::vector<std::string> listed;
    // The sender column was filled with the bare file name, so the folder plus column 0 gives the
    // document's path again. Taking it from the list makes the expected order the one shown, not
    // the order of insertion.
    for (int row = 0; row < 3; ++row) {
        rows.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        listed.push_back((folder / std::string(rows.GetItemText(row, 0))).string());
    }
    f->ExecuteCommand(7016);
    const bool allTaken = WaitUntil([&] { return takenCount() == documents.size(); });
    // Lets the thread leave its loop even when the wait timed out; after the join, taken can be
    // read without the lock.
    stop = true;
    viewer.join();
    ASSERT_TRUE(allTaken) << taken.size();
    // Comparing whole vectors catches a lost, repeated or reordered document.
    EXPECT_EQ(taken, listed);
    EXPECT_EQ(sqliteTool(LogFile(), "SELECT count(*) FROM RECEIVELOG WHERE [Reception "
                                    "Condition] = 1;"),
              "3\n");
}

} // namespace
} // namespace orvia::telesend::test
