// Binary dialog templates: the classic layout at its documented offsets, both layouts read back
// as they were written, and truncated bytes refused.
#include "platform/mfc/dialog_template_image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace orvia::mfc {
namespace {

// One template is turned into an image, written as bytes, parsed and turned back into a template,
// with checks at each stage. Its three controls cover different cases: a standard class with plain
// text, a hidden control whose text is a resource number, and a class given by name with an
// extended style. The classic layout is checked at fixed offsets, while the round trip runs for
// both layouts.
const DialogTemplate kTemplate{WS_POPUP | WS_CAPTION,
                               0x100,
                               3,
                               4,
                               150,
                               60,
                               "Caption",
                               "Face",
                               9,
                               {{IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON, 10, 30, 40, 14},
                                {-1, WC_STATIC, MAKEINTRESOURCE(7), 0x3, 1, 2, 3, 4, 0, true},
                                {300, "SysListView32", "", WS_TABSTOP, 5, 6, 7, 8, 0x200}}};

// Copies the bytes out, so the offset need not be aligned for T. There is no bounds check: offset
// plus the size of T must lie within the vector.
template <class T> T at(const std::vector<std::uint8_t>& b, std::size_t offset) {
    T v{};
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

TEST(DialogTemplateImage, ClassicLayoutAtItsOffsets) {
    const auto b = writeDialogImage(imageOf(kTemplate));
    // DS_SETFONT is not in kTemplate; it is added on the way to bytes because a font is present,
    // and the round trip below expects it to be gone again from the style.
    EXPECT_EQ(at<DWORD>(b, 0), WS_POPUP | WS_CAPTION | DS_SETFONT);
    EXPECT_EQ(at<DWORD>(b, 4), 0x100u);
    EXPECT_EQ(at<WORD>(b, 8), 3);     // controls
    EXPECT_EQ(at<short>(b, 14), 150); // cx
    EXPECT_EQ(at<WORD>(b, 18), 0);    // no menu
    EXPECT_EQ(at<WORD>(b, 20), 0);    // no class
    EXPECT_EQ(at<char16_t>(b, 22), u'C');
    const std::size_t font = 22 + 2 * 8; // "Caption" and its terminator
    EXPECT_EQ(at<WORD>(b, font), 9);
    EXPECT_EQ(at<char16_t>(b, font + 2), u'F');
    // Controls start on a four-byte boundary. The font block begins at 38, its size takes 2 bytes
    // and "Face" with terminator 10, giving 50, which rounds up to 52.
    std::size_t item = (font + 2 + 2 * 5 + 3) & ~std::size_t(3);
    EXPECT_EQ(at<DWORD>(b, item), BS_DEFPUSHBUTTON | WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(at<WORD>(b, item + 16), IDOK);
    EXPECT_EQ(at<WORD>(b, item + 18), 0xFFFF); // the button class as its ordinal
    EXPECT_EQ(at<WORD>(b, item + 20), 0x80);
    EXPECT_EQ(b.size() % 4, 0u);
}

TEST(DialogTemplateImage, BothLayoutsReadBackAsWritten) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        const auto bytes = writeDialogImage(imageOf(kTemplate, extended));
        // The extended layout has 0xFFFF in its second word, where the classic one holds the upper
        // half of the style.
        EXPECT_EQ(bytes[2] == 0xFF && bytes[3] == 0xFF, extended);
        auto image = parseDialogImage(bytes);
        ASSERT_TRUE(image);
        // Writing the parsed image again must give identical bytes, so a field lost or altered in
        // parsing shows up here even if no check below names it.
        EXPECT_EQ(writeDialogImage(*image), bytes);
        auto owned = templateFromImage(*image);
        ASSERT_TRUE(owned);
        const DialogTemplate& t = owned->get();
        EXPECT_EQ(t.style, kTemplate.style);
        EXPECT_STREQ(t.caption, "Caption");
        EXPECT_STREQ(t.fontFace, "Face");
        EXPECT_EQ(t.pointSize, 9);
        ASSERT_EQ(t.items.size(), 3u);
        EXPECT_STREQ(t.items[0].className, WC_BUTTON);
        EXPECT_EQ(t.items[1].id, -1);
        // Compared as a pointer, since the value is a resource number and not the address of a
        // string.
        EXPECT_EQ(t.items[1].text, MAKEINTRESOURCE(7));
        EXPECT_TRUE(t.items[1].hidden);
        EXPECT_FALSE(t.items[2].hidden);
        EXPECT_STREQ(t.items[2].className, "SysListView32");
        EXPECT_EQ(t.items[2].exStyle, 0x200u);
        EXPECT_EQ((std::array<int, 4>{t.items[2].x, t.items[2].y, t.items[2].cx, t.items[2].cy}),
                  (std::array<int, 4>{5, 6, 7, 8}));
        // Every cut short of the last control's end (at most 3 bytes of padding) is refused.
        for (std::size_t n = 0; n + 3 < bytes.size(); ++n)
            ASSERT_FALSE(parseDialogImage({bytes.data(), n})) << n;
    }
}

TEST(DialogTemplateImage, UnknownClassOrdinalGivesNoTemplate) {
    auto image = imageOf(kTemplate);
    // The image can hold this ordinal, but conversion needs a class for it, and one control
    // without a match refuses the whole template.
    image.items[0].windowClass.ordinal = 0x99;
    EXPECT_FALSE(templateFromImage(image));
}

} // namespace
} // namespace orvia::mfc
