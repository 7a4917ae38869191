// twscan scanning real pages from the simulated device over USB: the pages written equal the
// device's source images (read back by netpbm's tifftopnm where they are TIFF), a feeder gives
// its pages, busy and empty-feeder answers, cancel, and devices that lie or fall silent end the
// scan with the communication or device message instead of an overrun or a hang.
#include "platform/testing/child_process.h"
#include "platform/testing/pnm.h"
#include "platform/testing/test_support.h"
#include "scan/scansource/tests/quiet_image_host.h"
#include "scan/scansource/tests/scan_pages.h"
#include "scan/scansource/tests/source_session.h"
#include "scan/scansource/usb_if.h"
#include "tools/devsim/tests/devsim_child.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using orvia::devsim::testing::DevsimChild;
using orvia::scan::testing::crop;
using orvia::scan::testing::sourcePage;
using orvia::testing::PnmImage;

namespace {

class DeviceScans : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::scan::testing::installSource();
        dir = orvia::testing::makeTempDirectory("devscan");
    }

    // Starts the device with the pages (written as PNM files at 300 dpi).
    void plug(const std::vector<PnmImage>& pages) {
        std::string list;
        for (size_t i = 0; i < pages.size(); ++i) {
            fs::path file = dir / ("src-" + std::to_string(i) + ".pnm");
            orvia::testing::writePnm(file, pages[i]);
            list += (i ? "," : "") + file.string();
        }
        device.reset(); // one device of the name at a time
        device = std::make_unique<DevsimChild>(
            std::vector<std::string>{"--usb", "scanner", "--scan", list, "--scan-dpi", "300"});
        ASSERT_TRUE(device->waitForLine("ready"));
    }

    orvia::testing::RunResult scan(std::vector<std::string> args) {
        std::vector<std::string> argv = {(orvia::testing::binDirectory() / "twscan").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"--out", (dir / "p").string()});
        return orvia::testing::runProgram(argv, {"ORVIA_SCAN_PATTERN"}, std::chrono::seconds(180));
    }

    PnmImage page(int n, bool tiff) {
        char name[16];
        std::snprintf(name, sizeof name, "p-%03d.%s", n, tiff ? "tif" : "pnm");
        fs::path file = dir / name;
        if (!tiff) {
            return orvia::testing::readPnm(file);
        }
        fs::path pnm = dir / "from-tiff.pnm";
        auto r = orvia::testing::runProgram(
            {"sh", "-c", "tifftopnm '" + file.string() + "' > '" + pnm.string() + "' 2>/dev/null"});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        PnmImage got = orvia::testing::readPnm(pnm);
        if (got.channels == 3 && got.maxval == 255) {
            // Grey pages are written with a grey colour map; keep one sample when all agree.
            bool grey = true;
            for (size_t i = 0; grey && i + 2 < got.samples.size(); i += 3) {
                grey = got.samples[i] == got.samples[i + 1] && got.samples[i] == got.samples[i + 2];
            }
            if (grey && wantGrey) {
                std::vector<BYTE> one;
                for (size_t i = 0; i < got.samples.size(); i += 3) {
                    one.push_back(got.samples[i]);
                }
                got.samples = one;
                got.channels = 1;
            }
        }
        return got;
    }

    size_t countCommands(const std::string& code) {
        // The reply to a control line comes after every line the device printed before it.
        EXPECT_TRUE(device->control("scan-busy 0"));
        size_t n = 0;
        for (const std::string& l : device->lines()) {
            n += l.find("recv app=32 code=" + code) != std::string::npos;
        }
        return n;
    }

    // The preview word and the flags word of each scan request the device was sent, in order.
    std::vector<std::pair<DWORD, DWORD>> requestWords() {
        EXPECT_TRUE(device->control("scan-busy 0"));
        std::vector<std::pair<DWORD, DWORD>> words;
        const std::string mark = "recv app=32 code=41 params=";
        auto word = [](const std::string& hex, size_t offset) {
            DWORD v = 0;
            for (int i = 3; i >= 0; --i) {
                v = v << 8 |
                    DWORD(std::stoul(hex.substr(2 * (offset + size_t(i)), 2), nullptr, 16));
            }
            return v;
        };
        for (const std::string& l : device->lines()) {
            if (auto at = l.find(mark);
                at != std::string::npos && l.size() >= at + mark.size() + 96) {
                std::string hex = l.substr(at + mark.size());
                words.emplace_back(word(hex, 44), word(hex, 36));
            }
        }
        return words;
    }

    fs::path dir;
    std::unique_ptr<DevsimChild> device;
    bool wantGrey{false};
};

