// docshow's options against a recording help system.
#include "common/HtmlHelpCtrl.h"
#include "devicelink/testing/suite_printers.h"
#include "launcher/docshow/docshow.h"
#include "platform/base/paths.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace orvia::launcher {
namespace {

// Global because the help system takes plain function pointers, which cannot carry a reference to
// the running test.
std::vector<std::string> g_shown;

HWND recordHtml(HWND, const char* file, UINT command, DWORD_PTR data) {
    // Initialise and the window question carry no file of their own.
    if (file != nullptr && command != HH_GET_WIN_HANDLE) {
        // The native form of the path lets the tests compare it with the string of an fs::path.
        // The command and the data follow as decimal numbers.
        g_shown.push_back("html " + orvia::base::toNativePath(file) + " " +
                          std::to_string(command) + " " + std::to_string(data));
    }
    return nullptr;
}
BOOL recordWinHelp(HWND, const char* file, UINT command, DWORD_PTR data) {
    if (file == nullptr) {
        // A call without a file still reports success but leaves no entry, so the tests see just
        // the calls that name a help file.
        return TRUE;
    }
    g_shown.push_back("winhelp " + orvia::base::toNativePath(file) + " " + std::to_string(command) +
                      " " + std::to_string(data));
    return TRUE;
}
// SetHelpSystem receives this object's address, so it needs static storage that outlives every
// test.
const orvia::common::HelpSystem kRecorder{recordHtml, recordWinHelp};

// Missing parent folders are made first, since ofstream cannot create them. The temporary stream
// closes at the end of its statement, so the file is complete on return.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "help";
}

class DocShow : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        // The list outlives a single test, so entries of the previous one are dropped here.
        g_shown.clear();
        orvia::common::SetHelpSystem(&kRecorder);
        m_dir = orvia::testing::makeTempDirectory("docshow");
        devlink::testing::setMachineText(kProduct, "DefaultDir", (m_dir / "inst").string());
        touch(m_dir / "inst" / "Orvia.chm");
    }
    // Takes the recorder out again so that it does not stay registered after the test.
    void TearDown() override { orvia::common::SetHelpSystem(nullptr); }

    // Clears the list first, so the result holds the calls of this option alone. The exit status
    // must be 0 even when no help file is shown.
    std::vector<std::string> run(const std::string& option) {
        g_shown.clear();
        EXPECT_EQ(RunDocShow(option), 0);
        return g_shown;
    }

    static constexpr const char* kProduct = "Software\\Arventa\\Orvia";
    fs::path m_dir;
};

TEST_F(DocShow, SuiteHelpOptions) {
    using V = std::vector<std::string>;
    const std::string chm = (m_dir / "inst" / "Orvia.chm").string();
    // Each entry ends in command and data: here command 15 with data 10050. The capital "-C" below
    // must give the same, as options compare without case.
    EXPECT_EQ(run("-c"), V{"html " + chm + " 15 10050"});
    EXPECT_EQ(run("-C"), V{"html " + chm + " 15 10050"});
    EXPECT_EQ(run("-mf"), V{"html " + chm + " 15 10012"});
    // "-c" with more is no option: the OCR help, and no OCR program is installed.
    EXPECT_EQ(run("-c x"), V{});
}

TEST_F(DocShow, DriverHelpFallsBackToTheOlderName) {
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder),
                                          sizeof folder, &needed));
    touch(fs::path(folder) / "drvhelp.chm");
    const fs::path dir(folder);
    // With drvhelp.chm alone in the driver folder, that file is shown. Once drvhelpnt.chm exists
    // beside it, the second run must prefer it.
    EXPECT_EQ(run("-prndrv"),
              std::vector<std::string>{"html " + (dir / "drvhelp.chm").string() + " 15 1"});
    touch(dir / "drvhelpnt.chm");
    EXPECT_EQ(run("-PRNDRV"),
              std::vector<std::string>{"html " + (dir / "drvhelpnt.chm").string() + " 15 1"});
}

TEST_F(DocShow, ProgramFolderHelps) {
    using V = std::vector<std::string>;
    // The value names a program that is never created: its folder alone decides where the help is
    // looked for.
    devlink::testing::setMachineText("SOFTWARE\\Arventa\\Device Monitor", "Program",
                                     (m_dir / "mon" / "statwatch.exe").string());
    touch(m_dir / "mon" / "Statwatch.chm");
    EXPECT_EQ(run("-statwatch"), V{"html " + (m_dir / "mon" / "Statwatch.chm").string() + " 0 0"});

    devlink::testing::setMachineText(kProduct, "VIEWEREXE", (m_dir / "view" / "v.exe").string());
    touch(m_dir / "view" / "Plorix.chm");
    // The help file and the viewer's path are already in place here, so the missing ViewerType
    // value is what keeps the list empty.
    EXPECT_EQ(run("-plorix"), V{}); // viewer type 0
    devlink::testing::setMachineNumber(kProduct, "ViewerType", 1);
    EXPECT_EQ(run("-plorix"), V{"html " + (m_dir / "view" / "Plorix.chm").string() + " 0 0"});

    // A missing ".chm" goes to the older help of the same name, and docshow ends at once.
    fs::remove(m_dir / "mon" / "Statwatch.chm");
    touch(m_dir / "mon" / "Statwatch.hlp");
    EXPECT_EQ(run("-statwatch"),
              V{"winhelp " + (m_dir / "mon" / "Statwatch.hlp").string() + " 11 0"});
}

} // namespace
} // namespace orvia::launcher
