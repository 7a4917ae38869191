// The OCR command hands the square copy of the selected fax to the OCR program as one argument,
// also when the user's folders have blanks in their paths.
#include "fax/engine/tests/fax_page_support.h"
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/tests/telesend_fixture.h"
#include "platform/base/sysroot.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace orvia::telesend::test {
namespace {

namespace fs = std::filesystem;
using orvia::db::test::sqliteTool;

class TelesendOcrTest : public ::testing::Test, public TelesendFixture {
protected:
    // Runs also when an ASSERT leaves the test body early, so a started program is stopped either
    // way.
    void TearDown() override { Stop(); }
};

TEST_F(TelesendOcrTest, TheFaxCopyIsOneArgumentWhenItsPathHasBlanks) {
    // The blanks sit in a parent folder, so the paths built from root below carry them, the
    // script's own included.
    const fs::path root = orvia::testing::makeTempDirectory("ocr") / "Documents and Settings";
    fs::create_directories(root);
    // The variable reaches child processes, the call below this process; both come before Start so
    // that the program comes up on this root.
    setenv("ORVIA_SYSROOT", root.c_str(), 1);
    orvia::base::setSysroot(root);
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);

    const fs::path fax = root / "rx 1.tif", said = root / "said.txt";
    BYTE area[44] = {};
    ASSERT_TRUE(faxengine::test::storeFaxPages(fax, {faxengine::test::faxLikePage(1728, 40, 3)},
                                               area, 100));
    // The log row is what puts the fax into the received list, where it is selected as row 0.
    sqliteTool(LogFile(), "INSERT INTO RECEIVELOG ([Sender Information], [Transmission and "
                          "Reception file name]) VALUES ('Remote', '" +
                              fax.string() + "');");
    const fs::path reader = root / "ocr reader";
    // The script writes its argument count, a bar and its first argument. A path split at its
    // blanks would give a count above 1 and a cut-off path. The output name is in single quotes
    // because it has blanks too.
    std::ofstream(reader) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << said.string()
                          << "'\n";
    fs::permissions(reader, fs::perms::owner_all);
    std::snprintf(app->LoadSettings()->szOcrPath, sizeof app->LoadSettings()->szOcrPath, "%s",
                  reader.c_str());

    f->ExecuteCommand(int(kCmdShowReceived));
    f->View().GetListCtrl().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    f->ExecuteCommand(7014);
    // The shell creates the output file before printf fills it, so the wait asks for content as
    // well as existence.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(said) && fs::file_size(said) > 0; }));
    std::ifstream in(said);
    std::string text;
    std::getline(in, text);
    const fs::path copy = DatabaseFolder() / "TmpFaxOcr.tif";
    EXPECT_EQ(text, "1|" + copy.string());
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace
} // namespace orvia::telesend::test
