// The tests' fixture (drvutil loaded from a folder of its own in a fresh sysroot) and their
// printer "Desk" on FILE: with a driver whose files are stand-ins.
#pragma once

#include "platform/base/module.h"
#include "platform/base/sysroot.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace drvutiltest {

namespace fs = std::filesystem;

class Drvutil : public ::testing::Test {
protected:
    void SetUp() override {
        root = orvia::testing::useFreshSysroot();
        // The module runs from a folder of its own, as in a driver folder.
        folder = root / "driver";
        fs::create_directories(folder);
        fs::copy_file(orvia::testing::binDirectory() / "libdrvutil.so", folder / "libdrvutil.so");
        module = LoadLibrary((folder / "libdrvutil.so").c_str());
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        if (module)
            FreeLibrary(module);
    }
    template <class Fn> Fn fn(const char* name) { return orvia::base::procAs<Fn>(module, name); }

    fs::path root, folder;
    HMODULE module = nullptr;
};

inline HANDLE addDeskPrinter() {
    const std::filesystem::path drivers =
        orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
    std::filesystem::create_directories(drivers);
    std::ofstream(drivers / "data.ndf").put('x');
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>("Orvia Test");
    d.pDriverPath = const_cast<LPSTR>("rendercore64.DLL");
    d.pDataFile = const_cast<LPSTR>("data.ndf");
    d.pConfigFile = const_cast<LPSTR>("drventry64.DLL");
    if (!AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)))
        return nullptr;
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>("Desk");
    i.pPortName = const_cast<LPSTR>("FILE:");
    i.pDriverName = d.pName;
    return AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
}

} // namespace drvutiltest
