// The scanner side of devpicker against devsim, which plays a suite device on the USB stand-in
// and on loopback (command port and net-snmp's agent); lanlink's SNMP goes through the LAN
// manager program. The scanner dialog is rendered offscreen and saved as a PNG.
#include "devicelink/devpicker/devpicker.h"
#include "devicelink/devpicker/scanner_search.h"
#include "devicelink/devpicker/tests/machine_setup.h"
#include "devicelink/testing/lan_device.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "tools/devsim/tests/devsim_child.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <gtest/gtest.h>

using namespace orvia::devlink;
using namespace std::chrono_literals;

namespace {

using devpickertest::ensureApplication;
using orvia::devlink::testing::setMachineNumber;
using orvia::devlink::testing::setMachineText;

// Tests the scanner search and its dialog against one simulated device that is reachable both over
// USB and at 127.0.0.1. The suite builds the registry, a printer on the loopback port and the
// device once, and the tests share them. What varies between tests is the pair of values USB and
// Network under this key, which switch the two searches on; SetUp sets both again before each
// test, so a test may delete them freely. The dialog test relies on the row order that the search
// test fixes: USB first, then the network.
constexpr const char* kDeviceList = "Software\\Arventa\\Orvia\\Device List";

void deleteValue(const char* name) {
    // A missing key or value is passed over in silence, as the value is absent afterwards in
    // either case.
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDeviceList, 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) {
        RegDeleteValue(k, name);
        RegCloseKey(k);
    }
}

// A printer of the suite whose TCP/IP port leads to 127.0.0.1, where devsim answers.
void addLoopbackPrinter() {
    // The ASSERT macros return from the enclosing function without a value, so this helper has to
    // stay void.
    DRIVER_INFO_3A d{};
    d.pName = const_cast<LPSTR>("Orvalis MF4250");
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
    PORT_INFO_1A p{const_cast<LPSTR>("IP_127.0.0.1")};
    ASSERT_TRUE(AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&p),
                          const_cast<LPSTR>(orvia::spool::kTcpPortMonitor)));
    std::string tcp = orvia::spool::portKey(orvia::spool::kTcpPortMonitor, "IP_127.0.0.1");
    setMachineText(tcp, "HostName", "");
    setMachineText(tcp, "IPAddress", "127.0.0.1");
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>("Lab MF");
    i.pPortName = const_cast<LPSTR>("IP_127.0.0.1");
    i.pDriverName = const_cast<LPSTR>("Orvalis MF4250");
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
}

class ScannerSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orvia::testing::useFreshSysroot();
        setMachineText(std::string(kDeviceList) + "\\MF4250", "Driver Name", "Orvalis MF4250");
        // The same product id that the printer tests use for this model.
        setMachineNumber(std::string(kDeviceList) + "\\MF4250", "Product ID", 0x1501);
        addLoopbackPrinter();
        // The name given here is the one the search must report as the machine of the network row.
        s_lan = new orvia::devlink::testing::LanDevice({"--usb", "scanner1"});
        // Only recorded here; SetUp asserts it, so that each test fails with a clear message when
        // the device did not start.
        s_ready = s_lan->ready();
    }
    static void TearDownTestSuite() {
        // Lanlink is let go while the device is still running; keep this order.
        orvia::devlink::picker::releaseLanlink();
        delete s_lan;
    }
    void SetUp() override {
        ASSERT_TRUE(s_ready) << "devsim or lpdadmin did not start";
        setMachineNumber(kDeviceList, "USB", 1);
        setMachineNumber(kDeviceList, "Network", 1);
    }
    void TearDown() override { orvia::mfc::setMessageBoxHook(nullptr); }

    static inline orvia::devlink::testing::LanDevice* s_lan = nullptr;
    static inline bool s_ready = false;
};

TEST_F(ScannerSearch, NetworkDeviceCheck) {
    EXPECT_EQ(IsNetworkPrinterExit("127.0.0.1"), 1);
    // Also a loopback address, so the check for a silent host stays on this machine.
    EXPECT_EQ(IsNetworkPrinterExit("127.0.0.2"), 0); // nothing answers there
    EXPECT_EQ(IsNetworkPrinterExit(nullptr), 0);
}

