// The detection pass and the USB device objects against simulated devices, in this process:
// which devices get an object, the announcement each one receives, events from the interrupt
// pipe, and the release.
#include "devicelink/linkhost/device_manager.h"
#include "platform/base/registry.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/usb/usb_device.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using orvia::testing::ChildProcess;
using namespace std::chrono_literals;

namespace {

struct SeenEvent {
    BYTE application;
    BYTE event;
    BYTE length;
    WORD productId;
};

class DeviceManagerTest : public ::testing::Test {
protected:
    void SetUp() override { orvia::testing::useFreshSysroot(); }

    static void listModel(const char* name, DWORD productId) {
        std::string key = std::string("Software\\Arventa\\Orvia\\Device List\\") + name;
        HKEY model = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &model, nullptr),
                  0);
        RegSetValueEx(model, "Product ID", 0, REG_DWORD, reinterpret_cast<BYTE*>(&productId),
                      sizeof productId);
        RegCloseKey(model);
    }

    static std::unique_ptr<ChildProcess> plug(std::vector<std::string> args) {
        auto device = std::make_unique<ChildProcess>("devsim", std::move(args));
        EXPECT_TRUE(device->waitFor("ready", 10s));
        return device;
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<SeenEvent> events;
    orvia::linkhost::DeviceManager devices{
        [this](BYTE application, BYTE event, const BYTE*, BYTE length,
               const USB_DEVICE_ID& device) {
            std::lock_guard g(lock);
            events.push_back({application, event, length, device.productId});
            changed.notify_all();
        },
        [this] {
            std::lock_guard g(lock);
            ++gone;
            changed.notify_all();
        }};
    int gone{0};
};

TEST_F(DeviceManagerTest, OnlyListedProductsOfTheSuitesVendorGetAnObject) {
    auto listed = plug({"--usb", "listed", "--serial", "SERIAL000001"});
    auto otherVendor = plug({"--usb", "vendor", "--vendor-id", "0x2F6C"});
    auto unlisted = plug({"--usb", "unlisted", "--product-id", "0x1601"});

    devices.detectDevices(); // no Device List yet
    EXPECT_TRUE(devices.devicePaths().empty());

    listModel("Orvia Test Model", 0x1501);
    devices.detectDevices();
    EXPECT_EQ(devices.devicePaths(),
              std::vector<std::string>{orvia::usb::simulatedDevicePath("listed")});
    EXPECT_TRUE(listed->waitFor("recv app=34 code=30", 5s));
    EXPECT_FALSE(otherVendor->waitFor("recv", 200ms));
    EXPECT_FALSE(unlisted->waitFor("recv", 200ms));

    USB_DEVICE_ID wanted{kOrviaVendorId, 0x1501, {}, 0};
    EXPECT_EQ(devices.findObject(wanted), std::optional<size_t>(0));
    wanted.productId = 0x1601;
    EXPECT_FALSE(devices.findObject(wanted));

    // A second pass finds the same device and leaves it with its one object.
    devices.detectDevices();
    EXPECT_EQ(devices.devicePaths().size(), 1u);
    EXPECT_FALSE(listed->waitFor("recv", 200ms));

    devices.releaseAll();
    EXPECT_TRUE(devices.devicePaths().empty());
}

TEST_F(DeviceManagerTest, EventsArriveUntilTheDeviceGoesAndReleaseEndsTheWait) {
    listModel("Orvia Test Model", 0x1501);
    auto device = plug({"--usb", "events", "--interrupt-endpoint", "0x81"});
    devices.detectDevices();
    ASSERT_EQ(devices.devicePaths().size(), 1u);

    ASSERT_TRUE(device->writeLine("event 37 32 " + std::string(48, '5')));
    ASSERT_TRUE(device->writeLine("event 36 01"));
    {
        std::unique_lock g(lock);
        ASSERT_TRUE(changed.wait_for(g, 10s, [&] { return events.size() == 2; }));
        EXPECT_EQ(events[0].application, 0x37);
        EXPECT_EQ(events[0].event, 50);
        EXPECT_EQ(events[0].length, 24);
        EXPECT_EQ(events[0].productId, 0x1501);
        EXPECT_EQ(events[1].application, 0x36);
        EXPECT_EQ(events[1].length, 0);
    }

    // The device goes away: the interrupt thread's waits fail until the object is released,
    // and the release ends that thread (a thread that stayed would keep the test from ending).
    ASSERT_TRUE(device->writeLine("quit"));
    EXPECT_TRUE(device->waitExit(10s));
    devices.releaseAll();
    EXPECT_TRUE(devices.devicePaths().empty());
    std::lock_guard g(lock);
    EXPECT_EQ(events.size(), 2u);
}

// A device that ends without unplugging (killed, or pulled while nobody listened): the object
// notices, no request selects it any more, detection drops it, and the device found again at the
// same path gets a new object.
TEST_F(DeviceManagerTest, ADeviceThatVanishedWithoutRemovalIsDroppedAndFoundAgain) {
    listModel("Orvia Test Model", 0x1501);
    const USB_DEVICE_ID wanted{kOrviaVendorId, 0x1501, {}, 0};
    auto device = plug({"--usb", "vanishing"});
    devices.detectDevices();
    ASSERT_EQ(devices.findObject(wanted), std::optional<size_t>(0));

    device->kill(); // no unplug: its class subkey stays behind
    {
        std::unique_lock g(lock);
        ASSERT_TRUE(changed.wait_for(g, 10s, [&] { return gone == 1; }));
    }
    EXPECT_FALSE(devices.findObject(wanted));
    devices.detectDevices();
    EXPECT_TRUE(devices.devicePaths().empty());

    device = plug({"--usb", "vanishing"});
    devices.detectDevices();
    EXPECT_EQ(devices.devicePaths(),
              std::vector<std::string>{orvia::usb::simulatedDevicePath("vanishing")});
    EXPECT_EQ(devices.findObject(wanted), std::optional<size_t>(0));
    EXPECT_TRUE(device->waitFor("recv app=34 code=30", 5s)); // announced to the new device
    devices.releaseAll();
}

TEST_F(DeviceManagerTest, TheNinthDeviceGetsNoObject) {
    listModel("Orvia Test Model", 0x1501);
    std::vector<std::unique_ptr<ChildProcess>> plugged;
    for (int i = 0; i < 9; ++i) {
        plugged.push_back(plug(
            {"--usb", "dev" + std::to_string(i), "--serial", "SERIAL00000" + std::to_string(i)}));
    }
    devices.detectDevices();
    EXPECT_EQ(devices.devicePaths().size(), orvia::linkhost::kMaxUsbDevices);
    devices.releaseAll();
}

} // namespace
