// The PC fax on the suite as the installer lays it down: the fax program that a user starts
// from the program folder, on the printer the installer added, through the device manager to
// devsim. Nothing is written that the installer or the user at the program's windows would not
// write; the windows get clicks and typed keys, as from the user's mouse and keyboard.
// The device records name a field "slots", which the tests' precompiled Qt headers define.
#undef slots
#include "fax/engine/fax_document.h"
#include "fax/engine/send_form.h"
#include "fax/engine/tests/fax_page_support.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/user_input.h"
#include "platform/window/window.h"
#include "tools/devsim/print_stream.h"
#include "tools/install/testing/installed_suite.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace orvia::telesend::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using faxengine::test::Bilevel;
using orvia::db::test::sqliteTool;
using orvia::testing::waitUntil;

constexpr const char* kFrameClass = "TELESENDMAINR7Q";
constexpr const char* kSendTitle = "Send a Fax";
constexpr int kNumberBox = 33, kOk = 1; // the send dialog's number box and OK button

void put16(std::vector<BYTE>& b, std::uint16_t v) {
    b.push_back(BYTE(v));
    b.push_back(BYTE(v >> 8));
}
void put32(std::vector<BYTE>& b, std::uint32_t v) {
    put16(b, std::uint16_t(v));
    put16(b, std::uint16_t(v >> 16));
}

// One page as the device got it, in a TIFF file of its own that the TIFF tools read: 1728 dots
// a row, the page's coding and its strip, least significant bit first as the device takes it.
void writeDevicePage(const fs::path& path, const devsim::FaxPage& page) {
    std::vector<BYTE> tiff = {'I', 'I', 42, 0};
    const std::uint16_t compression = std::uint16_t(page.coding - 18);
    const std::vector<std::array<std::uint32_t, 3>> tags = {
        {256, 4, 1728},       {257, 4, page.lines},
        {258, 3, 1},          {259, 3, compression},
        {262, 3, 0},          {266, 3, 2},
        {273, 4, 0},          {277, 3, 1},
        {278, 4, page.lines}, {279, 4, std::uint32_t(page.strip.size())},
    };
    put32(tiff, 8);
    const std::uint32_t stripAt = 8 + 2 + 12 * std::uint32_t(tags.size()) + 4;
    put16(tiff, std::uint16_t(tags.size()));
    for (auto [tag, type, value] : tags) {
        put16(tiff, std::uint16_t(tag));
        put16(tiff, std::uint16_t(type));
        put32(tiff, 1);
        const std::uint32_t v = tag == 273 ? stripAt : value;
        type == 3 ? (put16(tiff, std::uint16_t(v)), put16(tiff, 0)) : put32(tiff, v);
    }
    put32(tiff, 0);
    tiff.insert(tiff.end(), page.strip.begin(), page.strip.end());
    orvia::testing::writeBytes(path, tiff);
}

// A TIFF page decoded by the TIFF and PBM tools.
Bilevel decoded(const fs::path& tiff, const fs::path& scratch) {
    const fs::path plain = scratch / "plain.tif", pbm = scratch / "page.pbm";
    EXPECT_EQ(faxengine::test::run(
                  {"tiffcp", "-c", "none", "-f", "msb2lsb", tiff.string(), plain.string()}),
              0);
    EXPECT_EQ(faxengine::test::run({"tifftopnm", plain.string()}, pbm), 0);
    return faxengine::test::readPbm(pbm);
}

