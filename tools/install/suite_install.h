// Installing the suite into a sysroot: the program folder's files recorded where the programs
// look for them (the install folder, the installed programs), the suite's printer driver in the
// spooler, the simulated device's printer and the scanner source. The run command's installer
// and the tests that need an installed suite use the same steps.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::install {

// The simulated USB device the printer leads to: devsim --usb <device> --serial <serial>.
struct SimulatedDevice {
    std::string device{"orvia-sim"};
    std::string serial{"A1B2C3D4E5F6"};
};

// The rendering driver (the modules and the model's data file from `from`) in the spooler's
// driver folder, under `driver`; every file copied, so the driver folder holds what it runs
// whatever becomes of `from`. False when a file is missing or the spooler refuses it.
// Only the files, for an installer that adds the driver itself (from its INF).
bool placeDriverFiles(const std::filesystem::path& from, const std::string& model,
                      std::string* problem);
bool installPrinterDriver(const std::filesystem::path& from, const std::string& driver,
                          const std::string& model, std::string* problem);

// Records `folder` as the install folder and the programs found there, installs the driver,
// the printer on the simulated device and the scanner source. Safe to run again. Each step
// done is added to `done`; false with `problem` at the first step that fails.
bool installSuite(const std::filesystem::path& folder, const SimulatedDevice& device,
                  std::vector<std::string>* done, std::string* problem);

// The printer installSuite adds.
const char* printerName();

} // namespace orvia::install
