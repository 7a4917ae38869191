// telesend on the real device link: devsim plays a fax device on the USB stand-in behind the
// suite's printer, and the program object gets the device manager of a unitlink loaded in the
// test process after the test's machine is set.
#pragma once

#include "devicelink/testing/usb_device.h"
#include "fax/telesend/tests/telesend_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace orvia::telesend::test {

class TelesendDeviceFixture : public ::testing::Test, public TelesendFixture {
protected:
    // devsim on the fax data `deviceData`, its data file in `folder`, ready behind the printer.
    void PlayDevice(const char* deviceData);
    // unitlink loaded now, so the device manager it starts is this machine's; it becomes the
    // program's device manager and the suite's USB printer its PC fax printer.
    void LoadUnitlink();
    void TearDown() override;

    std::filesystem::path folder;
    std::unique_ptr<orvia::devlink::testing::UsbDevice> device;
    HMODULE unitlink{};
    std::shared_ptr<const orvia::faxengine::DevmanApi> api;
};

} // namespace orvia::telesend::test
