// The transfer worker end to end on a scripted device: jobs go from the outbox to the sent log
// with their results, retries and schedules run on a clock the test sets, received faxes become
// rows and files, forwarding makes jobs. The database is a real file that the sqlite3 tool
// reads; received documents are checked by libtiff's tiffinfo.
#include "fax/engine/tests/transfer_fixture.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "fax/engine/engine_strings.h"
#include "fax/engine/fax_document.h"
#include "fax/engine/tests/fax_page_support.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace orvia::faxengine::test {
namespace {

using orvia::db::test::sqliteTool;

UNSENDLOGRECORD makeJob(const std::string& name, const std::string& number,
                        const fs::path& document, int timeMode = 0,
                        LOGDATETIME start = {2026, 12, 18, 9, 0, 0}) {
    UNSENDLOGRECORD job{};
    job.date = start;
    std::strncpy(job.name, name.c_str(), sizeof job.name - 1);
    std::strncpy(job.recipientNumber, number.c_str(), sizeof job.recipientNumber - 1);
    std::strncpy(job.fileName, document.c_str(), sizeof job.fileName - 1);
    std::strcpy(job.subject, "quarterly figures");
    job.pages = 1;
    job.nextSendPage = 1;
    job.timeMode = timeMode;
    job.start = start;
    job.end = start;
    std::strcpy(job.deviceName, "Fax printer");
    return job;
}

// One transfer object with its window side, on folders of its own.
struct Rig {
    explicit Rig(const fs::path& root, TransferSettings settings = {})
        : folder(root), host(device, withDevice(std::move(settings))),
          transfer((root / "SENDFILE").string(), (root / "RECVFILE").string()) {
        fs::create_directories(root / "SENDFILE");
        fs::create_directories(root / "RECVFILE");
        transfer.Attach(&host, root.string());
        host.transfer = &transfer;
    }
    ~Rig() { transfer.Stop(); }

    static TransferSettings withDevice(TransferSettings s) {
        s.deviceName = "Fax printer";
        return s;
    }
    fs::path database() const { return folder / "FaxLogENU.mdb"; }
    std::string sql(const std::string& query) const { return sqliteTool(database(), query); }
    int notices(int kind, LPARAM sub = -1) {
        std::lock_guard g(host.lock);
        int n = 0;
        for (auto [w, l] : host.notices)
            n += int(w & 0xFFFF) == kind && (sub < 0 || l == sub);
        return n;
    }
    // Started, with the jobs added as the send dialog adds them (operation 6 directly).
    void start(std::vector<UNSENDLOGRECORD> jobs = {}) {
        ASSERT_EQ(transfer.Start(), 1);
        for (auto& job : jobs)
            ASSERT_EQ(transfer.HandleRequest(6, 0, &job), 0);
    }

    fs::path folder;
    ScriptedFaxDevice device;
    TestTransferHost host;
    CFaxTransfer transfer;
};

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        sysroot = orvia::testing::useFreshSysroot();
        dir = orvia::testing::makeTempDirectory("faxtransfer");
    }
    fs::path document(const std::string& name, int pages = 1) {
        const fs::path p = dir / name;
        EXPECT_TRUE(storeFaxDocument(p, pages, "PC fax document"));
        return p;
    }
    fs::path sysroot, dir;
};

TEST(TransferResultCodes, FoldAndPassAsTheLogShowsThem) {
    const std::pair<int, int> codes[] = {
        {0, 0},     {64, 64},   {116, 116}, {224, 121},  {89, 84},    {83, 84},
        {112, 84},  {225, 225}, {227, 227}, {118, 9118}, {262, 9262}, {263, 9263},
        {-1, 8999}, {266, 266}, {267, 267}, {256, 256},  {264, 264},  {1, 9001},
    };
    for (auto [in, out] : codes) {
        SCOPED_TRACE(in);
        EXPECT_EQ(CFaxTransfer::NormalizedResult(in), out);
    }
    // Outbox status by time mode, new and retried.
    const int status[][3] = {{0, 0, 1}, {1, 2, 3}, {2, 4, 5}, {3, 99, 99}, {-1, 99, 99}};
    for (auto& s : status) {
        SCOPED_TRACE(s[0]);
        EXPECT_EQ(CFaxTransfer::StatusOf(FALSE, s[0]), s[1]);
        EXPECT_EQ(CFaxTransfer::StatusOf(TRUE, s[0]), s[2]);
    }
}

TEST_F(TransferTest, AnImmediateSendIsLoggedAsSentAndLeavesTheOutbox) {
    Rig rig(dir / "rig");
    rig.device.resultPages = 2;
    rig.start({makeJob("Office", "0-3 456 78p", document("a.tif", 2))});
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogOutbox, kOutboxReload) == 1; }));
    EXPECT_EQ(rig.notices(kLogSent), 1);
    EXPECT_EQ(rig.sql("SELECT Date, Name, [Recipient Telephone Number], [Transmssion Time], "
                      "[Page number], [Communication Result], [Untransmission Record Key], "
                      "[Device Name] FROM SENDLOG"),
              "2026-12-18 10:30:05|Office|0-3 456 78p|1899-12-30 00:01:15|2|0|1|Fax printer\n");
    EXPECT_EQ(rig.sql("SELECT count(*) FROM UNSENDLOG"), "0\n");
    ASSERT_EQ(rig.device.sent.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.device.sent[0].data() + 8)),
              "0345678P");
    EXPECT_EQ(rig.device.numbers, std::vector<std::string>{"0-3 456 78p"});
}

