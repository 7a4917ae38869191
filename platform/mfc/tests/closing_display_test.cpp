// A closed frame leaves the display at once, while its program is still busy in WM_DESTROY,
// and the program reads there the placement the user left. The frame runs in its own process
// (mfc_closing_frame) on an X display of the test's own; the display is asked from outside.
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/testing/x_display.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>

using namespace std::chrono_literals;
using orvia::testing::ChildProcess;
using orvia::testing::runProgram;

namespace {

class ClosingDisplayTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        s_display = std::make_unique<orvia::testing::XDisplay>();
        s_display->start();
    }
    static void TearDownTestSuite() { s_display.reset(); }

    static std::string display() { return "DISPLAY=" + s_display->name(); }

    // xwininfo's "Map State" of an X window, or its complaint when it has none.
    static std::string mapState(const std::string& id) {
        orvia::testing::RunResult r = runProgram({"xwininfo", "-id", id}, {display()}, 30s);
        if (r.exitCode != 0) {
            return "no window: " + r.output;
        }
        const std::string key = "Map State: ";
        std::size_t at = r.output.find(key);
        if (at == std::string::npos) {
            return "no map state: " + r.output;
        }
        std::istringstream in(r.output.substr(at + key.size()));
        std::string state;
        in >> state;
        return state;
    }

    static std::unique_ptr<orvia::testing::XDisplay> s_display;
};

std::unique_ptr<orvia::testing::XDisplay> ClosingDisplayTest::s_display;

TEST_P(ClosingDisplayTest, TheWindowLeavesTheDisplayBeforeItsProgramHearsOfTheClosing) {
    ASSERT_FALSE(s_display->name().empty()) << "no X display (Xvfb)";
    ChildProcess frame((orvia::testing::binDirectory() / "mfc_closing_frame").string(),
                       {GetParam()}, {{display(), "QT_QPA_PLATFORM=xcb"}});
    std::optional<std::string> shown = frame.waitFor("shown ", 60s);
    ASSERT_TRUE(shown) << "the frame did not come";
    orvia::testing::RunResult found =
        runProgram({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Closing frame$"},
                   {display()}, 60s);
    ASSERT_EQ(found.exitCode, 0) << found.output;
    std::string id;
    std::istringstream(found.output) >> id;
    ASSERT_EQ(mapState(id), "IsViewable");
    // Iconic, zoomed and the toolkit's own maximised state agree.
    const std::string param = GetParam();
    const std::string state = param == "normal" ? "0 0 0" : "0 1 1";
    EXPECT_EQ(shown->substr(shown->size() - state.size()), state) << *shown;
    if (param != "normal") {
        // The toolkit asks the window manager (there is none here) for a maximised window.
        orvia::testing::RunResult props =
            runProgram({"xprop", "-id", id, "_NET_WM_STATE"}, {display()}, 30s);
        EXPECT_NE(props.output.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos)
            << props.output;
    }

    ASSERT_TRUE(frame.writeLine("close"));
    std::optional<std::string> destroying = frame.waitFor("destroying ", 60s);
    ASSERT_TRUE(destroying) << "no WM_DESTROY";
    // Hidden, in the place and state the user left it.
    EXPECT_EQ(*destroying, "destroying 0 " + shown->substr(std::string("shown ").size()));
    // The program is still in WM_DESTROY, its event loop not running, and stays there until
    // told to go on: the window leaves the display meanwhile or not at all.
    std::string mapped;
    EXPECT_TRUE(
        orvia::testing::waitUntil([&] { return (mapped = mapState(id)) == "IsUnMapped"; }, 30s))
        << mapped;

    ASSERT_TRUE(frame.writeLine("go"));
    EXPECT_EQ(frame.waitExit(60s), 0);
    // The server lets the window go once it sees the program's connection end.
    EXPECT_TRUE(orvia::testing::waitUntil(
        [&] { return (mapped = mapState(id)).rfind("no window", 0) == 0; }, 30s))
        << mapped;
}

INSTANTIATE_TEST_SUITE_P(LeftStates, ClosingDisplayTest,
                         ::testing::Values("normal", "maximized", "showmaximized"));

} // namespace
