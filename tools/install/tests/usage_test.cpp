// Every program a user may run answers --help with its usage and 0, and a long option it does
// not take with its usage and 2, without starting anything (a program that started would not
// end by itself); a listing with nothing to list says so.
#include "platform/testing/child_process.h"
#include "platform/testing/leftovers.h"
#include "platform/testing/test_support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(Usage, EveryProgramAnswersHelpAndAnUnknownOption) {
    const char* programs[] = {
        "Viewer",
        "hubstart",
        "devconsole",
        "prefsapp",
        "consoleswap",
        "docshow",
        "busynote",
        "browsego",
        "twscan",
        "orvprint",
        "jobdump",
        "ndfcompile",
        "devsim",
        "linkhost",
        "lpdadmin",
        "pushserve",
        "notifybox",
        "spoolhelp",
        "spooler",
        "orvia-demo",
        "orvia-install",
        "pagesend",
        "alertsvc",
        "alertwatch",
        "capturer",
        "statwatch",
        "statwake",
        "statlist",
        "watchpick",
        "modepick",
        "telesend",
        "orviacups",
        "orviacups-backend",
        "orvia-cups-install",
    };
    // The programs are asked a few at a time: three of them (those that link the device
    // manager's library) wait seconds for it as they load, before they read their options.
    struct Answers {
        orvia::testing::RunResult help, wrong;
    };
    constexpr std::size_t kCount = std::size(programs);
    std::vector<Answers> answers(kCount);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < 6; ++t) {
        askers.emplace_back([&] {
            for (std::size_t i = next++; i < kCount; i = next++) {
                const std::string path = (orvia::testing::binDirectory() / programs[i]).string();
                answers[i].help = orvia::testing::runProgram({path, "--help"}, {}, 120s);
                answers[i].wrong = orvia::testing::runProgram({path, "--no-such-option"}, {}, 120s);
            }
        });
    }
    for (std::thread& t : askers) {
        t.join();
    }
    for (std::size_t i = 0; i < kCount; ++i) {
        const char* program = programs[i];
        SCOPED_TRACE(program);
        const std::string usage = std::string("usage: ") + program;
        const auto& help = answers[i].help;
        EXPECT_EQ(help.exitCode, 0) << help.output;
        // On standard output, after what a library may say on standard error.
        EXPECT_TRUE(help.output.rfind(usage, 0) == 0 ||
                    help.output.find("\n" + usage) != std::string::npos)
            << help.output;
        const auto& wrong = answers[i].wrong;
        EXPECT_EQ(wrong.exitCode, 2) << wrong.output;
        EXPECT_NE(wrong.output.find(usage), std::string::npos) << wrong.output;
    }
    // Programs that link the device manager's library (devconsole, orvia-demo, telesend) start
    // linkhost as they load, before their options are read: ended here.
    for (const std::string& left :
         orvia::testing::stopProgramsOfArea(std::getenv("ORVIA_TEST_TMP"), 3s)) {
        std::printf("left running: %s\n", left.c_str());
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
