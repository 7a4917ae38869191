// A real USB device of the suite, recorded as umockdev plays it to libusb and udev: plugging it
// in reaches linkhost, which lists it under the still-image class key and runs a detection
// pass; unplugging removes it again. Runs under umockdev-wrapper; skipped elsewhere.
#include "devicelink/testing/linkhost_control.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/usb/class_key.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <umockdev.h>

using namespace std::chrono_literals;

namespace {

constexpr const char* kSysPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-3";
constexpr const char* kDevicePath = "\\\\.\\OrviaUsb\\usb\\1-3";

// A device of vendor 0x2F6B, product 0x1501, with the still-image interface's three pipes
// (bulk out 0x05, bulk in 0x86, interrupt in 0x84), as umockdev-record writes it.
constexpr const char* kRecording = R"(P: /devices/pci0000:00/0000:00:14.0/usb1/1-3
N: bus/usb/001/002
E: DEVNAME=/dev/bus/usb/001/002
E: DEVTYPE=usb_device
E: DRIVER=usb
E: PRODUCT=2f6b/1501/100
E: TYPE=0/0/0
E: BUSNUM=001
E: DEVNUM=002
E: MAJOR=189
E: MINOR=1
E: SUBSYSTEM=usb
A: busnum=1
A: devnum=2
A: idVendor=2f6b
A: idProduct=1501
A: bcdDevice=0100
A: speed=480
A: bNumConfigurations=1
A: bConfigurationValue=1
H: descriptors=12010002000000406B2F011500010102030109022000010100C03209040000020000000007058602000200070505020002000705840340000A
)";

bool listed() {
    for (const auto& entry : orvia::usb::listClassKeys()) {
        if (entry.createFileName == kDevicePath) {
            return true;
        }
    }
    return false;
}

bool waitListed(bool wanted) {
    for (int i = 0; i < 200; ++i) {
        if (listed() == wanted) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(UsbHotplug, RecordedDeviceArrivesAtLinkhostAndLeaves) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "umockdev-preload")) {
        GTEST_SKIP() << "not running under umockdev-wrapper";
    }
    orvia::testing::useFreshSysroot();
    // Made first: it names its folder in the environment that linkhost inherits.
    UMockdevTestbed* testbed = umockdev_testbed_new();
    orvia::testing::ChildProcess host("linkhost_test_host");
    ASSERT_NE(orvia::devlink::testing::waitForLinkhost(10s), nullptr);
    EXPECT_FALSE(listed());

    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(testbed, kRecording, &error));
    umockdev_testbed_uevent(testbed, kSysPath, "add");
    EXPECT_TRUE(waitListed(true)) << "the arrival did not reach linkhost";

    umockdev_testbed_uevent(testbed, kSysPath, "remove");
    umockdev_testbed_remove_device(testbed, kSysPath);
    EXPECT_TRUE(waitListed(false)) << "the removal did not reach linkhost";
    EXPECT_FALSE(host.waitExit(0ms));

    orvia::devlink::testing::stopLinkhost();
    g_object_unref(testbed);
}

} // namespace