// A document in the form the fax printer writes, its pages stored with the text.
void writeSendDocument(const fs::path& doc, const fs::path& scratch,
                       const std::vector<Bilevel>& pages, const char* text) {
    BYTE area[44] = {};
    std::strncpy(reinterpret_cast<char*>(area), text, sizeof area - 1);
    const fs::path stored = scratch / "pages.tif";
    ASSERT_TRUE(faxengine::test::storeFaxPages(stored, pages, area, 200));
    const std::vector<BYTE> bytes = orvia::testing::readBytes(stored);
    const auto sendForm = faxengine::LayOutInSendForm(bytes.data(), bytes.size());
    ASSERT_TRUE(sendForm);
    orvia::testing::writeBytes(doc, *sendForm);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class InstalledFaxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_suite = std::make_unique<orvia::testing::InstalledSuite>(); }
    static void TearDownTestSuite() { s_suite.reset(); }
    void SetUp() override {
        ASSERT_INSTALLED(*s_suite);
        folder = orvia::testing::makeTempDirectory("installedfax");
    }
    void TearDown() override {
        if (program.started() && !program.exitCode()) {
            if (HWND frame = ::FindWindow(kFrameClass, nullptr))
                ::PostMessage(frame, WM_CLOSE, 0, 0);
            // Within a second of a transfer the program asks whether to close all the same; its
            // question is not what these tests look at, so it is stopped then.
            if (!program.waitExit(10s))
                program.stop();
        }
    }

    static orvia::testing::InstalledSuite& suite() { return *s_suite; }
    // The log database in the user's application data folder, where the program made it.
    static fs::path logFile() {
        for (const auto& e : fs::recursive_directory_iterator(suite().sysroot() / "users"))
            if (e.path().filename() == "FaxLogENU.mdb")
                return e.path();
        return {};
    }
    // The program's top-level windows and its threads' stacks, for a failure: a box it shows
    // (an error at its start) holds it up, and the stacks say where it waits.
    std::string programWindows() const {
        struct Found {
            DWORD pid;
            std::string text;
        } found{DWORD(program.pid()), "windows of the program:"};
        ::EnumWindows(
            [](HWND hwnd, LPARAM param) -> BOOL {
                auto* f = reinterpret_cast<Found*>(param);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(hwnd, &pid);
                if (pid != f->pid)
                    return TRUE;
                char cls[128] = {}, title[256] = {};
                ::GetClassName(hwnd, cls, sizeof cls);
                ::GetWindowText(hwnd, title, sizeof title);
                f->text += std::string(" [") + cls + (::IsWindowVisible(hwnd) ? " shown" : "") +
                           ": " + title + "]";
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found.text + "\n" + threads();
    }
    // Where each of the program's threads stands, for a wait that gave up on it.
    std::string threads() const { return orvia::testing::threadBacktraces(program.pid()); }
    bool deviceSaid(const std::string& text) {
        return suite().deviceLogText().find(text) != std::string::npos;
    }
    // The send dialog of a program started with a document: the number typed, then OK.
    void sendTo(const char* number) {
        HWND send = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            send = ::FindWindow(nullptr, kSendTitle);
            return send && ::IsWindowVisible(send);
        })) << "exit "
            << program.exitCode().value_or(-1) << "\n"
            << program.output() << suite().deviceLogText();
        ASSERT_TRUE(window::ClickControl(send, kNumberBox));
        ASSERT_TRUE(window::TypeText(send, number));
        ASSERT_TRUE(window::ClickControl(send, kOk));
        ASSERT_TRUE(waitUntil([&] { return ::FindWindow(nullptr, kSendTitle) == nullptr; }))
            << "the send dialog stays open";
    }

    static std::unique_ptr<orvia::testing::InstalledSuite> s_suite;
    fs::path folder;
    orvia::testing::ChildProcess program;
};

std::unique_ptr<orvia::testing::InstalledSuite> InstalledFaxTest::s_suite;

// A fresh installation, the first fax: the program starts with no device chosen, the send
// dialog takes the installed printer, and the worker that started before the choice sends the
// pages on it; the device's result closes the job into the Sent Log.
TEST_F(InstalledFaxTest, TheFirstFaxGoesToTheDeviceChosenForItWithoutARestart) {
    // A two-page document in the form the fax printer writes.
    const std::vector<Bilevel> pages = {faxengine::test::faxLikePage(1728, 90, 5),
                                        faxengine::test::faxLikePage(1728, 70, 6)};
    const fs::path doc = folder / "letter.tif";
    ASSERT_NO_FATAL_FAILURE(writeSendDocument(doc, folder, pages, "First letter"));

    program = suite().start({"telesend", doc.string()});
    ASSERT_NO_FATAL_FAILURE(sendTo("0711 5"));

    ASSERT_TRUE(waitUntil([&] { return deviceSaid("faxjob complete dest=/0711 5 pages=2"); }))
        << suite().deviceLogText() << program.output();
    // The pages the device printed data holds, decoded, are the document's.
    std::vector<devsim::FaxJob> jobs;
    devsim::PrintStreamReader reader;
    reader.onFax = [&](const devsim::FaxJob& job) { jobs.push_back(job); };
    const std::vector<BYTE> printed = orvia::testing::readBytes(suite().printCapture());
    reader.feed(printed.data(), printed.size());
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].pages.size(), pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const fs::path page = folder / ("device" + std::to_string(p) + ".tif");
        writeDevicePage(page, jobs[0].pages[p]);
        EXPECT_TRUE(decoded(page, folder) == pages[p]);
    }

    // 2026-12-18 10:30:05, 75 s, 2 pages, result 0: the job is in the Sent Log.
    const fs::path log = logFile();
    ASSERT_FALSE(log.empty());
    ASSERT_TRUE(suite().deviceCommand("event 36 01 ea070c120a1e05004b0002000000"));
    ASSERT_TRUE(waitUntil([&] { return sqliteTool(log, "SELECT count(*) FROM SENDLOG") == "1\n"; }))
        << program.output();
    EXPECT_EQ(sqliteTool(log, "SELECT Date, [Recipient Telephone Number], [Page number], "
                              "[Communication Result], [Device Name] FROM SENDLOG"),
              "2026-12-18 10:30:05|0711 5|2|0|" + std::string(suite().printer()) + "\n");
    EXPECT_EQ(sqliteTool(log, "SELECT count(*) FROM UNSENDLOG"), "0\n");
}

