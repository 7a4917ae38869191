// Jobs through the spooler process: the bytes a program writes arrive unchanged at each kind
// of port, and pausing, deleting, abandoning and killing the spooler mid-job leave no job
// half-sent without a report and no spool file behind.
#include "platform/base/errors.h"
#include "platform/base/sysroot.h"
#include "platform/spool/job_log.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/tests/peers.h"
#include "platform/spool/tests/spool_fixture.h"
#include "platform/testing/test_support.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <thread>

using namespace spooltest;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) {
        c = char(rng());
    }
    // Every byte value, escapes and line ends included, goes through unchanged.
    for (size_t i = 0; i < 256 && i < n; ++i) {
        s[i] = char(i);
    }
    return s;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SpoolJobs : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        ASSERT_TRUE(addDriver("Orvalis MF4250"));
    }
    void TearDown() override {
        for (HANDLE h : m_handles) {
            ClosePrinter(h);
        }
        EXPECT_TRUE(orvia::spool::stopSpooler());
    }

    HANDLE printerOn(const std::string& name, const std::string& port) {
        HANDLE h = addPrinter(name, port, "Orvalis MF4250");
        EXPECT_NE(h, nullptr);
        m_handles.push_back(h);
        return h;
    }

    // Prints `data` as one RAW document in pieces of `piece` bytes; the job id.
    DWORD print(HANDLE printer, const std::string& data, size_t piece = 70000,
                const char* output = nullptr) {
        DOC_INFO_1A doc{const_cast<LPSTR>("Test page"), const_cast<LPSTR>(output),
                        const_cast<LPSTR>("RAW")};
        DWORD job = StartDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(job, 0u) << GetLastError();
        EXPECT_TRUE(StartPagePrinter(printer));
        for (size_t at = 0; at < data.size(); at += piece) {
            DWORD n = DWORD(std::min(piece, data.size() - at));
            DWORD written = 0;
            EXPECT_TRUE(WritePrinter(printer, const_cast<char*>(data.data() + at), n, &written));
            EXPECT_EQ(written, n);
        }
        EXPECT_TRUE(EndPagePrinter(printer));
        EXPECT_TRUE(EndDocPrinter(printer));
        return job;
    }

    // Waits for the job log to tell how the job left.
    std::optional<orvia::spool::JobLogEntry> waitLog(DWORD job, const std::string& outcome,
                                                     std::chrono::milliseconds timeout = 60s) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& e : orvia::spool::readJobLog()) {
                if (e.job == job && e.outcome == outcome) {
                    return e;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    DWORD jobStatus(HANDLE printer, DWORD job, DWORD* size = nullptr) {
        DWORD needed = 0;
        GetJob(printer, job, 2, nullptr, 0, &needed);
        std::vector<BYTE> b(needed ? needed : 1);
        if (!GetJob(printer, job, 2, b.data(), needed, &needed)) {
            return 0xFFFFFFFF;
        }
        auto* j = reinterpret_cast<JOB_INFO_2A*>(b.data());
        if (size) {
            *size = j->Size;
        }
        return j->Status;
    }

    bool waitStatus(HANDLE printer, DWORD job, DWORD bits, std::chrono::milliseconds t = 30s) {
        auto end = std::chrono::steady_clock::now() + t;
        while (std::chrono::steady_clock::now() < end) {
            DWORD s = jobStatus(printer, job);
            if (s != 0xFFFFFFFF && (s & bits) == bits) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The port is open and bytes are on their way.
    static bool connected(Listener& sink) {
        for (int i = 0; i < 3000 && sink.connections() == 0; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return sink.connections() > 0;
    }

    // The killed spooler's socket is closed only once its last thread has gone, which may be
    // well after its main thread shows as ended.
    static bool waitUntilEnded(int pid, std::chrono::milliseconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (orvia::spool::spoolerProcessId() != pid) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    static bool spoolFolderEmpty() {
        std::error_code ec;
        return fs::is_empty(orvia::base::spoolDirectory() / "jobs", ec);
    }

    std::vector<HANDLE> m_handles;
};

TEST_F(SpoolJobs, FilePortWritesTheDocumentToTheNamedFile) {
    HANDLE p = printerOn("Office", "FILE:");
    fs::path out = orvia::testing::makeTempDirectory("fileport") / "job.prn";
    std::string data = randomBytes(300000, 1);
    DWORD job = print(p, data, 65536, out.c_str());
    auto e = waitLog(job, "printed");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->sent, data.size());
    EXPECT_EQ(readFile(out), data);
    EXPECT_FALSE(fs::exists(out.string() + ".part"));
    EXPECT_TRUE(spoolFolderEmpty());
    // FILE: without a file to print to is refused at the start.
    DOC_INFO_1A doc{const_cast<LPSTR>("x"), nullptr, nullptr};
    EXPECT_EQ(StartDocPrinter(p, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Only RAW data go to a port.
    doc.pDatatype = const_cast<LPSTR>("EMF");
    EXPECT_EQ(StartDocPrinter(p, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATATYPE));
}

// A job that names an output file: the file is there from the document's start (the driver's
// first page looks for it) and holds the whole document as soon as EndDocPrinter returns (the
// end of a recorded job's replay moves it on at once), whatever the printer's port.
TEST_F(SpoolJobs, AnOutputFileExistsFromTheStartAndIsWholeWhenTheDocumentEnds) {
    Listener sink(false);
    ASSERT_TRUE(addTcpPort("IP_raw", sink.port()));
    struct Case {
        const char* name;
        const char* port;
        size_t bytes;     // 0: an empty document
        bool before;      // the file exists before the job
        bool abort;       // the program aborts the document
        const char* left; // what the file holds afterwards: "data", "old", "none" or "empty"
    } cases[] = {
        {"new file on FILE:", "FILE:", 300000, false, false, "data"},
        {"existing file on FILE: is replaced", "FILE:", 5000, true, false, "data"},
        {"a device port prints to the named file", "IP_raw", 70000, false, false, "data"},
        {"an empty document leaves the file as it was", "FILE:", 0, true, false, "old"},
        {"an empty document to a new file leaves it empty", "FILE:", 0, false, false, "empty"},
        {"an aborted document takes the file it made", "FILE:", 5000, false, true, "none"},
        {"an aborted document leaves a file it found", "IP_raw", 5000, true, true, "old"},
    };
    const fs::path folder = orvia::testing::makeTempDirectory("outputfile");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE p = printerOn("Printer " + std::to_string(++n), c.port);
        const fs::path out = folder / ("job" + std::to_string(n) + ".prn");
        if (c.before) {
            std::ofstream(out, std::ios::binary) << "old";
        }
        const std::string data = randomBytes(c.bytes, unsigned(n));
        DOC_INFO_1A doc{const_cast<LPSTR>(c.name), const_cast<LPSTR>(out.c_str()),
                        const_cast<LPSTR>("RAW")};
        const DWORD job = StartDocPrinter(p, 1, reinterpret_cast<LPBYTE>(&doc));
        ASSERT_NE(job, 0u) << GetLastError();
        EXPECT_TRUE(fs::is_regular_file(out)) << "there at the start";
        EXPECT_EQ(readFile(out), c.before ? "old" : "") << "untouched until the document ends";
        DWORD written = 0;
        if (!data.empty()) {
            ASSERT_TRUE(
                WritePrinter(p, const_cast<char*>(data.data()), DWORD(data.size()), &written));
        }
        if (c.abort) {
            ASSERT_TRUE(AbortPrinter(p));
            EXPECT_TRUE(waitLog(job, "aborted"));
        } else {
            ASSERT_TRUE(EndDocPrinter(p));
        }
        const std::string left = c.left;
        if (left == "none") {
            EXPECT_FALSE(fs::exists(out));
        } else {
            EXPECT_EQ(readFile(out), left == "data" ? data : left == "old" ? "old" : "");
        }
        if (!c.abort) {
            EXPECT_TRUE(waitLog(job, "printed"));
        }
        EXPECT_FALSE(fs::exists(out.string() + ".part"));
    }
    EXPECT_EQ(sink.connections(), 0u) << "nothing went to the device";
    EXPECT_TRUE(spoolFolderEmpty());

    // A file that cannot be made yet does not stop the job: the port fails and holds it.
    HANDLE p = printerOn("Nowhere", "FILE:");
    const fs::path missing = folder / "no such folder" / "job.prn";
    DOC_INFO_1A doc{const_cast<LPSTR>("nowhere"), const_cast<LPSTR>(missing.c_str()),
                    const_cast<LPSTR>("RAW")};
    const DWORD job = StartDocPrinter(p, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(p, const_cast<char*>("abc"), 3, &written));
    ASSERT_TRUE(EndDocPrinter(p));
    EXPECT_TRUE(waitLog(job, "retry"));
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    ASSERT_TRUE(SetJob(p, job, 0, nullptr, JOB_CONTROL_DELETE));
    EXPECT_TRUE(waitLog(job, "deleted"));
}

TEST_F(SpoolJobs, RawTcpPortSendsEachJobOnItsOwnConnection) {
    Listener sink(false);
    ASSERT_TRUE(addTcpPort("IP_raw", sink.port()));
    HANDLE p = printerOn("Office", "IP_raw");
    std::vector<std::string> docs{randomBytes(100000, 2), randomBytes(1, 3),
                                  randomBytes(1 << 20, 4)};
    std::vector<DWORD> jobs;
    for (const auto& d : docs) {
        jobs.push_back(print(p, d));
    }
    ASSERT_TRUE(sink.waitFor(3, 30s));
    auto got = sink.received();
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(got[i].complete);
        EXPECT_EQ(got[i].data, docs[i]);
        EXPECT_TRUE(waitLog(jobs[i], "printed"));
    }
    EXPECT_TRUE(spoolFolderEmpty());
    // The spooler's files and socket are the user's alone.
    struct stat st {};
    ASSERT_EQ(stat((orvia::base::spoolDirectory() / "jobs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(orvia::spool::wire::socketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(orvia::spool::jobLogPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SpoolJobs, LprPortDeliversDataAndControlFiles) {
    Listener lpd(true);
    ASSERT_TRUE(addTcpPort("LPR_test", lpd.port(), 2, "rawq"));
    HANDLE p = printerOn("Office", "LPR_test");
    std::string data = randomBytes(200000, 5);
    DWORD job = print(p, data);
    ASSERT_TRUE(lpd.waitFor(1, 30s));
    auto got = lpd.received()[0];
    EXPECT_TRUE(got.complete);
    EXPECT_EQ(got.queue, "rawq");
    EXPECT_EQ(got.data, data);
    EXPECT_NE(got.control.find("\nP"), std::string::npos);
    EXPECT_NE(got.control.find("\nJTest_page\n"), std::string::npos);
    char number[8];
    std::snprintf(number, sizeof number, "%03u", job % 1000);
    EXPECT_NE(got.control.find(std::string("\nldfA") + number), std::string::npos);
    EXPECT_TRUE(waitLog(job, "printed"));
}

// A printer's job count asks the spooler only when its socket is there: without a running
// spooler the count is 0 and none is started, also when something else lies at the socket's
// path; with one, the jobs it holds are counted.
TEST_F(SpoolJobs, TheJobCountAsksOnlyARunningSpooler) {
    Listener sink(false);
    sink.hold(true);
    ASSERT_TRUE(addTcpPort("IP_held", sink.port()));
    HANDLE p = printerOn("Office", "IP_held");
    auto jobs = [&]() -> long {
        DWORD needed = 0;
        GetPrinter(p, 2, nullptr, 0, &needed);
        std::vector<BYTE> b(needed ? needed : 1);
        if (!GetPrinter(p, 2, b.data(), needed, &needed)) {
            return -1;
        }
        return long(reinterpret_cast<PRINTER_INFO_2A*>(b.data())->cJobs);
    };
    ASSERT_EQ(orvia::spool::spoolerProcessId(), 0);
    EXPECT_EQ(jobs(), 0);
    const fs::path socket = orvia::spool::wire::socketPath();
    fs::create_directories(socket.parent_path());
    std::ofstream(socket) << "not a socket";
    EXPECT_EQ(jobs(), 0);
    EXPECT_EQ(orvia::spool::spoolerProcessId(), 0) << "no spooler started by a count";
    fs::remove(socket);

    DWORD job = print(p, randomBytes(4 << 20, 9), 1 << 20);
    ASSERT_TRUE(waitStatus(p, job, JOB_STATUS_PRINTING));
    EXPECT_EQ(jobs(), 1);
    sink.hold(false);
    EXPECT_TRUE(waitLog(job, "printed"));
}

TEST_F(SpoolJobs, PausedJobWaitsAndResumesWhereItStopped) {
    Listener sink(false);
    sink.hold(true);
    ASSERT_TRUE(addTcpPort("IP_raw", sink.port()));
    HANDLE p = printerOn("Office", "IP_raw");
    std::string data = randomBytes(12 << 20, 6);
    DWORD job = print(p, data, 1 << 20);
    ASSERT_TRUE(waitStatus(p, job, JOB_STATUS_PRINTING));
    ASSERT_TRUE(connected(sink));
    ASSERT_TRUE(SetJob(p, job, 0, nullptr, JOB_CONTROL_PAUSE));
    EXPECT_TRUE(waitStatus(p, job, JOB_STATUS_PAUSED));
    sink.hold(false);
    // Everything sent before the pause arrives (what the socket buffers held), then the flow
    // stops: a full second without a byte.
    size_t before = 0;
    int quiet = 0;
    for (int i = 0; i < 400 && quiet < 20; ++i) {
        std::this_thread::sleep_for(50ms);
        size_t now = sink.bytesSoFar();
        quiet = now == before && now > 0 ? quiet + 1 : 0;
        before = now;
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(sink.bytesSoFar(), before);
    EXPECT_LT(before, data.size());
    ASSERT_TRUE(SetJob(p, job, 0, nullptr, JOB_CONTROL_RESUME));
    ASSERT_TRUE(sink.waitFor(1, 30s));
    EXPECT_EQ(sink.received()[0].data, data);
    EXPECT_TRUE(waitLog(job, "printed"));
    EXPECT_TRUE(spoolFolderEmpty());
}

TEST_F(SpoolJobs, DeletingAJobMidwayCutsTheConnectionAndReportsIt) {
    Listener sink(false);
    sink.hold(true);
    ASSERT_TRUE(addTcpPort("IP_raw", sink.port()));
    HANDLE p = printerOn("Office", "IP_raw");
    std::string data = randomBytes(12 << 20, 7);
    DWORD job = print(p, data, 1 << 20);
    ASSERT_TRUE(waitStatus(p, job, JOB_STATUS_PRINTING));
    ASSERT_TRUE(connected(sink));
    ASSERT_TRUE(SetJob(p, job, 0, nullptr, JOB_CONTROL_DELETE));
    sink.hold(false);
    auto e = waitLog(job, "deleted");
    ASSERT_TRUE(e);
    EXPECT_LT(e->sent, data.size());
    ASSERT_TRUE(sink.waitFor(1, 30s));
    auto got = sink.received()[0];
    EXPECT_FALSE(got.complete); // the listener learns the document was cut off
    EXPECT_LT(got.data.size(), data.size());
    EXPECT_EQ(jobStatus(p, job), 0xFFFFFFFF);
    EXPECT_TRUE(spoolFolderEmpty());
}

TEST_F(SpoolJobs, KilledSpoolerReportsTheJobAndSendsItAgain) {
    Listener sink(false);
    sink.hold(true);
    ASSERT_TRUE(addTcpPort("IP_raw", sink.port()));
    HANDLE p = printerOn("Office", "IP_raw");
    std::string data = randomBytes(12 << 20, 8);
    DWORD job = print(p, data, 1 << 20);
    ASSERT_TRUE(waitStatus(p, job, JOB_STATUS_PRINTING));
    ASSERT_TRUE(connected(sink));
    int pid = orvia::spool::spoolerProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // A killed process ends some time after the signal; a client that comes before that still
    // reaches its socket and loses the connection instead of starting a new spooler.
    ASSERT_TRUE(waitUntilEnded(pid, 60s));
    sink.hold(false);
    ASSERT_TRUE(sink.waitFor(1, 30s));
    EXPECT_LT(sink.received()[0].data.size(), data.size());
    // The next client starts a spooler, which reports the cut-off job and sends it again.
    DWORD needed = 0, count = 0;
    EnumJobs(p, 0, 10, 1, nullptr, 0, &needed, &count);
    auto e = waitLog(job, "interrupted");
    ASSERT_TRUE(e);
    ASSERT_TRUE(sink.waitFor(2, 30s));
    auto got = sink.received()[1];
    EXPECT_TRUE(got.complete);
    EXPECT_EQ(got.data, data);
    EXPECT_TRUE(waitLog(job, "printed"));
    EXPECT_TRUE(spoolFolderEmpty());
}

TEST_F(SpoolJobs, UnfinishedDocumentsLeaveNothingBehind) {
    Listener sink(false);
    ASSERT_TRUE(addTcpPort("IP_raw", sink.port()));
    HANDLE p = printerOn("Office", "IP_raw");
    // A client that goes away mid-document.
    {
        orvia::spool::SpoolerLink link;
        orvia::spool::wire::Message start;
        start.op = DWORD(orvia::spool::wire::Op::StartDoc);
        start.fields = {"Office", "gone", "", "RAW"};
        auto job = link.call(start);
        ASSERT_TRUE(job);
        orvia::spool::wire::Message write;
        write.op = DWORD(orvia::spool::wire::Op::Write);
        write.job = *job;
        write.fields = {randomBytes(5000, 9)};
        ASSERT_TRUE(link.call(write));
        link.close();
        EXPECT_TRUE(waitLog(*job, "abandoned"));
    }
    // A program that closes its printer without ending the document.
    DOC_INFO_1A doc{const_cast<LPSTR>("closed"), nullptr, nullptr};
    DWORD job = StartDocPrinter(p, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(p, const_cast<char*>("abc"), 3, &written));
    ASSERT_TRUE(AbortPrinter(p));
    EXPECT_TRUE(waitLog(job, "aborted"));
    // A client cannot write into a job it did not start.
    orvia::spool::wire::Message write;
    write.op = DWORD(orvia::spool::wire::Op::Write);
    write.job = job;
    write.fields = {"x"};
    EXPECT_FALSE(orvia::spool::callSpooler(write));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(sink.connections(), 0u);
    EXPECT_TRUE(spoolFolderEmpty());
}

TEST_F(SpoolJobs, DeletingStateSetByATestHoldsTheJob) {
    Listener sink(false);
    ASSERT_TRUE(addTcpPort("IP_raw", sink.port()));
    HANDLE p = printerOn("Office", "IP_raw");
    ASSERT_TRUE(SetPrinter(p, 0, nullptr, PRINTER_CONTROL_PAUSE));
    std::string data = randomBytes(1000, 10);
    DWORD job = print(p, data);
    DWORD size = 0;
    EXPECT_EQ(jobStatus(p, job, &size), 0u);
    EXPECT_EQ(size, data.size());
    JOB_INFO_1A info{};
    info.Status = JOB_STATUS_DELETING;
    ASSERT_TRUE(SetJob(p, job, 1, reinterpret_cast<LPBYTE>(&info), 0));
    ASSERT_TRUE(SetPrinter(p, 0, nullptr, PRINTER_CONTROL_RESUME));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(jobStatus(p, job) & JOB_STATUS_DELETING, JOB_STATUS_DELETING);
    EXPECT_EQ(sink.connections(), 0u);
    DWORD needed = 0, count = 0;
    EnumJobs(p, 0, 10, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> b(needed);
    ASSERT_TRUE(EnumJobs(p, 0, 10, 1, b.data(), needed, &needed, &count));
    ASSERT_EQ(count, 1u);
    auto* j = reinterpret_cast<JOB_INFO_1A*>(b.data());
    EXPECT_STREQ(j->pStatus, "Deleting");
    EXPECT_STREQ(j->pDocument, "Test page");
    EXPECT_EQ(j->TotalPages, 1u);
    ASSERT_TRUE(SetJob(p, job, 0, nullptr, JOB_CONTROL_DELETE));
    EXPECT_TRUE(waitLog(job, "deleted"));
    EXPECT_TRUE(spoolFolderEmpty());
    EXPECT_FALSE(SetJob(p, job, 0, nullptr, JOB_CONTROL_RESUME));
}

TEST_F(SpoolJobs, PrinterStatusComesFromTheSpooler) {
    HANDLE p = printerOn("Office", "FILE:");
    DWORD status = PRINTER_STATUS_PAPER_OUT;
    ASSERT_TRUE(SetPrinter(p, 0, reinterpret_cast<LPBYTE>(&status), PRINTER_CONTROL_SET_STATUS));
    DWORD type = 0, needed = 0, value = 0;
    BYTE small[2];
    EXPECT_EQ(GetPrinterData(p, const_cast<LPSTR>("Printer Status"), &type, small, 2, &needed),
              DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(needed, 4u);
    ASSERT_EQ(GetPrinterData(p, const_cast<LPSTR>("Printer Status"), &type,
                             reinterpret_cast<LPBYTE>(&value), sizeof value, &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, status);
}

} // namespace
