// Grey printed as a user prints it: an application draws grey levels on the installed printer
// with its own settings but the raster graphics mode (as orvprint prints by default), the job
// goes through the spooler to the simulated device, and the device's stream is decoded
// (jobdump's reader, jbgtopbm). Each grey must come out halftoned:
// black and white solid, any other level covering its share of the area in black.
#include "driver/include/drvdevmode.h"
#include "driver/rendercore/tests/driver_fixture.h"
#include "platform/gdi/gdi.h"
#include "tools/install/testing/installed_suite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;
using orvia::testing::PnmImage;

constexpr int kLevels[] = {0, 64, 128, 192, 255};
constexpr int kPatch = 384; // device pixels a side
constexpr int kSquare = 64; // the area the share must hold over
constexpr double kTolerance = 0.03;
constexpr int kTextTop = 200 + 3 * (kPatch + 64);

class HalftonePrint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_suite = new InstalledSuite; }
    static void TearDownTestSuite() {
        delete s_suite;
        s_suite = nullptr;
    }

    // What the device received since `from` bytes of its capture, once a whole job is there.
    static orvia::jobdump::JobStream deviceJob(std::uintmax_t from) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        orvia::jobdump::JobStream js;
        while (std::chrono::steady_clock::now() < end) {
            std::vector<std::uint8_t> bytes = rendertest::readBytes(s_suite->printCapture());
            if (bytes.size() > from) {
                bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(from));
                js = orvia::jobdump::readJobStream(bytes);
                if (js.pagesEnded > 0 && js.endsWithExit) {
                    return js;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        return js;
    }

    static InstalledSuite* s_suite;
};

InstalledSuite* HalftonePrint::s_suite = nullptr;

// The printer's settings with the raster graphics mode chosen, as the driver completes them.
std::vector<BYTE> rasterSettings(const char* printer) {
    HANDLE h = nullptr;
    if (!OpenPrinter(printer, &h, nullptr)) {
        return {};
    }
    LPSTR name = const_cast<LPSTR>(printer);
    const LONG size = DocumentProperties(nullptr, h, name, nullptr, nullptr, 0);
    std::vector<BYTE> dm(std::size_t(std::max<LONG>(size, 0)));
    std::vector<BYTE> out = dm;
    auto* d = reinterpret_cast<DEVMODEA*>(dm.data());
    bool ok = size >= LONG(sizeof(DEVMODEA) + sizeof(DRVPRIVATE)) &&
              DocumentProperties(nullptr, h, name, d, nullptr, DM_OUT_BUFFER) >= 0 &&
              d->dmDriverExtra == sizeof(DRVPRIVATE);
    if (ok) {
        reinterpret_cast<DRVPRIVATE*>(dm.data() + d->dmSize)->wGraphicsMode = 1;
        ok = DocumentProperties(nullptr, h, name, reinterpret_cast<DEVMODEA*>(out.data()), d,
                                DM_IN_BUFFER | DM_OUT_BUFFER) >= 0;
    }
    ClosePrinter(h);
    return ok ? out : std::vector<BYTE>{};
}

// The share of black pixels in a square of the decoded page (1 is black).
double darkness(const PnmImage& page, int left, int top, int size) {
    int black = 0;
    for (int y = top; y < top + size; ++y) {
        for (int x = left; x < left + size; ++x) {
            black += page.samples[std::size_t(y) * std::size_t(page.width) + std::size_t(x)];
        }
    }
    return double(black) / (size * size);
}

