// The suite's printers among the local ones, the port information of each port kind, USB
// serial numbers in both registry layouts, and the printer dialog offscreen.
#include "devicelink/devpicker/devpicker.h"
#include "devicelink/devpicker/tests/machine_setup.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/control_ids.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace orvia::devlink;

namespace {

using devpickertest::ensureApplication;
using orvia::devlink::testing::setMachineNumber;
using orvia::devlink::testing::setMachineText;

// Runs the device picker's exports against a made-up machine whose registry keys, drivers, ports
// and print queues the Devpicker fixture builds afresh for each test. The helpers write through
// the spooler and registry calls, and the picker then has to find that state by its own lookups.
// Return codes and filled records are checked first without a dialog. The dialog tests arm a timer
// or a modal answer before the blocking Select call, because the answer can only run inside the
// dialog's own event loop. The last test repeats this with a second copy of the library and
// compares the two layouts.
bool addDriver(const char* name) {
    DRIVER_INFO_3A d{};
    d.pName = const_cast<LPSTR>(name);
    return AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
}

// The monitor name decides which kind of port this is. A level 1 record carries the port name
// alone, so the address of a TCP port has to be written separately under its portKey.
bool addPort(const char* name, const char* monitor) {
    PORT_INFO_1A p{const_cast<LPSTR>(name)};
    return AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&p), const_cast<LPSTR>(monitor));
}

// AddPrinter returns an open handle; closing it leaves the queue installed. After that the handle
// is only compared with null, to report success.
bool addPrinter(const char* name, const char* port, const char* driver) {
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>(name);
    i.pPortName = const_cast<LPSTR>(port);
    i.pDriverName = const_cast<LPSTR>(driver);
    i.pLocation = const_cast<LPSTR>("Hall");
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
    if (h) {
        ClosePrinter(h);
    }
    return h != nullptr;
}

// The device's USB enumeration in the NT layout: instance SER123456789, its printer interface,
// and the printer class's key for the port.
void addUsbEnumeration() {
    // The keys form a chain. The ParentIdPrefix of SER123456789, 6&1a2b3c&0, begins the instance
    // name 6&1a2b3c&0&0001 under MI_01; that instance's own prefix, 7&4d5e6f&0, joined to the port
    // name gives the USBPRINT key 7&4d5e6f&0&USB001. Changing one string without its partner cuts
    // USB001 off from the serial number. The ids must also agree with kOrviaVendorId and with the
    // Product ID set by the fixture.
    std::string usb = "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2f6b&Pid_1501";
    setMachineText(usb + "\\SER123456789", "ParentIdPrefix", "6&1a2b3c&0");
    setMachineText(usb + "&MI_01\\6&1a2b3c&0&0001", "ParentIdPrefix", "7&4d5e6f&0");
    setMachineText("SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\OrvalisMF4250\\7&4d5e6f&0&USB001",
                   "Driver", "x");
}

