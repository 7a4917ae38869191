// The delivered driver in a fresh sysroot: data file, devmodefix and drvpanel64 in the driver
// folder, the driver installed and a printer "Office" on FILE: opened.
#pragma once

#include "platform/base/sysroot.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvia::panel::test {

namespace fs = std::filesystem;

class InstalledDriver : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        folder = orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
        fs::create_directories(folder);
        fs::path bin = orvia::testing::binDirectory();
        fs::create_symlink(bin / "libdevmodefix64.so", folder / "libdevmodefix.so");
        fs::create_symlink(bin / "libdrvpanel64.so", folder / "libdrvpanel64.so");
        fs::copy_file(bin / "mf4250.ndf", folder / "mf4250.ndf");
        DRIVER_INFO_3A d{};
        d.cVersion = 3;
        d.pName = const_cast<LPSTR>("Orvia MF4250");
        d.pDriverPath = const_cast<LPSTR>("rendercore64.DLL");
        d.pDataFile = const_cast<LPSTR>("mf4250.ndf");
        d.pConfigFile = const_cast<LPSTR>("drventry64.DLL");
        d.pDefaultDataType = const_cast<LPSTR>("RAW");
        ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
        PRINTER_INFO_2A i{};
        i.pPrinterName = const_cast<LPSTR>("Office");
        i.pPortName = const_cast<LPSTR>("FILE:");
        i.pDriverName = d.pName;
        i.pDatatype = const_cast<LPSTR>("RAW");
        HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
        ASSERT_NE(h, nullptr);
        ClosePrinter(h);
        ASSERT_TRUE(OpenPrinter("Office", &printer, nullptr));
    }
    void TearDown() override {
        if (printer)
            ClosePrinter(printer);
    }

    fs::path folder;
    HANDLE printer = nullptr;
};

} // namespace orvia::panel::test
