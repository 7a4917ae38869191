// Icons and cursors: the ICO and CUR reader against ImageMagick's reading of the same files,
// damaged files, a module's icons and cursors by id and size, the system's icons, drawing an
// icon into a DC with its transparency.
#include "mfc_test_support.h"
#include "platform/base/module.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/cursor.h"
#include "platform/mfc/icon_file.h"
#include "platform/mfc/icons.h"
#include "platform/testing/file_bytes.h"
#include "platform/testing/run_tool.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Follows icons from the bytes of a file to pixels in a DC. The file tests decode sound and
// damaged files, the sound ones being compared with pixels that the convert tool writes, so that
// tool must be installed. ModuleIcons loads a test library and compares the pictures behind its
// handles with the same decoder's output, which ties resource loading to the results already
// checked. The SystemIcons tests begin with the predefined names and end with drawing into a
// memory bitmap.
std::vector<unsigned char> readFile(const fs::path& path) {
    return orvia::testing::readBytes(path);
}

// ImageMagick's pixels of image `index` of the file, as RGBA bytes.
std::vector<unsigned char> magickPixels(const fs::path& file, int index, const char* kind) {
    // The process id and the image index keep test runs at the same time from writing over each
    // other's output.
    const fs::path out = fs::temp_directory_path() /
                         ("icons_test_" + std::to_string(::getpid()) + "_" + std::to_string(index));
    // The prefix fixes the input format and the bracketed number picks one image. The output is
    // headerless, 4 bytes a pixel, row after row.
    const int code = orvia::testing::runTool(
        {"convert", std::string(kind) + ":" + file.string() + "[" + std::to_string(index) + "]",
         "-depth", "8", "rgba:" + out.string()});
    EXPECT_EQ(code, 0) << "convert " << file;
    auto bytes = readFile(out);
    fs::remove(out);
    return bytes;
}

