// watchpick against the real devpicker and lanlink in a private sysroot: a USB printer's model
// from the status text its language monitor publishes starts statwatch with its switches; a
// network printer whose device does not answer gives the connection-error dialog with the
// device-select and address lines (IP Change starts the address checker), and with one printer
// of the suite only the address line; a printer on a parallel port and one that is not
// installed give the dialog without the address line; a second watchpick ends at once. The
// model answer of a network device counts only below the model column.
#include "monitor/watchpick/watchpick_app.h"

#include "status/portstatus/port_status.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/registry.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/tray.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orvia::monitor::watchpick;
namespace fs = std::filesystem;

namespace {

// Creates the key with its missing parents and stores one string value. The size counts the
// closing zero, as REG_SZ data does.
void setText(HKEY root, const std::string& key, const char* name, const std::string& value) {
    HKEY k = nullptr;
    RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  DWORD(value.size() + 1));
    RegCloseKey(k);
}

// A missing key or value gives an empty string, so a test that expects a name fails on the
// comparison instead of crashing.
std::string readText(HKEY root, const std::string& key, const char* name) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
        return {};
    }
    // The buffer starts zeroed and the size passed is one byte short of it, so the result ends in
    // a zero even when the stored data has none.
    char value[256] = {};
    DWORD size = sizeof value - 1, type = 0;
    RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(k);
    return value;
}

// Just the driver's name and its language monitor are filled in. The monitor's name matters later:
// the tests build the name of the status mapping from it.
bool addDriver(const char* name, const char* monitor) {
    DRIVER_INFO_3A d{};
    d.pName = const_cast<LPSTR>(name);
    d.pMonitorName = const_cast<LPSTR>(monitor);
    return AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
}

// The port monitor decides what sort of port this becomes; SetUp registers one each for USB, TCP
// and the local port.
bool addPort(const char* name, const char* monitor) {
    PORT_INFO_1A p{const_cast<LPSTR>(name)};
    return AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&p), const_cast<LPSTR>(monitor));
}

// AddPrinter hands back an open handle. It is closed at once, since the printer stays installed
// without it.
bool addPrinter(const char* name, const char* port, const char* driver) {
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>(name);
    i.pPortName = const_cast<LPSTR>(port);
    i.pDriverName = const_cast<LPSTR>(driver);
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
    if (h) {
        ClosePrinter(h);
    }
    return h != nullptr;
}

// Deleting needs a handle opened with full access, so the rights are asked for explicitly. The
// handle still has to be closed after DeletePrinter.
bool deletePrinter(const char* name) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinter(name, &h, &all)) {
        return false;
    }
    const BOOL ok = DeletePrinter(h);
    ClosePrinter(h);
    return ok;
}

// Hidden windows are top-level widgets too, hence the visibility test. Null means "not up yet",
// and the polling callers simply look again at the next tick.
QWidget* shownDialog(const char* title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title) {
            return w;
        }
    }
    return nullptr;
}

// One program start that watchpick asked for. The fixture records it and launches nothing.
struct Start {
    std::string program;
    std::vector<std::string> args;
    bool newGroup;
};