// One job, one outcome: what the device or the document does, what the sent log says.
TEST_F(TransferTest, EachOutcomeOfAJobIsLoggedWithItsCode) {
    struct Case {
        const char* name;
        std::function<void(ScriptedFaxDevice&, UNSENDLOGRECORD&)> setup;
        int result;
        int pages;
        size_t messages;
        size_t sends;
    };
    const Case cases[] = {
        {"a device result folds", [](auto& d, auto&) { d.resultBytes = {224}; }, 121, 1, 0, 1},
        {"the link refuses the job", [](auto& d, auto&) { d.sendLinks = {5}; }, 258, 0, 0, 1},
        {"the document is gone",
         [](auto&, auto& job) { std::strcpy(job.fileName, "/nonexistent/tx1.tif"); }, 260, 0, 1, 0},
        {"no document named", [](auto&, auto& job) { job.fileName[0] = 0; }, 260, 0, 1, 0},
        {"larger than the device ever takes", [](auto& d, auto&) { d.maxEver = 10; }, 265, 0, 1, 0},
        {"a group job counts the document's pages",
         [](auto&, auto& job) {
             std::snprintf(job.name, sizeof job.name, "<%s>", EngineString(ids::kGroupAll));
         },
         264, 3, 0, 1},
        {"no result and the device stopped sending", [](auto& d, auto&) { d.resultBytes = {-1}; },
         267, 0, 0, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(dir / ("case" + std::to_string(n++)));
        UNSENDLOGRECORD job = makeJob("Lab", "0456", document("c" + std::to_string(n) + ".tif", 3));
        c.setup(rig.device, job);
        rig.start({job});
        ASSERT_TRUE(
            rig.host.serveUntil([&] { return rig.notices(kLogOutbox, kOutboxReload) == 1; }));
        EXPECT_EQ(rig.sql("SELECT [Communication Result], [Page number] FROM SENDLOG"),
                  std::to_string(c.result) + "|" + std::to_string(c.pages) + "\n");
        EXPECT_EQ(rig.sql("SELECT count(*) FROM UNSENDLOG"), "0\n");
        EXPECT_EQ(rig.host.messages.size(), c.messages);
        EXPECT_EQ(rig.device.sent.size(), c.sends);
    }
}

TEST_F(TransferTest, ABusyAnswerIsRetriedAndMoreThanThirtyRetriesGive261) {
    Rig rig(dir / "rig");
    rig.device.resultByte = 225;
    rig.start({makeJob("Lab", "0456", document("a.tif"))});
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogOutbox, kOutboxUpdated) == 1; }));
    // Kept with its first retry counted, marked as waiting for it.
    EXPECT_EQ(rig.sql("SELECT [Retry Number], Status FROM UNSENDLOG"), "1|1\n");
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogOutbox, kOutboxReload) == 1; }));
    EXPECT_EQ(rig.device.sent.size(), 31u);
    EXPECT_EQ(rig.notices(kLogOutbox, kOutboxUpdated), 31);
    EXPECT_EQ(rig.sql("SELECT [Communication Result] FROM SENDLOG"), "261\n");
    EXPECT_EQ(rig.sql("SELECT count(*) FROM UNSENDLOG"), "0\n");
}

// A device that answers at once: its result notice comes while the job is still being handed
// over, before the worker waits for it, and is still the job's result.
TEST_F(TransferTest, AResultThatComesWhileTheJobIsHandedOverIsKept) {
    Rig rig(dir / "rig");
    rig.device.resultBytes = {0, 0};
    rig.device.afterSend = [&] { rig.host.deliverSendResult(); };
    rig.start(
        {makeJob("Lab", "0456", document("a.tif")), makeJob("Office", "0123", document("b.tif"))});
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogSent) == 2; }));
    EXPECT_EQ(rig.sql("SELECT Name, [Communication Result] FROM SENDLOG ORDER BY AutoNo"),
              "Lab|0\nOffice|0\n");
}

TEST_F(TransferTest, ALinkThatFindsTheLineBusyKeepsTheJobWithoutCounting) {
    Rig rig(dir / "rig");
    rig.device.sendLink = 2;
    rig.start({makeJob("Lab", "0456", document("a.tif"))});
    ASSERT_TRUE(rig.host.serveUntil([&] {
        std::lock_guard g(rig.device.lock);
        return rig.device.sent.size() >= 3;
    }));
    rig.transfer.Stop();
    EXPECT_EQ(rig.sql("SELECT [Retry Number], Status FROM UNSENDLOG"), "0|0\n");
    EXPECT_EQ(rig.sql("SELECT count(*) FROM SENDLOG"), "0\n");
}

