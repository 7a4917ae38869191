/*
 * Covers command lines, child processes and the opening of documents. The command line tests split
 * text into arguments and check that joining is the inverse; the process tests then use
 * joinCommandLine to build the lines they start. Most of these go through start(), which returns a
 * process handle that the test waits on, asks for its exit code and closes. The helper program
 * base_test_child does what its first argument says, such as exit, sleep or write its streams to a
 * file, so a test can observe it from outside.
 */
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/timing.h"
#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using orvia::base::joinCommandLine;
using orvia::base::splitCommandLine;
using Args = std::vector<std::string>;

TEST(CommandLine, SplitsByTheWindowsRules) {
    struct Case {
        std::string line;
        Args args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a  ", {"prog", "a"}},
        {"\"C:\\Program Files\\x.exe\" -drv \"My Printer\"",
         {"C:\\Program Files\\x.exe", "-drv", "My Printer"}},
        {"p a\\\\b", {"p", "a\\\\b"}},               // backslashes alone stay
        {"p \"a\\\\\"", {"p", "a\\"}},               // 2n backslashes + quote: n, quote closes
        {"p a\\\"b", {"p", "a\"b"}},                 // 2n+1 backslashes + quote: literal quote
        {"p \"\"", {"p", ""}},                       // empty argument
        {"p \"a \"\"q\"\" b\"", {"p", "a \"q\" b"}}, // doubled quote inside quotes
        {"p x;rm$(y)", {"p", "x;rm$(y)"}},           // nothing a shell would see
        {"", {}},
    };
    // The last case shows that an empty line gives no arguments at all, not one empty argument,
    // whereas a pair of quotes does give an empty one.
    for (const auto& c : cases) {
        EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
    }
}

TEST(CommandLine, JoinGivesBackTheSameArguments) {
    // These arguments hold what quoting can damage: blanks, an empty string, a quote inside a
    // word, and backslashes at the end, where they would stand before the closing quote and have
    // to be doubled.
    const Args cases[] = {
        {"/opt/my prog", "plain", "two words", "", "q\"uote", "tail\\", "mid\\\"x",
         "dir\\ sub\\\\"},
        // A program whose path holds a quote and a blank, as a Linux path may.
        {"/opt/say \"hi\" there/prog", "a b"},
        {"C:\\Program Files\\x.exe", "-drv", "My Printer"},
    };
    for (const Args& args : cases) {
        // Compares arguments and not the joined text, so joining is free to quote more than it
        // must as long as splitting gives back the same list.
        EXPECT_EQ(splitCommandLine(joinCommandLine(args)), args) << joinCommandLine(args);
    }
}

namespace {

std::string child() {
    return (orvia::testing::binDirectory() / "base_test_child").string();
}

// Starts a command line and returns the process handle, which the caller closes, or null when the
// start fails. The line is taken by value because CreateProcess needs a buffer it may write to.
HANDLE start(std::string line, DWORD flags = 0) {
    PROCESS_INFORMATION pi{};
    if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                       nullptr, &pi)) {
        return nullptr;
    }
    return pi.hProcess;
}

} // namespace

TEST(Process, ArgumentsArriveLiterallyAndExitCodeIsKept) {
    std::string out = (orvia::testing::makeTempDirectory("proc") / "args.txt").string();
    // The program is named the Windows way: found by name with .exe in the program folder.
    HANDLE h = start("base_test_child.EXE args \"" + out + "\" \"two words\" $HOME \"a;b|c\"");
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    // Starts at 1 so that the 0 expected below has to come from GetExitCodeProcess.
    DWORD code = 1;
    ASSERT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(h);
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "two words\n$HOME\na;b|c\n");

    h = start(joinCommandLine({child(), "exit", "7"}));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(h);
}

