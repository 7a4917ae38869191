// The preview scan of the source object: the whole paper at the preview resolution of the
// pixel type (colour 75 dpi, grey and black and white 150 dpi), bottom-up into the picture.
#include "scan/scansource/app.h"
#include "scan/scansource/pattern_if.h"
#include "scan/scansource/preview_dib.h"
#include "scan/scansource/twain_ds.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvia::scan;

namespace {

TEST(Prescan, ThePaperAtThePreviewResolution) {
    setenv("ORVIA_SCAN_PATTERN", "dpi=75/150,papers=1", 1);
    CMRTR5QSDApp app;
    ASSERT_TRUE(app.InitInstance());
    CTwainDS& ds = *app.Source();
    ASSERT_EQ(ds.Open(), TWRC_SUCCESS);
    DWORD flags = 0;
    ASSERT_FALSE(ds.UpdateTwImageInfo(flags));
    CPreviewDib colour;
    ASSERT_TRUE(ds.Prescan(colour));
    const BITMAPINFOHEADER& h = colour.GetHeader()->bmiHeader;
    EXPECT_EQ(h.biWidth, 620);  // 75 x 8.2677164
    EXPECT_EQ(h.biHeight, 876); // 75 x 11.692914
    EXPECT_EQ(h.biBitCount, 24);
    CPreviewDib small;
    ASSERT_TRUE(ds.Prescan(small, 200, 280));
    EXPECT_EQ(small.GetHeader()->bmiHeader.biWidth, 200);
    EXPECT_EQ(small.GetHeader()->bmiHeader.biHeight, 280);
    // Grey previews at the mono preview resolution with a grey palette.
    ASSERT_TRUE(
        ds.GetCapability(ICAP_PIXELTYPE)->SetCurrentValue(CTwainValue(TWPT_GRAY, TWTY_UINT16)));
    ASSERT_FALSE(ds.UpdateTwImageInfo(flags));
    CPreviewDib grey;
    ASSERT_TRUE(ds.Prescan(grey));
    EXPECT_EQ(grey.GetHeader()->bmiHeader.biWidth, 1240);
    EXPECT_EQ(grey.GetHeader()->bmiHeader.biBitCount, 8);
    EXPECT_EQ(grey.GetHeader()->bmiColors[200].rgbGreen, 200);
    ds.Close();
    app.ExitInstance();
    unsetenv("ORVIA_SCAN_PATTERN");
}

} // namespace
