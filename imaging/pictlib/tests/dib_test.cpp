// CDIB's own rules: what stays held after a failure, the resolution rule, the error value,
// copies, the document block, page counts and the packed-DIB routines.
#include "image_oracle.h"

#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvia::pictlib::test {
namespace {

namespace fs = std::filesystem;

// Exercises the state a CDIB carries between calls, mostly by giving it a picture through
// holdPicture, making a call that succeeds or fails, and then looking at the held address and the
// error code. Comparing addresses tells a kept image from one that was reloaded. The error code is
// shared by all CDIB objects and cleared by reading it, so a test reads it right after the call it
// belongs to. The PackedDib tests at the end use no image object and call the block routines
// directly.
class ImageObject : public ::testing::Test {
protected:
    fs::path dir = orvia::testing::makeTempDirectory("dib");
    fs::path at(const std::string& name) const { return dir / name; }

    // Holds a small 8-bit picture at 300 dpi.
    void holdPicture(CDIB& image, int width = 12, int height = 5) {
        BITMAPINFOHEADER* dib = dibOf(blockPicture(width, height, 20), 8);
        RESOLUTION resolution{300, 300, 2};
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(image.SetDIBObject(dib, resolution));
        FreeDIBBlock(dib);
    }
};

TEST_F(ImageObject, UnrecognisedFilesAndFailedOpensKeepTheHeldImage) {
    CDIB image;
    holdPicture(image);
    BITMAPINFOHEADER* held = image.GetDIBAddress();
    writeBytes(at("noextension"), {1, 2, 3, 4});
    writeBytes(at("notes.txt"), {'h', 'i'});
    const struct {
        fs::path path;
        DWORD code;
    } cases[] = {
        {at("noextension"), kErrorFormat},
        {at("notes.txt"), kErrorFormat},
        {at("missing.bmp"), kErrorFileBase + 2},
        {dir, kErrorFileBase + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(image.LoadDIBObject(c.path.c_str(), 1));
        EXPECT_EQ(image.GetErrorInformation(), c.code);
        // The same pointer, not just an equal picture, so the image was not freed and rebuilt.
        EXPECT_EQ(image.GetDIBAddress(), held);
    }
}

// The counterpart of the previous test: this file is taken for a BMP and opened, so the old image
// is gone by the time its 4 bytes prove too few.
TEST_F(ImageObject, FailedLoadOfARecognisedFileLeavesNoImage) {
    CDIB image;
    holdPicture(image);
    writeBytes(at("short.bmp"), {'B', 'M', 0, 0});
    EXPECT_FALSE(image.LoadDIBObject(at("short.bmp").c_str(), 1));
    EXPECT_EQ(image.GetErrorInformation(), kErrorShortFile);
    EXPECT_EQ(image.GetDIBAddress(), nullptr);
}

TEST_F(ImageObject, ErrorValueIsReadOnceAndSharedByAllObjects) {
    CDIB first, second;
    EXPECT_FALSE(first.StoreBMPFile(at("x.bmp").c_str()));
    // The failure happened in the other object. Reading it here clears it, so the next read
    // through either object gives 0.
    EXPECT_EQ(second.GetErrorInformation(), kErrorNoImage);
    EXPECT_EQ(first.GetErrorInformation(), 0u);
}

TEST_F(ImageObject, StoresNeedAnImage) {
    CDIB image;
    using Store = BOOL (CDIB::*)(LPCSTR);
    // Reading the code clears it, so each pass can see only the error set by its own store.
    for (Store store : {&CDIB::StoreBMPFile, &CDIB::StorePCXFile, &CDIB::StoreDCXFile,
                        &CDIB::StoreJPEGFile, &CDIB::StoreDIBObject}) {
        EXPECT_FALSE((image.*store)(at("out").c_str()));
        EXPECT_EQ(image.GetErrorInformation(), kErrorNoImage);
    }
    // The check for an image has to come before the file is created, or a failed store would leave
    // an empty file behind.
    EXPECT_FALSE(fs::exists(at("out")));
    EXPECT_EQ(image.GetCopyOrgDIB(), nullptr);
    EXPECT_EQ(image.GetErrorInformation(), kErrorNoImage);
}

TEST_F(ImageObject, SetDIBObjectCopiesAndAppliesTheResolutionRule) {
    Picture picture = blockPicture(9, 4, 3);
    BITMAPINFOHEADER* dib = dibOf(picture, 4);
    CDIB image;
    // One axis of 0 makes the whole resolution unknown: 200 by 0 in unit 2 becomes x = 0 in unit
    // 1. The change is made in the caller's structure as well as in the image.
    RESOLUTION resolution{200, 0, 2};
    ASSERT_TRUE(image.SetDIBObject(dib, resolution));
    EXPECT_EQ(resolution.x, 0);
    EXPECT_EQ(resolution.unit, 1u);
    EXPECT_EQ(image.GetDIBResolution().unit, 1u);
    EXPECT_NE(image.GetDIBAddress(), dib);
    EXPECT_EQ(pictureOf(image.GetDIBAddress()), picture);
    EXPECT_EQ(image.GetDIBSize(), CDIB::CSize(9, 4));

    // 16 bits per pixel: refused, the previous image stays.
    BITMAPINFOHEADER sixteen = *dib;
    // Only a header on the stack, with no table or pixels after it, so the depth must be refused
    // before anything past the header is read.
    sixteen.biBitCount = 16;
    BITMAPINFOHEADER* held = image.GetDIBAddress();
    // A valid resolution, so the refusal can come only from the depth.
    RESOLUTION valid{300, 300, 2};
    EXPECT_FALSE(image.SetDIBObject(&sixteen, valid));
    EXPECT_EQ(image.GetErrorInformation(), kErrorFormat);
    EXPECT_EQ(image.GetDIBAddress(), held);
    FreeDIBBlock(dib);

    // Made after the source block was freed, so it shows that the image owns its pixels. The copy
    // belongs to the caller, who frees it.
    BITMAPINFOHEADER* copy = image.GetCopyOrgDIB();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(pictureOf(copy), picture);
    // A row of 9 pixels at 4 bits is 36 bits, padded to 8 bytes, so the block is 40 + 64 + 4 * 8 =
    // 136 bytes.
    EXPECT_EQ(DIBBlockSize(copy), FullDIBBlockSize(9, 4, 4));
    FreeDIBBlock(copy);
}

TEST_F(ImageObject, SetDIBObjectExpandsRunLengthDIBs) {
    // An 8-bit RLE DIB from memory: 4 pixels of 3, end of line, 4 pixels of 5, end of bitmap.
    const BYTE data[] = {4, 3, 0, 0, 4, 5, 0, 1};
    std::vector<BYTE> block(40 + 1024 + sizeof(data));
    // A used-colour count of 0 at 8 bits means a full table of 256 entries, so the stream has to
    // start at 40 + 1024. The size field gives the length of the compressed data.
    BITMAPINFOHEADER header{40, 4, 2, 1, 8, BI_RLE8, sizeof(data), 0, 0, 0, 0};
    std::memcpy(block.data(), &header, 40);
    std::memcpy(block.data() + 40 + 1024, data, sizeof(data));
    CDIB image;
    RESOLUTION resolution{0, 0, 1};
    ASSERT_TRUE(image.SetDIBObject(reinterpret_cast<BITMAPINFOHEADER*>(block.data()), resolution));
    const BITMAPINFOHEADER* held = image.GetDIBAddress();
    EXPECT_EQ(held->biCompression, BI_RGB);
    // The table is left all zero, so indices are checked and not colours. Rows are 4 bytes wide,
    // which puts the second row at offset 4.
    EXPECT_EQ(DIBBitsAddress(held)[0], 3);
    EXPECT_EQ(DIBBitsAddress(held)[4], 5);
}

TEST_F(ImageObject, DocumentBlockFollowsItsRules) {
    CDIB image;
    DWORD length = 5;
    ASSERT_TRUE(image.SetDocument("hello", length));
    DWORD got = 0;
    ASSERT_NE(image.GetDocument(got), nullptr);
    // The length is an output of GetDocument. It is set to 0 when there is no document, as checked
    // below, so an old value does not survive.
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(std::memcmp(image.GetDocument(got), "hello", 5), 0);
    // A new image from memory or from a non-TIFF file ends the document.
    holdPicture(image);
    EXPECT_EQ(image.GetDocument(got), nullptr);
    EXPECT_EQ(got, 0u);
    length = 0;
    // Setting a null document of length 0 succeeds even when none is held.
    EXPECT_TRUE(image.SetDocument(nullptr, length));
    EXPECT_EQ(image.GetDocument(got), nullptr);
}

TEST_F(ImageObject, StoringBmpOrPcxTwiceReplacesTheFile) {
    CDIB image;
    holdPicture(image);
    for (auto store : {&CDIB::StoreBMPFile, &CDIB::StorePCXFile}) {
        // The name has no extension, so the format written depends on the method called and not on
        // the path.
        fs::path path = at("twice");
        ASSERT_TRUE((image.*store)(path.c_str()));
        auto size = fs::file_size(path);
        ASSERT_TRUE((image.*store)(path.c_str()));
        // An appended second image would make the file larger.
        EXPECT_EQ(fs::file_size(path), size);
        fs::remove(path);
    }
    // DCX appends.
    ASSERT_TRUE(image.StoreDCXFile(at("two.dcx").c_str()));
    ASSERT_TRUE(image.StoreDCXFile(at("two.dcx").c_str()));
    EXPECT_EQ(image.GetTotalPage(at("two.dcx").c_str()), 2u);
}

std::vector<std::uint8_t> tiffChain(bool bigEndian, const std::vector<std::uint32_t>& links) {
    // A header and one empty directory per link; each directory's next offset is the link.
    std::vector<std::uint8_t> bytes(8 + 6 * links.size());
    // Writes the low bytes of a value in the chosen order. The 4-byte value 8 becomes 0 0 0 8 in
    // big-endian and 8 0 0 0 in little-endian.
    auto put = [&](std::size_t at, std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = std::uint8_t(bigEndian ? v >> (8 * (size - 1 - i)) : v >> (8 * i));
    };
    bytes[0] = bytes[1] = bigEndian ? 'M' : 'I';
    put(2, 42, 2);
    // The first directory follows the 8-byte header. Directory number i starts at 8 + 6 * i, so
    // the links 14, 20, 0 join three of them and end the chain.
    put(4, 8, 4);
    for (std::size_t i = 0; i < links.size(); ++i) {
        // An entry count of 0 takes 2 bytes and the next offset follows at once, which is why a
        // directory is 6 bytes long.
        put(8 + 6 * i, 0, 2);
        put(10 + 6 * i, links[i], 4);
    }
    return bytes;
}

// A directory counts once, when it is first reached. The links 14, 20, 8 give 3 and stop on
// returning to 8. With 14, 900 the file is only 20 bytes long, so the two directories inside it
// count and the jump to 900 ends the walk without adding one.
TEST_F(ImageObject, TiffPageCountWalksTheChainAndStopsAtALoop) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        DWORD pages;
    } cases[] = {
        {"three, little-endian", tiffChain(false, {14, 20, 0}), 3},
        {"three, big-endian", tiffChain(true, {14, 20, 0}), 3},
        {"loop to itself", tiffChain(false, {8}), 1},
        {"loop back to the first", tiffChain(true, {14, 20, 8}), 3},
        {"chain runs off the file", tiffChain(false, {14, 900}), 2},
        {"header cut", {'I', 'I', 42, 0, 8}, 0},
    };
    CDIB image;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(at("chain.tif"), c.bytes);
        EXPECT_EQ(image.GetTotalPage(at("chain.tif").c_str()), c.pages);
    }
    // Made by ImageMagick.
    fs::path in = at("in.ppm"), tif = at("im.tif");
    writePpm(in, smoothPicture(8, 8));
    // Naming the input three times makes one file with three pages.
    ASSERT_EQ(run({"convert", in, in, in, tif}), 0);
    EXPECT_EQ(image.GetTotalPage(tif.c_str()), 3u);
    writeBytes(at("x"), {9, 9, 9});
    EXPECT_EQ(image.GetTotalPage(at("x").c_str()), 0u);
    EXPECT_EQ(image.GetErrorInformation(), kErrorFormat);
}

