// The delivered driver in a fresh sysroot: data file, devmodefix and drvpanel64 in the driver
// folder, the driver installed and a printer "Office" on FILE: opened.
#pragma once

#include "driver/include/testing/driver_install.h"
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
        folder = orvia::driver::testing::driverFolder();
        const fs::path bin = orvia::testing::binDirectory();
        orvia::driver::testing::installDriver("mf4250", "Orvia MF4250", "Office",
                                              {{bin / "libdevmodefix64.so", "libdevmodefix.so"},
                                               {bin / "libdrvpanel64.so", "libdrvpanel64.so"}});
        if (HasFatalFailure())
            return;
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