// The first fax of a fresh installation: the worker starts before any device is chosen; the
// device the send dialog then sets is the one the next polls ask and send through.
TEST_F(TransferTest, ADeviceChosenWhileTheWorkerRunsTakesTheWaitingJob) {
    Rig rig(dir / "rig");
    rig.device.printer = "Fax printer";
    rig.host.setDeviceName("");
    rig.start({makeJob("Office", "0456", document("a.tif"))});
    // No device yet: its information is not there, so the job waits unsent.
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.host.fetches >= 2; }));
    EXPECT_TRUE(rig.device.sent.empty());
    EXPECT_EQ(rig.sql("SELECT count(*) FROM UNSENDLOG"), "1\n");
    rig.host.setDeviceName("Fax printer");
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogSent) == 1; }));
    EXPECT_EQ(rig.sql("SELECT Name, [Communication Result], [Device Name] FROM SENDLOG"),
              "Office|0|Fax printer\n");
    EXPECT_EQ(rig.device.numbers, std::vector<std::string>{"0456"});
}

TEST_F(TransferTest, ATimedJobAtTheHeadHoldsBackTheJobsBehindItUntilItsTime) {
    Rig rig(dir / "rig");
    rig.start({makeJob("Timed", "1", document("a.tif"), 1, {2026, 12, 18, 11, 0, 0}),
               makeJob("Now", "2", document("b.tif"))});
    EXPECT_EQ(rig.sql("SELECT Status FROM UNSENDLOG ORDER BY AutoNo"), "2\n0\n");
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.host.fetches >= 3; }));
    EXPECT_TRUE(rig.device.sent.empty());
    rig.host.setNow({2026, 12, 18, 11, 0, 0});
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogSent) == 2; }));
    EXPECT_EQ(rig.sql("SELECT Name, [Untransmission Record Key] FROM SENDLOG ORDER BY AutoNo"),
              "Timed|1\nNow|2\n");
}

TEST_F(TransferTest, ANightJobWaitsForItsWindowAndAPassedWindowMovesOn) {
    Rig rig(dir / "rig");
    // Window 22:00 to 06:00, ended two days before now (18th, 10:00).
    UNSENDLOGRECORD job = makeJob("Night", "3", document("a.tif"), 2, {2026, 12, 15, 22, 0, 0});
    job.end = {2026, 12, 16, 6, 0, 0};
    rig.start({job});
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogOutbox, kOutboxUpdated) == 1; }));
    EXPECT_EQ(rig.sql("SELECT Date, [Start Date/Time], [End Date/Time], Status FROM UNSENDLOG"),
              "2026-12-17 22:00:00|2026-12-17 22:00:00|2026-12-18 06:00:00|5\n");
    // Polled again the same day after its end: one day on.
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogOutbox, kOutboxUpdated) == 2; }));
    EXPECT_EQ(rig.sql("SELECT [Start Date/Time], [End Date/Time] FROM UNSENDLOG"),
              "2026-12-18 22:00:00|2026-12-19 06:00:00\n");
    EXPECT_TRUE(rig.device.sent.empty());
    // Inside the window it goes.
    rig.host.setNow({2026, 12, 19, 1, 30, 0});
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogSent) == 1; }));
    EXPECT_EQ(rig.sql("SELECT Name, [Communication Result] FROM SENDLOG"), "Night|0\n");
}

TEST_F(TransferTest, AHeldWorkerClosesTheDatabaseAndSendsAgainOnceResumed) {
    Rig rig(dir / "rig");
    rig.start();
    std::atomic<int> acknowledged{0};
    rig.transfer.RequestHold([&] { ++acknowledged; });
    ASSERT_TRUE(rig.host.serveUntil([&] { return acknowledged >= 2; }));
    // Meanwhile the window side has the file to itself: a job added behind the worker's back
    // waits until the worker resumes.
    CFaxLogDatabase exclusive(rig.folder.string());
    int slots[3];
    SHORT error = 0;
    ASSERT_TRUE(OpenLogTables(exclusive, slots, &error));
    UNSENDLOGRECORD job = makeJob("Held", "5", document("a.tif"));
    ASSERT_GT(exclusive.AddRecordOnce(slots[2], &job, sizeof job, &error), 0);
    exclusive.Close(FALSE);
    const int fetchesWhileHeld = rig.host.fetches;
    ASSERT_TRUE(rig.host.serveUntil([&] { return acknowledged >= 4; }));
    EXPECT_EQ(rig.host.fetches, fetchesWhileHeld);
    rig.transfer.RequestResume();
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogSent) == 1; }));
    EXPECT_EQ(rig.sql("SELECT Name FROM SENDLOG"), "Held\n");
}

TEST_F(TransferTest, StopWhileASendWaitsForItsResultLogs267) {
    Rig rig(dir / "rig");
    rig.device.resultBytes = {-1};
    rig.device.deviceStillSending = true;
    rig.start({makeJob("Lab", "0456", document("a.tif"))});
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.transfer.IsWaitingForResult(); }));
    rig.transfer.Stop();
    EXPECT_EQ(rig.sql("SELECT [Communication Result] FROM SENDLOG"), "267\n");
    EXPECT_EQ(rig.sql("SELECT count(*) FROM UNSENDLOG"), "0\n");
}

// A document as the device hands it over: the reception information in the private area.
std::vector<BYTE> receivedDocument(const fs::path& scratch, const char* sender, BYTE result,
                                   BYTE more, unsigned seed) {
    EXPECT_TRUE(storeFaxDocument(scratch, 2, "", seed));
    std::vector<BYTE> doc = readBytes(scratch);
    ReceivedDocumentInfo info{};
    info.year = 2026;
    info.month = 12;
    info.day = 17;
    info.hour = 23;
    info.minute = 5;
    info.durationSeconds = 3725;
    info.pages = 2;
    std::memcpy(info.sender, sender, std::min<size_t>(22, std::strlen(sender)));
    info.result = result;
    info.more = more;
    std::memcpy(doc.data() + 8, &info, sizeof info);
    return doc;
}