// Gives each test its own registry and spooler with three printers on one driver, differing in
// their ports: USB, network and parallel. The starter is replaced, so a test reads m_started to
// see what would have run.
class Watchpick : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        // This has to come before the registry and spooler calls below, so that what they write
        // lands in this test's own sysroot.
        orvia::testing::useFreshSysroot();
        m_folder = orvia::testing::makeTempDirectory("watchpick");
        const std::string list = "Software\\Arventa\\Orvia\\Device List\\";
        setText(HKEY_LOCAL_MACHINE, list + "MF4250", "Driver Name", "Orvalis MF4250");
        // The USB device's enumeration, through which devpicker finds its port.
        DWORD product = 0x1501;
        HKEY k = nullptr;
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, (list + "Orvalis MF4250").c_str(), 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &k, nullptr);
        RegSetValueEx(k, "Product ID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&product),
                      sizeof product);
        RegCloseKey(k);
        // The Pid_1501 in this key is the product ID 0x1501 stored above; change one and the other
        // must follow.
        const std::string usb = "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2f6b&Pid_1501";
        // The keys form a chain. This prefix, 6&1a2b3c&0, begins the name of the interface's key
        // under &MI_01; that key's own prefix, 7&4d5e6f&0, begins the USBPRINT key, whose name
        // ends in USB001. A break in either link leaves the driver without its port.
        setText(HKEY_LOCAL_MACHINE, usb + "\\SER123456789", "ParentIdPrefix", "6&1a2b3c&0");
        setText(HKEY_LOCAL_MACHINE, usb + "&MI_01\\6&1a2b3c&0&0001", "ParentIdPrefix",
                "7&4d5e6f&0");
        setText(HKEY_LOCAL_MACHINE,
                "SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\OrvalisMF4250\\7&4d5e6f&0&USB001",
                "Driver", "x");
        // The tests expect exactly this path as the monitor's program. The address checker is
        // expected in the DefaultDir folder set next.
        setText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Arventa\\Device Monitor", "Program",
                "/opt/orvia/statwatch");
        setText(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", "DefaultDir", "/opt/orvia");
        // The driver and the ports are registered before the printers, because AddPrinter refuses
        // a printer whose driver or port is unknown.
        ASSERT_TRUE(addDriver("Orvalis MF4250", "Orvalis Language Monitor"));
        ASSERT_TRUE(addPort("USB001", orvia::spool::kUsbPortMonitor));
        // Nothing answers for this address: no LAN manager carries lanlink's requests here.
        ASSERT_TRUE(addPort("IP_192.0.2.7", orvia::spool::kTcpPortMonitor));
        const std::string tcp =
            orvia::spool::portKey(orvia::spool::kTcpPortMonitor, "IP_192.0.2.7");
        setText(HKEY_LOCAL_MACHINE, tcp, "HostName", "");
        setText(HKEY_LOCAL_MACHINE, tcp, "IPAddress", "192.0.2.7");
        ASSERT_TRUE(addPort("LPT1:", orvia::spool::kLocalPortMonitor));
        ASSERT_TRUE(addPrinter("Office USB", "USB001", "Orvalis MF4250"));
        ASSERT_TRUE(addPrinter("Office Net", "IP_192.0.2.7", "Orvalis MF4250"));
        ASSERT_TRUE(addPrinter("Lpt", "LPT1:", "Orvalis MF4250"));
        // Stands in for the real process start and keeps the arguments in order, so the tests can
        // compare them one by one.
        m_app.setStarter([this](const std::string& p, const std::vector<std::string>& a, bool g) {
            m_started.push_back({p, a, g});
        });
    }

    // Runs watchpick with -drv; answers the connection-error dialog (when one shows) with
    // `act`, which gets the dialog and returns the button to press.
    int runFor(const std::string& printer, std::function<int(CErrorDlg&)> act) {
        // Looks for the dialog while watchpick runs; the look ends with the run.
        QTimer poll;
        // run() does not return while the dialog is open, so the test cannot act after calling it.
        // The timer fires inside the dialog's own event loop, and that is where the dialog gets
        // answered.
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = shownDialog("Connection Error");
            if (!w) {
                return;
            }
            auto* dialog =
                static_cast<CErrorDlg*>(CWnd::FromHandlePermanent(orvia::mfc::hwndOfWidget(w)));
            // A visible widget without a permanent window object is left alone; the timer keeps
            // running and tries again 20 ms later.
            if (!dialog) {
                return;
            }
            // Stopped before `act` runs, since `act` and the click can process events, and another
            // tick would then answer the same dialog twice. One run therefore answers at most one
            // dialog.
            poll.stop();
            const int button = act(*dialog);
            // Sends what a real click on the button sends to its parent, so the dialog's own
            // command handling closes it.
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                                LPARAM(dialog->GetDlgItem(button)->m_hWnd));
        });
        poll.start();
        return m_app.run({"-DRV", printer}, m_folder.string());
    }

    CWatchpickApp m_app;
    fs::path m_folder;
    std::vector<Start> m_started;
};

} // namespace

TEST_F(Watchpick, UsbPrinterModelFromItsStatusTextStartsTheMonitor) {
    const std::string text = "MFG:Arventa;MDL:Model100;CMD:GDI;";
    // The two leading bytes hold the length, themselves included: the 33 characters here give 0
    // and 35. With the first byte fixed at 0, the text can have at most 253 characters.
    orvia::portstatus::Bytes content{0, BYTE(text.size() + 2)};
    content.insert(content.end(), text.begin(), text.end());
    // The text is published under both mapping names, and both objects stay in scope until the run
    // is over.
    orvia::portstatus::StatusMapping global, local;
    ASSERT_TRUE(global.publish(
        orvia::portstatus::mappingName("Orvalis Language Monitor", "USB001", true), content));
    ASSERT_TRUE(local.publish(
        orvia::portstatus::mappingName("Orvalis Language Monitor", "USB001", false), content));

    bool dialogShown = false;
    EXPECT_EQ(runFor("Office USB",
                     [&](CErrorDlg&) {
                         // Should the dialog appear after all, it is still closed, so the test
                         // fails on the flag instead of hanging.
                         dialogShown = true;
                         return IDC_B_EXIT;
                     }),
              kWatchable);
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_started[0].program, "/opt/orvia/statwatch");
    // The comparison covers order and quoting as well. "Arventa" is the fixed prefix from
    // modelFromStatusText, not the text's MFG element.
    EXPECT_EQ(m_started[0].args,
              (std::vector<std::string>{"-MODEL\"Arventa Model100\"", "-IF\"USB\"",
                                        "-DRV\"Office USB\"", "-PORT\"USB001\""}));
    // The printer is remembered here for the next choice; TheChoiceThroughDevpicker writes the
    // same value to set its preselection.
    EXPECT_EQ(readText(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\Watchpick", "PrinterName"),
              "Office USB");
}

