// Trace lines of a build with tracing switched on reach linkhost's log window as texts that
// travel with the message.
#include "platform/testing/child_process.h"
#include "devicelink/testing/linkhost_control.h"
#include "devicelink/trace/trace.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"

#include <cstdarg>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The command the test posts to linkhost's window to have the log saved to the --save-as path.
constexpr WORD kSaveAs = 37271;

// formatTrace takes a va_list, so the tests need this variadic step to call it with plain
// arguments.
std::string format(bool lineEnd, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = orvia::devman::formatTrace(lineEnd, fmt, args);
    va_end(args);
    return text;
}

TEST(TraceTest, TextsAreCutTo127BytesBeforeTheLineEnd) {
    EXPECT_EQ(format(true, "API: ReadDBItem DBITEM=0x%02x", 5), "API: ReadDBItem DBITEM=0x05\r\n");
    std::string longText(300, 'x');
    // 300 bytes are cut to 127. The line end is added after the cut, so the next case gives 129
    // bytes.
    EXPECT_EQ(format(false, "%s", longText.c_str()), std::string(127, 'x'));
    EXPECT_EQ(format(true, "%s", longText.c_str()), std::string(127, 'x') + "\r\n");
}

TEST(TraceTest, LinesReachTheLogWindowOfLinkhost) {
    orvia::testing::useFreshSysroot();
    std::string logPath = (orvia::testing::makeTempDirectory("trace") / "trace.txt").string();
    orvia::testing::ChildProcess host("linkhost_test_host", {"--save-as", logPath});
    HWND window = orvia::devlink::testing::waitForLinkhost(10s);
    ASSERT_NE(window, nullptr);

    // devmanTrace returns at once unless ORVIA_DEVMAN_TRACE is nonzero in its build, and then none
    // of these texts would arrive. The save command follows all three so that the file can hold
    // them.
    devmanTrace(true, "API: ReadDBItem DBITEM=0x%02x", 0x2A);
    devmanTrace(false, "no line end, ");
    devmanTrace(true, "then one");
    PostMessage(window, WM_COMMAND, kSaveAs, 0);
    std::string log;
    // The save happens in the other process, so the file is read up to 250 times, 20 ms apart,
    // about 5 s in all. A file that does not exist yet reads as empty and is tried again.
    for (int i = 0; i < 250 && log.empty(); ++i) {
        std::this_thread::sleep_for(20ms);
        std::ifstream in(logPath, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        log = text.str();
    }
    // 0x2A prints as 2a, and the second text, sent without a line end, is continued by the third.
    EXPECT_EQ(log, "API: ReadDBItem DBITEM=0x2a\r\nno line end, then one\r\n");
    orvia::devlink::testing::stopLinkhost();
}

} // namespace
