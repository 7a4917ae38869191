// CHtmlHelpCtrl: which help file is opened with which command, against a recording help
// system; and the default system's hand-over to ShellExecute.
#include "common/HtmlHelpCtrl.h"

#include "platform/base/process.h"
#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks CHtmlHelpCtrl by putting two recording functions in place of the help system. Each
// records its calls in g_calls, where the tests look up the chosen file, command and data, and
// g_window sets the answer to a window query. The fixture clears both and installs the recorder
// before each test, then restores the default system. The last test removes the recorder itself
// and catches the files handed to the shell opener instead.
struct Call {
    std::string kind, file;
    UINT command;
    DWORD_PTR data;
};
std::vector<Call> g_calls;
HWND g_window = nullptr;

// Window queries are recorded as their own kind. HH_INITIALIZE and HH_UNINITIALIZE are left out of
// g_calls, so the tests can count real requests. Everything but a window query returns the fixed
// handle 0x1234.
HWND recordHtmlHelp(HWND, const char* file, UINT command, DWORD_PTR data) {
    if (command == HH_GET_WIN_HANDLE) {
        g_calls.push_back({"window", file, command, 0});
        return g_window;
    }
    if (command != HH_INITIALIZE && command != HH_UNINITIALIZE) {
        g_calls.push_back({"html", file, command, data});
    }
    return reinterpret_cast<HWND>(std::uintptr_t(0x1234));
}

BOOL recordWinHelp(HWND, const char* file, UINT command, DWORD_PTR data) {
    g_calls.push_back({"winhelp", file, command, data});
    return TRUE;
}

const orvia::common::HelpSystem kRecorder{recordHtmlHelp, recordWinHelp};

class HtmlHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_window = nullptr;
        orvia::common::SetHelpSystem(&kRecorder);
        folder = orvia::testing::makeTempDirectory("help").string();
    }
    void TearDown() override { orvia::common::SetHelpSystem(nullptr); }
    // The files must really exist, because ShowHelpFile returns 0 for a missing one; their content
    // does not matter here.
    std::string make(const std::string& name) {
        std::string path = folder + "/" + name;
        std::ofstream(path) << "help";
        return path;
    }
    std::string folder;
};

TEST_F(HtmlHelpTest, CompiledHelpIsPreferred) {
    std::string chm = make("prog.chm");
    make("prog.hlp");
    CHtmlHelpCtrl help;
    // Before a file is opened the query must not reach the help system either: the count of 1
    // below would include it.
    EXPECT_EQ(help.GetHelpWindow(), nullptr);
    EXPECT_EQ(help.ShowHelpFile(nullptr, 15, 1001, chm.c_str()), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].kind, "html");
    EXPECT_EQ(g_calls[0].command, 15u);
    EXPECT_EQ(g_calls[0].data, 1001u);
    // The window asked for by type "main" wins over the one kept from the opening call.
    EXPECT_EQ(help.GetHelpWindow(), reinterpret_cast<HWND>(std::uintptr_t(0x1234)));
    g_window = reinterpret_cast<HWND>(std::uintptr_t(0x99));
    EXPECT_EQ(help.GetHelpWindow(), g_window);
    EXPECT_EQ(g_calls.back().file, chm);
}

TEST_F(HtmlHelpTest, OlderHelpFileWithTranslatedCommands) {
    std::string hlp = make("prog.hlp");
    std::string chm = folder + "/prog.chm";
    // Only prog.hlp exists while prog.chm is asked for, so the control has to fall back to the
    // file of the same name. The command is translated and the data stays as it was.
    struct Case {
        UINT command;
        DWORD_PTR data;
        UINT winCommand;
    } cases[] = {{HH_DISPLAY_TOPIC, 0, HELP_FINDER}, {15, 1001, HELP_CONTEXT}};
    for (const auto& c : cases) {
        g_calls.clear();
        CHtmlHelpCtrl help;
        EXPECT_EQ(help.ShowHelpFile(nullptr, c.command, c.data, chm.c_str()), 1);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].kind, "winhelp");
        EXPECT_EQ(g_calls[0].file, hlp);
        EXPECT_EQ(g_calls[0].command, c.winCommand);
        EXPECT_EQ(g_calls[0].data, c.data);
        EXPECT_EQ(help.GetHelpWindow(), nullptr);
    }
}

TEST_F(HtmlHelpTest, OtherExtensionsGoUnchangedAndMissingFilesFail) {
    std::string upper = make("PROG.CHM");
    std::string page = make("index.htm");
    CHtmlHelpCtrl help;
    // The extension is compared with its case: PROG.CHM goes to WinHelp with command 0
    // untranslated, unlike prog.chm.
    EXPECT_EQ(help.ShowHelpFile(nullptr, 0, 0, upper.c_str()), 1);
    EXPECT_EQ(help.ShowHelpFile(nullptr, 7, 3, page.c_str()), 1);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].kind, "winhelp");
    EXPECT_EQ(g_calls[0].command, 0u);
    EXPECT_EQ(g_calls[1].file, page);
    EXPECT_EQ(g_calls[1].command, 7u);

    EXPECT_EQ(help.ShowHelpFile(nullptr, 0, 0, (folder + "/none.chm").c_str()), 0);
    EXPECT_EQ(help.ShowHelpFile(nullptr, 0, 0, (folder + "/none.hlp").c_str()), 0);
    // The name has MAX_PATH (260) characters, which leaves no room for a final zero within that
    // limit.
    EXPECT_EQ(help.ShowHelpFile(nullptr, 0, 0, std::string(260, 'a').c_str()), 0);
    EXPECT_EQ(help.ShowHelpFile(nullptr, 0, 0, nullptr), 0); // no default file yet
    // The count is still 2, so none of the failed requests reached the help system.
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(HtmlHelpTest, DefaultHelpFile) {
    std::string chm = make("default.chm");
    CHtmlHelpCtrl help;
    EXPECT_EQ(help.SetHelpFile(nullptr), 0);
    EXPECT_EQ(help.SetHelpFile(chm.c_str()), 1);
    // A null file name now stands for the one given to SetHelpFile; without a default it fails, as
    // the test above shows.
    EXPECT_EQ(help.ShowHelpFile(nullptr, 0, 0, nullptr), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].file, chm);
}

TEST_F(HtmlHelpTest, DesktopViewerOpensTheFileThroughShellExecute) {
    orvia::common::SetHelpSystem(nullptr);
    std::vector<std::string> opened;
    // The opener keeps a reference to the local vector, so it must be removed before the test
    // ends. That happens before the ASSERT_EQ, which could return early.
    orvia::base::setShellOpener([&](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
    std::string page = make("help.html");
    std::string chm = make("help.chm");
    CHtmlHelpCtrl help;
    EXPECT_EQ(help.ShowHelpFile(nullptr, 0, 0, page.c_str()), 1);
    EXPECT_EQ(help.ShowHelpFile(nullptr, 0, 0, chm.c_str()), 1);
    EXPECT_EQ(help.GetHelpWindow(), nullptr); // the viewer is a process of its own
    orvia::base::setShellOpener(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    // Only the file name is looked for, so the test does not depend on the exact form of the path
    // handed over.
    EXPECT_NE(opened[0].find("help.html"), std::string::npos);
    EXPECT_NE(opened[1].find("help.chm"), std::string::npos);
}

} // namespace