// The program is killed while it waits for the device's result of a fax the device has taken.
// Started again, it does not send that fax a second time: it waits for the result, which the
// device then reports, and the job goes into the Sent Log with it.
TEST_F(InstalledFaxTest, AProgramKilledWhileItAwaitsTheResultDoesNotSendTheFaxAgain) {
    const fs::path doc = folder / "memo.tif";
    ASSERT_NO_FATAL_FAILURE(
        writeSendDocument(doc, folder, {faxengine::test::faxLikePage(1728, 80, 7)}, "Memo"));
    program = suite().start({"telesend", doc.string()});
    ASSERT_NO_FATAL_FAILURE(sendTo("0711 6"));
    const std::string taken = "faxjob complete dest=/0711 6 pages=1";
    ASSERT_TRUE(waitUntil([&] { return deviceSaid(taken); }))
        << suite().deviceLogText() << program.output();
    // The program keeps the device's word that it took the job beside its log; once it is
    // there the program waits for the result.
    const fs::path log = logFile();
    ASSERT_FALSE(log.empty());
    const fs::path handedOver = log.parent_path() / "FaxHandedOver.dat";
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<BYTE> record = orvia::testing::readBytes(handedOver);
        return record.size() > 4 && record[4] == 2;
    })) << program.output();
    program.kill(SIGKILL);

    program = suite().start({"telesend"});
    ASSERT_TRUE(waitUntil([&] { return ::FindWindow(kFrameClass, nullptr) != nullptr; }))
        << program.output();
    // 2026-12-20 11:00:00, 60 s, 1 page, result 0, reported once, as the program starts: the
    // device tells a result once, whenever it comes, and the program must not miss it.
    ASSERT_TRUE(suite().deviceCommand("event 36 01 ea070c140b0000003c0001000000"));
    const std::string sent = "SELECT count(*) FROM SENDLOG WHERE [Recipient Telephone Number] = "
                             "'0711 6'";
    ASSERT_TRUE(waitUntil([&] { return sqliteTool(log, sent) == "1\n"; }))
        << suite().deviceLogText() << program.output() << programWindows();
    EXPECT_EQ(sqliteTool(log, "SELECT Date, [Page number], [Communication Result] FROM SENDLOG "
                              "WHERE [Recipient Telephone Number] = '0711 6'"),
              "2026-12-20 11:00:00|1|0\n");
    // The job leaves the outbox and its record goes with it.
    EXPECT_TRUE(waitUntil([&] {
        return sqliteTool(log, "SELECT count(*) FROM UNSENDLOG") == "0\n" &&
               !fs::exists(handedOver);
    }));
    EXPECT_EQ(occurrences(suite().deviceLogText(), "dest=/0711 6 "), 1u) << suite().deviceLogText();
}

