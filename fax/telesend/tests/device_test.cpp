// telesend against the real device link: devsim plays the device on the USB stand-in behind
// the suite's printer, linkhost and the spooler run in the test's machine, and the program
// object runs in the test process on a unitlink loaded there. linkhost's notices reach the
// frame: a fax the device announces (0x8010) is received, logged, counted on the Received Log's
// label and shown by the tray icon; a queued job is sent and the device's result (0x8011)
// closes it into the sent log, as the sqlite3 tool reads the database.
#include "devicelink/testing/suite_printers.h"
#include "fax/engine/fax_document.h"
#include "fax/engine/tests/fax_page_support.h"
#include "fax/telesend/log_tree_view.h"
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/tests/device_fixture.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/mfc/tray.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace orvia::telesend::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::db::test::sqliteTool;

constexpr auto kAnswer = 60s;

constexpr const char* kDeviceData = R"(# the device of the fax program's device test
[system]
title = Orvalis MF4250
code-type = 13
code-page = 1252
name-length = 16
number-length = 40
one-touch = 2
broadcast = 0
members = 0
directory = 0
[one-touch]
0 = Office | 0123456
[fax]
received = waiting.tif
)";

class TelesendDeviceTest : public TelesendDeviceFixture {
protected:
    void SetUp() override {
        folder = orvia::testing::makeTempDirectory("telesenddevice");
        faxengine::ReceivedDocumentInfo info{};
        info.year = 2026;
        info.month = 12;
        info.day = 18;
        info.hour = 11;
        info.pages = 1;
        std::memcpy(info.sender, "Remote", 6);
        BYTE area[44] = {};
        std::memcpy(area, &info.year, sizeof info);
        ASSERT_TRUE(faxengine::test::storeFaxPages(
            folder / "waiting.tif", {faxengine::test::faxLikePage(1728, 90, 11)}, area, 100));
        ASSERT_NO_FATAL_FAILURE(PlayDevice(kDeviceData));
        ASSERT_NO_FATAL_FAILURE(LoadUnitlink());
    }
    HICON trayIcon(HWND hwnd) {
        for (const mfc::TrayIcon& icon : mfc::trayIcons())
            if (icon.hwnd == hwnd && icon.id == 7)
                return icon.icon;
        return nullptr;
    }
};

// One test: the device manager's named objects are scoped by the process's first machine.
TEST_F(TelesendDeviceTest, ReceivedFaxesAreCountedAndSentJobsClosedByTheDevicesNotices) {
    WriteSetting(faxapp::kFaxLogKey, 104, 8002); // the Received Log was shown last
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    const HICON normal = trayIcon(f->m_hWnd);
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 30s)); // linkhost has the device
    ASSERT_TRUE(device->writeLine("event 35 02"));
    ASSERT_TRUE(WaitUntil([&] { return f->View().GetUnreadCount() == 1; }));
    EXPECT_EQ(f->Tree().ItemLabel(8002), "Received Log (1)");
    EXPECT_TRUE(f->Tree().ItemBold(8002));
    EXPECT_NE(trayIcon(f->m_hWnd), normal);
    // The shown Received Log gets the new row at its end.
    ASSERT_TRUE(WaitUntil([&] { return f->View().GetListCtrl().GetItemCount() == 1; }));
    EXPECT_EQ(std::string(f->View().GetListCtrl().GetItemText(0, 0)), "Remote");
    EXPECT_EQ(sqliteTool(LogFile(), "SELECT [Sender Information], [Reception Condition] FROM "
                                    "RECEIVELOG"),
              "Remote|0\n");
    EXPECT_TRUE(device->waitFor("recv app=35 code=13", 10s)); // taken at the device

    // Reading it (the worker's notice for a viewed fax) clears the count and the icon.
    ::SendMessage(f->m_hWnd, faxengine::WM_PCFAX_TRANSFER_REQUEST,
                  faxengine::MakeTransferRequest(11, 0), 0);
    EXPECT_EQ(f->View().GetUnreadCount(), 0);
    EXPECT_EQ(f->Tree().ItemLabel(8002), "Received Log");
    EXPECT_EQ(trayIcon(f->m_hWnd), normal);

    // A queued job goes to the device; its result notice closes it into the sent log.
    BYTE area[44] = {};
    std::strcpy(reinterpret_cast<char*>(area), "PC fax document");
    const fs::path doc = folder / "tx1.tif";
    ASSERT_TRUE(faxengine::test::storeFaxPages(doc, {faxengine::test::faxLikePage(1728, 80, 3)},
                                               area, 200));
    // The device takes single-destination jobs of up to 8 MiB.
    ASSERT_TRUE(device->writeLine("devinfo 34 2a 000080000000800001000000"));
    UNSENDLOGRECORD job{};
    job.date = job.start = job.end = faxengine::LocalNow();
    std::strcpy(job.name, "Office");
    std::strcpy(job.recipientNumber, "0-123456");
    std::snprintf(job.fileName, sizeof job.fileName, "%s", doc.c_str());
    std::strcpy(job.deviceName, orvia::devlink::testing::kUsbPrinter);
    job.nextSendPage = 1;
    ASSERT_EQ(::SendMessage(f->m_hWnd, faxengine::WM_PCFAX_TRANSFER_REQUEST,
                            faxengine::MakeTransferRequest(6, 0), reinterpret_cast<LPARAM>(&job)),
              0);
    EXPECT_EQ(f->Tree().ItemLabel(8003), "Outbox (1)");
    std::optional<std::string> sent;
    ASSERT_TRUE(WaitUntil(
        [&] { return (sent = device->readLine(10ms)) && sent->rfind("faxjob", 0) == 0; }));
    EXPECT_EQ(sent->rfind("faxjob complete dest=Office/0-123456 pages=1", 0), 0u) << *sent;
    // 2026-12-18 10:30:05, 75 s, 1 page, result 0, no further result.
    ASSERT_TRUE(device->writeLine("event 36 01 ea070c120a1e05004b0001000000"));
    ASSERT_TRUE(WaitUntil(
        [&] { return sqliteTool(LogFile(), "SELECT count(*) FROM UNSENDLOG") == "0\n"; }));
    EXPECT_EQ(sqliteTool(LogFile(), "SELECT Date, Name, [Page number], [Communication Result] "
                                    "FROM SENDLOG"),
              "2026-12-18 10:30:05|Office|1|0\n");
    EXPECT_TRUE(WaitUntil([&] { return f->Tree().ItemLabel(8003) == "Outbox"; }));
}

} // namespace
} // namespace orvia::telesend::test
