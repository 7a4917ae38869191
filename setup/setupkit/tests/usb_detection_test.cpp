// USB detection on the suite's device as umockdev plays it: one pass readies the scanner
// interface, the USB printing node and its printer and gives the model, port and scanner id;
// the "Connect Device" page offscreen; the model list match, the series names and the device
// id rewriting.
#include "page_look.h"
#include "usb_testbed.h"

#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/usb_detection.h"

#include "platform/mfc/controls.h"
#include "platform/setup/device_tree.h"
#include "platform/testing/modal_answer.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tools/devsim/tests/devsim_child.h"

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <fstream>

namespace fs = std::filesystem;
using namespace orvia::setupkit;
using namespace setuptest;
namespace dev = orvia::setup;

namespace {

// Drives detection on a simulated device tree. UsbDetect sets the path of a model list, reads the
// tree and sets the flags 0x40 on four nodes, so a node that a pass has readied is recognised by
// flags of 0. The page cases run the page modally: onConnectPage() has to be called first, because
// Orv_FindPrinterUSB returns only once the page has closed, and a timer then acts on the page from
// inside that call. The list, series name and id cases work on text alone and need no device.
constexpr const char* kModelList =
    "[MODEL1]\nPID&VID=VID_2F6B&PID_1501\n"
    "USBdeviceIDString=ArventaQV-MRW52\nSeriesProductIdStr=QV-MRW5\n";

// Replaces an existing file, which lets a test change the list behind a path that is already set.
fs::path writeIni(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    return path;
}

// The printer's node id contains the id prefix that the tree holds for its port, so it is looked
// up and not written as a constant. Without the port's node the result is empty.
std::string printerNodeId() {
    auto port = dev::deviceNode(kPrinterPort);
    return port ? "USBPRINT\\ArventaQV-MRW52\\" + port->parentIdPrefix + "&USB001" : "";
}

class UsbDetect : public UsbTestbed {
protected:
    void SetUp() override {
        UsbTestbed::SetUp();
        // A skip in the base class only ends the base function, so it has to be checked for here
        // before the missing device is used.
        if (IsSkipped()) {
            return;
        }
        m_ini = writeIni(m_dir / "AddDrvInfoI.ini", kModelList).string();
        ASSERT_EQ(Orv_SetAddDrvInfoIniPath(m_ini.c_str()), 1);
        // The tree must be read before printerNodeId() is called, since that takes the prefix from
        // the port's node.
        Orv_RefreshPnp("", "");
        m_printer = printerNodeId();
        // Marks of an earlier failed installation.
        for (const std::string& id :
             {std::string(kDevice), std::string(kScanner), std::string(kPrinterPort), m_printer}) {
            ASSERT_TRUE(dev::setDeviceConfigFlags(id, 0x40)) << id;
        }
    }
    void TearDown() override {
        // The list path is shared by the whole process. Left set, it would break the series name
        // case, which begins by expecting that there is none.
        Orv_SetAddDrvInfoIniPath("");
        setModelTypeIniPathForTests({});
        UsbTestbed::TearDown();
    }
    std::string m_ini;
    std::string m_printer;
};

void ensureApplication() {
    if (!QCoreApplication::instance()) {
        // QApplication keeps references to argc and argv for as long as it lives, so they must not
        // be locals that end with this function. The application is made once and stays until the
        // process ends.
        static int argc = 1;
        static char name[] = "setupkit_usb_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// A hidden window counts as absent, just like one that does not exist.
HWND shownWindow(const char* caption) {
    HWND h = FindWindow(nullptr, caption);
    return h && IsWindowVisible(h) ? h : nullptr;
}

// Once the "Connect Device" page is shown: `ready` decides (polled every 20 ms, at most 20 s)
// when `act` runs on it; after the bound the page is cancelled and the case fails.
void onConnectPage(std::function<bool(HWND)> ready, std::function<void(HWND)> act) {
    orvia::testing::answerModalWhenShown(
        [ready = std::move(ready), act = std::move(act)](QWidget*) {
            HWND page = FindWindow(nullptr, "Connect Device");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1049))) << "Next waits for the device";
            auto* poll = new QTimer;
            auto start = std::chrono::steady_clock::now();
            // The values are captured by copy because this function has returned long before the
            // timer fires.
            QObject::connect(poll, &QTimer::timeout, [=] {
                // The page may have closed in another way, and then there is nothing left to poll
                // or to act on.
                if (!IsWindow(page)) {
                    poll->stop();
                    poll->deleteLater();
                    return;
                }
                const bool late =
                    std::chrono::steady_clock::now() - start > std::chrono::seconds(20);
                if (ready(page) || late) {
                    // The timer is stopped before the action, because the action can close the
                    // page or serve further events, and `act` must run only once.
                    poll->stop();
                    poll->deleteLater();
                    EXPECT_FALSE(late) << "the page did not get there";
                    if (late) {
                        // Cancelling ends the modal call, so the case fails with a message instead
                        // of hanging.
                        SendMessage(page, WM_COMMAND, 1051, 0);
                    } else {
                        act(page);
                    }
                }
            });
            poll->start(20);
        },
        []() -> QWidget* {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->windowTitle() == "Connect Device") {
                    return w;
                }
            }
            return nullptr;
        });
}