// Six queues, of which only Office USB and Office Net are to be counted. The other four are there
// to be left out: Mono carries Orv_MonoMode, Other uses a driver without a Device List entry, and
// Lpt and FileQ sit on ports that are neither USB nor TCP/IP. A failed ASSERT in SetUp keeps the
// test body from running.
class Devpicker : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests delete the Device List and rewrite a printer's port, so each one needs a registry
        // of its own.
        orvia::testing::useFreshSysroot();
        std::string list = "Software\\Arventa\\Orvia\\Device List\\";
        setMachineText(list + "MF4250", "Driver Name", "Orvalis MF4250");
        // PcFax is what separates the two models: 1 here keeps Office USB in the fax-only calls, 0
        // for the P100 drops Office Net from them.
        setMachineNumber(list + "MF4250", "PcFax", 1);
        setMachineText(list + "P100", "Driver Name", "Orvalis P100");
        setMachineNumber(list + "P100", "PcFax", 0);
        // This key is named after the driver, not the model key used above. The value comes back
        // as the product id in the USB port information.
        setMachineNumber(list + "Orvalis MF4250", "Product ID", 0x1501);
        for (const char* d : {"Orvalis MF4250", "Orvalis P100", "Other Driver"}) {
            ASSERT_TRUE(addDriver(d));
        }
        ASSERT_TRUE(addPort("USB001", orvia::spool::kUsbPortMonitor));
        ASSERT_TRUE(addPort("IP_192.168.0.5", orvia::spool::kTcpPortMonitor));
        std::string tcp = orvia::spool::portKey(orvia::spool::kTcpPortMonitor, "IP_192.168.0.5");
        setMachineText(tcp, "HostName", "");
        // One TCP port gives its address as IPAddress, the other only a HostName, so both ways to
        // reach an address are covered.
        setMachineText(tcp, "IPAddress", "192.168.0.5");
        ASSERT_TRUE(addPort("IP_local", orvia::spool::kTcpPortMonitor));
        setMachineText(orvia::spool::portKey(orvia::spool::kTcpPortMonitor, "IP_local"), "HostName",
                       "localhost");
        ASSERT_TRUE(addPort("LPT1:", orvia::spool::kLocalPortMonitor));
        ASSERT_TRUE(addPrinter("Office USB", "USB001", "Orvalis MF4250"));
        ASSERT_TRUE(addPrinter("Office Net", "IP_192.168.0.5", "Orvalis P100"));
        ASSERT_TRUE(addPrinter("Mono", "IP_local", "Orvalis MF4250"));
        setMachineNumber("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Mono",
                         "Orv_MonoMode", 1);
        ASSERT_TRUE(addPrinter("Other", "USB001", "Other Driver"));
        ASSERT_TRUE(addPrinter("Lpt", "LPT1:", "Orvalis MF4250"));
        // FILE: is the one port here that is not added with addPort first.
        ASSERT_TRUE(addPrinter("FileQ", "FILE:", "Orvalis MF4250"));
    }
    // The hooks capture locals of the test body by reference, so none may stay installed once the
    // body has ended.
    void TearDown() override { orvia::mfc::setMessageBoxHook(nullptr); }
};

TEST_F(Devpicker, CountsTheSuitesPrinters) {
    DWORD n = 0;
    EXPECT_EQ(GetInstallPrinterNumber(&n), 0);
    EXPECT_EQ(n, 2u); // Office USB and Office Net; not the mono twin, not the LPT queue
    EXPECT_EQ(GetInstallPrinterNumber_FaxOnly(&n), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(IsNetworkModuleInstalled(), 0);
    // Only the exact value 1 counts as installed: a missing value and 2 both give 0.
    setMachineNumber("Software\\Arventa\\Orvia\\Device List", "Network", 2);
    EXPECT_EQ(IsNetworkModuleInstalled(), 0);
    setMachineNumber("Software\\Arventa\\Orvia\\Device List", "Network", 1);
    EXPECT_EQ(IsNetworkModuleInstalled(), 1);
    // Without the list the call answers 2. The count held 1 from the fax-only call, so reading 0
    // shows that it is written on this path too.
    RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia\\Device List");
    EXPECT_EQ(GetInstallPrinterNumber(&n), 2);
    EXPECT_EQ(n, 0u);
}

TEST_F(Devpicker, PortInfoOfEachPortKind) {
    addUsbEnumeration();
    struct Case {
        const char* printer;
        int result;
        DWORD kind;
        const char* text;
    } cases[] = {
        {"Office Net", 0, DEVPORT_NETWORK, "192.168.0.5"},
        {"Mono", 0, DEVPORT_NETWORK, "127.0.0.1"}, // a host name, resolved
        {"FileQ", 0, DEVPORT_OTHER, "UNKNOWN"},
        {"Lpt", 0, DEVPORT_OTHER, "LPT"},
        {"office net", -1, 0, nullptr}, // names compare exactly
        {"Nobody", -1, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        DEVPORTINFO info{};
        EXPECT_EQ(GetPortInfo(c.printer, &info), c.result);
        if (c.result == 0) {
            EXPECT_EQ(info.kind, c.kind);
            EXPECT_STREQ(reinterpret_cast<char*>(info.info), c.text);
        }
    }
    // A printer with two ports.
    setMachineText("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Lpt", "Port",
                   "USB001,USB002");
    DEVPORTINFO two{};
    EXPECT_EQ(GetPortInfo("Lpt", &two), -102);

    DEVPORTINFO usb;
    // A pattern instead of zeros makes bytes the call leaves alone visible; in a zeroed record
    // they would look as if they had been written.
    std::memset(&usb, 0xEE, sizeof usb);
    ASSERT_EQ(GetPortInfo("Office USB", &usb), 0);
    EXPECT_EQ(usb.kind, DEVPORT_USB);
    // The product id is stored low byte first: 0x01 | (0x15 << 8) = 0x1501.
    EXPECT_EQ(usb.info[0] | (usb.info[1] << 8), 0x1501);
    EXPECT_EQ(usb.info[2], 0xEE); // not written
    // The 12 characters fill info from offset 4 to its end at 16 and leave no room for a NUL, so
    // the length must be given.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(usb.info + 4), 12), "SER123456789");
}

TEST_F(Devpicker, UsbSerialNumbers) {
    // Twelve serial characters and the terminator.
    char serial[13];
    // Without the device's enumeration key, in either layout: the placeholder serial number,
    // reported as found.
    for (int ntLayout : {1, 0}) {
        SCOPED_TRACE(ntLayout);
        // Filled with non-zero bytes so that the comparison passes only if the call writes the
        // terminating NUL itself.
        std::memset(serial, 'x', sizeof serial);
        EXPECT_EQ(GetUSBSerialNumber("USB001", 0x1501, serial, ntLayout), 0);
        EXPECT_STREQ(serial, "999999999999");
    }
    DEVPORTINFO info{};
    ASSERT_EQ(GetPortInfo("Office USB", &info), 0);
    EXPECT_EQ(info.kind, DEVPORT_USB);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.info + 4), 12), "999999999999");
    // Added only now, since the checks above depend on the enumeration being absent.
    addUsbEnumeration();
    ASSERT_EQ(GetUSBSerialNumber("USB001", 0x1501, serial, 1), 0);
    EXPECT_STREQ(serial, "SER123456789");
    // Once the device is enumerated, a port that no key leads to is an error and no longer yields
    // the placeholder.
    EXPECT_EQ(GetUSBSerialNumber("USB002", 0x1501, serial, 1), -1);
    // The Windows 9x layout.
    std::string usb = "Enum\\USB\\VID_2F6B&PID_1501";
    setMachineText(usb + "\\SER9", "x", "y");
    // Here a single key makes the link: its name ends in the serial key's name, SER9, and its
    // PortName names the port. A serial shorter than 12 characters comes back unpadded.
    setMachineText(usb + "&MI_01\\1USB&VID_2F6B&PID_1501&SER9", "PortName", "USB003");
    ASSERT_EQ(GetUSBSerialNumber("USB003", 0x1501, serial, 0), 0);
    EXPECT_STREQ(serial, "SER9");
    // USB001 is linked only in the NT keys, so the lookup in the other layout must not find it.
    EXPECT_EQ(GetUSBSerialNumber("USB001", 0x1501, serial, 0), -1);
}