TEST_F(ScannerSearch, FindsTheDeviceOnUsbAndOnTheLan) {
    auto rows = picker::searchScanners();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].model, "Arventa Orvalis MF4250");
    // Over USB the model stands in for the machine name, while the network row has a name of its
    // own.
    EXPECT_EQ(rows[0].machine, rows[0].model);
    EXPECT_FALSE(rows[0].network);
    EXPECT_EQ(rows[0].address, "");
    EXPECT_EQ(rows[1].model, "Arventa Orvalis MF4250");
    EXPECT_EQ(rows[1].machine, "scanner1"); // the agent's sysName
    EXPECT_TRUE(rows[1].network);
    EXPECT_EQ(rows[1].address, "127.0.0.1");

    // The device still answers on the network, so the missing row shows that the value alone turns
    // that search off.
    deleteValue("Network");
    rows = picker::searchScanners();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].network);
}

TEST_F(ScannerSearch, NothingToSearchShowsTheMessageAndReturnsTwo) {
    // With both values gone neither search runs, even though the device is present.
    deleteValue("USB");
    deleteValue("Network");
    ensureApplication();
    std::string shown;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        shown = r.text;
        return IDOK;
    });
    SCANSELECTINFO info{};
    EXPECT_EQ(SelectScanner(nullptr, &info), 2);
    EXPECT_EQ(shown, "Orvalis scanner is not found.");
    EXPECT_EQ(SelectScanner(nullptr, nullptr), -3);
}

// The dialog offscreen: its picture saved as a PNG, then a row chosen with OK.
TEST_F(ScannerSearch, DialogOffscreen) {
    ensureApplication();
    const auto png = orvia::testing::makeTempDirectory("selscandlg") / "selscandlg.png";
    struct Case {
        int row;
        DWORD interfaceKind;
        const char* address;
    };
    // Picks the network row first, then the USB row, so that the second pass cannot succeed on a
    // result left from the first. Both passes write the same PNG.
    for (const Case& c : {Case{1, DEVPORT_NETWORK, "127.0.0.1"}, Case{0, DEVPORT_USB, ""}}) {
        SCOPED_TRACE(c.row);
        int rows = 0;
        // Looks for the shown dialog every 100 ms; acts on it once.
        QTimer poll;
        int attempts = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!dialog && w->isVisible() && w->windowTitle() == "Device Select") {
                    dialog = w;
                }
            }
            if (!dialog || !dialog->isVisible()) {
                // The 101st miss, after about ten seconds at 100 ms a tick, is reported as a
                // failure.
                if (++attempts > 100) {
                    poll.stop();
                    ADD_FAILURE() << "no dialog";
                }
                return;
            }
            // Stopped before anything else, so that no further tick can act on the same dialog
            // while the click is handled.
            poll.stop();
            EXPECT_TRUE(dialog->grab().toImage().save(QString::fromStdString(png.string())));
            auto views = dialog->findChildren<QAbstractItemView*>();
            if (views.isEmpty()) {
                ADD_FAILURE() << "no list";
                return;
            }
            rows = views[0]->model()->rowCount();
            QModelIndex index = views[0]->model()->index(c.row, 0);
            // Makes the row current and selects it as a whole, dropping the selection the dialog
            // opened with; OK then returns this row.
            views[0]->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
            QPushButton* ok = nullptr;
            QPushButton* cancel = nullptr;
            for (auto* b : dialog->findChildren<QPushButton*>()) {
                (b->text() == "OK" ? ok : cancel) = b;
            }
            // Leaves only this callback when it fails, not the test body.
            ASSERT_TRUE(ok && cancel);
            // An EXPECT, so that a disabled OK is reported and the click below still closes the
            // dialog.
            EXPECT_TRUE(ok->isEnabled());
            (ok->isEnabled() ? ok : cancel)->click(); // never leaves the dialog open
        });
        // Has to run before SelectScanner, which blocks in the dialog's loop where the ticks
        // arrive.
        poll.start(100);
        SCANSELECTINFO info{};
        ASSERT_EQ(SelectScanner(nullptr, &info), 0);
        EXPECT_EQ(rows, 2);
        EXPECT_STREQ(info.model, "Arventa Orvalis MF4250");
        EXPECT_EQ(info.interfaceKind, c.interfaceKind);
        EXPECT_STREQ(info.address, c.address);
        QImage saved(QString::fromStdString(png.string()));
        EXPECT_FALSE(saved.isNull());
        // A readable but collapsed picture would pass the null check; the width rules that out.
        EXPECT_GT(saved.width(), 200);
    }
}

} // namespace
