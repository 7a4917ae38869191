// The model description compiler: layout of the file it writes and its error messages.
#include "driver/tools/ndfcompile/ndf_compiler.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvia::driver {
namespace {

// Compiles short descriptions in memory, then reads the image back word by word to pin the header
// fields, the directory slots and the item data; broken descriptions must give an error with a
// recognisable text. The reads copy four bytes in the machine's byte order, so a caller has to
// keep the offset at least four bytes before the end of the image.
std::uint32_t at(const std::vector<std::uint8_t>& v, size_t off) {
    std::uint32_t x;
    std::memcpy(&x, v.data() + off, 4);
    return x;
}

TEST(NdfCompile, WritesHeaderDirectoryAndItems) {
    auto r = compileNdf("version 0x01300000\n"
                        "item 2 \"ab\" end\n"
                        "item 7 count x=5 list element 1 [3 4] end element 2 [[1 2] [3 4]] end end "
                        "lbl: @lbl end\n");
    ASSERT_TRUE(r.ok) << r.error;
    const auto& img = r.image;
    EXPECT_EQ(at(img, 0), 0x46444E5Au);
    EXPECT_EQ(at(img, 4), img.size());
    EXPECT_EQ(at(img, 8), 32u + 4 * 95);
    EXPECT_EQ(at(img, 12), 32u);
    EXPECT_EQ(at(img, 20), 0x01300000u);
    // The slot of item n is at 32 + 4 * (n - 1): item 2 at 36, item 7 at 56. The unused slot of
    // item 1 stays 0.
    std::uint32_t item2 = at(img, 32 + 4), item7 = at(img, 32 + 24);
    EXPECT_EQ(at(img, 32), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(img.data() + item2), "ab");
    EXPECT_EQ(item7, item2 + 4);
    // A bracket list puts its own count first, and a list of pairs counts pairs: [[1 2] [3 4]]
    // gives 2 1 2 3 4. The label is the distance from the item's start, twelve words or 48 bytes.
    const std::uint32_t expected[] = {2, 5, 1, 2, 3, 4, 2, 2, 1, 2, 3, 4, 48};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(at(img, item7 + 4 * i), expected[i]) << i;
}

TEST(NdfCompile, RefusesBrokenDescriptions) {
    const std::pair<const char*, const char*> cases[] = {
        {"item 1 \"a\" end", "no version"},
        {"version 0x01300000 item 96 end", "1 to 95"},
        {"version 0x01300000 item 3 end item 3 end", "twice"},
        {"version 0x01300000 item 3 \"toolong\"/4 end", "does not fit"},
        {"version 0x01300000 item 3 count end", "without a following list"},
        {"version 0x01300000 item 3 list end end", "needs a 'count'"},
        {"version 0x01300000 item 3 @nowhere end", "unknown label"},
        {"version 0x01300000 item 3 [1 [2]] end", "not both"},
        {"version 0x01300000 item 3 frob end", "unknown word"},
        {"version 0x01300000 item 3 1 2", "unexpected end"},
        {"version 0x01300000\nitem 3\n\"open\nend", "line 3"},
    };
    for (auto [text, message] : cases) {
        auto r = compileNdf(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_NE(r.error.find(message), std::string::npos) << text << " -> " << r.error;
    }
}

} // namespace
} // namespace orvia::driver
