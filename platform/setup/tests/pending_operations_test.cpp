// The pending-operations list: written in call order, done in that order at the next start,
// and never turned into something other than what was asked.
#include "platform/base/sysroot.h"
#include "platform/setup/pending_operations.h"
#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace orvia::setupapi;

namespace {

// The tests schedule deletes and renames, compare the list file's exact text, then run the list as
// the next start would and look at the files left behind. Each list line is a verb and its paths,
// separated by tabs. One test writes the list by hand instead, to show how lines the scheduler
// would not produce are treated. The fixture gives each test its own system root, so a list left
// by one test cannot reach another.
std::string pendingText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PendingOperations : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        m_dir = orvia::testing::makeTempDirectory("pending");
    }
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned.
    fs::path file(const std::string& name, const std::string& text) {
        std::ofstream(m_dir / name) << text;
        return m_dir / name;
    }
    fs::path m_dir;
};

TEST_F(PendingOperations, RunInCallOrderThenTheListIsGone) {
    fs::path a = file("a.dll", "old a");
    fs::path b = file("b.dll", "old b");
    fs::path nb = file("b.new", "new b");
    // Earlier lines of the list stay first.
    ASSERT_TRUE(scheduleDelete(a.string()));
    // The order matters here: b.dll is deleted and b.new then takes its name, which leaves "new
    // b". Run the other way round, the delete would remove the new file.
    ASSERT_TRUE(scheduleDelete(b.string()));
    ASSERT_TRUE(scheduleRename(nb.string(), b.string()));
    // A file that does not exist can still be scheduled. It gets its line in the list, but the run
    // does not count it, so four lines give a result of 3.
    ASSERT_TRUE(scheduleDelete((m_dir / "missing.dll").string()));
    EXPECT_EQ(pendingText(pendingOperationsFile()),
              "delete\t" + a.string() + "\ndelete\t" + b.string() + "\nrename\t" + nb.string() +
                  "\t" + b.string() + "\ndelete\t" + (m_dir / "missing.dll").string() + "\n");
    // Nothing happens before the next start.
    EXPECT_TRUE(fs::exists(a));

    EXPECT_EQ(runPendingOperations(), 3);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(nb));
    EXPECT_EQ(pendingText(b), "new b");
    EXPECT_FALSE(fs::exists(pendingOperationsFile()));
    // The first run removed the list, so a second run finds nothing to do and repeats nothing.
    EXPECT_EQ(runPendingOperations(), 0);
}

TEST_F(PendingOperations, PathsThatWouldBreakTheListAreRefused) {
    struct Case {
        std::string source, target;
    };
    // A line feed in a path would start a second entry, here "delete" for /etc, and a tab would
    // add a field to the line. An empty target marks a delete case, so the first case tests an
    // empty source.
    for (const Case& c : {Case{"", ""}, Case{(m_dir / "x\ndelete\t/etc").string(), ""},
                          Case{(m_dir / "tab\tname").string(), ""},
                          Case{(m_dir / "ok").string(), (m_dir / "bad\rname").string()}}) {
        if (c.target.empty()) {
            EXPECT_FALSE(scheduleDelete(c.source)) << c.source;
        } else {
            EXPECT_FALSE(scheduleRename(c.source, c.target)) << c.target;
        }
    }
    // A refusal leaves no list file at all, not even an empty one.
    EXPECT_FALSE(fs::exists(pendingOperationsFile()));
}

TEST_F(PendingOperations, WindowsPathsAreStoredAsTheFilesTheyName) {
    ASSERT_TRUE(scheduleDelete("C:\\Arventa\\port.dll"));
    EXPECT_EQ(pendingText(pendingOperationsFile()),
              "delete\t" + (orvia::base::sysroot() / "drives/c/Arventa/port.dll").string() + "\n");
}

TEST_F(PendingOperations, ALineNotWrittenByTheSchedulerDoesNothing) {
    fs::path keep = file("keep", "k");
    fs::create_directory(m_dir / "folder");
    // The lines are, in turn, a relative path, an unknown verb, a rename without a target, a blank
    // line and a delete without a path. None may touch a file, yet the run still removes the list.
    std::ofstream(pendingOperationsFile()) << "delete\trelative/keep\nremove\t" << keep.string()
                                           << "\nrename\t" << keep.string() << "\n\ndelete\n";
    EXPECT_EQ(runPendingOperations(), 0);
    EXPECT_TRUE(fs::exists(keep));
    EXPECT_TRUE(fs::is_directory(m_dir / "folder"));
    EXPECT_FALSE(fs::exists(pendingOperationsFile()));
}

} // namespace
