/*
 * Puts a simulated USB device and a freshly loaded unitlink under the telesend fixture: set
 * `folder`, call PlayDevice, then LoadUnitlink, all before the program starts; TearDown undoes it
 * in reverse.
 */
#include "fax/telesend/tests/device_fixture.h"

#include "devicelink/testing/suite_printers.h"
#include "fax/telesend/tests/no_device.h"
#include "platform/base/module.h"

#include <cstdlib>
#include <string>

namespace orvia::telesend::test {

void TelesendDeviceFixture::PlayDevice(const char* deviceData) {
    device = std::make_unique<orvia::devlink::testing::UsbDevice>("faxsim", folder / "device.txt",
                                                                  deviceData);
    ASSERT_TRUE(device->ready());
}

void TelesendDeviceFixture::LoadUnitlink() {
    unitlink = LoadLibrary((std::string(std::getenv("ORVIA_BIN")) + "/libunitlink.so").c_str());
    ASSERT_NE(unitlink, nullptr);
    api = LoadedUnitlinkApi(unitlink);
    ASSERT_NE(api, nullptr);
    devman = api.get();
    WriteTextSetting(faxapp::kPcfaxKey, 70, orvia::devlink::testing::kUsbPrinter);
}

void TelesendDeviceFixture::TearDown() {
    // The program calls functions of the loaded library, so it must stop before the library is
    // unloaded.
    Stop();
    if (unitlink)
        FreeLibrary(unitlink);
    device.reset();
}

} // namespace orvia::telesend::test
