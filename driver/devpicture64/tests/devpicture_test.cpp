// The device picture drawn by the module into a 215 x 227 area, written as a PNG file and read
// back point by point by ImageMagick: the panel's frame gives way to the button face, the
// panel's window shows where the device picture is transparent, and the device picture for the
// page's tray count sits centred at (107, 106).
#include "platform/base/module.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct Info {
    LONG values[20];
};
using PFN_DrawDeviceImage = int (*)(HDC, const RECT*, const void*);

struct Color {
    int r, g, b;
    bool operator==(const Color&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Color& c) {
    return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

// The pixel of a PNG file as ImageMagick reads it.
Color pixelOf(const std::string& png, int x, int y) {
    const auto run = orvia::testing::runProgram(
        {"convert", png, "-format",
         "%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.r)],%[fx:int(255*p{" +
             std::to_string(x) + "," + std::to_string(y) + "}.g)],%[fx:int(255*p{" +
             std::to_string(x) + "," + std::to_string(y) + "}.b)]",
         "info:-"},
        {}, std::chrono::seconds(30));
    Color c{-1, -1, -1};
    std::sscanf(run.output.c_str(), "%d,%d,%d", &c.r, &c.g, &c.b);
    return c;
}

class DevicePicture : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadLibrary((orvia::testing::binDirectory() / "libdevpicture64.so").c_str());
        ASSERT_NE(module, nullptr);
        draw = orvia::base::procAs<PFN_DrawDeviceImage>(module, "DrawDeviceImage");
        ASSERT_NE(draw, nullptr);
        folder = orvia::testing::makeTempDirectory("devpicture").string();
    }
    void TearDown() override {
        if (module)
            FreeLibrary(module);
    }

    // Draws into a white 215 x 227 picture and writes it as a PNG file; the answer and the file.
    std::pair<int, std::string> render(const Info* info, const std::string& name) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 215, 227);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT all{0, 0, 215, 227};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const int answer = draw(dc, &all, info);
        const std::string file = folder + "/" + name + ".png";
        EXPECT_TRUE(orvia::gdi::imageOfDc(dc).save(QString::fromStdString(file), "PNG"));
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return {answer, file};
    }

    HMODULE module = nullptr;
    PFN_DrawDeviceImage draw = nullptr;
    std::string folder;
};

TEST_F(DevicePicture, LayersAtTheirSamplePoints) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const Color buttonFace{int(face & 0xFF), int((face >> 8) & 0xFF), int((face >> 16) & 0xFF)};
    const Color body{0xC8, 0xC8, 0xCC}, tray{0x7A, 0x80, 0x8C};

    Info panelOnly{};
    const auto [panelAnswer, panelFile] = render(&panelOnly, "panel");
    ASSERT_EQ(panelAnswer, 1);
    const Color window = pixelOf(panelFile, 12, 43);
    EXPECT_GT(window.b, window.r); // the panel's blue window

    struct Case {
        const char* name;
        LONG chosenTrays, defaultTrays, pictures[4]; // ids for the default, 2, 3 and 4 trays
        Color atLowerTray; // (107, 160): the optional tray, or the window behind the device
    };
    const Case cases[] = {
        {"three trays chosen", 3, 2, {0, 0, 121, 0}, tray},
        {"an unknown count takes the default", 7, 2, {0, 120, 0, 0}, pixelOf(panelFile, 107, 160)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Info info{};
        info.values[4] = c.chosenTrays;
        info.values[2] = c.defaultTrays;
        for (int i = 0; i < 4; ++i)
            info.values[15 + i] = c.pictures[i];
        const auto [answer, file] = render(&info, c.name[0] == 't' ? "three" : "default");
        ASSERT_EQ(answer, 1);
        EXPECT_EQ(pixelOf(file, 5, 5), buttonFace); // the panel's frame is transparent
        EXPECT_EQ(pixelOf(file, 210, 220), buttonFace);
        EXPECT_EQ(pixelOf(file, 12, 43), window); // the device's ground is transparent
        EXPECT_EQ(pixelOf(file, 107, 80), body);  // the device, centred at (107, 106)
        EXPECT_EQ(pixelOf(file, 107, 160), c.atLowerTray);
    }
}

TEST_F(DevicePicture, NothingWithoutInformation) {
    const auto [answer, file] = render(nullptr, "none");
    EXPECT_EQ(answer, 0);
    // An empty area has no picture to draw into: nothing is drawn and the answer says so.
    Info info{};
    info.values[15] = 120;
    HDC screen = GetDC(nullptr);
    const RECT empty{10, 10, 10, 10};
    EXPECT_EQ(draw(screen, &empty, &info), 0);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(pixelOf(file, 5, 5), (Color{255, 255, 255}));
    EXPECT_EQ(pixelOf(file, 107, 106), (Color{255, 255, 255}));
}

} // namespace
