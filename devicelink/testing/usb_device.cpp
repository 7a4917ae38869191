// Starting devsim on the USB stand-in behind the suite's USB printer for a test.
#include "devicelink/testing/usb_device.h"

#include "devicelink/testing/linkhost_control.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/spool/spooler_link.h"

#include <fstream>

namespace orvia::devlink::testing {

using namespace std::chrono_literals;

namespace {
// Called while the base class's arguments are built, so the data file is written before devsim
// starts. The temporary stream closes at the end of its statement, which flushes the data.
std::vector<std::string> devsimArgs(const std::string& name, const std::filesystem::path& dataFile,
                                    const std::string& data, const std::string& serial) {
    std::ofstream(dataFile) << data;
    return {"--usb", name, "--serial", serial, "--data", dataFile.string()};
}
} // namespace

UsbDevice::UsbDevice(const std::string& name, const std::filesystem::path& dataFile,
                     const std::string& data, const std::string& serial)
    : ChildProcess("devsim", devsimArgs(name, dataFile, data, serial)) {
    // The printer is installed only if devsim reports ready within 10 s.
    m_ready = waitFor("ready", 10s).has_value() && installUsbPrinter(name, serial);
}

UsbDevice::~UsbDevice() {
    // This body runs before the ChildProcess base is destroyed, so devsim's process object
    // outlives both stops.
    stopLinkhost();
    orvia::spool::stopSpooler();
}

} // namespace orvia::devlink::testing
