// Pictures from a file's bytes: files written by netpbm's converters load through a stream on
// global memory, report their size in HIMETRIC units and render unscaled, upright or upside
// down; bytes that hold no picture, or one too large to decode, load nothing.
#include "platform/gdi/ole_picture.h"

#include "platform/testing/child_process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// 40 x 30: red on the left half, blue on the right, a green band of 8 rows at the bottom.
std::string quarterPpm() {
    std::ostringstream ppm;
    ppm << "P3\n40 30\n255\n";
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            ppm << (y >= 22 ? "0 255 0 " : x < 20 ? "255 0 0 " : "0 0 255 ");
        }
        ppm << "\n";
    }
    return ppm.str();
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The file a netpbm converter makes of the picture above, or empty when it failed.
std::string converted(const std::string& tool) {
    const fs::path dir = fs::temp_directory_path() / ("ole_picture_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "in.ppm") << quarterPpm();
    const auto r = orvia::testing::runProgram(
        {"sh", "-c", tool + " " + (dir / "in.ppm").string() + " > " + (dir / "out").string()});
    std::string bytes = r.exitCode == 0 ? readFile(dir / "out") : std::string();
    fs::remove_all(dir);
    return bytes;
}

HRESULT load(const std::string& bytes, IPicture** picture, LONG size = 0) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
        GlobalUnlock(memory);
    }
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(memory, TRUE, &stream), S_OK);
    const HRESULT hr =
        OleLoadPicture(stream, size, FALSE, IID_IPicture, reinterpret_cast<void**>(picture));
    stream->Release();
    return hr;
}

struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    Canvas() {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 60, 50);
        SelectObject(dc, bitmap);
        ReleaseDC(nullptr, screen);
        RECT all{0, 0, 60, 50};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// Near a colour (JPEG moves colours a little).
bool near(COLORREF c, int r, int g, int b) {
    return std::abs(GetRValue(c) - r) < 48 && std::abs(GetGValue(c) - g) < 48 &&
           std::abs(GetBValue(c) - b) < 48;
}

} // namespace

TEST(OlePicture, FilesOfOtherWritersRenderAtTheirSizeUprightOrTurned) {
    for (const char* tool : {"pnmtopng", "pnmtojpeg --quality=95", "ppmtobmp"}) {
        SCOPED_TRACE(tool);
        const std::string file = converted(tool);
        ASSERT_FALSE(file.empty()) << "the converter failed";
        IPicture* picture = nullptr;
        ASSERT_EQ(load(file, &picture), S_OK);
        LONG width = 0, height = 0;
        ASSERT_EQ(picture->get_Width(&width), S_OK);
        ASSERT_EQ(picture->get_Height(&height), S_OK);
        // A picture's pixels are the screen's: 96 to the inch.
        EXPECT_EQ(width, std::lround(40 * 2540 / 96.0));
        EXPECT_EQ(height, std::lround(30 * 2540 / 96.0));
        const int cx = int(std::lround(width * 96 / 2540.0));
        const int cy = int(std::lround(height * 96 / 2540.0));
        ASSERT_EQ(cx, 40);
        ASSERT_EQ(cy, 30);

        Canvas upright;
        ASSERT_EQ(picture->Render(upright.dc, 5, 5, cx, cy, 0, height, width, -height, nullptr),
                  S_OK);
        const int right = 5 + cx * 3 / 4, left = 5 + cx / 4, bottom = 5 + cy - 3;
        EXPECT_TRUE(near(GetPixel(upright.dc, left, 10), 255, 0, 0));
        EXPECT_TRUE(near(GetPixel(upright.dc, right, 10), 0, 0, 255));
        EXPECT_TRUE(near(GetPixel(upright.dc, left, bottom), 0, 255, 0));
        EXPECT_EQ(GetPixel(upright.dc, 2, 2), RGB(255, 255, 255)); // outside: untouched
        EXPECT_EQ(GetPixel(upright.dc, 5 + cx + 1, 10), RGB(255, 255, 255));

        Canvas turned;
        ASSERT_EQ(picture->Render(turned.dc, 5, 5, cx, cy, 0, 0, width, height, nullptr), S_OK);
        EXPECT_TRUE(near(GetPixel(turned.dc, left, 7), 0, 255, 0));
        EXPECT_TRUE(near(GetPixel(turned.dc, left, bottom), 255, 0, 0));
        EXPECT_EQ(picture->Release(), 0u);
    }
}

TEST(OlePicture, BytesWithoutAPictureOrWithAHugeOneLoadNothing) {
    const std::string png = converted("pnmtopng");
    ASSERT_FALSE(png.empty());
    // A BMP header that claims 20,000 x 20,000 pixels of 24 bits and carries none of them.
    std::string hugeBmp(54, '\0');
    const auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&hugeBmp[at], &v, 4); };
    hugeBmp[0] = 'B';
    hugeBmp[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 20000);
    put32(22, 20000);
    hugeBmp[26] = 1;
    hugeBmp[28] = 24;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty", ""},
                 {"text", "not a picture at all\n"},
                 {"cut png", png.substr(0, 40)},
                 {"huge bmp", hugeBmp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IPicture* picture = reinterpret_cast<IPicture*>(0x1);
        EXPECT_NE(load(c.bytes, &picture), S_OK);
        EXPECT_EQ(picture, nullptr);
    }
    // Only part of the stream asked for: the picture is cut and does not load.
    IPicture* picture = nullptr;
    EXPECT_NE(load(png, &picture, 40), S_OK);
    // Another interface is not offered.
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    const OLE_IID other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    void* any = nullptr;
    EXPECT_EQ(OleLoadPicture(stream, 0, FALSE, other, &any), E_NOINTERFACE);
    EXPECT_EQ(any, nullptr);
    stream->Release();
}