// A detached program (linkhost, started by whatever program loads the device link) holds none
// of its starter's streams, so `out=$(program)` ends when the program does, not when linkhost
// does; an ordinary child shares them.
TEST(Process, ADetachedProgramTakesNoneOfItsStartersStreams) {
    auto dir = orvia::testing::makeTempDirectory("streams");
    // Runs the child with the given creation flags and returns the lines it wrote, one for each
    // standard stream in descriptor order. The flags are part of the file name, so the two runs do
    // not share a file.
    auto streamsOf = [&](DWORD flags) {
        std::string out = (dir / ("streams-" + std::to_string(flags))).string();
        HANDLE h = start(joinCommandLine({child(), "streams", out}), flags);
        EXPECT_NE(h, nullptr);
        EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
        CloseHandle(h);
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    };
    EXPECT_EQ(streamsOf(DETACHED_PROCESS),
              (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
    // readlink does not terminate its result. The zeroed buffer and the size less one leave a NUL
    // at the end.
    char own[256] = {};
    ASSERT_GT(readlink("/proc/self/fd/1", own, sizeof own - 1), 0);
    auto shared = streamsOf(0);
    ASSERT_EQ(shared.size(), 3u);
    // Entry 1 is standard output: an ordinary child must have the very target this test process
    // has.
    EXPECT_EQ(shared[1], own);
}

TEST(Process, WaitTimesOutAndTerminateSetsTheExitCode) {
    // The child sleeps far longer than the 100 ms wait, so the timeout does not depend on how fast
    // the machine is.
    HANDLE h = start(joinCommandLine({child(), "sleep", "20000"}));
    ASSERT_NE(h, nullptr);
    ULONGLONG before = GetTickCount64();
    EXPECT_EQ(WaitForSingleObject(h, 100), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount64() - before, 100u);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(h, &code));
    // A process that still runs has no exit code, and the call succeeds with STILL_ACTIVE in its
    // place.
    EXPECT_EQ(code, STILL_ACTIVE);

    DWORD pid = GetProcessId(h);
    // The name is given in other letter case and with .exe, neither of which the file on disk has,
    // and must still match.
    auto found = orvia::base::findProcessesByModuleName("Base_Test_Child.exe");
    EXPECT_NE(std::find(found.begin(), found.end(), pid), found.end());

    ASSERT_TRUE(TerminateProcess(h, 42));
    // TerminateProcess may return before the process has ended, so the exit code is read after the
    // wait.
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(h);
}

TEST(Process, OpenProcessWaitsForAnyProcessOfTheUser) {
    HANDLE h = start(joinCommandLine({child(), "sleep", "200"}));
    ASSERT_NE(h, nullptr);
    HANDLE opened = OpenProcess(SYNCHRONIZE, FALSE, GetProcessId(h));
    ASSERT_NE(opened, nullptr);
    // Two handles to one process: its end must signal both, or the wait for all would run into its
    // 10 seconds.
    HANDLE both[] = {opened, h};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10000), WAIT_OBJECT_0);
    CloseHandle(opened);
    CloseHandle(h);
}

// A child that ended but is not reaped yet is a zombie: it still answers kill(pid, 0) but no
// longer runs.
TEST(Process, RunningIsFalseForAZombieAndForNoProcess) {
    EXPECT_TRUE(orvia::base::processRunning(int(::getpid())));
    // kill() reads 0 as the caller's process group and -1 as all processes it may signal, so a
    // test by kill alone would call these running.
    EXPECT_FALSE(orvia::base::processRunning(0));
    EXPECT_FALSE(orvia::base::processRunning(-1));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves by _exit, which skips exit handlers and does not flush output buffers
    // copied from the parent.
    if (pid == 0) {
        ::_exit(0);
    }
    siginfo_t info{};
    // Wait for the exit without reaping, so the child stays a zombie.
    ASSERT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0);
    // Proves that the process is still a zombie, so the false result that follows comes from
    // looking at its state.
    EXPECT_EQ(::kill(pid, 0), 0);
    EXPECT_FALSE(orvia::base::processRunning(int(pid)));
    // Reaping removes the zombie, and the last check covers a process id that no longer exists.
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    EXPECT_FALSE(orvia::base::processRunning(int(pid)));
}

TEST(Process, MissingProgramFails) {
    std::string line = "no_such_program_here.exe";
    PROCESS_INFORMATION pi{};
    EXPECT_FALSE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(ShellExecute, DocumentsGoToTheOpenerAndMissingFilesFail) {
    std::vector<std::string> opened;
    // Replaces the real opener, so no browser starts and the targets can be compared afterwards.
    orvia::base::setShellOpener([&](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
    auto dir = orvia::testing::makeTempDirectory("shell");
    std::ofstream(dir / "help.html") << "<html></html>";
    // ShellExecute returns a number in the form of a handle: above 32 means success, and 32 or
    // less is an error code such as SE_ERR_FNF.
    auto rc = [](HINSTANCE h) { return reinterpret_cast<std::intptr_t>(h); };
    EXPECT_GT(rc(ShellExecute(nullptr, "open", (dir / "help.html").c_str(), nullptr, nullptr,
                              SW_SHOWNORMAL)),
              32);
    EXPECT_GT(rc(ShellExecute(nullptr, "open", "https://example.invalid/x", nullptr, nullptr,
                              SW_SHOWNORMAL)),
              32);
    EXPECT_EQ(rc(ShellExecute(nullptr, "open", (dir / "none.html").c_str(), nullptr, nullptr,
                              SW_SHOWNORMAL)),
              SE_ERR_FNF);
    // The missing file is not in the list, so it was refused before the opener was called. A web
    // address goes through without a check for a file.
    EXPECT_EQ(opened, (std::vector<std::string>{(dir / "help.html").string(),
                                                "https://example.invalid/x"}));
    // The opener refers to the local list, so it must be removed before the list goes out of
    // scope.
    orvia::base::setShellOpener(nullptr);
}
