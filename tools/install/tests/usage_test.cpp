// Every program a user may run answers --help with its usage and 0, and a long option it does
// not take with its usage and 2, without starting anything (a program that started would not
// end by itself); a listing with nothing to list says so.
#include "platform/testing/child_process.h"
#include "platform/testing/leftovers.h"
#include "platform/testing/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(Usage, EveryProgramAnswersHelpAndAnUnknownOption) {
    const char* programs[] = {
        "Viewer",   "hubstart",   "devconsole",    "prefsapp",  "consoleswap", "docshow",
        "busynote", "browsego",   "twscan",        "orvprint",  "jobdump",     "ndfcompile",
        "devsim",   "linkhost",   "lpdadmin",      "pushserve", "notifybox",   "spoolhelp",
        "spooler",  "orvia-demo", "orvia-install", "pagesend",  "alertsvc",    "alertwatch",
        "capturer", "statwatch",  "statwake",      "statlist",  "watchpick",   "modepick",
        "telesend", "orviacups",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        std::string path = (orvia::testing::binDirectory() / program).string();
        const std::string usage = std::string("usage: ") + program;
        auto help = orvia::testing::runProgram({path, "--help"}, {}, 120s);
        EXPECT_EQ(help.exitCode, 0) << help.output;
        // On standard output, after what a library may say on standard error.
        EXPECT_TRUE(help.output.rfind(usage, 0) == 0 ||
                    help.output.find("\n" + usage) != std::string::npos)
            << help.output;
        auto wrong = orvia::testing::runProgram({path, "--no-such-option"}, {}, 120s);
        EXPECT_EQ(wrong.exitCode, 2) << wrong.output;
        EXPECT_NE(wrong.output.find(usage), std::string::npos) << wrong.output;
        // Programs that link the device manager's library (devconsole, orvia-demo, telesend)
        // start linkhost as they load, before their options are read: ended here.
        for (const std::string& left :
             orvia::testing::stopProgramsOfArea(std::getenv("ORVIA_TEST_TMP"), 3s)) {
            std::printf("%s left %s running\n", program, left.c_str());
        }
    }
}

TEST(Usage, AnEmptyListingSaysSo) {
    orvia::testing::useFreshSysroot();
    auto r = orvia::testing::runProgram(
        {(orvia::testing::binDirectory() / "twscan").string(), "--list"}, {}, 120s);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("no scanner source is installed"), std::string::npos) << r.output;
}

} // namespace
