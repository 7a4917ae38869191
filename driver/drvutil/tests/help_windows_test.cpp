// drvutil's help windows through its exports: the help file reaches the desktop's opener (a
// recording one here), the window type is placed under the caller's point and kept above the
// work area's bottom, a context of 0 shows 645, and closing ends the window of that file.
#include "driver/drvutil/tests/drvutil_fixture.h"

#include "platform/base/process.h"
#include "platform/mfc/control.h"
#include "platform/mfc/html_help.h"
#include "platform/mfc/work_area.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace drvutiltest {
namespace {

using ShowTopicFn = int (*)(HWND, const char*, const char*, const char*, DWORD, DWORD, DWORD, int,
                            int);
using ShowContextFn = int (*)(const char*, DWORD);
using CloseFn = int (*)(const char*);

// Each test runs against a fresh help file, a recording opener and the three exports; type() reads
// back what the exports left in the help system, so the checks don't depend on the exports'
// answers alone.
class HelpWindows : public Drvutil {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        Drvutil::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the setup would go on without what the base failed to prepare.
        if (HasFatalFailure())
            return;
        helpFile = (root / "guide.chm").string();
        std::ofstream(helpFile) << "ITSF";
        // The recorder captures this fixture, so TearDown has to take it out before the fixture is
        // gone. Answering true tells the module that the file was opened.
        orvia::base::setShellOpener([this](const std::string& target, const std::string& verb) {
            opened.push_back(verb + " " + target);
            return true;
        });
        showTopic = fn<ShowTopicFn>("HtmlHelp_ShowHelpTopic");
        showContext = fn<ShowContextFn>("HtmlHelp_ShowHelpContext");
        close = fn<CloseFn>("HtmlHelp_CloseWindow");
        ASSERT_TRUE(showTopic && showContext && close);
    }
    void TearDown() override {
        // Comes before the base TearDown, so that no later call can reach the vector of a fixture
        // that has ended.
        orvia::base::setShellOpener(nullptr);
        Drvutil::TearDown();
    }
    // The thread's window type and its help window (null when either is missing).
    HH_WINTYPE* type(const std::string& name, HWND* window = nullptr) {
        HH_WINTYPE* t = nullptr;
        // The type is addressed as "file>name". The call fills t with the type's record and
        // answers the window; an answer of -1 is turned into null below, so callers test for one
        // value only.
        HWND w = HtmlHelpA(nullptr, (helpFile + ">" + name).c_str(), HH_GET_WIN_TYPE,
                           reinterpret_cast<DWORD_PTR>(&t));
        if (window)
            *window = reinterpret_cast<std::intptr_t>(w) == -1 ? nullptr : w;
        return t;
    }

    std::string helpFile;
    // One "verb target" string for each call of the opener, in call order.
    std::vector<std::string> opened;
    ShowTopicFn showTopic = nullptr;
    ShowContextFn showContext = nullptr;
    CloseFn close = nullptr;
};

// The expected rectangles follow one rule: left is x minus half the width, top is y plus 10. For
// the point (400, 100) and a 500 x 500 window that is 400 - 250 = 150 and 100 + 10 = 110.
TEST_F(HelpWindows, TopicsOpenInAWindowTypePlacedUnderThePoint) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    struct Case {
        const char* name;
        const char* typeName;
        int x, y;
        DWORD context;
        RECT expected;
        DWORD shownContext;
    };
    // From here the top would be at bottom - 30 and the window would end 470 below the work area,
    // so the window is moved up until its lower edge is at the work area's bottom.
    const LONG low = work.bottom - 40; // a point near the bottom
    // Each case has its own type name, because a type stays known once it is made and a second use
    // would keep the first one's data. In the 16-bit case 0x10000 + 400 has 400 as its low word,
    // so it must give the same rectangle as the first case.
    const Case cases[] = {
        {"a new type is 500 x 500, centred under the point",
         "Pop",
         400,
         100,
         12,
         {150, 110, 650, 610},
         12},
        {"context 0 shows 645", "Zero", 300, 20, 0, {50, 30, 550, 530}, 645},
        {"x and y count as 16-bit values",
         "Wide",
         0x10000 + 400,
         0x10000 + 100,
         7,
         {150, 110, 650, 610},
         7},
        {"a window that would reach below the work area moves up",
         "Low",
         400,
         int(low),
         3,
         {150, work.bottom - 500, 650, work.bottom},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the exact comparison below would also see the openings of the earlier
        // cases.
        opened.clear();
        EXPECT_EQ(showTopic(nullptr, helpFile.c_str(), c.typeName, "Printer Help", c.context, 9, 9,
                            c.x, c.y),
                  1);
        EXPECT_EQ(opened, std::vector<std::string>{"open " + helpFile});
        HWND window = nullptr;
        HH_WINTYPE* t = type(c.typeName, &window);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_STREQ(t->pszCaption, "Printer Help");
        EXPECT_EQ(t->fsValidMembers, 3358u);
        EXPECT_EQ(t->fsWinProperties, HHWIN_PROP_CHANGE_TITLE);
        EXPECT_EQ(t->dwStyles, WS_DLGFRAME | WS_THICKFRAME);
        EXPECT_EQ(t->dwExStyles, WS_EX_TOOLWINDOW);
        EXPECT_EQ(t->nShowState, 5);
        const RECT& r = t->rcWindowPos;
        EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}),
                  std::vector<LONG>(
                      {c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}));
        // The type's record and the real window are separate, so the window's position is read as
        // well.
        RECT placed{};
        ASSERT_TRUE(GetWindowRect(window, &placed));
        EXPECT_EQ(placed.left, c.expected.left);
        EXPECT_EQ(placed.top, c.expected.top);
        char caption[64] = {};
        GetWindowText(window, caption, sizeof caption);
        EXPECT_STREQ(caption, "Printer Help");
        // The shown context is kept as a window property, whose value is a handle; the casts turn
        // it back into the number.
        EXPECT_EQ(DWORD(reinterpret_cast<DWORD_PTR>(GetProp(window, "HtmlHelpContext"))),
                  c.shownContext);
    }
}