TEST_F(TransferTest, ThreeReceivedFaxesGiveThreeRowsThreeFilesAndThreeForwardingJobs) {
    TransferSettings settings;
    settings.forward = true;
    settings.forwardNumber = "0987 654";
    settings.forwardDevice = "Forward printer";
    Rig rig(dir / "rig", settings);
    const char* senders[] = {"First", "Second sender", "A sender filling all 22"};
    const BYTE results[] = {0, 0, 224};
    for (int i = 0; i < 3; ++i)
        rig.device.waiting.push_back(receivedDocument(dir / "s.tif", senders[i], results[i],
                                                      i < 2 ? 1 : 0, unsigned(10 * i)));
    rig.start();
    rig.transfer.OnFaxNoticeReceive();
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogOutbox, kOutboxAdded) == 3; }));
    EXPECT_EQ(rig.notices(kLogReceived), 3);
    EXPECT_EQ(rig.host.unread, 3);
    EXPECT_EQ(rig.sql("SELECT Date, [Sender Information], [Reception Time], [Page Number], "
                      "[Communication Result], [Reception Condition], Subject FROM RECEIVELOG "
                      "ORDER BY AutoNo"),
              "2026-12-17 23:05:00|First|1899-12-30 01:02:05|2|0|0|Received fax\n"
              "2026-12-17 23:05:00|Second sender|1899-12-30 01:02:05|2|0|0|Received fax\n"
              "2026-12-17 23:05:00|A sender filling all 2|1899-12-30 01:02:05|2|121|0|"
              "Received fax\n");
    const std::string files =
        rig.sql("SELECT [Transmission and Reception file name] FROM RECEIVELOG");
    int count = 0;
    for (size_t at = 0, end; (end = files.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string path = files.substr(at, end - at);
        SCOPED_TRACE(path);
        ++count;
        EXPECT_EQ(fs::path(path).parent_path(), dir / "rig" / "RECVFILE");
        const auto info = orvia::testing::runProgram({"tiffinfo", "-D", path});
        EXPECT_EQ(info.exitCode, 0) << info.output;
        EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Received fax"), std::string::npos) << info.output;
    }
    EXPECT_EQ(count, 3);
    // Each forwarding job is due 7 s after the reception, on the forwarding device.
    EXPECT_EQ(rig.sql("SELECT [Recipient Telephone Number], Status, [Start Date/Time], "
                      "[STimeTransFlg], Subject, [Device Name] FROM UNSENDLOG"),
              "0987 654|0|2026-12-18 10:00:07|0|Forwarded fax|Forward printer\n"
              "0987 654|0|2026-12-18 10:00:07|0|Forwarded fax|Forward printer\n"
              "0987 654|0|2026-12-18 10:00:07|0|Forwarded fax|Forward printer\n");
    int tx = 0;
    for (const auto& e : fs::directory_iterator(dir / "rig" / "SENDFILE"))
        tx += e.path().filename().string().rfind("tx", 0) == 0;
    EXPECT_EQ(tx, 3);
    // Not before they are due; then sent as forwarded copies (flags 5).
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.host.fetches >= 2; }));
    EXPECT_TRUE(rig.device.sent.empty());
    rig.host.setNow({2026, 12, 18, 10, 0, 7});
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogSent) == 3; }));
    for (const auto& block : rig.device.sent)
        EXPECT_EQ(block[48], 5);
}

// The device forgets a fax once it hears it was stored: it hears so only when the document and
// its row are on the disk, and a fax that could not be stored stays at the device, ends the
// run (the device would give it again at once) and comes again at the next notice.
TEST_F(TransferTest, AFaxThatCannotBeStoredStaysAtTheDeviceAndComesAgain) {
    Rig rig(dir / "rig");
    rig.device.waiting.push_back(receivedDocument(dir / "s.tif", "First", 0, 1, 1));
    rig.device.waiting.push_back(receivedDocument(dir / "t.tif", "Second", 0, 0, 2));
    const fs::path received = dir / "rig" / "RECVFILE";
    std::vector<std::string> onDisk; // at each answer: documents and rows waiting beside them
    rig.device.onAnswer = [&](bool stored) {
        int documents = 0, rows = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(received, ec)) {
            documents += e.path().extension() == ".tif";
            rows += e.path().extension() == ".pending";
        }
        onDisk.push_back(std::string(stored ? "stored " : "not stored ") +
                         std::to_string(documents) + " " + std::to_string(rows));
    };
    // The receive folder cannot take a file.
    fs::remove(received);
    std::ofstream(received) << "not a folder";
    rig.start();
    rig.transfer.OnFaxNoticeReceive();
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogReceived) == 1; }));
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.transfer.GetState() == kStateIdle; }));
    {
        std::lock_guard g(rig.device.lock);
        EXPECT_EQ(rig.device.answers, std::vector<bool>{false});
        EXPECT_EQ(rig.device.waiting.size(), 2u); // both still at the device
    }
    EXPECT_EQ(rig.sql("SELECT [Sender Information], [Communication Result] FROM RECEIVELOG"),
              "First|260\n");

    fs::remove(received);
    fs::create_directories(received);
    rig.transfer.OnFaxNoticeReceive();
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogReceived) == 3; }));
    rig.transfer.Stop();
    {
        std::lock_guard g(rig.device.lock);
        EXPECT_TRUE(rig.device.waiting.empty());
    }
    EXPECT_EQ(onDisk, (std::vector<std::string>{"not stored 0 0", "stored 1 1", "stored 2 1"}));
    EXPECT_EQ(rig.sql("SELECT [Sender Information], [Communication Result] FROM RECEIVELOG "
                      "ORDER BY AutoNo"),
              "First|260\nFirst|0\nSecond|0\n");
    for (const auto& e : fs::directory_iterator(received))
        EXPECT_NE(e.path().extension(), ".pending") << e.path(); // every row is in the log
}

