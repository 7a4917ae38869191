// telesend as a program of its own: a second start finds the first (this test's program
// object) by its instance block, brings the window forward and hands over its document, whose
// bare name is taken from the send folder. A binary of its own: named objects are scoped by the
// process's first machine, and the second start runs in this test's machine.
#include "fax/telesend/log_tree_view.h"
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/tests/telesend_fixture.h"
#include "platform/testing/child_process.h"

#include <gtest/gtest.h>

namespace orvia::telesend::test {
namespace {

class TelesendProgramTest : public ::testing::Test, public TelesendFixture {};

TEST_F(TelesendProgramTest, ASecondStartHandsItsDocumentToTheFirst) {
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    f->ShowWindow(SW_HIDE);
    std::string handed;
    f->onSendDocument = [&](const std::string& path) { handed = path; };
    orvia::testing::ChildProcess second("telesend", {"\"fax page.tif\""});
    ASSERT_TRUE(second.started());
    EXPECT_TRUE(WaitUntil([&] { return !handed.empty(); }));
    EXPECT_EQ(handed, app->UserDocumentFolder() + "/SENDFILE/fax page.tif");
    EXPECT_TRUE(f->IsWindowVisible());
    EXPECT_EQ(second.waitExit(std::chrono::seconds(60)), 0);
    EXPECT_EQ(app->Instance().Block()->busy & kBusyHandOver, 0);
    // The second start's device manager link started linkhost in this machine: it goes too.
    if (HWND linkhost = FindWindow("ResistUnitlinkR7Q", nullptr))
        PostMessage(linkhost, WM_CLOSE, 0, 0);
}

} // namespace
} // namespace orvia::telesend::test