TEST_F(Devpicker, SelectionWithoutADialog) {
    addUsbEnumeration();
    // Two suite printers and no preselection: the suite's default printer, no dialog.
    setMachineText("Software\\Arventa\\Orvia", "DefaultPrinterName", "Office Net");
    char name[256]{};
    EXPECT_EQ(SelectPrinter(nullptr, name, nullptr), 0);
    EXPECT_STREQ(name, "Office Net");
    // The result buffer is required; a null one is refused with -3.
    EXPECT_EQ(SelectPrinter(nullptr, nullptr, nullptr), -3);
    // One fax-capable printer: taken at once, the record filled from its port.
    DEVSELECTINFO info{};
    ASSERT_EQ(SelectPrnDevice_FaxOnly(nullptr, &info, nullptr), 0);
    EXPECT_STREQ(info.printerName, "Office USB");
    EXPECT_STREQ(info.portName, "USB001");
    EXPECT_STREQ(info.driverName, "Orvalis MF4250");
    EXPECT_EQ(info.kind, DEVPORT_USB);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.info + 4), 12), "SER123456789");
    // All devices again after the fax-only call; the default printer answers.
    ASSERT_EQ(SelectPrnDevice(nullptr, &info, nullptr), 0);
    EXPECT_STREQ(info.printerName, "Office Net");
    EXPECT_EQ(info.kind, DEVPORT_NETWORK);
    EXPECT_STREQ(reinterpret_cast<char*>(info.info), "192.168.0.5");
    // The default printer is gone: the user is asked, and No ends it.
    setMachineText("Software\\Arventa\\Orvia", "DefaultPrinterName", "Deleted Printer");
    std::string asked;
    // Stands in for the user: it keeps the question's text for the check below and answers No,
    // which the call turns into 2.
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        asked = r.text;
        return IDNO;
    });
    EXPECT_EQ(SelectPrnDevice(nullptr, &info, nullptr), 2);
    EXPECT_NE(asked.find("does not exist"), std::string::npos);
}