// Another program holding the log (a write transaction of sqlite3) damages nothing: the
// window's thread is not held for the whole lock wait, the fax's row waits beside its document,
// goes into the same log once the lock is gone, and nothing is set aside. The log is private.
TEST_F(TransferTest, ALogLockedByAnotherProgramDuringAReceptionIsWaitedForAndKept) {
    Rig rig(dir / "rig");
    rig.start();
    EXPECT_EQ(fs::status(rig.database()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    orvia::testing::ChildProcess holder("sqlite3", {rig.database().string()});
    ASSERT_TRUE(holder.writeLine("BEGIN EXCLUSIVE;"));
    ASSERT_TRUE(holder.writeLine("SELECT 'locked';"));
    ASSERT_TRUE(holder.waitFor("locked", std::chrono::seconds(30)));

    rig.device.waiting.push_back(receivedDocument(dir / "s.tif", "Locked out", 0, 1, 1));
    const auto noticed = std::chrono::steady_clock::now();
    rig.transfer.OnFaxNoticeReceive();
    ASSERT_TRUE(rig.host.serveUntil([&] {
        std::lock_guard g(rig.device.lock);
        return rig.device.answers.size() == 1 && rig.transfer.GetState() == kStateIdle;
    }));
    // The reception ends well before one full lock wait of the database layer.
    EXPECT_LT(std::chrono::steady_clock::now() - noticed,
              std::chrono::milliseconds(orvia::db::kBusyTimeoutMs));
    {
        std::lock_guard g(rig.device.lock);
        EXPECT_EQ(rig.device.answers, std::vector<bool>{true});
    }
    int pending = 0;
    for (const auto& e : fs::directory_iterator(dir / "rig" / "RECVFILE"))
        pending += e.path().extension() == ".pending";
    EXPECT_EQ(pending, 1);

    ASSERT_TRUE(holder.writeLine("COMMIT;"));
    ASSERT_TRUE(holder.writeLine("SELECT 'free';"));
    ASSERT_TRUE(holder.waitFor("free", std::chrono::seconds(30)));
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogReceived) == 1; }));
    rig.transfer.Stop();
    EXPECT_EQ(rig.host.backupsMarked, 0);
    EXPECT_EQ(rig.sql("SELECT [Sender Information], [Communication Result] FROM RECEIVELOG"),
              "Locked out|0\n");
    for (const auto& e : fs::directory_iterator(dir / "rig")) {
        EXPECT_NE(e.path().extension(), ".pending") << e.path();
        EXPECT_EQ(e.path().filename().string().rfind("BackUp_", 0), std::string::npos) << e.path();
    }
    for (const auto& e : fs::directory_iterator(dir / "rig" / "RECVFILE"))
        EXPECT_NE(e.path().extension(), ".pending") << e.path();
}

// Another program's write lock on the log (a second sqlite3 process in a write transaction).
struct LogLock {
    explicit LogLock(Rig& rig) : rig(rig), holder("sqlite3", {rig.database().string()}) {}
    ~LogLock() {
        if (release.joinable())
            release.join();
    }
    void lock() {
        ASSERT_TRUE(holder.writeLine("BEGIN IMMEDIATE;"));
        ASSERT_TRUE(holder.writeLine("SELECT 'locked';"));
        ASSERT_TRUE(holder.waitFor("locked", std::chrono::seconds(30)));
    }
    void unlock() {
        ASSERT_TRUE(holder.writeLine("COMMIT;"));
        ASSERT_TRUE(holder.writeLine("SELECT 'free';"));
        ASSERT_TRUE(holder.waitFor("free", std::chrono::seconds(30)));
    }
    // Frees the lock a moment after this: longer than the brief wait, well short of an
    // opening's wait.
    void unlockSoon() {
        if (release.joinable())
            return;
        release = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            unlock();
        });
    }

    Rig& rig;
    orvia::testing::ChildProcess holder;
    std::thread release;
};