TEST_F(HalftonePrint, GreyLevelsCoverTheirShareInPicturesFillsPensAndText) {
    ASSERT_INSTALLED(*s_suite);
    std::error_code ec;
    const std::uintmax_t before =
        fs::exists(s_suite->printCapture()) ? fs::file_size(s_suite->printCapture(), ec) : 0;
    const std::string doc = "grey levels";
    const std::vector<BYTE> settings = rasterSettings(InstalledSuite::printer());
    ASSERT_FALSE(settings.empty());
    HDC dc = CreateDC("WINSPOOL", InstalledSuite::printer(), nullptr,
                      reinterpret_cast<const DEVMODEA*>(settings.data()));
    ASSERT_NE(dc, nullptr);
    DOCINFO di{sizeof(DOCINFO), doc.c_str(), nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    // Row 1: each level as a 32-bit picture stretched onto its patch; row 2: as a solid fill;
    // row 3: as a wide pen's stroke; row 4: as the text colour of a full block character.
    const int left = 200, top = 200, gap = 64;
    constexpr int kPicture = 48;
    std::vector<std::uint32_t> pixels(kPicture * kPicture);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kPicture;
    info.bmiHeader.biHeight = -kPicture;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t l = std::uint32_t(kLevels[i]);
        std::fill(pixels.begin(), pixels.end(), l << 16 | l << 8 | l);
        const int x = left + i * (kPatch + gap);
        EXPECT_EQ(StretchDIBits(dc, x, top, kPatch, kPatch, 0, 0, kPicture, kPicture, pixels.data(),
                                &info, DIB_RGB_COLORS, SRCCOPY),
                  kPicture);
        HBRUSH brush = CreateSolidBrush(RGB(l, l, l));
        RECT r{x, top + kPatch + gap, x + kPatch, top + 2 * kPatch + gap};
        EXPECT_NE(FillRect(dc, &r, brush), 0);
        DeleteObject(brush);
        LOGBRUSH ink{BS_SOLID, RGB(l, l, l), 0};
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, kPatch, &ink, 0, nullptr);
        HGDIOBJ old = SelectObject(dc, pen);
        const int y = top + 2 * (kPatch + gap) + kPatch / 2;
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, x + kPatch, y);
        SelectObject(dc, old);
        DeleteObject(pen);
        HFONT font = CreateFont(-kPatch, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans Mono");
        old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(l, l, l));
        TextOut(dc, x, kTextTop, "\xe2\x96\x88", 3); // U+2588
        SelectObject(dc, old);
        DeleteObject(font);
    }
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    ASSERT_EQ(rendertest::waitJob(doc), "printed");

    const orvia::jobdump::JobStream js = deviceJob(before);
    ASSERT_GE(js.pagesEnded, 1) << s_suite->deviceLogText();
    const fs::path work = orvia::testing::makeTempDirectory("halftone");
    const PnmImage page = rendertest::stackPage(js, 1, work);

    ASSERT_GE(page.width, left + 5 * (kPatch + gap));
    ASSERT_GE(page.height, kTextTop + kPatch);
    const char* kinds[] = {"picture", "fill", "pen"};
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 5; ++i) {
            const double want = (255 - kLevels[i]) / 255.0;
            // Black and white stay solid.
            const double tolerance = kLevels[i] == 0 || kLevels[i] == 255 ? 0 : kTolerance;
            const int x0 = left + i * (kPatch + gap), y0 = top + row * (kPatch + gap);
            // Every 64 x 64 square of the patch, clear of its edges.
            for (int y = y0 + 8; y + kSquare <= y0 + kPatch - 8; y += kSquare / 2) {
                for (int x = x0 + 8; x + kSquare <= x0 + kPatch - 8; x += kSquare / 2) {
                    const double got = darkness(page, x, y, kSquare);
                    ASSERT_NEAR(got, want, tolerance)
                        << kinds[row] << " of level " << kLevels[i] << " at " << x << ", " << y;
                }
            }
        }
    }
    // The text: a square in the middle of each block's ink (white text leaves none).
    for (int i = 0; i < 4; ++i) {
        const int x0 = left + i * (kPatch + gap);
        int l = x0 + kPatch, r = x0, t = kTextTop + kPatch, b = kTextTop;
        for (int y = kTextTop; y < kTextTop + kPatch + kPatch / 2 && y < page.height; ++y) {
            for (int x = x0; x < x0 + kPatch; ++x) {
                if (page.samples[std::size_t(y) * std::size_t(page.width) + std::size_t(x)]) {
                    l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
                }
            }
        }
        ASSERT_GT(r - l, 2 * kSquare) << "text of level " << kLevels[i];
        ASSERT_GT(b - t, 2 * kSquare) << "text of level " << kLevels[i];
        const double want = (255 - kLevels[i]) / 255.0;
        const double got =
            darkness(page, (l + r) / 2 - kSquare / 2, (t + b) / 2 - kSquare / 2, kSquare);
        EXPECT_NEAR(got, want, kLevels[i] == 0 ? 0 : kTolerance) << "text of level " << kLevels[i];
    }
}

} // namespace