TEST_F(HelpWindows, AKnownTypeKeepsItsSizeAndItsWindow) {
    HH_WINTYPE mine{};
    mine.cbStruct = sizeof mine;
    mine.pszType = "Side";
    mine.pszCaption = "Side Help";
    // The type is registered before the first call with its rectangle as a valid member, so its
    // own 300 x 200 size is used in place of 500 x 500.
    mine.fsValidMembers = HHWIN_PARAM_RECT;
    mine.rcWindowPos = RECT{0, 0, 300, 200};
    HtmlHelpA(nullptr, helpFile.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&mine));
    ASSERT_EQ(showTopic(nullptr, helpFile.c_str(), "Side", "Ignored", 5, 0, 0, 200, 50), 1);
    HWND first = nullptr;
    HH_WINTYPE* t = type("Side", &first);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->pszCaption, "Side Help") << "the known type's caption stays";
    // Half of the 300 width is 150, so x = 200 gives 50 to 350, and y = 50 gives 60 to 60 + 200 =
    // 260.
    EXPECT_EQ(t->rcWindowPos.left, 50);
    EXPECT_EQ(t->rcWindowPos.right, 350);
    EXPECT_EQ(t->rcWindowPos.top, 60);
    EXPECT_EQ(t->rcWindowPos.bottom, 260);
    // The second call moves the same window: 600 - 150 = 450. The context must follow too, from 5
    // to 6.
    ASSERT_EQ(showTopic(nullptr, helpFile.c_str(), "Side", "Ignored", 6, 0, 0, 600, 50), 1);
    HWND second = nullptr;
    type("Side", &second);
    EXPECT_EQ(second, first) << "one window per type";
    RECT placed{};
    GetWindowRect(second, &placed);
    EXPECT_EQ(placed.left, 450);
    EXPECT_EQ(DWORD(reinterpret_cast<DWORD_PTR>(GetProp(second, "HtmlHelpContext"))), 6u);
}

TEST_F(HelpWindows, ClosingEndsTheWindowOfThatFile) {
    EXPECT_EQ(close((helpFile + ">Nothing").c_str()), -1) << "no such window type";
    ASSERT_EQ(showTopic(nullptr, helpFile.c_str(), "Main", "Help", 1, 0, 0, 300, 30), 1);
    HWND window = nullptr;
    type("Main", &window);
    // Needed for the check after closing: IsWindow is also false for a handle that never named a
    // window.
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(close((helpFile + ">Main").c_str()), 0) << "WM_CLOSE's answer";
    EXPECT_FALSE(IsWindow(window));
    HWND after = nullptr;
    // Closing ends the window but not the type, so the lookup still finds the record and gives no
    // window. A further close then answers 0, unlike the -1 for an unknown type.
    ASSERT_NE(type("Main", &after), nullptr) << "the type stays";
    EXPECT_EQ(after, nullptr);
    EXPECT_EQ(close((helpFile + ">Main").c_str()), 0) << "a type without a window";
    EXPECT_EQ(close(nullptr), -1);
}

TEST_F(HelpWindows, OnlyExistingDocumentsReachTheOpener) {
    const std::string program = (root / "viewer.chm").string();
    // The name ends like a help file's, so the extension alone can't be what turns it away; the
    // execute permission set next makes it a program.
    std::ofstream(program) << "#!/bin/sh\n";
    ::chmod(program.c_str(), 0755);
    struct Case {
        const char* name;
        std::string file;
        int answer;
    };
    // The answer doubles as the number of openings expected: 1 for a file that was opened, 0 for
    // one that never reached the opener.
    const Case cases[] = {
        {"the help file", helpFile, 1},
        {"a missing file", (root / "missing.chm").string(), 0},
        {"a program", program, 0},
        {"a folder", root.string(), 0},
        {"no name", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        EXPECT_EQ(showContext(c.file.c_str(), 20), c.answer);
        // Checked before showTopic runs, as that call opens the help file a second time.
        EXPECT_EQ(opened.size(), std::size_t(c.answer));
        EXPECT_EQ(showTopic(nullptr, c.file.c_str(), "T", "Help", 20, 0, 0, 10, 10), c.answer);
    }
    EXPECT_EQ(showContext(nullptr, 20), 0);
    // The opener refusing the file: no help window.
    orvia::base::setShellOpener([](const std::string&, const std::string&) { return false; });
    // The file itself is fine here, so the 0 can only come from the opener's refusal.
    EXPECT_EQ(showContext(helpFile.c_str(), 20), 0);
}

} // namespace
} // namespace drvutiltest