// 300 x 300 pixels from (150, 75) of a 600 x 450 page at 300 dpi.
const std::vector<std::string> kFrame = {"--dpi", "300", "--frame", "0.5,0.25,1.5,1.25"};

TEST_F(DeviceScans, PagesEqualTheDevicesImage) {
    struct Case {
        const char* pixel;
        int channels, maxval;
        const char* mech;
        bool tiff;
    } cases[] = {
        {"rgb", 3, 255, "native", false}, {"rgb", 3, 255, "memory", true},
        {"gray", 1, 255, "native", true}, {"gray", 1, 255, "memory", false},
        {"bw", 1, 1, "native", false},    {"bw", 1, 1, "memory", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pixel) + " " + c.mech + (c.tiff ? " tiff" : " pnm"));
        PnmImage source = sourcePage(c.channels, c.maxval, 600, 450, 1);
        plug({source});
        std::vector<std::string> args = kFrame;
        args.insert(args.end(),
                    {"--pixel", c.pixel, "--mech", c.mech, "--format", c.tiff ? "tiff" : "pnm"});
        auto r = scan(args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("pending 0"), std::string::npos) << r.output;
        wantGrey = c.channels == 1 && c.maxval == 255;
        PnmImage got = page(1, c.tiff);
        PnmImage want = crop(source, 150, 75, 300, 300);
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        ASSERT_EQ(got.channels, want.channels);
        EXPECT_TRUE(got.samples == want.samples);
        EXPECT_EQ(countCommands("41"), 1u);
        EXPECT_EQ(countCommands("62"), 1u);
        // The application's own frame: no user-defined size, no preview.
        EXPECT_EQ(requestWords(), (std::vector<std::pair<DWORD, DWORD>>{{0, 0}}));
        device.reset();
    }
}

TEST_F(DeviceScans, AFeederJobGivesEveryPage) {
    std::vector<PnmImage> pages;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(sourcePage(3, 255, 600, 450, i + 2));
    }
    plug(pages);
    std::vector<std::string> args = kFrame;
    args.insert(args.end(), {"--pixel", "rgb", "--format", "pnm"});
    auto r = scan(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("page 3 300x300 24\npending 0\n"), std::string::npos) << r.output;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(page(i + 1, false) == crop(pages[i], 150, 75, 300, 300));
    }
    // One scan request, then a page request for each page with the job's handle.
    EXPECT_EQ(countCommands("41"), 1u);
    EXPECT_EQ(countCommands("62"), 3u);
}

// What the image interface asks of its data source; nothing of it matters here.
using QuietHost = orvia::scantest::QuietImageHost;

// Between the pages of a feeder job the scan closes the device and opens it again while the
// standby thread keeps the device ready: every standby reaches the device and none becomes the
// scan's error (which ended the job after its first page).
TEST_F(DeviceScans, StandbysWhileTheScanClosesAndOpensTheDeviceAllArrive) {
    plug({sourcePage(3, 255, 600, 450, 1)});
    std::string name;
    WORD productId = 0;
    std::u16string product;
    ASSERT_TRUE(orvia::scan::CUsbScanCtrl::FindFirstDevice(&name, &productId, &product));
    QuietHost host;
    orvia::scan::CTwImgIFUsb usb(host, name, productId);
    constexpr int kTurns = 100;
    int sent = 0;
    std::thread standby([&] {
        // As the standby thread sends: the device opened, then the standby.
        for (int i = 0; i < kTurns; ++i) {
            usb.Open(0);
            sent += usb.SendScanStandby() ? 1 : 0;
        }
    });
    for (int i = 0; i < kTurns; ++i) {
        usb.Open(0);
        usb.Close();
    }
    standby.join();
    EXPECT_EQ(sent, kTurns);
    EXPECT_EQ(usb.GetErrStatus(), 0u);
    usb.Close();
    EXPECT_EQ(countCommands("10"), size_t(kTurns));
}