// Compares our reading of an image with ImageMagick's: the same alpha everywhere and the same
// colour where it is not transparent.
void expectSamePixels(const QImage& ours, const std::vector<unsigned char>& theirs) {
    // Guards the indexing below: a 16 x 16 picture needs 1024 bytes, and with another size the
    // loop could read past the end.
    ASSERT_EQ(theirs.size(), std::size_t(ours.width() * ours.height() * 4));
    // Counted and checked once, so a wrong picture gives one failure instead of one for each
    // pixel.
    int differences = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb p = ours.pixel(x, y);
            // For a picture 16 wide, pixel (2, 1) is number 18 and starts at byte 72.
            const unsigned char* t = &theirs[std::size_t(y * ours.width() + x) * 4];
            const bool same =
                qAlpha(p) == t[3] &&
                (t[3] == 0 || (qRed(p) == t[0] && qGreen(p) == t[1] && qBlue(p) == t[2]));
            differences += same ? 0 : 1;
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(IconFiles, ImagesReadAsImageMagickReadsThem) {
    for (const char* name : {"idi_error.ico", "idi_information.ico", "idi_warning.ico"}) {
        SCOPED_TRACE(name);
        const fs::path path = fs::path(ORVIA_MFC_ART) / name;
        const auto file = readFile(path);
        const auto images = orvia::mfc::iconFileImages(file);
        ASSERT_EQ(images.size(), 4u);
        // 48, 32 in 32 bits and in 256 colours, 16.
        EXPECT_EQ(images[0].width, 48);
        // Images 1 and 2 have the same size and differ in depth, which lets the 32 x 32 request
        // below show that the deeper one wins.
        EXPECT_EQ(images[1].bitsPerPixel, 32);
        EXPECT_EQ(images[2].bitsPerPixel, 8);
        EXPECT_EQ(images[3].width, 16);
        for (int index = 0; index < 4; ++index) {
            SCOPED_TRACE(index);
            const auto d = orvia::mfc::decodeIconFileImage(file, std::size_t(index));
            ASSERT_FALSE(d.picture.isNull());
            EXPECT_EQ(d.picture.width(), images[std::size_t(index)].width);
            expectSamePixels(d.picture, magickPixels(path, index, "ico"));
        }
        // The standard size in its deepest colour; a size the file lacks from the next larger.
        EXPECT_EQ(orvia::mfc::decodeIconFile(file, 32, 32).picture,
                  orvia::mfc::decodeIconFileImage(file, 1).picture);
        EXPECT_EQ(orvia::mfc::decodeIconFile(file, 24, 24).picture.size(), QSize(24, 24));
    }
}

TEST(IconFiles, DamagedFilesGiveNoPicture) {
    const auto good = readFile(fs::path(ORVIA_MFC_ART) / "idi_question.ico");
    ASSERT_GT(good.size(), 200u);
    // Changes a copy, so the cases do not build on each other's damage.
    auto with = [&](auto change) {
        auto f = good;
        change(f);
        return f;
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
    };
    // The header takes 6 bytes and each directory entry 16, so 30 bytes end inside the second
    // entry. Bytes 2 and 4 start the type and the image count; within an entry the data size is at
    // 8 and the offset at 12, low byte first, so adding 3 reaches the highest byte. The offset and
    // size cases spoil only the first entry, the 48 x 48 image, yet a request for 32 x 32 must
    // also give nothing.
    const Case cases[] = {
        {"empty", {}},
        {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 6)},
        {"directory cut", std::vector<unsigned char>(good.begin(), good.begin() + 30)},
        {"images cut", std::vector<unsigned char>(good.begin(), good.end() - 100)},
        {"no images", with([](auto& f) { f[4] = f[5] = 0; })},
        {"not an icon", with([](auto& f) { f[2] = 7; })},
        {"offset outside", with([](auto& f) { f[6 + 12 + 3] = 0x7F; })},
        {"size outside", with([](auto& f) { f[6 + 8 + 3] = 0x7F; })},
        {"odd depth", with([&](auto& f) {
             // Spoils the header of all four images, so that no sound one is left to choose.
             for (std::size_t e = 0; e < 4; ++e) {
                 // The low two bytes of the entry's data offset, which suffice while the images
                 // start below 65536.
                 const std::size_t at = f[6 + e * 16 + 12] | f[6 + e * 16 + 13] << 8;
                 // The bitmap header keeps its bits per pixel at byte 14, and 7 is no valid depth.
                 f[at + 14] = 7;
             }
         })},
        {"huge width", with([&](auto& f) {
             for (std::size_t e = 0; e < 4; ++e) {
                 const std::size_t at = f[6 + e * 16 + 12] | f[6 + e * 16 + 13] << 8;
                 // Byte 7 is the highest of the width field, so 0x40 makes the width at least
                 // 1073741824 pixels; the decoder must refuse it before working out a buffer size
                 // from it.
                 f[at + 7] = 0x40;
             }
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(orvia::mfc::decodeIconFile(c.file, 32, 32).picture.isNull());
    }
}

class ModuleIcons : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        module = LoadLibrary(ORVIA_TEST_LANGUAGE_MODULE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }
    HMODULE module{};
};

TEST_F(ModuleIcons, IconsBySizeSharedOrOwn) {
    const auto file = readFile(fs::path(ORVIA_MFC_ART) / "idi_question.ico");
    HICON icon = LoadIcon(module, MAKEINTRESOURCE(160));
    ASSERT_NE(icon, nullptr);
    // Loading the same id again gives the same shared handle.
    EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(160)), icon);
    EXPECT_EQ(orvia::mfc::iconImage(icon), orvia::mfc::decodeIconFileImage(file, 1).picture);
    // Shared icons outlive DestroyIcon; an icon of its own is gone after it.
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(orvia::mfc::iconImage(icon).isNull());
    // Without LR_SHARED the caller gets an icon of its own and has to destroy it. Its picture is
    // the file's image 3, the 16 x 16 one, not a scaled 32 x 32.
    auto small = static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(160), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small, icon);
    EXPECT_EQ(orvia::mfc::iconImage(small), orvia::mfc::decodeIconFileImage(file, 3).picture);
    EXPECT_TRUE(DestroyIcon(small));
    EXPECT_TRUE(orvia::mfc::iconImage(small).isNull());
    // Without a size: the file's first image, or the standard size with LR_DEFAULTSIZE.
    auto first = static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(160), IMAGE_ICON, 0, 0, 0));
    EXPECT_EQ(orvia::mfc::iconImage(first).size(), QSize(48, 48));
    auto standard = static_cast<HICON>(
        LoadImage(module, MAKEINTRESOURCE(160), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    // LR_SHARED at the standard size must find the handle LoadIcon made, not a second icon with an
    // equal picture.
    EXPECT_EQ(standard, icon);
    // An id with only a bitmap shows the bitmap; an unknown id gives nothing.
    EXPECT_EQ(orvia::mfc::iconImage(LoadIcon(module, MAKEINTRESOURCE(149))).size(), QSize(2, 2));
    EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(4711)), nullptr);
    EXPECT_EQ(LoadImage(module, MAKEINTRESOURCE(4711), IMAGE_ICON, 32, 32, 0), nullptr);
}

