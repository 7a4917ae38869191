// The suite's composite USB device as umockdev plays it to udev: the device, its scanner
// interface and its printer interface (with the device id its printer class driver read), a
// device of another product and a hub. The cases skip outside umockdev-wrapper.
#pragma once

#include "platform/base/types.h" // before glib, whose TRUE and FALSE it would clash with
#include <umockdev.h>            // before Qt, whose "signals" gio uses as a name

#include "platform/testing/test_support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace setuptest {

inline constexpr const char* kDevice = "USB\\VID_2F6B&PID_1501\\1-3";
inline constexpr const char* kScanner = "USB\\VID_2F6B&PID_1501&MI_00\\1-3:1.0";
inline constexpr const char* kPrinterPort = "USB\\VID_2F6B&PID_1501&MI_01\\1-3:1.1";
inline constexpr const char* kOther = "USB\\VID_2F6B&PID_1510\\2-1";
inline constexpr const char* kDeviceId = "MFG:Arventa;CMD:PCL,PJL;MDL:QV-MRW52;CLS:PRINTER;";

inline bool underUmockdev() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "umockdev-preload");
}

class UsbTestbed : public ::testing::Test {
protected:
    void SetUp() override {
        if (!underUmockdev()) {
            GTEST_SKIP() << "not running under umockdev-wrapper";
        }
        orvia::testing::useFreshSysroot();
        m_dir = orvia::testing::makeTempDirectory("pnp");
        m_bed = umockdev_testbed_new();
        char* device = umockdev_testbed_add_device(
            m_bed, "usb", "1-3", nullptr, "idVendor", "2f6b", "idProduct", "1501", "bcdDevice",
            "0100", "bDeviceClass", "00", nullptr, "DEVTYPE", "usb_device", nullptr);
        m_device = device;
        addInterface(device, "1-3:1.0", "00", "ff");
        char* printer = umockdev_testbed_add_device(
            m_bed, "usb", "1-3:1.1", device, "bInterfaceNumber", "01", "bInterfaceClass", "07",
            "ieee1284_id", kDeviceId, nullptr, "DEVTYPE", "usb_interface", nullptr);
        m_printerInterface = printer;
        g_free(printer);
        g_free(device);
        char* other = umockdev_testbed_add_device(
            m_bed, "usb", "2-1", nullptr, "idVendor", "2f6b", "idProduct", "1510", "bcdDevice",
            "0001", "bDeviceClass", "00", nullptr, "DEVTYPE", "usb_device", nullptr);
        m_other = other;
        g_free(other);
        char* hub = umockdev_testbed_add_device(m_bed, "usb", "usb1", nullptr, "idVendor", "1d6b",
                                                "idProduct", "0002", "bDeviceClass", "09", nullptr,
                                                "DEVTYPE", "usb_device", nullptr);
        g_free(hub);
    }
    void TearDown() override {
        if (m_bed) {
            g_object_unref(m_bed);
        }
    }
    void addInterface(const char* parent, const char* name, const char* number, const char* cls) {
        char* path = umockdev_testbed_add_device(m_bed, "usb", name, parent, "bInterfaceNumber",
                                                 number, "bInterfaceClass", cls, nullptr, "DEVTYPE",
                                                 "usb_interface", nullptr);
        g_free(path);
    }
    UMockdevTestbed* m_bed{nullptr};
    std::string m_device;
    std::string m_printerInterface;
    std::string m_other;
    std::filesystem::path m_dir;
};

} // namespace setuptest