// The lock taken as the worker adds a sent row and given back as it deletes the outbox row.
struct SentRowLock : LogLock {
    using LogLock::LogLock;
    // The first `lockedAdds` additions of a sent row meet the lock; each deletion frees it.
    // What the log holds at the first request after the first deletion is kept.
    void install(int lockedAdds) {
        rig.host.beforeRequest = [this, lockedAdds](int operation) {
            if (deleted && snapshot.empty())
                snapshot =
                    rig.sql("SELECT Name FROM UNSENDLOG") + rig.sql("SELECT count(*) FROM SENDLOG");
            if (operation == 5 && adds++ < lockedAdds && !locked) {
                lock();
                locked = true;
            } else if (operation == 8 && locked) {
                unlock();
                locked = false;
                deleted = true;
            } else if (operation == 4 && adds >= lockedAdds) {
                polledAfterLockedAdds = true;
            } else if (operation == 5 && releaseOnNextAdd) {
                unlockSoon();
            }
        };
    }

    // Touched by the worker's requests only while the test serves them.
    int adds{0};
    std::atomic<bool> locked{false};
    bool deleted{false};
    std::string snapshot;
    std::atomic<bool> polledAfterLockedAdds{false};
    // The next addition frees the lock a moment after it began.
    std::atomic<bool> releaseOnNextAdd{false};
};

// Sent rows that another program's lock refused are not lost: the outbox rows are gone at once,
// the rows are added in the order sent once the lock is gone, each with one notice.
TEST_F(TransferTest, SentRowsRefusedByAnotherProgramsLockAreAddedOnceItIsGone) {
    Rig rig(dir / "rig");
    rig.device.resultPages = 2;
    rig.start({makeJob("First", "0456", document("a.tif", 2)),
               makeJob("Second", "0789", document("b.tif", 2))});
    SentRowLock held(rig);
    // The second job ends while the first's row still waits: the retry before its poll meets
    // the lock again.
    held.install(2);
    // Both jobs end in the first two polls and the rows go in before the third fetches.
    ASSERT_TRUE(
        rig.host.serveUntil([&] { return rig.notices(kLogSent) == 2 || rig.host.fetches >= 5; }));
    ASSERT_EQ(rig.notices(kLogSent), 2);
    EXPECT_EQ(held.snapshot, "Second\n0\n") << "after the first send: its outbox row is gone, its "
                                               "sent row not yet in the log";
    EXPECT_EQ(rig.sql("SELECT Name, [Recipient Telephone Number], [Page number], "
                      "[Communication Result], [Untransmission Record Key], [Device Name] "
                      "FROM SENDLOG ORDER BY AutoNo"),
              "First|0456|2|0|1|Fax printer\nSecond|0789|2|0|2|Fax printer\n");
    EXPECT_EQ(rig.sql("SELECT count(*) FROM UNSENDLOG"), "0\n");
    rig.transfer.Stop();
    EXPECT_EQ(rig.notices(kLogSent), 2);
    EXPECT_EQ(rig.sql("SELECT count(*) FROM SENDLOG"), "2\n");
    std::lock_guard g(rig.host.lock);
    EXPECT_TRUE(rig.host.messages.empty()) << rig.host.messages.front();
}

// After a stop's last try for a row a lock kept: no message when the lock was freed in time,
// else one report of a failure of the log.
void expectStopReport(Rig& rig, bool released) {
    std::lock_guard g(rig.host.lock);
    if (released) {
        EXPECT_TRUE(rig.host.messages.empty()) << rig.host.messages.front();
        return;
    }
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].rfind("database " + std::to_string(kContextTransfer), 0), 0u)
        << rig.host.messages[0];
}