TEST_F(Watchpick, DevicesThatCannotBeWatchedShowTheConnectionError) {
    struct Case {
        const char* name;
        const char* printer;
        int result;
        bool selectLine, addressLine;
    };
    // The three rows fail at different points. kNoModelLocal is not among checkGivenPrinter's
    // results, so the parallel printer gets past that check and fails for want of a model, while
    // "Nowhere" already fails when the spooler is asked to open it.
    const Case cases[] = {
        {"network device not answering", "Office Net", kNoModelNetwork, true, true},
        {"parallel port", "Lpt", kNoModelLocal, true, false},
        {"not installed", "Nowhere", kNotFound, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the starts of the case before are dropped; otherwise the
        // counts below would add up.
        m_started.clear();
        std::string message;
        bool selectShown = false, addressShown = false;
        // Message and button states are copied while the dialog is open, since it is gone once the
        // run returns.
        const int result = runFor(c.printer, [&](CErrorDlg& dialog) {
            message = dialog.message();
            selectShown = dialog.GetDlgItem(IDC_B_SELECT)->IsWindowVisible();
            addressShown = dialog.GetDlgItem(IDC_B_IPCHANGE)->IsWindowVisible();
            // The system's information icon, not a letter.
            EXPECT_EQ(reinterpret_cast<HICON>(dialog.SendDlgItemMessage(IDC_ICONINFO, STM_GETICON)),
                      LoadIcon(nullptr, IDI_INFORMATION));
            // Just the network case gets here, so the picture is saved once and shows both
            // optional lines.
            if (addressShown) {
                QPixmap picture = dialog.GetWidget()->grab();
                fs::create_directories(ORVIA_PICTURES);
                EXPECT_TRUE(picture.save(ORVIA_PICTURES "/watchpick_connection_error.png"));
                // IP Change starts the address checker and leaves the dialog open.
                dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_B_IPCHANGE, BN_CLICKED),
                                   LPARAM(dialog.GetDlgItem(IDC_B_IPCHANGE)->m_hWnd));
                EXPECT_TRUE(dialog.IsWindowVisible());
            }
            return IDC_B_EXIT;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(selectShown, c.selectLine);
        EXPECT_EQ(addressShown, c.addressLine);
        // The search includes the line break and the number, so it checks the numbering too:
        // device select is item 3 and the address line item 4 when both show.
        EXPECT_EQ(message.find("\n3. If you wish to change the target device") != std::string::npos,
                  c.selectLine)
            << message;
        EXPECT_EQ(message.find("\n4. IP Address of the unit might be changed.") !=
                      std::string::npos,
                  c.addressLine)
            << message;
        // The recorded start is the address checker from the IP Change click. The status monitor
        // starts in none of these cases.
        if (c.addressLine) {
            ASSERT_EQ(m_started.size(), 1u);
            EXPECT_EQ(m_started[0].program, "/opt/orvia/addrcheck");
            EXPECT_TRUE(m_started[0].newGroup);
        } else {
            EXPECT_TRUE(m_started.empty());
        }
    }

    // With one printer of the suite, a network device that does not answer shows the address
    // line as the third.
    ASSERT_TRUE(deletePrinter("Office USB"));
    std::string message;
    EXPECT_EQ(runFor("Office Net",
                     [&](CErrorDlg& dialog) {
                         message = dialog.message();
                         EXPECT_FALSE(dialog.GetDlgItem(IDC_B_SELECT)->IsWindowVisible());
                         return IDC_B_EXIT;
                     }),
              kNoModelNetwork);
    // Without the device-select line the address line moves up from 4 to 3, and the missing "4."
    // shows that nothing follows it.
    EXPECT_NE(message.find("\n3. IP Address of the unit"), std::string::npos) << message;
    EXPECT_EQ(message.find("\n4. "), std::string::npos) << message;
}

// Without -drv the choice is devpicker's dialog, with the printer chosen last preselected:
// Cancel ends watchpick without a message; OK takes the preselected printer.
TEST_F(Watchpick, TheChoiceThroughDevpicker) {
    const std::string text = "MFG:Arventa;MDL:Model100;";
    orvia::portstatus::Bytes content{0, BYTE(text.size() + 2)};
    content.insert(content.end(), text.begin(), text.end());
    // Unlike the first USB test, this one publishes a single mapping, the one named with `true`,
    // and that is enough to find the model.
    orvia::portstatus::StatusMapping mapping;
    ASSERT_TRUE(mapping.publish(
        orvia::portstatus::mappingName("Orvalis Language Monitor", "USB001", true), content));
    int boxes = 0;
    // Answers a message box so that it cannot block the run, and counts it; both rounds together
    // must leave the count at zero.
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest&) {
        ++boxes;
        return IDOK;
    });
    // Cancel has to come first: its branch stores the printer name that the OK round then finds
    // preselected.
    for (const char* button : {"Cancel", "OK"}) {
        SCOPED_TRACE(button);
        bool asked = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = shownDialog("Device Select");
            if (!dialog) {
                return;
            }
            // Stopped before the click, so that no later tick presses a button in this dialog
            // again.
            poll.stop();
            asked = true;
            for (auto* b : dialog->findChildren<QPushButton*>()) {
                if (b->text() == button) {
                    b->click();
                }
            }
        });
        poll.start();
        m_started.clear();
        // With no arguments there is no printer name, which sends watchpick to devpicker's dialog.
        const int result = m_app.run({}, m_folder.string());
        EXPECT_TRUE(asked);
        if (std::string(button) == "Cancel") {
            EXPECT_EQ(result, kCancelled);
            EXPECT_TRUE(m_started.empty());
            // The next choice offers the printer chosen last.
            setText(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\Watchpick", "PrinterName",
                    "Office USB");
        } else {
            EXPECT_EQ(result, kWatchable);
            ASSERT_EQ(m_started.size(), 1u);
            // The test picks nothing in the dialog, so this name can come just from the
            // preselection. Index 2 is the -DRV switch in the USB argument list.
            EXPECT_EQ(m_started[0].args[2], "-DRV\"Office USB\"");
        }
    }
    // The hook refers to the local `boxes`, so it must be removed before this function returns.
    orvia::mfc::setMessageBoxHook(nullptr);
    EXPECT_EQ(boxes, 0);
}