TEST(PackedDib, ColourCountAndSizes) {
    // With no used count, the table size follows from the depth up to 8 bits, and 16 and 24 bits
    // have none. A count that is given wins, but only its low 16 bits are taken, so 0x10005 means
    // 5.
    const struct {
        int bits;
        DWORD used;
        int count;
    } cases[] = {{1, 0, 2},   {4, 0, 16},      {8, 0, 256}, {24, 0, 0},
                 {8, 12, 12}, {8, 0x10005, 5}, {16, 0, 0}};
    for (auto c : cases) {
        BITMAPINFOHEADER header{40, 1, 1, 1, WORD(c.bits), 0, 0, 0, 0, c.used, 0};
        EXPECT_EQ(DIBColorCount(&header), c.count);
        EXPECT_EQ(DIBColorTableSize(&header), c.count * 4);
    }
    // The 12-byte core header has 3-byte colour entries, so 16 colours take 48 bytes and not 64.
    BITMAPCOREHEADER core{12, 7, 3, 1, 4};
    EXPECT_EQ(DIBColorTableSize(&core), 48);
    EXPECT_EQ(DIBWidthOf(&core), 7);
    EXPECT_EQ(DIBHeightOf(&core), 3);
    // 17 pixels at 1 bit: rows of 4 bytes.
    EXPECT_EQ(FullDIBBlockSize(17, 3, 1), 40u + 8 + 12);
    // A row of 5 pixels at 24 bits is 15 bytes, padded to 16.
    EXPECT_EQ(FullDIBBlockSize(5, 2, 24), 40u + 16 * 2);
    // 0 means that no block of this size can be made, so callers must test for it before
    // allocating.
    EXPECT_EQ(FullDIBBlockSize(65536, 1, 1), 0u);
    EXPECT_EQ(FullDIBBlockSize(65535, 65535, 24), 0u); // beyond the library's block limit
}

