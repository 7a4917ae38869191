// CDIB through the shared library, as the Viewer and the scan applications use it.
#include "imaging/pictlib/dib.h"
#include "platform/base/memory.h"
#include "platform/testing/module_exports.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PictlibExport, CdibRoundTripsThroughTheSharedLibrary) {
    auto dir = orvia::testing::makeTempDirectory("export");
    // A 2 x 2 image of 24 bits.
    HGLOBAL block = GlobalAlloc(GHND, 40 + 16);
    auto* dib = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    *dib = BITMAPINFOHEADER{40, 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
    std::memset(dib + 1, 0x5A, 16);
    CDIB image;
    RESOLUTION resolution{300, 300, 2};
    ASSERT_TRUE(image.SetDIBObject(dib, resolution));
    GlobalUnlock(block);
    GlobalFree(block);
    auto path = (dir / "x.bmp").string();
    ASSERT_TRUE(image.StoreBMPFile(path.c_str()));
    CDIB back;
    ASSERT_TRUE(back.LoadDIBObject(path.c_str(), 1));
    EXPECT_EQ(back.GetDIBResolution().x, 300);
    // The copy handed out is the caller's, released the documented way.
    BITMAPINFOHEADER* copy = back.GetCopyOrgDIB();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(reinterpret_cast<BYTE*>(copy + 1)[0], 0x5A);
    HGLOBAL handle = GlobalHandle(copy);
    GlobalUnlock(handle);
    EXPECT_EQ(GlobalFree(handle), nullptr);
}

// CDIB is the module's one export: its members, its virtual table and its type information.
TEST(PictlibExport, NothingButCdibLeavesTheModule) {
    auto names = orvia::testing::dynamicExports(orvia::testing::binDirectory() / "libpictlib.so");
    EXPECT_TRUE(names.count("_ZTV4CDIB"));
    for (const std::string& name : names) {
        bool cdib = name.starts_with("_ZN4CDIB") || name.starts_with("_ZNK4CDIB") ||
                    name == "_ZTV4CDIB" || name == "_ZTI4CDIB" || name == "_ZTS4CDIB";
        EXPECT_TRUE(cdib) << name;
    }
}