TEST_F(Watchpick, ASecondWatchpickEndsAtOnce) {
    // Holding the mutex of this name plays the part of a watchpick that is already running.
    HANDLE first = CreateMutex(nullptr, TRUE, "watchpick");
    ASSERT_NE(first, nullptr);
    // No status text is published here, yet the result is kCancelled and not a model failure, so
    // the run ended before it looked at the device.
    EXPECT_EQ(runFor("Office USB", [](CErrorDlg&) { return IDC_B_EXIT; }), kCancelled);
    EXPECT_TRUE(m_started.empty());
    // Held until after the run; closing it frees the name for later runs in this process.
    CloseHandle(first);
}

// Checks the two parsers directly, without printers. A status text yields a model when MDL: has a
// closing semicolon and fewer than 256 characters; the 300 here are refused, not cut. An OID may
// carry one leading dot.
TEST(WatchpickModel, StatusTextAndModelColumn) {
    EXPECT_EQ(modelFromStatusText("MFG:Arventa;MDL:Model100;"), "Arventa Model100");
    EXPECT_EQ(modelFromStatusText("MFG:Arventa;CMD:GDI;"), std::nullopt);
    EXPECT_EQ(modelFromStatusText("MDL:unterminated"), std::nullopt);
    EXPECT_EQ(modelFromStatusText("MDL:" + std::string(300, 'x') + ";"), std::nullopt);
    EXPECT_TRUE(belowModelOid("1.3.6.1.2.1.25.3.2.1.3.1"));
    EXPECT_TRUE(belowModelOid(".1.3.6.1.2.1.25.3.2.1.3.1"));
    EXPECT_FALSE(belowModelOid("1.3.6.1.2.1.25.3.2.1.4.1")); // the next column: not a model
    // Column 30 begins with the same digit as column 3; the dot at the end of the compared prefix
    // keeps them apart.
    EXPECT_FALSE(belowModelOid("1.3.6.1.2.1.25.3.2.1.30.1"));
}
