// orvprint's pages-per-sheet and reverse-order jobs from the outside: the driver records the pages,
// its end of document hands the job to the player of the driver folder, and the player's replay
// reaches the FILE: port's file or the simulated device; jobdump reads as many sheets as the layout
// makes, each showing its pages, and the recorded job's work files are gone afterwards. Two such
// jobs printing to files at once each reach their own file. Without a working player nothing
// prints and orvprint says why.
#include "driver/emfplay/tests/numbered_pages.h"
#include "driver/include/emfjob.h"
#include "driver/rendercore/tests/driver_fixture.h"

#include "platform/base/profile.h"
#include "platform/base/sysroot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

namespace {

using namespace rendertest;
using orvia::testing::PnmImage;
using namespace numberedpages;

class OrvprintRecorded : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        m_capture = m_dir / "device.bin";
        m_devsim = orvia::testing::ChildProcess(
            "devsim", {"--usb", "roadsim", "--print-capture", m_capture.string()});
        ASSERT_TRUE(m_devsim.waitFor("ready", std::chrono::seconds(10)));
        addUsbPort("USB001", "roadsim");
        addPrinter("Desk", "USB001", "Orvia MF4250");
        m_work = orvia::base::userProfileDirectory() / "AppData" / "LocalLow" / "Arventa" /
                 "MF4250" / "Spool";
    }
    void TearDown() override {
        m_devsim.writeLine("quit");
        m_devsim.waitExit(std::chrono::seconds(5));
        DriverTest::TearDown();
    }

    orvia::testing::RunResult orvprint(const std::vector<std::string>& args) {
        std::vector<std::string> argv{(orvia::testing::binDirectory() / "orvprint").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return orvia::testing::runProgram(argv, {}, 240s);
    }

    // The spooler's outcomes of the document's jobs, in the order they left it.
    std::vector<orvia::spool::JobLogEntry> jobsOf(const std::string& doc) {
        std::vector<orvia::spool::JobLogEntry> jobs;
        for (const auto& e : orvia::spool::readJobLog()) {
            if (e.document == doc) {
                jobs.push_back(e);
            }
        }
        return jobs;
    }

    // What the recorded jobs left in the work folder besides the output-file list.
    std::vector<std::string> workFilesLeft() {
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(m_work, ec)) {
            const std::string name = e.path().filename().string();
            if (name != EMFJOB_OUTFILE_LIST && name != std::string(EMFJOB_OUTFILE_LIST) + ".lock") {
                left.push_back(name);
            }
        }
        return left;
    }

    // The pages on each sheet of the job (pagesOnSide).
    std::vector<std::vector<int>> sheetsIn(const orvia::jobdump::JobStream& js, int perSide) {
        std::vector<std::vector<int>> out;
        for (int p = 1; p <= js.pages; ++p) {
            const PnmImage s = stackPage(js, p, m_dir);
            out.push_back(pagesOnSide(s, perSide));
        }
        return out;
    }

    // jobdump's own count of the job file's pages.
    std::string jobdumpPages(const fs::path& job) {
        auto r = orvia::testing::runProgram(
            {(orvia::testing::binDirectory() / "jobdump").string(), job.string()});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const auto at = r.output.find("pages: ");
        return at == std::string::npos ? r.output
                                       : r.output.substr(at, r.output.find('\n', at) - at);
    }

    fs::path m_capture, m_work;
    orvia::testing::ChildProcess m_devsim;
};

