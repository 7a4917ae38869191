// The source module's pictures as its dialogs load them: the scan-mode pictures 3010 to 3013
// (black and white and halftone in two colours, grey in 256, colour in 24 bits, each the same
// size so the picture frame shows every mode alike) and the module's icon 129.
#include "platform/base/module.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/icons.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <vector>

namespace {

TEST(SourcePictures, ScanModePicturesAndTheModuleIcon) {
    HMODULE module = LoadLibrary((orvia::testing::binDirectory() / "libscansource.so").c_str());
    ASSERT_NE(module, nullptr);
    const struct {
        UINT id;
        WORD bits;
    } modes[] = {{3010, 1}, {3011, 1}, {3012, 8}, {3013, 24}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.id);
        HRSRC found = FindResource(module, MAKEINTRESOURCE(mode.id), RT_BITMAP);
        ASSERT_NE(found, nullptr);
        const auto* header =
            static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biBitCount, mode.bits);
        EXPECT_EQ(header->biWidth, 64);
        EXPECT_EQ(header->biHeight, 76);
        HBITMAP bitmap = LoadBitmap(module, MAKEINTRESOURCE(mode.id));
        ASSERT_NE(bitmap, nullptr);
        DeleteObject(bitmap);
    }
    // Two-colour modes differ: the halftone spreads greys into dots, the threshold does not.
    HRSRC bw = FindResource(module, MAKEINTRESOURCE(3010), RT_BITMAP);
    HRSRC halftone = FindResource(module, MAKEINTRESOURCE(3011), RT_BITMAP);
    EXPECT_NE(std::memcmp(LockResource(LoadResource(module, bw)),
                          LockResource(LoadResource(module, halftone)), SizeofResource(module, bw)),
              0);
    HICON icon = LoadIcon(module, MAKEINTRESOURCE(129));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(orvia::mfc::iconImage(icon).size(), QSize(32, 32));
    FreeLibrary(module);
}

} // namespace
