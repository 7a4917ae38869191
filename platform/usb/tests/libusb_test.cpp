// What can be checked of the libusb backend on a machine without USB devices: paths of absent
// devices do not open, and publishing removes the entries of real devices that are gone while
// leaving the simulated devices' entries alone.
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/usb/class_key.h"
#include "platform/usb/usb_device.h"

#include <gtest/gtest.h>

using namespace orvia::usb;

TEST(LibusbBackend, AbsentDevicesAreNotFoundAndTheirEntriesGo) {
    HANDLE h = CreateFile("\\\\.\\OrviaUsb\\usb\\99-9", GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    ASSERT_TRUE(addClassKey(simulatedDevicePath("kept"), "Orvia Simulated Device", "USB"));
    ASSERT_TRUE(addClassKey("\\\\.\\OrviaUsb\\usb\\99-9", "Orvia USB Device", "USB"));
    int attached = publishLibusbDevices();
    if (attached < 0) {
        GTEST_SKIP() << "libusb cannot be used here";
    }
    bool stalePresent = false, simulatedPresent = false;
    for (const auto& e : listClassKeys()) {
        stalePresent = stalePresent || e.createFileName == "\\\\.\\OrviaUsb\\usb\\99-9";
        simulatedPresent = simulatedPresent || e.createFileName == simulatedDevicePath("kept");
    }
    EXPECT_FALSE(stalePresent);
    EXPECT_TRUE(simulatedPresent);
}
