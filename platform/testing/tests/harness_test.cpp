// The shared test harness itself: child processes (exit codes, signals, environment changes,
// output files, time limits), netpbm files read back by netpbm's own tools, and the programs a
// test program leaves running.
#include "platform/base/sysroot.h"
#include "platform/testing/child_process.h"
#include "platform/testing/leftovers.h"
#include "platform/testing/object_folders.h"
#include "platform/testing/pnm.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using orvia::testing::ChildOptions;
using orvia::testing::ChildProcess;
using orvia::testing::PnmImage;
using orvia::testing::runProgram;

namespace {

// Exercises the harness helpers against real processes and files. The child process tests drive
// small shell commands and check exit codes, lines and captured output. The netpbm test sends
// images through writePnm, outside tools and readPnm. The last two tests build areas with
// makeTempDirectory, put folders or sleeping programs in them, and check that clean-up takes what
// belongs to the area or to a dead process and leaves the rest.
TEST(ChildProcess, ExitCodesSignalsAndTimeLimits) {
    struct Case {
        std::vector<std::string> argv;
        // Death by a signal is told as 128 plus its number, so SIGTERM (15) gives 143; a program
        // that cannot be found gives 127, as in a shell.
        int code;
    } cases[] = {
        {{"sh", "-c", "exit 0"}, 0},
        {{"sh", "-c", "exit 3"}, 3},
        {{"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
        {{"sleep", "30"}, -1}, // killed at the time limit
        {{"/nonexistent/program"}, 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.back());
        EXPECT_EQ(runProgram(c.argv, {}, 500ms).exitCode, c.code);
    }
}

TEST(ChildProcess, LinesBothWaysAndTheEnvironment) {
    // Set in this process first, so that the child would inherit it: the entry without "=" in the
    // options has to take it out again. The shell prints "unset" only for a variable that is
    // missing, not for an empty one.
    setenv("HARNESS_DROPPED", "x", 1);
    ChildOptions options;
    options.environment = {"HARNESS_ADDED=added", "HARNESS_DROPPED"};
    ChildProcess child("sh",
                       {"-c", "echo \"${HARNESS_ADDED}/${HARNESS_DROPPED-unset}\"; "
                              "while read line; do echo \"got $line\"; done"},
                       options);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.readLine(10s), "added/unset");
    EXPECT_TRUE(child.writeLine("one"));
    EXPECT_EQ(child.waitFor("got", 10s), "got one");
    EXPECT_FALSE(child.readLine(100ms)); // nothing more yet
    // End of input makes the shell's read fail, which ends its loop and lets it exit with 0.
    child.closeInput();
    EXPECT_EQ(child.waitExit(10s), 0);
    EXPECT_EQ(child.transcript().size(), 2u);
    unsetenv("HARNESS_DROPPED");
}

TEST(ChildProcess, OutputFileAndStop) {
    const auto dir = orvia::testing::makeTempDirectory("harness");
    ChildOptions options;
    options.outputFile = dir / "out.txt";
    ChildProcess child("sh", {"-c", "echo ready; echo oops >&2; exec sleep 30"}, options);
    // The word goes to standard error, so finding it shows that this stream is collected too.
    EXPECT_TRUE(child.waitForOutput("oops", 10s)) << child.output();
    // Because of exec, the sleep has the shell's process id and gets the signal itself; no
    // grandchild is left behind. The exit code 143 shows that SIGTERM was enough.
    child.stop(1s);
    EXPECT_EQ(child.exitCode(), 128 + SIGTERM);
}

TEST(Pnm, FilesReadBackByNetpbm) {
    const auto dir = orvia::testing::makeTempDirectory("pnm");
    // Nine pixels a row take the bilevel case into a second byte: its first row is stored as 0x80
    // 0x80 and its second as 0x7F 0x00, so a wrong bit order or row length would show.
    struct Case {
        const char* name;
        PnmImage image;
        const char* description; // as pamfile tells it
    } cases[] = {
        {"bilevel.pbm",
         {9, 2, 1, 1, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0}},
         "PBM raw, 9 by 2"},
        {"grey.pgm", {3, 1, 1, 255, {0, 128, 255}}, "PGM raw, 3 by 1  maxval 255"},
        {"colour.ppm", {2, 1, 3, 255, {255, 0, 0, 0, 0, 255}}, "PPM raw, 2 by 1  maxval 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        orvia::testing::writePnm(path, c.image);
        auto info = runProgram({"pamfile", path.string()});
        EXPECT_EQ(info.exitCode, 0);
        EXPECT_NE(info.output.find(c.description), std::string::npos) << info.output;
        // pnminvert's output comes back as the inverse of ours.
        ChildProcess invert("pnminvert", {path.string()}, {.outputFile = dir / "inverted"});
        // Stops the test here on failure, as there would be no good file for readPnm to read.
        ASSERT_EQ(invert.waitExit(30s), 0);
        PnmImage inverted = orvia::testing::readPnm(dir / "inverted");
        PnmImage expected = c.image;
        // Inversion mirrors each sample within its range: grey 128 becomes 127, bilevel 1 becomes
        // 0.
        for (auto& s : expected.samples)
            s = std::uint8_t(expected.maxval - s);
        // The comparison takes in size, channels and maxval as well as the samples.
        EXPECT_EQ(inverted, expected);
        EXPECT_EQ(orvia::testing::readPnm(path), c.image);
    }
    // The header promises 4 by 4 samples but two bytes follow, so reading the first row already
    // fails.
    std::ofstream(dir / "short.pgm") << "P5\n4 4\n255\nab";
    EXPECT_THROW(orvia::testing::readPnm(dir / "short.pgm"), std::runtime_error);
}

} // namespace

namespace {

namespace fs = std::filesystem;

// The named objects of a test's sysroot live in a shared-memory folder that goes with the
// test's temporary area; folders of tests that died are swept by the next test.
TEST(ObjectFolders, TheyGoWithTheirSysrootOrTheirDeadProcess) {
    // The test program's main made this folder before any test ran. Searching backwards from
    // position 0 can only match at the start, which makes it a prefix test.
    fs::path own = fs::read_symlink(orvia::base::runDirectory() / "objects");
    EXPECT_EQ(own.filename().string().rfind("orvia-t" + std::to_string(::getpid()) + "-", 0), 0u)
        << own;

    // The child ends at once and is reaped, since an unreaped one would still hold its process id
    // and not count as gone.
    pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ::waitpid(gone, nullptr, 0);
    // A scratch folder takes the place of /dev/shm, so the sweep here meets just the three names
    // made below: a dead process's, this live one's and one without a process id.
    fs::path shm = orvia::testing::makeTempDirectory("shm");
    for (std::string name :
         {"orvia-t" + std::to_string(gone) + "-aaaaaa",
          "orvia-t" + std::to_string(::getpid()) + "-bbbbbb", std::string("orvia-cccccc")}) {
        // The inner folder means that the sweep has to remove a tree, not just an empty folder.
        fs::create_directories(shm / name / "inside");
    }
    orvia::testing::sweepStaleObjectFolders(shm);
    EXPECT_FALSE(fs::exists(shm / ("orvia-t" + std::to_string(gone) + "-aaaaaa")));
    EXPECT_TRUE(fs::exists(shm / ("orvia-t" + std::to_string(::getpid()) + "-bbbbbb")));
    EXPECT_TRUE(fs::exists(shm / "orvia-cccccc")) << "not a test's folder: left alone";

    if (!fs::is_directory("/dev/shm")) {
        GTEST_SKIP() << "no shared memory file system here";
    }
    fs::path area = orvia::testing::makeTempDirectory("area");
    // The sysroot lies two levels down, so removeTestArea has to look deeper than the area's
    // direct children.
    orvia::testing::prepareObjectFolder(area / "child" / "sysroot");
    // Read now, because the link disappears with the area and the folder's name is needed for the
    // last check.
    fs::path memory = fs::read_symlink(area / "child" / "sysroot" / "run" / "objects");
    ASSERT_TRUE(fs::is_directory(memory));
    EXPECT_EQ(fs::status(memory).permissions() & fs::perms::all, fs::perms::owner_all);
    orvia::testing::removeTestArea(area);
    EXPECT_FALSE(fs::exists(area));
    EXPECT_FALSE(fs::exists(memory));
}

// A program of the area that no longer has the test as its parent: started by a shell that
// ends at once. Its process id.
pid_t startDetached(const fs::path& area) {
    // The redirections keep the sleep off the shell's output, which carries the echoed id. Started
    // in the background, setsid leads no process group, so it becomes the sleep without forking
    // and $! is the sleep's own id.
    auto r = runProgram({"sh", "-c", "setsid sleep 300 </dev/null >/dev/null 2>&1 & echo $!"},
                        {"ORVIA_TEST_TMP=" + area.string()});
    return pid_t(std::atol(r.output.c_str()));
}

// Reads the state letter, two places after the last ")": in "42 (sleep) S" that is index 11. The
// search runs from the end because the program's name may hold a ")" itself. A process without an
// entry gives empty text and counts as ended, as does a zombie (Z), which stays listed until its
// parent reaps it.
bool running(pid_t pid) {
    // Through the stream: a process that ends while it is read fails the read with ESRCH.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::ostringstream read;
    read << stat.rdbuf();
    const std::string text = read.str();
    auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool endsWithin(pid_t pid, std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
        if (!running(pid)) {
            return true;
        }
    }
    return false;
}

TEST(Leftovers, ProgramsOfAnAreaAreFoundAndEndedDetachedOrNot) {
    const fs::path area = orvia::testing::makeTempDirectory("area");
    const fs::path other = orvia::testing::makeTempDirectory("other");
    const pid_t detached = startDetached(area);
    const pid_t elsewhere = startDetached(other);
    ASSERT_GT(detached, 0);
    ASSERT_GT(elsewhere, 0);
    ChildOptions inArea;
    inArea.environment = {"ORVIA_TEST_TMP=" + area.string()};
    ChildProcess child("sleep", {"300"}, inArea);
    // The ids are expected in ascending order, and which of the two programs got the lower one is
    // not fixed.
    EXPECT_EQ(
        orvia::testing::programsOfArea(area),
        (std::vector<pid_t>{std::min(detached, child.pid()), std::max(detached, child.pid())}));

    auto stopped = orvia::testing::stopProgramsOfArea(area, 3s);
    EXPECT_EQ(stopped.size(), 2u);
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), "sleep (" + std::to_string(detached) + ")"),
              stopped.end());
    // The detached sleep is not this process's child and cannot be waited for, so its end is
    // watched through /proc.
    EXPECT_TRUE(endsWithin(detached, 10s));
    EXPECT_EQ(child.waitExit(10s), 128 + SIGTERM);
    EXPECT_TRUE(orvia::testing::programsOfArea(area).empty());
    EXPECT_TRUE(running(elsewhere)) << "another area's program is left alone";
    // Ends the second sleep too, which would otherwise outlast the test by up to 300 seconds.
    orvia::testing::stopProgramsOfArea(other, 3s);
    EXPECT_TRUE(endsWithin(elsewhere, 10s));
}

} // namespace
