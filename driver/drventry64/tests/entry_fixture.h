// A printer in a fresh sysroot whose driver folder holds the model mf4250's data file, the real
// devmode helper and, as the UI module, the tests' own module (fake_ui.cpp); the tests set its
// answers and read what it saw. drventry64 itself is called through its exports.
#pragma once

#include "driver/drventry64/tests/fake_ui.h"
#include "driver/include/testing/driver_install.h"

#include "platform/base/module.h"
#include "platform/base/sysroot.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/driver_ui.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvia::drventry::test {

namespace fs = std::filesystem;

class EntryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        folder = orvia::driver::testing::driverFolder();
        const fs::path bin = orvia::testing::binDirectory();
        orvia::driver::testing::installDriver("mf4250", "Orvia MF4250", "Office",
                                              {{bin / "libdevmodefix64.so", "libdevmodefix.so"},
                                               {ORVIA_FAKE_UI, "libdrvpanel64.so"}});
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(OpenPrinter("Office", &printer, nullptr));

        // Held for the whole test, so the module the driver loads is this one, with its state.
        fake = LoadLibrary((folder / "libdrvpanel64.so").c_str());
        ASSERT_NE(fake, nullptr);
        ui = orvia::base::procAs<PFN_fakeUiControl>(fake, "fakeUiControl")();
        *ui = FakeUiControl{};
        ui->fillFields = DM_PAPERSIZE | DM_PRINTQUALITY | DM_TTOPTION;
        ui->devQueryAnswer = TRUE;
        entry = LoadLibrary((bin / "libdrventry64.so").c_str());
        ASSERT_NE(entry, nullptr);
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            boxes.push_back(r);
            return 1;
        });
    }
    void TearDown() override {
        orvia::mfc::setMessageBoxHook(nullptr);
        if (printer)
            ClosePrinter(printer);
        if (entry)
            FreeLibrary(entry);
        if (fake)
            FreeLibrary(fake);
    }

    // The files the file check looks for, as empty stand-ins.
    void placeDriverFiles(const std::vector<std::string>& names) {
        for (const auto& n : names)
            std::ofstream(folder / n).put('\0');
    }

    template <class Fn> Fn entryPoint(const char* name) {
        return orvia::base::procAs<Fn>(entry, name);
    }

    fs::path folder;
    HANDLE printer = nullptr;
    HMODULE fake = nullptr;
    HMODULE entry = nullptr;
    FakeUiControl* ui = nullptr;
    std::vector<orvia::mfc::MessageBoxRequest> boxes;
};

using PFN_DrvDeviceCapabilities = DWORD (*)(HANDLE, LPCWSTR, WORD, void*, DEVMODEW*);
using PFN_DevQueryPrintEx = BOOL (*)(DEVQUERYPRINT_INFO*);
using PFN_DrvConvertDevMode = BOOL (*)(LPCWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
using PFN_DrvDocumentEvent = int (*)(HANDLE, HDC, int, ULONG, void*, ULONG, void*);

} // namespace orvia::drventry::test