TEST_F(OrvprintRecorded, TheReplayReachesTheFileOrTheDeviceWithEverySheet) {
    const fs::path pages = numberedDocument(m_dir, 5);
    struct Case {
        const char* printer;
        std::vector<std::string> layout;
        std::vector<std::vector<int>> sheets;
    } cases[] = {
        {"Office", {"--pages-per-sheet", "2"}, twoUp(5)},
        {"Desk", {"--pages-per-sheet", "2"}, twoUp(5)},
        {"Office", {"--reverse"}, {{5}, {4}, {3}, {2}, {1}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string doc = std::string(c.printer) + " recorded " + std::to_string(++n);
        SCOPED_TRACE(doc);
        const bool toDevice = std::string(c.printer) == "Desk";
        const fs::path out = toDevice ? m_capture : m_dir / (doc + ".prn");
        std::vector<std::string> args{"--printer", c.printer, "--document",
                                      doc,         "--pbm",   pages.string()};
        args.insert(args.end(), c.layout.begin(), c.layout.end());
        if (!toDevice) {
            args.insert(args.end(), {"--output", out.string()});
        }
        const auto r = orvprint(args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The player's replay carries the sheets; the recorded job leaves the queue after it
        // with nothing sent.
        ASSERT_EQ(waitJob(doc), "printed");
        const auto jobs = jobsOf(doc);
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_GT(jobs[0].sent, 0u);
        EXPECT_EQ(jobs[1].sent, 0u);
        EXPECT_EQ(jobs[1].outcome, "printed");
        EXPECT_NE(jobs[0].job, jobs[1].job);
        const std::string count = std::to_string(c.sheets.size());
        EXPECT_EQ(jobdumpPages(out), "pages: " + count + " started, " + count + " ended");
        const auto js = orvia::jobdump::readJobStream(readBytes(out));
        ASSERT_TRUE(js.error.empty()) << js.error;
        EXPECT_EQ(sheetsIn(js, int(c.sheets.front().size())), c.sheets);
        EXPECT_TRUE(workFilesLeft().empty()) << workFilesLeft().front();
    }
}

TEST_F(OrvprintRecorded, TwoRecordedJobsPrintingToFilesAtOnceEachReachTheirOwn) {
    struct Job {
        int pages;
        std::string doc;
        fs::path out;
        std::future<orvia::testing::RunResult> run;
    };
    std::vector<Job> jobs;
    for (int pages : {3, 6}) {
        const std::string doc = "at once " + std::to_string(pages);
        jobs.push_back({pages, doc, m_dir / (doc + ".prn"), {}});
    }
    for (Job& j : jobs) {
        const fs::path pbm = numberedDocument(m_dir, j.pages);
        j.run = std::async(std::launch::async, [this, &j, pbm] {
            return orvprint({"--printer", "Office", "--document", j.doc, "--pages-per-sheet", "2",
                             "--pbm", pbm.string(), "--output", j.out.string()});
        });
    }
    for (Job& j : jobs) {
        SCOPED_TRACE(j.doc);
        const auto r = j.run.get();
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_EQ(waitJob(j.doc), "printed");
        ASSERT_EQ(jobsOf(j.doc).size(), 2u);
        const auto js = orvia::jobdump::readJobStream(readBytes(j.out));
        ASSERT_TRUE(js.error.empty()) << js.error;
        EXPECT_EQ(sheetsIn(js, 2), twoUp(j.pages));
    }
    // Both slots of the output-file list are free again, the work files gone.
    const std::string list = (m_work / EMFJOB_OUTFILE_LIST).string();
    for (const char* key : {"JobID_00000000", "JobID_00000001"}) {
        char value[300] = {};
        GetPrivateProfileString(EMFJOB_OUTFILE_SECTION, key, "", value, sizeof value, list.c_str());
        EXPECT_STREQ(value, "") << key;
    }
    EXPECT_TRUE(workFilesLeft().empty()) << workFilesLeft().front();
}

// A job nobody can print: without a player in the driver folder the printer takes no job that
// needs it; a player that fails leaves the job unprinted. orvprint says so in both cases, the
// driver's message first, and nothing reaches the port or stays in the work folder.
TEST_F(OrvprintRecorded, AJobNobodyCanPrintFailsAndOrvprintSaysWhy) {
    struct Case {
        const char* name;
        const char* player; // the module put in the driver folder, none when empty
        const char* driverSays;
        const char* orvprintSays;
    } cases[] = {
        {"no player", "", "Cannot find the necessary files.",
         "orvprint: printer \"Office\" cannot be opened"},
        {"the player fails", "libemf_test_player.so", "Failed to print a document.",
         "orvprint: the job did not end well"},
    };
    const fs::path pages = numberedDocument(m_dir, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path player = driverFolder() / "libemfplay64.so";
        fs::remove(player);
        if (*c.player) {
            fs::create_symlink(orvia::testing::binDirectory() / c.player, player);
        }
        const fs::path out = m_dir / (std::string(c.name) + ".prn");
        std::vector<std::string> argv{(orvia::testing::binDirectory() / "orvprint").string(),
                                      "--printer",
                                      "Office",
                                      "--document",
                                      c.name,
                                      "--pages-per-sheet",
                                      "2",
                                      "--pbm",
                                      pages.string(),
                                      "--output",
                                      out.string()};
        const auto r = orvia::testing::runProgram(argv, {"ORVIA_TEST_PLAYER_RESULT=0"}, 240s);
        EXPECT_EQ(r.exitCode, 1);
        const auto said = r.output.find(c.driverSays);
        EXPECT_NE(said, std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.orvprintSays, said), std::string::npos) << r.output;
        EXPECT_TRUE(!fs::exists(out) || fs::file_size(out) == 0);
        EXPECT_TRUE(workFilesLeft().empty()) << workFilesLeft().front();
    }
}

} // namespace