TEST_F(Devpicker, PrinterDialogOffscreen) {
    ensureApplication();
    char name[256]{};
    bool shown = false;
    QImage picture;
    QString selected;
    // Falls back to a search by window title when Qt reports no active modal widget.
    auto findDialog = []() -> QWidget* {
        QWidget* dialog = QApplication::activeModalWidget();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!dialog && w->isVisible() && w->windowTitle() == "Device Select") {
                dialog = w;
            }
        }
        return dialog;
    };
    // Must be armed before SelectPrinter, which does not return until the dialog is closed.
    orvia::testing::answerModalWhenShown(
        [&](QWidget* dialog) {
            shown = true;
            // Picture and selection are taken before OK is clicked, because the click ends the
            // dialog.
            picture = dialog->grab().toImage();
            auto views = dialog->findChildren<QAbstractItemView*>();
            if (!views.isEmpty() && views[0]->currentIndex().isValid()) {
                // The printer name is in column 0, whichever column holds the current cell.
                selected = views[0]->currentIndex().siblingAtColumn(0).data().toString();
            }
            for (auto* b : dialog->findChildren<QPushButton*>()) {
                if (b->text() == "OK") {
                    EXPECT_TRUE(b->isEnabled());
                    b->click();
                }
            }
        },
        findDialog);
    // The third argument names the printer to preselect; OK without touching the list must hand
    // the same name back.
    EXPECT_EQ(SelectPrinter(nullptr, name, "Office USB"), 0);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(selected, "Office USB");
    EXPECT_STREQ(name, "Office USB");
}

// What a shown printer dialog looked like, and Cancel clicked in it.
struct ShownDialog {
    QRect dialog, ok, list;
    bool boldFont{false};
    // Stays false if the close box ends the dialog, because the poll then never sees it a second
    // time.
    bool openAfterCloseBox{false};
};

// The library loaded a second time from a folder of its own, with a language file beside it.
class LibraryWithLanguageFile {
public:
    explicit LibraryWithLanguageFile(const std::string& ini) {
        Dl_info info{};
        // Asks the loader which file SelectPrinter came from, so the copy is of the very library
        // under test.
        EXPECT_TRUE(dladdr(reinterpret_cast<void*>(&SelectPrinter), &info));
        auto dir = orvia::testing::makeTempDirectory("devpicker_ini");
        auto copy = dir / std::filesystem::path(info.dli_fname).filename();
        std::filesystem::copy_file(info.dli_fname, copy);
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the library is loaded.
        std::ofstream(dir / "devpicker.INI") << ini;
        // The copy is a different file, so the loader maps it as a second library with its own
        // static data; RTLD_LOCAL keeps its symbols out of later lookups.
        m_handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_handle, nullptr) << dlerror();
    }
    ~LibraryWithLanguageFile() {
        if (m_handle) {
            dlclose(m_handle);
        }
    }
    template <typename F> F* function(const char* name) {
        // Null when the load failed or the name is not exported. The pointer is valid only while
        // this object lives, as the destructor unloads the code.
        return m_handle ? reinterpret_cast<F*>(dlsym(m_handle, name)) : nullptr;
    }

private:
    void* m_handle{};
};

// The shown device dialog: our dialogs run their own modal loop, so Qt may not name it.
QWidget* shownDeviceDialog() {
    QWidget* dialog = QApplication::activeModalWidget();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!dialog && w->isVisible() && w->windowTitle() == "Device Select") {
            dialog = w;
        }
    }
    return dialog;
}