// A stop while a sent row still waits for the lock waits for it as long as opening the log
// would, rather than the brief wait of the window's thread, and the row is kept; a lock that
// outlasts even that wait is reported as a failure of the log.
TEST_F(TransferTest, AStopWhileASentRowWaitsForTheLockWaitsForItOnceMore) {
    const struct {
        const char* name;
        bool released;
        const char* rows;
    } cases[] = {{"released", true, "Stopped|1\n"}, {"kept", false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(dir / c.name);
        rig.start({makeJob("Stopped", "0456", document("a.tif"))});
        SentRowLock held(rig);
        held.install(2);
        ASSERT_TRUE(rig.host.serveUntil(
            [&] { return held.polledAfterLockedAdds.load() || rig.host.fetches >= 5; }));
        ASSERT_TRUE(held.polledAfterLockedAdds) << "the row was not tried again";
        ASSERT_TRUE(held.locked);
        EXPECT_EQ(rig.notices(kLogSent), 0);
        held.releaseOnNextAdd = c.released;
        rig.transfer.Stop();
        EXPECT_EQ(rig.notices(kLogSent), c.released ? 1 : 0);
        EXPECT_EQ(rig.sql("SELECT Name, [Untransmission Record Key] FROM SENDLOG"), c.rows);
        EXPECT_EQ(rig.sql("SELECT count(*) FROM UNSENDLOG"), "0\n");
        expectStopReport(rig, c.released);
    }
}

// The lock taken as the worker deletes the outbox row of the first job it finished, and held
// over the next `heldPolls` fetches of the outbox; then freed when `freed`.
struct OutboxRowLock : LogLock {
    using LogLock::LogLock;
    void install(int heldPolls, bool freed) {
        rig.host.beforeRequest = [this, heldPolls, freed](int operation) {
            if (operation == 8 && !taken) {
                lock();
                taken = locked = true;
            } else if (operation == 4 && locked && ++pollsHeld == heldPolls) {
                outboxWhileHeld = rig.sql("SELECT Name FROM UNSENDLOG ORDER BY AutoNo");
                if (freed) {
                    unlock();
                    locked = false;
                }
            } else if (operation == 8 && locked && releaseOnNextDelete) {
                unlockSoon();
            }
        };
    }

    // Touched by the worker's requests only while the test serves them.
    bool taken{false};
    std::string outboxWhileHeld;
    std::atomic<bool> locked{false};
    std::atomic<int> pollsHeld{0};
    // The next deletion frees the lock a moment after it began.
    std::atomic<bool> releaseOnNextDelete{false};
};

// A sent fax whose outbox row another program's lock kept is not sent again: the row stays in
// the outbox as the user sees it, the jobs behind it go out, and once the lock is gone the rows
// go, each with one notice.
TEST_F(TransferTest, AnOutboxRowALockKeptIsDeletedLaterAndItsFaxIsNotSentAgain) {
    Rig rig(dir / "rig");
    rig.start({makeJob("First", "0456", document("a.tif")),
               makeJob("Second", "0789", document("b.tif"))});
    OutboxRowLock held(rig);
    // Held while the second job is sent (its sent row and outbox row wait too) and over one
    // more poll.
    held.install(2, true);
    ASSERT_TRUE(rig.host.serveUntil(
        [&] { return rig.notices(kLogOutbox, kOutboxReload) == 2 || rig.host.fetches >= 6; }));
    EXPECT_EQ(held.outboxWhileHeld, "First\nSecond\n");
    EXPECT_EQ(rig.sql("SELECT count(*) FROM UNSENDLOG"), "0\n");
    EXPECT_EQ(rig.sql("SELECT Name, [Untransmission Record Key] FROM SENDLOG ORDER BY AutoNo"),
              "First|1\nSecond|2\n");
    rig.transfer.Stop();
    EXPECT_EQ(rig.device.numbers, (std::vector<std::string>{"0456", "0789"}));
    EXPECT_EQ(rig.notices(kLogOutbox, kOutboxReload), 2);
    EXPECT_EQ(rig.notices(kLogSent), 2);
    std::lock_guard g(rig.host.lock);
    EXPECT_TRUE(rig.host.messages.empty()) << rig.host.messages.front();
}

// A stop while an outbox row still waits for the lock tries once more with an opening's wait;
// a lock that outlasts it is reported as a failure of the log. The fax goes out once either way.
TEST_F(TransferTest, AStopWhileAnOutboxRowWaitsForTheLockTriesOnceMore) {
    const struct {
        const char* name;
        bool released;
        const char* outbox;
    } cases[] = {{"released", true, ""}, {"kept", false, "Stopped\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(dir / c.name);
        rig.start({makeJob("Stopped", "0456", document(std::string(c.name) + ".tif"))});
        OutboxRowLock held(rig);
        held.install(2, false);
        ASSERT_TRUE(
            rig.host.serveUntil([&] { return held.pollsHeld >= 2 || rig.host.fetches >= 6; }));
        ASSERT_EQ(held.pollsHeld, 2);
        held.releaseOnNextDelete = c.released;
        rig.transfer.Stop();
        EXPECT_EQ(rig.device.sent.size(), 1u);
        EXPECT_EQ(rig.sql("SELECT Name, [Untransmission Record Key] FROM SENDLOG"), "Stopped|1\n");
        EXPECT_EQ(rig.sql("SELECT Name FROM UNSENDLOG"), c.outbox);
        EXPECT_EQ(rig.notices(kLogOutbox, kOutboxReload), c.released ? 1 : 0);
        expectStopReport(rig, c.released);
    }
}

// Another program that holds the whole log for a moment as the program starts (a reader that
// ends, a tool's write): the start waits for it rather than failing with an error box, and the
// worker runs on the log as usual.
TEST_F(TransferTest, AStartWhileAnotherProgramHoldsTheLogForAMomentWaitsForIt) {
    {
        Rig first(dir / "rig");
        first.start(); // makes the log
    }
    orvia::testing::ChildProcess holder("sqlite3", {(dir / "rig" / "FaxLogENU.mdb").string()});
    ASSERT_TRUE(holder.writeLine("PRAGMA locking_mode = EXCLUSIVE;"));
    ASSERT_TRUE(holder.writeLine("BEGIN EXCLUSIVE;"));
    ASSERT_TRUE(holder.writeLine("COMMIT;"));
    ASSERT_TRUE(holder.writeLine("SELECT 'locked';"));
    ASSERT_TRUE(holder.waitFor("locked", std::chrono::seconds(30)));
    // Longer than a single statement waits for a lock on the window's thread, well short of
    // what a start waits; the holder ends, which frees the file.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        holder.closeInput();
    });

    Rig rig(dir / "rig");
    const int started = rig.transfer.Start();
    release.join();
    {
        std::lock_guard g(rig.host.lock);
        ASSERT_EQ(started, 1) << (rig.host.messages.empty() ? "" : rig.host.messages.front());
        EXPECT_TRUE(rig.host.messages.empty()) << rig.host.messages.front();
    }
    rig.device.waiting.push_back(receivedDocument(dir / "s.tif", "After the lock", 0, 1, 1));
    rig.transfer.OnFaxNoticeReceive();
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogReceived) == 1; }));
    EXPECT_EQ(rig.sql("SELECT [Sender Information] FROM RECEIVELOG"), "After the lock\n");
}

