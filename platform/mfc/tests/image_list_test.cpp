// Image lists: a strip split into images, the mask colour drawn transparent.
#include "platform/mfc/image_list.h"

#include <gtest/gtest.h>

namespace {

// Paints a 16 by 4 bitmap half red and half blue with one magenta pixel, hands it to an image list
// with 8 pixel wide images, then draws both images on green and reads pixels back.
TEST(ImageListTest, StripsAndMaskColour) {
    const COLORREF magenta = RGB(255, 0, 255), red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
    CDC strip;
    ASSERT_TRUE(strip.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    CDC* screen = CDC::FromHandle(GetDC(nullptr));
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(screen, 16, 4));
    ReleaseDC(nullptr, screen->GetSafeHdc());
    CBitmap* old = strip.SelectObject(&bitmap);
    strip.FillSolidRect(0, 0, 8, 4, red);
    strip.FillSolidRect(8, 0, 8, 4, blue);
    strip.SetPixel(1, 1, magenta);
    // A bitmap can be selected into one DC at a time, so it leaves the strip before Add reads it.
    strip.SelectObject(old);

    CImageList list;
    ASSERT_TRUE(list.Create(8, 4, ILC_COLOR24 | ILC_MASK, 2, 1));
    // 16 / 8 gives two images, and Add returns the index of the first.
    EXPECT_EQ(list.Add(&bitmap, magenta), 0);
    EXPECT_EQ(list.GetImageCount(), 2);

    CDC target;
    target.CreateCompatibleDC(nullptr);
    CBitmap surface;
    screen = CDC::FromHandle(GetDC(nullptr));
    surface.CreateCompatibleBitmap(screen, 20, 10);
    ReleaseDC(nullptr, screen->GetSafeHdc());
    CBitmap* oldTarget = target.SelectObject(&surface);
    target.FillSolidRect(0, 0, 20, 10, RGB(0, 150, 0));
    ASSERT_TRUE(list.Draw(&target, 0, POINT{2, 3}, ILD_TRANSPARENT));
    EXPECT_EQ(target.GetPixel(2, 3), red);
    // Image 0 is drawn at (2, 3), so its pixel (1, 1) lands on (3, 4).
    EXPECT_EQ(target.GetPixel(3, 4), RGB(0, 150, 0)); // the magenta pixel lets the green through
    ASSERT_TRUE(list.Draw(&target, 1, POINT{10, 0}, ILD_NORMAL));
    EXPECT_EQ(target.GetPixel(12, 2), blue);
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetImageCount(), 1);
    target.SelectObject(oldTarget);
}

} // namespace
