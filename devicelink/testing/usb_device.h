// devsim playing the suite's device on the USB stand-in from a data file, behind the suite's
// USB printer (kUsbPrinter): what a test starts that runs a program's device link over USB.
// It is devsim's child process (its output lines, its control input); its end stops linkhost
// and the spooler first, so the programs that talk to the device must have ended before.
#pragma once

#include "platform/testing/child_process.h"

#include <filesystem>
#include <string>

namespace orvia::devlink::testing {

class UsbDevice : public orvia::testing::ChildProcess {
public:
    // Writes `data` to `dataFile`, starts devsim as USB device `name` with that data and
    // installs kUsbPrinter on it.
    UsbDevice(const std::string& name, const std::filesystem::path& dataFile,
              const std::string& data, const std::string& serial = "SER123456789");
    ~UsbDevice();
    UsbDevice(const UsbDevice&) = delete;
    UsbDevice& operator=(const UsbDevice&) = delete;

    // devsim said "ready" and the printer is installed.
    bool ready() const { return m_ready; }

private:
    bool m_ready{false};
};

} // namespace orvia::devlink::testing
