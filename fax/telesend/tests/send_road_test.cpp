// Sending a fax from the PC the whole way: a fax document handed to telesend opens the send
// dialog, whose destination chooser reads devsim's dial lists through linkhost; the chosen group
// becomes one outbox job with its members in the destination list file, the worker sends the
// pages to devsim, and the device's result closes the job into the Sent Log the frame lists.
// View then hands the sent document to the Viewer through the instance block.
// The device records name a field "slots", which the tests' precompiled Qt headers define.
#undef slots
#include "devicelink/testing/suite_printers.h"
#include "fax/engine/send_form.h"
#include "fax/engine/tests/fax_page_support.h"
#include "fax/telesend/dial_entry_dialog.h"
#include "fax/telesend/instance.h"
#include "fax/telesend/log_tree_view.h"
#include "fax/telesend/send_dialog.h"
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/tests/device_fixture.h"
#include "platform/base/handles.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/kernel/file_mapping.h"
#include "platform/testing/file_bytes.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvia::telesend::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::db::test::sqliteTool;

// One-touch 0 holds the broadcast list of group 1: one-touch 1 and 2 and speed dial 0 (member
// code 256 + one-touch count + 0); the device takes up to three destinations a job.
constexpr const char* kDeviceData = R"(# the device of the fax program's send test
[system]
title = Orvalis MF4250
code-type = 13
code-page = 1252
name-length = 16
number-length = 40
one-touch = 4
broadcast = 1
members = 3
directory = 2
[one-touch]
1 = Ann | 0711 1
2 = Bob | 0711 2
3 = Dora | 0711 4
[broadcast]
0 = 257 258 260
[directory]
0 = Cay | 0711 3
)";

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TelesendSendTest : public TelesendDeviceFixture {
protected:
    void SetUp() override {
        folder = orvia::testing::makeTempDirectory("telesendsend");
        ASSERT_NO_FATAL_FAILURE(PlayDevice(kDeviceData));
        // The suite's model sends PC faxes: its one printer is the fax device.
        orvia::devlink::testing::setMachineNumber("Software\\Arventa\\Orvia\\Device List\\MF4250",
                                                  "PcFax", 1);
        ASSERT_NO_FATAL_FAILURE(LoadUnitlink());
    }
};