// The device announces a second fax while the worker is still taking the first (the run was
// told there was nothing more): the announcement is not lost, the next cycle takes that fax.
TEST_F(TransferTest, AFaxAnnouncedDuringAReceptionIsTakenAfterIt) {
    Rig rig(dir / "rig");
    rig.device.waiting.push_back(receivedDocument(dir / "s.tif", "First", 0, 0, 1));
    const std::vector<BYTE> second = receivedDocument(dir / "t.tif", "Second", 0, 0, 2);
    bool announced = false;
    rig.device.onAnswer = [&](bool) {
        if (announced)
            return;
        announced = true;
        rig.device.waiting.push_back(second); // the device's lock is held here
        rig.transfer.OnFaxNoticeReceive();
    };
    rig.start();
    rig.transfer.OnFaxNoticeReceive();
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogReceived) == 2; }));
    rig.transfer.Stop();
    EXPECT_EQ(rig.sql("SELECT [Sender Information] FROM RECEIVELOG ORDER BY AutoNo"),
              "First\nSecond\n");
    std::lock_guard g(rig.device.lock);
    EXPECT_TRUE(rig.device.waiting.empty());
}

TEST_F(TransferTest, ReceivedFaxesShownAtOnceStayReadAndGoToTheViewer) {
    TransferSettings settings;
    settings.displayAfterReceive = true;
    settings.viewerFile = "/opt/viewer";
    Rig rig(dir / "rig", settings);
    rig.device.waiting.push_back(receivedDocument(dir / "s.tif", "One", 0, 1, 1));
    rig.device.waiting.push_back(receivedDocument(dir / "s.tif", "Two", 0, 0, 2));
    rig.start();
    rig.transfer.OnFaxNoticeReceive();
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogReceived) == 2; }));
    rig.transfer.Stop();
    EXPECT_EQ(rig.sql("SELECT [Reception Condition] FROM RECEIVELOG"), "1\n1\n");
    EXPECT_EQ(rig.host.unread, 0);
    ASSERT_EQ(rig.host.shown.size(), 2u);
    EXPECT_EQ(rig.host.shown[0].rfind("/opt/viewer " + (dir / "rig" / "RECVFILE").string(), 0), 0u);
    EXPECT_EQ(rig.sql("SELECT count(*) FROM UNSENDLOG"), "0\n");
}

// Runs `work` in a child process that writes to its pipe when it reaches the step to be cut;
// the child is killed there. Whether it reached the step.
bool killAtStep(const std::function<void(int signalFd)>& work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        work(pipeFds[1]);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    pollfd p{pipeFds[0], POLLIN, 0};
    const bool reached = ::poll(&p, 1, 60000) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    return reached;
}

// Signals the test and waits to be killed.
[[noreturn]] void reachedStep(int fd) {
    const char c = 'x';
    (void)!::write(fd, &c, 1);
    for (;;)
        ::pause();
}

TEST_F(TransferTest, AWorkerKilledDuringASendLeavesTheJobToBeSentAfterTheRestart) {
    const fs::path root = dir / "rig";
    const UNSENDLOGRECORD job = makeJob("Lab", "0456", document("a.tif"));
    ASSERT_TRUE(killAtStep([&](int fd) {
        Rig rig(root);
        rig.device.onSend = [fd] { reachedStep(fd); };
        rig.start({job});
        rig.host.serveUntil([] { return false; });
    }));
    Rig rig(root);
    rig.start();
    ASSERT_TRUE(rig.host.serveUntil([&] { return rig.notices(kLogOutbox, kOutboxReload) == 1; }));
    EXPECT_EQ(rig.sql("SELECT Name, [Communication Result] FROM SENDLOG"), "Lab|0\n");
    EXPECT_EQ(rig.sql("SELECT count(*) FROM UNSENDLOG"), "0\n");
}

TEST_F(TransferTest, AWorkerKilledBetweenStoringAndLoggingAFaxLogsItAtTheRestart) {
    const fs::path root = dir / "rig";
    const std::vector<BYTE> fax = receivedDocument(dir / "s.tif", "Remote", 0, 0, 3);
    ASSERT_TRUE(killAtStep([&](int fd) {
        Rig rig(root);
        rig.device.waiting.push_back(fax);
        // The device has handed the fax over; the worker dies before its row is added.
        rig.host.beforeRequest = [fd](int operation) {
            if (operation == 7)
                reachedStep(fd);
        };
        rig.start();
        rig.transfer.OnFaxNoticeReceive();
        rig.host.serveUntil([] { return false; });
    }));
    Rig rig(root);
    rig.start();
    EXPECT_EQ(rig.sql("SELECT [Sender Information], [Communication Result], Subject FROM "
                      "RECEIVELOG"),
              "Remote|0|Received fax\n");
    const std::string path =
        rig.sql("SELECT [Transmission and Reception file name] FROM RECEIVELOG");
    ASSERT_FALSE(path.empty());
    const auto info =
        orvia::testing::runProgram({"tiffinfo", "-D", path.substr(0, path.size() - 1)});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    // Added once: the next start finds nothing pending.
    rig.transfer.Stop();
    Rig again(root);
    again.start();
    EXPECT_EQ(again.sql("SELECT count(*) FROM RECEIVELOG"), "1\n");
}

} // namespace
} // namespace orvia::faxengine::test