// Shows the printer dialog, presses its close box, and once the dialog has gone on running
// after that, notes what it looks like and clicks Cancel.
ShownDialog cancelPrinterDialog(const std::function<int(HWND, char*, const char*)>& select,
                                int* result) {
    ShownDialog shown;
    int stage = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = shownDeviceDialog();
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        HWND hwnd = FindWindow(nullptr, dialog->windowTitle().toUtf8().constData());
        // The first tick that sees the dialog sends the close message and leaves; the next tick
        // finds the dialog again only if it survived. Without a window handle the first tick goes
        // straight on and records false.
        if (stage++ == 0 && hwnd) {
            SendMessage(hwnd, WM_CLOSE, 0, 0); // the close box; the dialog must stay
            return;
        }
        poll.stop();
        shown.openAfterCloseBox = hwnd != nullptr;
        shown.dialog = dialog->geometry();
        auto views = dialog->findChildren<QAbstractItemView*>();
        if (!views.isEmpty()) {
            shown.list = views[0]->geometry();
        }
        QPushButton* cancel = nullptr;
        for (auto* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == "OK") {
                shown.ok = b->geometry();
                shown.boldFont = b->font().bold();
            } else {
                cancel = b;
            }
        }
        if (cancel) {
            cancel->click();
        } else {
            ADD_FAILURE() << "no Cancel";
            // Ends the dialog even without a Cancel button; otherwise select would not return and
            // the test would hang.
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    // Started before select, whose modal loop is what delivers the ticks.
    poll.start(20);
    char name[256]{};
    *result = select(nullptr, name, "Office USB");
    return shown;
}

// Cancel answers "cancelled" (1), not "none installed" (2); the language file's section lays
// the dialogs out: font, size and each control's place.
TEST_F(Devpicker, DialogsTakeTheLanguageFilesLayoutAndCancelAnswersOne) {
    ensureApplication();
    int result = 0;
    const ShownDialog plain = cancelPrinterDialog(SelectPrinter, &result);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(plain.openAfterCloseBox);

    LibraryWithLanguageFile laidOut("[SELPRNDLG]\n"
                                    "ID_FONT=DejaVu Sans,-13,0,0,0,700,0,0,0,0,0,0,0,0\n"
                                    "ID_TITLE=,0,0,420,140\n"
                                    "IDOK=,20,118,60,16\n"
                                    "IDCANCEL=,90,118,60,16\n"
                                    "IDC_LIST2=,7,7,406,100\n"
                                    "[SELSCANDLG]\n"
                                    "ID_TITLE=,0,0,440,150\n"
                                    "IDOK=,20,128,60,16\n"
                                    "IDCANCEL=,90,128,60,16\n"
                                    "IDC_LIST2=,7,7,426,110\n");
    auto* select = laidOut.function<int(HWND, char*, const char*)>("SelectPrinter");
    ASSERT_NE(select, nullptr);
    const ShownDialog ini = cancelPrinterDialog(select, &result);
    EXPECT_EQ(result, 1);
    // Integer arithmetic from left to right, with a tenth allowed for rounding: a plain width of
    // 662 gives 662 * 420 / 331 = 840, then 756, which the laid-out dialog must exceed. The 420 is
    // the width in the ID_TITLE line.
    EXPECT_GT(ini.dialog.width(), plain.dialog.width() * 420 / 331 * 9 / 10);
    EXPECT_GT(ini.dialog.height(), plain.dialog.height());
    EXPECT_GT(ini.list.height(), plain.list.height());
    EXPECT_LT(ini.ok.x(), plain.ok.x()); // the section moved OK to the left
    // The weight 700 in the ID_FONT line is bold.
    EXPECT_TRUE(ini.boldFont);
    EXPECT_FALSE(plain.boldFont);

    // The scanner dialog, which finds nothing here: its size while it says so.
    auto scannerWidth = [](int (*selectScanner)(HWND, SCANSELECTINFO*)) {
        int width = 0;
        orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
            RECT rect{};
            // Measured while the message is up, since its owner, the dialog, is gone once the call
            // returns. Without an owner the width stays 0, which the ASSERT below catches for the
            // plain library.
            if (r.owner && GetWindowRect(r.owner, &rect)) {
                width = rect.right - rect.left;
            }
            return IDOK;
        });
        SCANSELECTINFO info{};
        EXPECT_EQ(selectScanner(nullptr, &info), 2);
        // The hook refers to the local width and must be removed before this function returns.
        orvia::mfc::setMessageBoxHook(nullptr);
        return width;
    };
    auto* selectScanner = laidOut.function<int(HWND, SCANSELECTINFO*)>("SelectScanner");
    ASSERT_NE(selectScanner, nullptr);
    const int plainWidth = scannerWidth(SelectScanner);
    ASSERT_GT(plainWidth, 0);
    EXPECT_GT(scannerWidth(selectScanner), plainWidth * 440 / 327 * 9 / 10);
}

} // namespace