// One test: the device manager's named objects are scoped by the process's first machine.
TEST_F(TelesendSendTest, AGroupChosenFromTheDevicesListsGetsThePagesAndIsLogged) {
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(device->waitFor("recv app=34 code=30", 30s)); // linkhost has the device
    // 8 MiB free; the device takes jobs to one number and to lists of numbers.
    ASSERT_TRUE(device->writeLine("devinfo 34 2a 000080000000800003000000"));

    // A two-page fax document in the form the fax printer writes (first directory at byte 298).
    const fs::path pages = folder / "pages.tif", doc = folder / "letter.tif";
    BYTE area[44] = {};
    std::strcpy(reinterpret_cast<char*>(area), "Quarterly letter");
    ASSERT_TRUE(faxengine::test::storeFaxPages(
        pages,
        {faxengine::test::faxLikePage(1728, 90, 5), faxengine::test::faxLikePage(1728, 70, 6)},
        area, 200));
    const std::vector<BYTE> stored = orvia::testing::readBytes(pages);
    const auto sendForm = faxengine::LayOutInSendForm(stored.data(), stored.size());
    ASSERT_TRUE(sendForm);
    orvia::testing::writeBytes(doc, *sendForm);
    ASSERT_EQ(orvia::testing::runTool({"tiffinfo", doc.string()}, {{}, folder / "info.txt", {}}),
              0);
    const std::string info = fileText(folder / "info.txt");
    EXPECT_NE(info.find("TIFF Directory at offset 0x12a (298)"), std::string::npos) << info;

    // The person at the dialogs: the chooser, the group, OK in both.
    int step = 0;
    std::vector<std::string> listed;
    std::string chosenName, chosenNumber, deviceText;
    bool numberLocked = false;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        HWND send = ::FindWindow(nullptr, "Send a Fax");
        HWND chooser = ::FindWindow(nullptr, "Choose a Destination");
        if (step == 0 && send && ::IsWindowVisible(send)) {
            CString text;
            CWnd::FromHandle(send)->GetDlgItemText(CSendDialog::kDeviceText, text);
            deviceText = std::string(text);
            ::PostMessage(send, WM_COMMAND, CSendDialog::kChooseButton, 0);
            step = 1;
        } else if (step == 1 && chooser && ::IsWindowVisible(chooser)) {
            auto* list = static_cast<CListCtrl*>(
                CWnd::FromHandle(chooser)->GetDlgItem(CDialEntryDlg::kList));
            int group = -1;
            for (int i = 0; i < list->GetItemCount(); ++i) {
                listed.emplace_back(list->GetItemText(i, 0));
                if (listed.back().rfind("<", 0) == 0)
                    group = i;
            }
            if (group >= 0)
                list->SetItemState(group, LVIS_SELECTED | LVIS_FOCUSED,
                                   LVIS_SELECTED | LVIS_FOCUSED);
            ::PostMessage(chooser, WM_COMMAND, group >= 0 ? IDOK : IDCANCEL, 0);
            step = 2;
        } else if (step == 2 && !chooser && send) {
            CString name;
            CWnd::FromHandle(send)->GetDlgItemText(CSendDialog::kNameText, name);
            char number[100] = {};
            ::GetWindowText(::GetDlgItem(send, CSendDialog::kNumberBox), number, sizeof number);
            chosenName = std::string(name);
            chosenNumber = number;
            numberLocked = !::IsWindowEnabled(::GetDlgItem(send, CSendDialog::kNumberBox));
            ::PostMessage(send, WM_COMMAND, IDOK, 0);
            step = 3;
        }
    });
    person.start(20);
    // As the frame hands over a document of a second start, then recounts the outbox.
    f->SendDocument(doc.string());
    f->View().RefreshOutboxCount();
    person.stop();
    ASSERT_EQ(step, 3) << "listed " << listed.size() << " boxes " << boxes.size() << " "
                       << (boxes.empty() ? std::string() : boxes.front());
    EXPECT_EQ(deviceText, orvia::devlink::testing::kUsbPrinter);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // The chooser lists what devsim keeps: the group first (the device's last group is named
    // for all destinations), with its members as its number.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"<All destinations>", "Ann", "Bob", "Dora", "Cay"}));
    EXPECT_EQ(chosenName, "<All destinations>");
    EXPECT_EQ(chosenNumber, "<Ann><Bob><Cay>");
    EXPECT_TRUE(numberLocked);

    // The outbox row names the group and the list file its members, read before the worker
    // takes it (it goes once the device has the job).
    const std::string row =
        sqliteTool(LogFile(), "SELECT Name, [Recipient Telephone Number], [Page number], "
                              "[Destination Count], [Transmission and Reception file name] "
                              "FROM UNSENDLOG");
    const std::string list = sqliteTool(LogFile(), "SELECT [Destination List File] FROM UNSENDLOG");
    ASSERT_FALSE(list.empty());
    const fs::path listFile = list.substr(0, list.size() - 1);
    const std::string members = fileText(listFile);
    EXPECT_EQ(row, "<All destinations>|<Ann><Bob><Cay>|2|3|" + doc.string() + "\n");
    EXPECT_EQ(members, "Ann\r\n0711 1\r\nBob\r\n0711 2\r\nCay\r\n0711 3\r\n");
    EXPECT_EQ(listFile.filename().string().rfind("snd", 0), 0u);
    EXPECT_EQ(f->Tree().ItemLabel(8003), "Outbox (1)");

    // devsim gets both pages for the three members.
    std::optional<std::string> sent;
    ASSERT_TRUE(WaitUntil(
        [&] { return (sent = device->readLine(10ms)) && sent->rfind("faxjob", 0) == 0; }));
    EXPECT_EQ(sent->rfind("faxjob complete dest=Ann/0711 1;Bob/0711 2;Cay/0711 3 pages=2 "
                          "lines=90,70",
                          0),
              0u)
        << *sent;
    EXPECT_FALSE(fs::exists(listFile));

    // 2026-12-18 10:30:05, 75 s, 2 pages, result 0: the job goes into the Sent Log, where a
    // job to a group counts as sent to the group (the device keeps each member's result).
    ASSERT_TRUE(device->writeLine("event 36 01 ea070c120a1e05004b0002000000"));
    ASSERT_TRUE(WaitUntil(
        [&] { return sqliteTool(LogFile(), "SELECT count(*) FROM UNSENDLOG") == "0\n"; }));
    EXPECT_EQ(sqliteTool(LogFile(), "SELECT Date, Name, [Recipient Telephone Number], "
                                    "[Page number], [Communication Result] FROM SENDLOG"),
              "2026-12-18 10:30:05|<All destinations>|<Ann><Bob><Cay>|2|264\n");
    EXPECT_TRUE(WaitUntil([&] { return f->Tree().ItemLabel(8003) == "Outbox"; }));
    f->ExecuteCommand(int(kCmdShowSent));
    CListCtrl& rows = f->View().GetListCtrl();
    ASSERT_TRUE(WaitUntil([&] { return rows.GetItemCount() == 1; }));
    std::vector<std::string> cells;
    for (int column = 0; column < 8; ++column)
        cells.emplace_back(rows.GetItemText(0, column));
    EXPECT_EQ(cells[0], "<All destinations>");
    const std::string sentToGroup = CTelesendApp::LoadText(16522);
    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](const std::string& cell) {
        return cell.find(sentToGroup) != std::string::npos;
    })) << ::testing::PrintToString(cells);

    // View: the sent document waits in the instance block for the Viewer started next.
    rows.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    f->ExecuteCommand(7016);
    HANDLE mapping = OpenFileMapping(FILE_MAP_READ, FALSE, "ArventaPCFAXR7Q");
    ASSERT_NE(mapping, nullptr);
    const auto* block =
        static_cast<const PCFAXINSTANCEINFO*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 512));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->viewerCommand, kViewSentDocument);
    EXPECT_EQ(std::string(block->path), doc.string());
    UnmapViewOfFile(block);
    CloseHandle(mapping);
}

} // namespace
} // namespace orvia::telesend::test