// The user has paused the fax printer's queue: the fax's print job waits there, and the program
// waits with it rather than logging the job as without a result and dropping it. Once the queue
// goes on, the device gets the fax and its result closes the job.
TEST_F(InstalledFaxTest, AFaxWaitingInAPausedQueueIsSentWhenTheQueueGoesOn) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(::OpenPrinter(suite().printer(), &printer, nullptr));
    struct Resume {
        HANDLE printer;
        ~Resume() {
            ::SetPrinter(printer, 0, nullptr, PRINTER_CONTROL_RESUME);
            ::ClosePrinter(printer);
        }
    } resume{printer};
    ASSERT_TRUE(::SetPrinter(printer, 0, nullptr, PRINTER_CONTROL_PAUSE));
    auto queuedJobs = [&] {
        DWORD needed = 0, count = 0;
        ::EnumJobs(printer, 0, 16, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> jobs(needed ? needed : 1);
        if (!::EnumJobs(printer, 0, 16, 1, jobs.data(), DWORD(jobs.size()), &needed, &count))
            return DWORD(0);
        return count;
    };

    const fs::path doc = folder / "order.tif";
    ASSERT_NO_FATAL_FAILURE(
        writeSendDocument(doc, folder, {faxengine::test::faxLikePage(1728, 60, 4)}, "Order"));
    program = suite().start({"telesend", doc.string()});
    ASSERT_NO_FATAL_FAILURE(sendTo("0711 7"));
    ASSERT_TRUE(waitUntil([&] { return queuedJobs() > 0; })) << program.output();
    // Longer than the program gives a device that has nothing left to send (5 s once its
    // queue is empty): the job stays in the outbox and nothing is logged.
    const fs::path log = logFile();
    ASSERT_FALSE(log.empty());
    const std::string sent = "SELECT count(*) FROM SENDLOG WHERE [Recipient Telephone Number] = "
                             "'0711 7'";
    EXPECT_FALSE(waitUntil([&] { return sqliteTool(log, sent) != "0\n"; }, 8s));
    EXPECT_FALSE(deviceSaid("dest=/0711 7 "));

    ASSERT_TRUE(::SetPrinter(printer, 0, nullptr, PRINTER_CONTROL_RESUME));
    ASSERT_TRUE(waitUntil([&] { return deviceSaid("faxjob complete dest=/0711 7 pages=1"); }))
        << suite().deviceLogText() << program.output();
    ASSERT_TRUE(suite().deviceCommand("event 36 01 ea070c150c0000003c0001000000"));
    ASSERT_TRUE(waitUntil([&] { return sqliteTool(log, sent) == "1\n"; })) << program.output();
    EXPECT_EQ(sqliteTool(log, "SELECT Date, [Communication Result] FROM SENDLOG WHERE "
                              "[Recipient Telephone Number] = '0711 7'"),
              "2026-12-21 12:00:00|0\n");
}

// A fax the device holds for the PC, announced from the device's side, is taken by the running
// program into its Received Log, its pages as the device had them.
TEST_F(InstalledFaxTest, AFaxFromTheDeviceIsReceivedIntoTheLog) {
    program = suite().start({"telesend"});
    ASSERT_TRUE(waitUntil([&] { return ::FindWindow(kFrameClass, nullptr) != nullptr; }))
        << program.output();
    const std::vector<Bilevel> pages = {faxengine::test::faxLikePage(1728, 60, 8),
                                        faxengine::test::faxLikePage(1728, 50, 9)};
    faxengine::ReceivedDocumentInfo info{};
    info.year = 2026;
    info.month = 12;
    info.day = 19;
    info.hour = 8;
    info.pages = 2;
    std::memcpy(info.sender, "Branch office", 13);
    BYTE area[44] = {};
    std::memcpy(area, &info.year, sizeof info);
    const fs::path waiting = folder / "waiting.tif";
    ASSERT_TRUE(faxengine::test::storeFaxPages(waiting, pages, area, 100));

    ASSERT_TRUE(suite().deviceCommand("fax-file " + waiting.string()));
    ASSERT_TRUE(suite().deviceCommand("event 35 02"));
    fs::path log;
    ASSERT_TRUE(waitUntil([&] {
        log = logFile();
        return !log.empty() && sqliteTool(log, "SELECT count(*) FROM RECEIVELOG") == "1\n";
    })) << suite().deviceLogText()
        << program.output() << programWindows();
    EXPECT_EQ(sqliteTool(log, "SELECT Date, [Sender Information], [Page Number], "
                              "[Communication Result], [Reception Condition] FROM RECEIVELOG"),
              "2026-12-19 08:00:00|Branch office|2|0|0\n");
    std::string file =
        sqliteTool(log, "SELECT [Transmission and Reception file name] FROM RECEIVELOG");
    ASSERT_GT(file.size(), 1u);
    file.pop_back();
    const auto info2 = orvia::testing::runProgram({"tiffinfo", file});
    ASSERT_EQ(info2.exitCode, 0) << info2.output;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const fs::path page = folder / ("received" + std::to_string(p) + ".tif");
        ASSERT_EQ(faxengine::test::run({"tiffcp", file + "," + std::to_string(p), page.string()}),
                  0);
        EXPECT_TRUE(decoded(page, folder) == pages[p]);
    }
}

} // namespace
} // namespace orvia::telesend::test