TEST(PackedDib, BilevelOrderAndGrayTable) {
    BITMAPINFOHEADER* dib = NewPackedDIB(8, 1, 1, 0);
    RGBQUAD* table = DIBColorTable(dib);
    table[0] = {0, 0, 0, 0};
    table[1] = {255, 255, 255, 0};
    // With black at index 0, this is four black pixels followed by four white ones.
    DIBBitsAddress(dib)[0] = 0x0F;
    SetBilevelPaletteOrder(255, 0, dib);
    // The table is swapped and the bits are inverted together, so the pixels keep their colours:
    // 0x0F becomes 0xF0. A second call must not invert them again.
    EXPECT_EQ(table[0].rgbRed, 255);
    EXPECT_EQ(DIBBitsAddress(dib)[0], 0xF0);
    SetBilevelPaletteOrder(255, 0, dib); // already in order: nothing changes
    EXPECT_EQ(DIBBitsAddress(dib)[0], 0xF0);
    FreeDIBBlock(dib);

    BITMAPINFOHEADER* gray = NewPackedDIB(1, 1, 8, 0);
    for (int i = 0; i < 256; ++i) {
        // Even entries rise with the index and odd ones fall, so entry 2 is 2 and entry 3 is 252.
        // Both directions may be mixed in one table.
        BYTE v = BYTE(i % 2 ? 255 - i : i); // each entry may follow either rule
        DIBColorTable(gray)[i] = {v, v, v, 0};
    }
    EXPECT_TRUE(IsGrayPalette256(gray));
    // Entry 7 was 248 in all three channels. One differing channel is enough to make the table not
    // gray.
    DIBColorTable(gray)[7].rgbGreen = 1;
    EXPECT_FALSE(IsGrayPalette256(gray));
    FreeDIBBlock(gray);
}

} // namespace
} // namespace orvia::pictlib::test
