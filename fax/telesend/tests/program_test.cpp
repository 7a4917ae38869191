// telesend as a program of its own: a second start finds the first (this test's program
// object) by its instance block, brings the window forward and hands over its document, whose
// bare name is taken from the send folder the installation names. A binary of its own: named
// objects are scoped by the process's first machine, and the second start runs in this test's
// machine.
#include "common/ProductKey.h"
#include "fax/engine/fax_transfer.h"
#include "fax/telesend/log_tree_view.h"
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/tests/telesend_fixture.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace orvia::telesend::test {
namespace {

class TelesendProgramTest : public ::testing::Test, public TelesendFixture {};

TEST_F(TelesendProgramTest, ASecondStartHandsItsDocumentToTheFirst) {
    // The installation's folder for documents to send, as its setup records it.
    const std::filesystem::path sendFolder = orvia::testing::makeTempDirectory("faxsend");
    HKEY product = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, orvia::common::kProductKey, 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &product, nullptr),
              ERROR_SUCCESS);
    const std::string folderText = sendFolder.string();
    ASSERT_EQ(RegSetValueEx(product, "SENDFILE", 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(folderText.c_str()),
                            DWORD(folderText.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(product);
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    f->ShowWindow(SW_HIDE);
    std::string handed;
    f->onSendDocument = [&](const std::string& path) { handed = path; };
    orvia::testing::ChildProcess second("telesend", {"\"fax page.tif\""});
    ASSERT_TRUE(second.started());
    EXPECT_TRUE(WaitUntil([&] { return !handed.empty(); }));
    EXPECT_EQ(handed, folderText + "/fax page.tif");
    // The worker sends from the same folder.
    ASSERT_NE(f->View().Transfer(), nullptr);
    EXPECT_EQ(f->View().Transfer()->GetSendFolder(), folderText);
    EXPECT_TRUE(f->IsWindowVisible());
    EXPECT_EQ(second.waitExit(std::chrono::seconds(60)), 0);
    EXPECT_EQ(app->Instance().Block()->busy & kBusyHandOver, 0);
    // The second start's device manager link started linkhost in this machine: it goes too.
    if (HWND linkhost = FindWindow("ResistUnitlinkR7Q", nullptr))
        PostMessage(linkhost, WM_CLOSE, 0, 0);
}

} // namespace
} // namespace orvia::telesend::test