bool nextEnabled(HWND page) {
    return IsWindowEnabled(GetDlgItem(page, 1049));
}

} // namespace

// One pass over a complete device. The counter shows that the callback runs once, although several
// nodes belong to the supported device.
TEST_F(UsbDetect, APassReadiesTheThreeNodesAndGivesModelPortAndScanner) {
    int firstSupported = 0;
    UsbDetection found = FindPrinterUSB(m_ini, [&] { ++firstSupported; });
    ASSERT_TRUE(found.found);
    EXPECT_EQ(found.modelName, "Arventa QV-MRW52");
    EXPECT_EQ(found.portName, "USB001");
    // This is only the vendor, product and interface part; the scanner's full node id is fetched
    // separately further down.
    EXPECT_EQ(found.scannerId, "VID_2F6B&PID_1501&MI_00");
    EXPECT_EQ(firstSupported, 1);

    for (const std::string& id : {std::string(kScanner), std::string(kPrinterPort), m_printer}) {
        EXPECT_EQ(dev::deviceNode(id)->configFlags, 0u) << id;
    }
    EXPECT_EQ(dev::deviceNode(kDevice)->configFlags, 0x40u) << "the composite device is left";
    auto printer = dev::deviceNode(m_printer);
    EXPECT_EQ(printer->classGuid, dev::kClassPrinter);
    EXPECT_EQ(printer->manufacturer, "Arventa");
    EXPECT_EQ(printer->description, "ArventaQV-MRW52");

    char scan[MAX_PATH] = {};
    // The id was remembered by the pass above, so this call has to come after FindPrinterUSB.
    EXPECT_EQ(Orv_GetNewScanDevInstanceId(scan), 1);
    EXPECT_STREQ(scan, kScanner);
    EXPECT_EQ(Orv_GetNewScanDevInstanceId(nullptr), 0);

    Orv_RefreshPnp("", "");
    EXPECT_EQ(dev::deviceNode(m_printer)->classGuid, dev::kClassPrinter)
        << "the class setup gave stays over a re-reading";
}

TEST_F(UsbDetect, AnotherModelOrAMissingPrinterGivesNothing) {
    // Both keys are changed, since a match on either the vendor and product part or the device id
    // text would be enough to support the device.
    const std::string other = writeIni(m_dir / "other.ini", "[MODEL1]\nPID&VID=VID_2F6B&PID_9999\n"
                                                            "USBdeviceIDString=ArventaQV-MRW99\n")
                                  .string();
    int firstSupported = 0;
    EXPECT_FALSE(FindPrinterUSB(other, [&] { ++firstSupported; }).found);
    EXPECT_EQ(firstSupported, 0);
    EXPECT_EQ(dev::deviceNode(kScanner)->configFlags, 0x40u) << "nothing changed";

    // The printer interface unplugged: the scanner alone is not the device. An interface
    // without a driver (no service name) is no USB printing node and is left as it is.
    umockdev_testbed_remove_device(m_bed, m_printerInterface.c_str());
    addInterface(m_device.c_str(), "1-3:1.2", "02", "03");
    Orv_RefreshPnp("", "");
    const std::string keys = "USB\\VID_2F6B&PID_1501&MI_02\\1-3:1.2";
    ASSERT_TRUE(dev::setDeviceConfigFlags(keys, 0x40));
    // An empty callback is accepted.
    UsbDetection found = FindPrinterUSB(m_ini, {});
    EXPECT_FALSE(found.found);
    // A failed search hands out no partial result, not even the scanner's id that could have been
    // known.
    EXPECT_TRUE(found.portName.empty() && found.modelName.empty() && found.scannerId.empty());
    EXPECT_EQ(dev::deviceNode(keys)->configFlags, 0x40u);
}