TEST_F(ModuleIcons, CursorWithItsHotSpot) {
    HCURSOR cursor = LoadCursor(module, MAKEINTRESOURCE(170));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(LoadCursor(module, MAKEINTRESOURCE(170)), cursor);
    EXPECT_NE(cursor, LoadCursor(nullptr, IDC_HAND));
    EXPECT_EQ(LoadCursor(module, MAKEINTRESOURCE(171)), nullptr);
    // Unlike the icon above, a cursor loaded without LR_SHARED is still the shared handle.
    EXPECT_EQ(LoadImage(module, MAKEINTRESOURCE(170), IMAGE_CURSOR, 0, 0, 0), cursor);
    // Holding the cursor makes it the application's override cursor, where Qt lets the test read
    // its picture and hot spot.
    orvia::mfc::holdCursor(cursor);
    const QCursor* shown = QApplication::overrideCursor();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->hotSpot(), QPoint(3, 5));
    const QImage picture = shown->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(8, 8));
    // qRgb includes full alpha, so this comparison and the next also require the pixels to be
    // opaque.
    EXPECT_EQ(picture.pixel(0, 7), qRgb(0, 0, 0));       // the edge
    EXPECT_EQ(picture.pixel(1, 4), qRgb(255, 255, 255)); // inside
    EXPECT_EQ(qAlpha(picture.pixel(6, 2)), 0);           // outside the triangle
    // Lets go of the override cursor, which would otherwise stay in force for the tests that
    // follow.
    orvia::mfc::holdCursor(nullptr);
}

TEST(SystemIcons, TheLayersOwnPictures) {
    orvia::mfc::ensureMfc();
    for (LPCSTR name : {IDI_APPLICATION, IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION}) {
        HICON icon = LoadIcon(nullptr, name);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(orvia::mfc::iconImage(icon), orvia::mfc::systemIconPicture(name, 32));
        EXPECT_EQ(orvia::mfc::iconImage(icon).size(), QSize(32, 32));
    }
    // The information icon is a blue badge, the error icon a red one, the warning a yellow sign.
    const QImage info = orvia::mfc::systemIconPicture(IDI_INFORMATION, 32);
    const QImage error = orvia::mfc::systemIconPicture(IDI_ERROR, 32);
    const QImage warning = orvia::mfc::systemIconPicture(IDI_WARNING, 32);
    // A lead of 60 between colour channels tells the hues apart without fixing the exact shades.
    EXPECT_GT(qBlue(info.pixel(8, 16)), qRed(info.pixel(8, 16)) + 60);
    EXPECT_GT(qRed(error.pixel(8, 16)), qBlue(error.pixel(8, 16)) + 60);
    // Yellow is strong in red and green and weak in blue, hence green against blue.
    EXPECT_GT(qGreen(warning.pixel(16, 26)), qBlue(warning.pixel(16, 26)) + 60);
    EXPECT_EQ(qAlpha(info.pixel(0, 0)), 0);
}

TEST(SystemIcons, DrawIconKeepsTheGroundWhereTheIconIsClear) {
    orvia::mfc::ensureMfc();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bits = CreateCompatibleBitmap(dc, 64, 64);
    HGDIOBJ old = SelectObject(dc, bits);
    RECT all{0, 0, 64, 64};
    // A white ground makes pixels the icon leaves alone recognisable.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HICON info = LoadIcon(nullptr, IDI_INFORMATION);
    ASSERT_TRUE(DrawIcon(dc, 4, 4, info));
    // Scaled to 16 x 16 at (40, 40), under a viewport origin moved by (2, 2).
    SetViewportOrgEx(dc, 2, 2, nullptr);
    ASSERT_TRUE(DrawIconEx(dc, 38, 38, info, 16, 16, 0, nullptr, DI_NORMAL));
    SetViewportOrgEx(dc, 0, 0, nullptr);
    const QImage drawn = orvia::gdi::imageOfDc(dc);
    const QImage picture = orvia::mfc::iconImage(info);
    // The mask drops the alpha byte, so only the colours are compared.
    EXPECT_EQ(drawn.pixel(4, 4) & 0xFFFFFF, 0xFFFFFFu); // the icon's clear corner
    // Drawn unscaled at (4, 4), the picture's pixel (16, 16) lands on (20, 20).
    EXPECT_EQ(drawn.pixel(4 + 16, 4 + 16) & 0xFFFFFF, picture.pixel(16, 16) & 0xFFFFFF);
    // At half size the picture's point (8, 16), found blue in the test above, falls on (4, 8).
    EXPECT_GT(qBlue(drawn.pixel(40 + 4, 40 + 8)), qRed(drawn.pixel(40 + 4, 40 + 8)) + 60);
    EXPECT_EQ(drawn.pixel(40 + 17, 40 + 8) & 0xFFFFFF, 0xFFFFFFu); // beyond the 16 pixels
    EXPECT_FALSE(DrawIcon(dc, 0, 0, nullptr));
    // A bitmap must be out of the DC before it is deleted, so the old one goes back in first.
    SelectObject(dc, old);
    DeleteObject(bits);
    DeleteDC(dc);
}

} // namespace
