// Tests' installation of a driver in their fresh sysroot: the model's data file copied into the
// driver folder, the modules as links to the build's files, the driver added and a printer on
// FILE: made.
#pragma once

#include "platform/base/sysroot.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace orvia::driver::testing {

namespace fs = std::filesystem;

// The driver folder of the sysroot, made when missing.
inline fs::path driverFolder() {
    fs::path folder = orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
    fs::create_directories(folder);
    return folder;
}

// `links` pairs a file to link to with the link's name in the driver folder. Fails the test
// (through gtest) when the spooler refuses the driver or the printer.
inline void installDriver(const std::string& model, const std::string& driverName,
                          const std::string& printerName,
                          const std::vector<std::pair<fs::path, std::string>>& links) {
    const fs::path folder = driverFolder();
    for (const auto& [target, name] : links)
        fs::create_symlink(target, folder / name);
    const std::string data = model + ".ndf";
    fs::copy_file(orvia::testing::binDirectory() / data, folder / data);
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>(driverName.c_str());
    d.pDriverPath = const_cast<LPSTR>("rendercore64.DLL");
    d.pDataFile = const_cast<LPSTR>(data.c_str());
    d.pConfigFile = const_cast<LPSTR>("drventry64.DLL");
    d.pDefaultDataType = const_cast<LPSTR>("RAW");
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>(printerName.c_str());
    i.pPortName = const_cast<LPSTR>("FILE:");
    i.pDriverName = d.pName;
    i.pDatatype = const_cast<LPSTR>("RAW");
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
}

} // namespace orvia::driver::testing