TEST_F(UsbDetect, AfterInstallationTheModelsNodesAreReadAgain) {
    setModelTypeIniPathForTests(m_ini);
    // The tree still holds the unplugged interface as present until it is read again, which is
    // what the next call has to bring about.
    umockdev_testbed_remove_device(m_bed, m_printerInterface.c_str());
    EXPECT_EQ(Orv_PostUSBInstall(), 1);
    // The unplugged nodes stay in the tree and are only marked as not present, while the scanner
    // and the unrelated device keep their state.
    EXPECT_FALSE(dev::deviceNode(kPrinterPort)->present);
    EXPECT_FALSE(dev::deviceNode(m_printer)->present);
    EXPECT_TRUE(dev::deviceNode(kScanner)->present);
    EXPECT_TRUE(dev::deviceNode(kOther)->present);
}

TEST_F(UsbDetect, ThePageWaitsForTheDeviceAndGivesItOnNext) {
    ensureApplication();
    char button[MAX_PATH] = "x", model[MAX_PATH] = "caller's model", port[MAX_PATH] = "caller's",
         scanner[MAX_PATH] = "caller's scanner";
    // Next is enabled only once the device is found, so waiting for it also waits for the
    // detection passes.
    onConnectPage(nextEnabled, [](HWND page) { SendMessage(page, WM_COMMAND, 1049, 0); });
    // The return value is 1 for Next, Back and Cancel alike; the text in `button` tells which one
    // ended the page.
    EXPECT_EQ(Orv_FindPrinterUSB(nullptr, button, model, port, scanner, ""), 1);
    EXPECT_STREQ(button, "NEXT");
    EXPECT_STREQ(model, "Arventa QV-MRW52");
    EXPECT_STREQ(port, "USB001");
    EXPECT_STREQ(scanner, "VID_2F6B&PID_1501&MI_00");
    EXPECT_FALSE(shownWindow("Configuring USB Port")) << "the wait box is gone";

    // Back after the device was found leaves the caller's texts.
    std::snprintf(model, sizeof model, "caller's model");
    std::snprintf(port, sizeof port, "caller's");
    // Waits until the device has been found before going back, so the unchanged texts below are
    // due to Back and not to an empty search.
    onConnectPage(nextEnabled, [](HWND page) { SendMessage(page, WM_COMMAND, 1050, 0); });
    EXPECT_EQ(Orv_FindPrinterUSB(nullptr, button, model, port, scanner, ""), 1);
    EXPECT_STREQ(button, "BACK");
    EXPECT_STREQ(model, "caller's model");
    EXPECT_STREQ(port, "caller's");
}