TEST_F(DeviceScans, BusyAndEmptyFeederAnswers) {
    PnmImage source = sourcePage(1, 255, 600, 450, 5);
    std::vector<std::string> args = kFrame;
    args.insert(args.end(), {"--pixel", "gray", "--format", "pnm"});
    // Ten busy answers are retried without asking.
    plug({source});
    ASSERT_TRUE(device->control("scan-busy 10"));
    auto r = scan(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("message:"), std::string::npos) << r.output;
    EXPECT_TRUE(page(1, false) == crop(source, 150, 75, 300, 300));
    EXPECT_EQ(countCommands("41"), 11u);
    // The eleventh asks the user, whose Cancel ends the scan without a page.
    fs::remove(dir / "p-001.pnm");
    plug({source});
    ASSERT_TRUE(device->control("scan-busy 11"));
    r = scan(args);
    EXPECT_NE(r.output.find("message: "), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "p-001.pnm"));
    EXPECT_EQ(countCommands("41"), 11u);
    // An empty feeder asks at once.
    plug({source});
    ASSERT_TRUE(device->control("scan-no-document 1"));
    r = scan(args);
    EXPECT_NE(r.output.find("message: "), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "p-001.pnm"));
    EXPECT_EQ(countCommands("41"), 1u);
}

TEST_F(DeviceScans, TheApplicationEndsAPageMidway) {
    plug({sourcePage(3, 255, 2400, 3000, 7)});
    auto r = scan({"--dpi", "300", "--pixel", "rgb", "--mech", "memory", "--buffer", "30000",
                   "--abort-after", "40", "--format", "pnm"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("aborted\npending 0\n"), std::string::npos) << r.output;
    EXPECT_GE(countCommands("50"), 1u);
}

TEST_F(DeviceScans, DevicesThatLieOrFallSilentEndTheScanAndTheNextScanWorks) {
    struct Case {
        const char* fault;
        const char* message; // what the user is told
    } cases[] = {
        {"wide", "message: "},
        {"lying-length", "Communication error"},
        {"silent", "Communication error"},
        {"check", "message: "},
    };
    PnmImage source = sourcePage(3, 255, 600, 450, 9);
    std::vector<std::string> args = kFrame;
    args.insert(args.end(), {"--pixel", "rgb", "--format", "pnm"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        fs::remove(dir / "p-001.pnm");
        plug({source});
        ASSERT_TRUE(device->control(std::string("scan-fault ") + c.fault));
        auto r = scan(args);
        EXPECT_NE(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir / "p-001.pnm")) << r.output;
        // The same device, not restarted, scans the next page whole.
        ASSERT_TRUE(device->control("scan-fault none"));
        r = scan(args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(page(1, false) == crop(source, 150, 75, 300, 300));
    }
}

TEST_F(DeviceScans, AShortPageIsFilledWhite) {
    PnmImage source = sourcePage(1, 255, 600, 450, 11);
    plug({source});
    ASSERT_TRUE(device->control("scan-fault short"));
    std::vector<std::string> args = kFrame;
    args.insert(args.end(), {"--pixel", "gray", "--format", "pnm"});
    auto r = scan(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    PnmImage got = page(1, false);
    PnmImage want = crop(source, 150, 75, 300, 300);
    std::fill(want.samples.begin() + 150 * 300, want.samples.end(), BYTE(255));
    EXPECT_TRUE(got.samples == want.samples);
}

} // namespace

namespace {

// The page in `got` is `want` cut at some origin within one pixel of (x, y).
bool cutNear(const PnmImage& want, const PnmImage& got, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int ox = x + dx, oy = y + dy;
            if (ox < 0 || oy < 0 || ox + got.width > want.width || oy + got.height > want.height) {
                continue;
            }
            if (crop(want, ox, oy, got.width, got.height).samples == got.samples) {
                return true;
            }
        }
    }
    return false;
}

// A device with a Letter page at 75 dpi, scanned 1:1 at the dialog's 75 dpi, that reports
// margins of a tenth of an inch on each side, so that an area chosen over a preview tells it so.
PnmImage plugLetterWithMargins(const fs::path& dir, std::unique_ptr<DevsimChild>& device) {
    PnmImage source = sourcePage(3, 255, 638, 825, 13);
    std::string list = (dir / "letter.pnm").string();
    orvia::testing::writePnm(list, source);
    device.reset();
    device = std::make_unique<DevsimChild>(
        std::vector<std::string>{"--usb", "scanner", "--scan", list, "--scan-dpi", "75"});
    EXPECT_TRUE(device->waitForLine("ready"));
    EXPECT_TRUE(device->control("scan-margins 1000 1000 1000 1000"));
    return source;
}

TEST_F(DeviceScans, TheDialogScansTheAreaDraggedOnThePreview) {
    PnmImage source = plugLetterWithMargins(dir, device);
    ASSERT_FALSE(HasFailure());
    fs::path pictures = orvia::testing::binDirectory().parent_path() / "pictures";
    fs::create_directories(pictures);
    fs::path script = dir / "steps";
    std::ofstream(script) << "mode rgb\nresolution 75\npicture "
                          << (pictures / "source-dialog.png").string() << "\npreview\npicture "
                          << (pictures / "source-dialog-preview.png").string()
                          << "\ndrag 4 4 40 60\npicture "
                          << (pictures / "source-dialog-area.png").string() << "\nscan\nclose\n";
    auto r = scan({"--ui", "--ui-script", script.string(), "--format", "pnm"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto at = r.output.find("area ");
    ASSERT_NE(at, std::string::npos) << r.output;
    float left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "area %f %f %f %f", &left, &top, &width, &height),
              4);
    // Millimetres show one decimal and a page wider than 100.
    float unit = width > 100 || height > 100 ? 25.4f : 1.0f;
    left /= unit, top /= unit, width /= unit, height /= unit;
    EXPECT_GT(left, 0.5f);
    EXPECT_GT(top, 0.5f);
    PnmImage got = page(1, false);
    EXPECT_NEAR(got.width, width * 75, 1.5);
    EXPECT_NEAR(got.height, height * 75, 1.5);
    EXPECT_TRUE(cutNear(source, got, int(left * 75 + 0.5f), int(top * 75 + 0.5f))) << r.output;
    // The preview with no preview yet, then the dragged area: user-defined, over a preview,
    // with margins known.
    EXPECT_EQ(requestWords(), (std::vector<std::pair<DWORD, DWORD>>{{1, 0}, {0, 3}}));
    for (const char* name :
         {"source-dialog.png", "source-dialog-preview.png", "source-dialog-area.png"}) {
        EXPECT_GT(fs::file_size(pictures / name), 1000u) << name;
    }
}

TEST_F(DeviceScans, AStandardSizeChosenOverThePreviewTellsTheDeviceOfThePreviewAlone) {
    PnmImage source = plugLetterWithMargins(dir, device);
    ASSERT_FALSE(HasFailure());
    fs::path script = dir / "steps";
    // Letter, the size list's first entry, chosen once the preview is there.
    std::ofstream(script) << "mode rgb\nresolution 75\npreview\nsize 0\nscan\nclose\n";
    auto r = scan({"--ui", "--ui-script", script.string(), "--format", "pnm"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Not drawn by the user, over a preview, with margins known.
    EXPECT_EQ(requestWords(), (std::vector<std::pair<DWORD, DWORD>>{{1, 0}, {0, 2}}));
    // The page is the Letter page within the margins; its last column, rounded past the right
    // margin, is the device's to fill.
    PnmImage got = page(1, false);
    EXPECT_NEAR(got.width, 8.3 * 75, 1.5);
    EXPECT_NEAR(got.height, 10.8 * 75, 1.5);
    EXPECT_TRUE(cutNear(source, crop(got, 0, 0, got.width - 1, got.height), 8, 8));
}

} // namespace