TEST_F(UsbDetect, WithoutTheDeviceThePageKeepsPollingUntilCancelled) {
    ensureApplication();
    // The list path is already set, and rewriting the file behind it makes the connected device an
    // unsupported one.
    writeIni(m_ini, "[MODEL1]\nPID&VID=VID_2F6B&PID_9999\n");
    char button[MAX_PATH] = "x", model[MAX_PATH] = "m", port[MAX_PATH] = "p",
         scanner[MAX_PATH] = "s";
    int ticks = 0;
    bool waitBoxShown = false;
    const std::string bitmap = (m_dir / "connect.bmp").string();
    const QImage picture = writeTestPicture(bitmap);
    std::string pictureShown = "not looked at";
    onConnectPage(
        [&](HWND) {
            // The earlier value is kept, so a wait box seen at just one of the polls is enough to
            // fail the check below.
            waitBoxShown = waitBoxShown || shownWindow("Configuring USB Port");
            // The sixteenth tick comes after about 320 ms, time for some three passes.
            return ++ticks > 15; // several passes of 100 ms
        },
        [&](HWND page) {
            // The picture has to be compared before the cancel, as the page is gone afterwards.
            pictureShown = pictureDifference(page, 1002, picture);
            SendMessage(page, WM_COMMAND, 1051, 0);
        });
    EXPECT_EQ(Orv_FindPrinterUSB(nullptr, button, model, port, scanner, bitmap.c_str()), 1);
    EXPECT_EQ(pictureShown, "") << "the script's picture is on the page";
    EXPECT_STREQ(button, "CANCEL");
    EXPECT_STREQ(port, "p");
    EXPECT_STREQ(model, "m");
    EXPECT_FALSE(waitBoxShown) << "no supported device was seen";
    EXPECT_EQ(dev::deviceNode(kScanner)->configFlags, 0x40u);
}

TEST_F(UsbDetect, AHalfDeviceShowsTheWaitBoxWhoseCancelEndsThePage) {
    ensureApplication();
    // The scanner still matches the model list but the printing interface is missing. The device
    // counts as seen yet not ready, which is when the wait box comes up.
    umockdev_testbed_remove_device(m_bed, m_printerInterface.c_str());
    Orv_RefreshPnp("", "");
    char button[MAX_PATH] = "x", model[MAX_PATH] = "m", port[MAX_PATH] = "p",
         scanner[MAX_PATH] = "s";
    bool pageDisabled = false;
    onConnectPage(
        [&](HWND page) {
            // Set anew at each poll, so it ends up with the state at the moment the wait box was
            // first seen.
            pageDisabled = !IsWindowEnabled(page);
            return shownWindow("Configuring USB Port") != nullptr;
        },
        [](HWND) {
            // The cancel goes to the wait box and not to the page, yet it must end both.
            SendMessage(FindWindow(nullptr, "Configuring USB Port"), WM_COMMAND, 1051, 0);
        });
    EXPECT_EQ(Orv_FindPrinterUSB(nullptr, button, model, port, scanner, ""), 1);
    EXPECT_TRUE(pageDisabled) << "the page waits behind the wait box";
    EXPECT_STREQ(button, "CANCEL");
    EXPECT_STREQ(port, "p");
    EXPECT_FALSE(shownWindow("Connect Device"));
}

// The sections are walked from MODEL1 upwards, and either key of a section can match. MODEL2 still
// matches by its vendor and product part, but its missing device id part ends the walk, so MODEL3
// is never reached.
TEST(UsbModelList, AHardwareIdMatchesByVendorProductOrDeviceIdUpToTheFirstGap) {
    fs::path dir = orvia::testing::makeTempDirectory("usbini");
    const std::string ini =
        writeIni(dir / "AddDrvInfoI.ini", std::string(kModelList) +
                                              "[MODEL2]\nPID&VID=VID_2F6B&PID_1601\n"
                                              "[MODEL3]\nPID&VID=VID_2F6B&PID_1701\n")
            .string();
    struct Case {
        const char* id;
        bool supported;
    } cases[] = {
        {"USB\\VID_2F6B&PID_1501&REV_0100&MI_00", true},
        {"usbprint\\arventaqv-mrw52", true}, // through the device id part, without case
        {"USB\\VID_2F6B&PID_1601", true},
        {"USB\\VID_2F6B&PID_1701", false}, // MODEL2 has no device id part: the walk stops
        {"USB\\VID_2F6B&PID_1510", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSupportModelID(ini, c.id), c.supported) << c.id;
    }
    // A list that does not exist or an empty path supports nothing, even for an id that matched
    // above.
    EXPECT_FALSE(IsSupportModelID((dir / "none.ini").string(), cases[0].id));
    EXPECT_FALSE(IsSupportModelID("", cases[0].id));
}

// The series is QV-MRW5, so QV-MRW52 fits while QV-MRW5 has no digit, QV-MRW525 one too many and
// QV-MRW5x a letter. The blank after the maker and letter case do not matter. A tail of " Series"
// is allowed, but " PCL5e" is not.
TEST(UsbModelList, ASeriesNameIsFollowedByExactlyOneDigit) {
    fs::path dir = orvia::testing::makeTempDirectory("usbini");
    const std::string ini = writeIni(dir / "AddDrvInfoI.ini", kModelList).string();
    EXPECT_FALSE(IsOrvSupportName("Arventa QV-MRW52")) << "no list path yet";
    ASSERT_EQ(Orv_SetAddDrvInfoIniPath(ini.c_str()), 1);
    struct Case {
        const char* text;
        bool supported;
    } cases[] = {
        {"Arventa QV-MRW52", true},        {"ArventaQV-MRW59", true},
        {"arventa qv-mrw53 Series", true}, {"Arventa QV-MRW525", false},
        {"Arventa QV-MRW5", false},        {"Arventa QV-MRW5x", false},
        {"Arventa QV-MRW52 PCL5e", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOrvSupportName(c.text), c.supported) << c.text;
    }
    EXPECT_FALSE(IsOrvSupportName(nullptr));
    // Takes the shared path away again, so that later cases start without a list.
    Orv_SetAddDrvInfoIniPath("");
}

// The id is changed in its own buffer: each backslash becomes # and one more # is added, so the
// buffer needs room for an extra character. The model is the last part holding Vid_ or Pid_ in
// exactly this spelling, which is why capitals give none.
TEST(UsbIds, TheDeviceIdIsRewrittenAndItsVendorProductPartGiven) {
    struct Case {
        const char* id;
        const char* rewritten;
        const char* model;
    } cases[] = {
        {"USB\\Vid_2f6b&Pid_1501\\1-3", "USB#Vid_2f6b&Pid_1501#1-3#", "Vid_2f6b&Pid_1501"},
        {"plain", "plain#", ""},
        {"USB\\VID_2F6B&PID_1501\\1-3", "USB#VID_2F6B&PID_1501#1-3#", ""}, // with case
        {"A\\Vid_1\\Pid_2", "A#Vid_1#Pid_2#", "Pid_2"},                    // the last one
    };
    for (const Case& c : cases) {
        char id[MAX_PATH] = {};
        // The old text shows that the model is emptied when no part fits, although the call still
        // returns 1.
        char model[MAX_PATH] = "stale";
        std::snprintf(id, sizeof id, "%s", c.id);
        EXPECT_EQ(Orv_USBIDtoModel(id, model), 1);
        EXPECT_STREQ(id, c.rewritten);
        EXPECT_STREQ(model, c.model);
    }
    char model[MAX_PATH] = {};
    EXPECT_EQ(Orv_USBIDtoModel(nullptr, model), 0);
}

TEST(UsbProductName, TheStillImageDeviceOfThoseIdsGivesItsProductString) {
    if (underUmockdev()) {
        GTEST_SKIP() << "the simulated device runs in the plain run";
    }
    orvia::testing::useFreshSysroot();
    orvia::devsim::testing::DevsimChild device(
        {"--usb", "setupkitname", "--product-id", "0x1502", "--model", "Arventa QV-MRW52"});
    ASSERT_TRUE(device.started());
    // The search may only start once the simulated device has reported that it is ready.
    ASSERT_TRUE(device.waitForLine("ready")) << "devsim did not start";
    char name[MAX_PATH] = "stale";
    EXPECT_EQ(Orv_GetModelNameFormUSBDevice(name, 0x2F6B, 0x1502), 1);
    // The maker's name is not part of the answer, although the device was started as "Arventa
    // QV-MRW52".
    EXPECT_STREQ(name, "QV-MRW52");
    // Only the low 16 bits count: 0x11502 is cut to 0x1502 and finds the same device.
    EXPECT_EQ(Orv_GetModelNameFormUSBDevice(name, 0x2F6B, 0x11502), 1) << "16-bit compares";
    EXPECT_EQ(Orv_GetModelNameFormUSBDevice(name, 0x2F6B, 0x1501), 0);
    EXPECT_EQ(Orv_GetModelNameFormUSBDevice(nullptr, 0x2F6B, 0x1502), 0);
}
