// The whole road: a recorded job replayed by the player through a printer DC of the suite's
// driver, the device stream read back by jobdump's reader and its pages decoded by jbgtopbm;
// the pages found on each sheet side are compared with the layout's table.
#include "driver/emfplay/player.h"
#include "driver/emfplay/tests/job_writer.h"
#include "driver/emfplay/tests/sheet_pages.h"
#include "driver/rendercore/tests/driver_fixture.h"

#include "platform/base/module.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/names.h"
#include "platform/usb/usb_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace emfplaytest;
using namespace orvia::emfplay;
using orvia::testing::PnmImage;
using sheettest::blackBox;
using sheettest::Box;
using sheettest::pageIn;
using sheettest::pagesOnSheets;

namespace {

constexpr int kDpi = 600;

// Page k: k small squares in a row near the top and a bar near the bottom, so the number of
// black runs across the page names it whatever the scale.
std::vector<BYTE> numberedPage(int k) {
    const int cx = 2400, cy = 3400; // the page's reference device
    std::vector<RECT> boxes;
    for (int i = 0; i < k; ++i) {
        const int x = cx / 10 + i * cx * 9 / 100;
        boxes.push_back(RECT{x, cy / 10, x + cx * 6 / 100, cy / 10 + cy * 5 / 100});
    }
    boxes.push_back(RECT{cx / 10, cy * 8 / 10, cx * 9 / 10, cy * 9 / 10});
    return pageEmf(cx, cy, kDpi, boxes);
}

class PlayerPrint : public rendertest::DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        const fs::path folder = rendertest::driverFolder();
        m_devmodefix = LoadLibrary((folder / "libdevmodefix.so").string().c_str());
        ASSERT_NE(m_devmodefix, nullptr);
        m_data = readFile(folder / "mf4250.ndf");
        m_mirrorData = readFile(folder / "mf4150.ndf");
        ASSERT_FALSE(m_data.empty());
        ASSERT_FALSE(m_mirrorData.empty());
        m_work = (m_dir / "work").string() + "/";
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return IDNO;
        });
    }
    void TearDown() override {
        orvia::mfc::setMessageBoxHook(nullptr);
        if (m_devmodefix) {
            FreeLibrary(m_devmodefix);
        }
        DriverTest::TearDown();
    }

    // Replays job `n` printing to a file through the output-file list; the sheets decoded.
    std::vector<PnmImage> replay(DWORD n, const std::string& doc, const std::vector<JobPage>& pages,
                                 int* result = nullptr, const std::string& printer = "Office") {
        writeJob(m_work, n, printer, doc, pages);
        const std::string list = m_work + "spool/OutFile.INI";
        char id[16];
        std::snprintf(id, sizeof id, "%08X", unsigned(n));
        WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "JobID_00000000", id, list.c_str());
        WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "Dest_00000000",
                                  (m_dir / (doc + ".prn")).string().c_str(), list.c_str());
        WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "Source_00000000", nullptr, list.c_str());
        JobRequest job{n, EMFJOB_FLAG_PRINT | EMFJOB_FLAG_DRIVERFILE | EMFJOB_FLAG_TOFILE, m_work};
        const std::vector<BYTE>& data = printer == "Mirror" ? m_mirrorData : m_data;
        const int r = playJob(m_devmodefix, data.data(), job);
        if (result) {
            *result = r;
        }
        if (r != 1 || (result && *result == 1 && m_makesOverlay)) {
            return {};
        }
        char source[300] = {};
        GetPrivateProfileString(EMFJOB_OUTFILE_SECTION, "Source_00000000", "", source,
                                sizeof source, list.c_str());
        EXPECT_NE(source[0], 0);
        EXPECT_EQ(rendertest::waitJob(doc), "printed");
        auto js = orvia::jobdump::readJobStream(readFile(source));
        std::vector<PnmImage> sheets;
        for (int p = 1; p <= js.pages; ++p) {
            sheets.push_back(rendertest::stackPage(js, p, m_dir));
            if (const char* keep = std::getenv("EMFPLAY_KEEP_SHEETS")) {
                orvia::testing::writePnm(fs::path(keep) / (doc + "-" + std::to_string(p) + ".pbm"),
                                         sheets.back());
            }
        }
        return sheets;
    }

    HMODULE m_devmodefix{};
    std::vector<BYTE> m_data, m_mirrorData;
    std::string m_work;
    bool m_makesOverlay = false;
    std::vector<std::string> m_messages;
};

struct RoadCase {
    const char* name;
    std::function<void(DRVDEVMODEA&)> settings;
    int pages;
    int perSide;
    std::vector<std::vector<int>> sheets;
};

TEST_F(PlayerPrint, LayoutsThroughTheDriver) {
    const RoadCase cases[] = {
        {"normal", [](DRVDEVMODEA&) {}, 2, 1, {{1}, {2}}},
        {"2-up of 5 pages gives 3 sides",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 1;
             d.priv.wNupPages = 2;
         },
         5,
         2,
         {{1, 2}, {3, 4}, {5, 0}}},
        {"booklet of 8 pages",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 2;
             d.priv.wBookletBinding = 1;
             d.dm.dmDuplex = DMDUP_HORIZONTAL;
         },
         8,
         2,
         {{8, 1}, {2, 7}, {6, 3}, {4, 5}}},
        {"reverse order", [](DRVDEVMODEA& d) { d.priv.wReverseOrder = 1; }, 3, 1, {{3}, {2}, {1}}},
        {"collated copies",
         [](DRVDEVMODEA& d) {
             d.dm.dmCopies = 2;
             d.dm.dmCollate = 1;
         },
         2,
         1,
         {{1}, {2}, {1}, {2}}},
        {"duplex without padding: the model keeps the sides itself",
         [](DRVDEVMODEA& d) {
             d.dm.dmDuplex = DMDUP_VERTICAL;
             d.priv.dwCaps1 |= 0x8000;
             d.priv.wCopyMode = 1;
         },
         3,
         1,
         {{1}, {2}, {3}}},
    };
    DWORD n = 50010;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Devmode d = makeDevmode(kDpi);
        c.settings(drv(d));
        std::vector<JobPage> pages;
        for (int k = 1; k <= c.pages; ++k) {
            pages.push_back({k == 1 ? d : nullptr, {}, numberedPage(k)});
        }
        const std::string doc = std::string("layout-") + std::to_string(n);
        auto sheets = replay(n++, doc, pages);
        EXPECT_EQ(pagesOnSheets(sheets, c.perSide), c.sheets);
        EXPECT_TRUE(m_messages.empty());
    }
}

TEST_F(PlayerPrint, DuplexPaddingAddsAnEmptyBackSide) {
    // This model leaves the pairing of sides to the player.
    Devmode d = makeDevmode(kDpi, "Mirror");
    drv(d).dm.dmDuplex = DMDUP_VERTICAL;
    drv(d).priv.dwCaps1 |= 0x8000;
    drv(d).priv.wCopyMode = 1;
    std::vector<JobPage> pages;
    for (int k = 1; k <= 3; ++k) {
        pages.push_back({k == 1 ? d : nullptr, {}, numberedPage(k)});
    }
    auto sheets = replay(50019, "padded", pages, nullptr, "Mirror");
    EXPECT_EQ(pagesOnSheets(sheets, 1), (std::vector<std::vector<int>>{{1}, {2}, {3}, {0}}));
}

TEST_F(PlayerPrint, MidDocumentPaperChangeStartsANewCollection) {
    Devmode a4 = makeDevmode(kDpi);
    drv(a4).priv.wLayout = 1;
    drv(a4).priv.wNupPages = 2;
    drv(a4).priv.wOutputPaper = DMPAPER_A4;
    Devmode letter = std::make_shared<DevmodeBytes>(*a4);
    drv(letter).priv.wOutputPaper = DMPAPER_LETTER;
    auto sheets = replay(50018, "paper-change",
                         {{a4, {}, numberedPage(1)},
                          {nullptr, {}, numberedPage(2)},
                          {letter, {}, numberedPage(3)},
                          {nullptr, {}, numberedPage(4)}});
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(pagesOnSheets(sheets, 2), (std::vector<std::vector<int>>{{1, 2}, {3, 4}}));
    // Letter is wider and shorter than A4: the second sheet has other dimensions.
    EXPECT_NE(sheets[0].width, sheets[1].width);
    EXPECT_NE(sheets[0].height, sheets[1].height);
}

TEST_F(PlayerPrint, FitToOutputPaper) {
    Devmode d = makeDevmode(kDpi);
    drv(d).priv.wLayout = 8;
    drv(d).priv.wOutputPaper = DMPAPER_LETTER;
    auto sheets = replay(50017, "fit", {{d, {}, pageEmf(4800, 6800, kDpi, {{0, 0, 4800, 6800}})}});
    ASSERT_EQ(sheets.size(), 1u);
    const PnmImage& s = sheets[0];
    const Box b = blackBox(s);
    // The A4 page scaled onto the Letter sheet's printable area: it fills the sheet's height
    // (A4 is the taller paper) and is centred across.
    EXPECT_NEAR(b.bottom - b.top, s.height, s.height * 0.03);
    EXPECT_NEAR((b.left + b.right) / 2.0, s.width / 2.0, s.width * 0.02);
}

TEST_F(PlayerPrint, ZoomFiftyAnchorFourIsTheCentralQuarter) {
    Devmode d = makeDevmode(kDpi);
    drv(d).priv.wLayout = 16;
    drv(d).priv.wZoom = 50;
    drv(d).priv.wZoomAnchor = 4;
    auto sheets = replay(50020, "zoom", {{d, {}, pageEmf(2400, 3400, kDpi, {{0, 0, 2400, 3400}})}});
    ASSERT_EQ(sheets.size(), 1u);
    const Box b = blackBox(sheets[0]);
    const PnmImage& s = sheets[0];
    EXPECT_NEAR(b.left, s.width / 4.0, s.width * 0.03);
    EXPECT_NEAR(b.right, s.width * 3 / 4.0, s.width * 0.03);
    EXPECT_NEAR(b.top, s.height / 4.0, s.height * 0.03);
    EXPECT_NEAR(b.bottom, s.height * 3 / 4.0, s.height * 0.03);
}

// The model lists no 300 dpi, yet the driver renders the job at 300 dpi: the places follow the
// device context, not the model's list.
TEST_F(PlayerPrint, ZoomAtAResolutionTheModelDoesNotList) {
    Devmode d = makeDevmode(300);
    drv(d).priv.wLayout = 16;
    drv(d).priv.wZoom = 50;
    drv(d).priv.wZoomAnchor = 4;
    auto sheets =
        replay(50027, "zoom300", {{d, {}, pageEmf(2400, 3400, 300, {{0, 0, 2400, 3400}})}});
    ASSERT_EQ(sheets.size(), 1u);
    const Box b = blackBox(sheets[0]);
    const PnmImage& s = sheets[0];
    EXPECT_NEAR(b.left, s.width / 4.0, s.width * 0.03);
    EXPECT_NEAR(b.right, s.width * 3 / 4.0, s.width * 0.03);
    EXPECT_NEAR(b.top, s.height / 4.0, s.height * 0.03);
    EXPECT_NEAR(b.bottom, s.height * 3 / 4.0, s.height * 0.03);
}

TEST_F(PlayerPrint, PosterTwoByTwoSpreadsThePageOverFourSheets) {
    Devmode d = makeDevmode(kDpi);
    drv(d).priv.wLayout = 4;
    drv(d).priv.wPosterColumns = 2;
    // A box in the page's top-left quarter lands on the first sheet only.
    auto sheets =
        replay(50021, "poster", {{d, {}, pageEmf(2400, 3400, kDpi, {{300, 300, 900, 1300}})}});
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_GT(blackBox(sheets[0]).count, 0);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(blackBox(sheets[std::size_t(i)]).count, 0) << "sheet " << i + 1;
    }
    // Enlarged twice: the box's height is about 2 x 1000 / 3400 of the sheet's.
    const Box b = blackBox(sheets[0]);
    EXPECT_NEAR(double(b.bottom - b.top) / sheets[0].height, 2 * 1000.0 / 3400, 0.05);
}

TEST_F(PlayerPrint, OverlayMadeFromAPageIsPrintedUnderAnotherDocument) {
    Devmode make = makeDevmode(kDpi);
    drv(make).priv.dwOverlayFlags = 1;
    std::strcpy(drv(make).priv.szOverlayFile, "Letterhead");
    int result = 0;
    m_makesOverlay = true;
    // The overlay: a bar across the bottom of the page.
    auto none = replay(50022, "make-overlay",
                       {{make, {}, pageEmf(2400, 3400, kDpi, {{200, 3000, 2200, 3200}})}}, &result);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(none.empty());
    m_makesOverlay = false;
    const auto file = readFile(m_work + "Letterhead.POL");
    auto overlay = parseOverlay(file);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->header.wPaperSize, DMPAPER_A4);
    // The overlay's metafile is one another reader takes: emf2svg-conv turns it into a picture.
    const fs::path emf = m_dir / "overlay.emf";
    writeFile(emf, std::vector<BYTE>(overlay->emf.begin(), overlay->emf.end()));
    const fs::path svg = m_dir / "overlay.svg";
    auto conv = orvia::testing::runProgram(
        {"/usr/bin/emf2svg-conv", "-i", emf.string(), "-o", svg.string()});
    EXPECT_EQ(conv.exitCode, 0) << conv.output;
    const auto svgBytes = readFile(svg);
    const std::string svgText(svgBytes.begin(), svgBytes.end());
    EXPECT_NE(
        svgText.find(R"(<rect x="200.0000" y="3000.0000" width="2000.0000" height="200.0000")"),
        std::string::npos)
        << svgText.substr(0, 2000);
    EXPECT_EQ(rendertest::waitJob("make-overlay", std::chrono::milliseconds(0)), "")
        << "making an overlay prints nothing";

    Devmode print = makeDevmode(kDpi);
    drv(print).priv.dwOverlayFlags = 2;
    std::strcpy(drv(print).priv.szOverlayName, "Letterhead");
    auto sheets = replay(50023, "with-overlay",
                         {{print, {}, pageEmf(2400, 3400, kDpi, {{200, 200, 600, 600}})}});
    ASSERT_EQ(sheets.size(), 1u);
    const PnmImage& s = sheets[0];
    EXPECT_GT(blackBox(PnmImage(s)).count, 0);
    // Both the document's box (top) and the overlay's bar (bottom) are on the sheet.
    EXPECT_GT(pageIn(s, 0, 0, s.width, s.height / 4), 0);
    EXPECT_GT(pageIn(s, 0, s.height * 3 / 4, s.width, s.height), 0);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PlayerPrint, RotatedWatermarkIsCentredOnThePage) {
    Devmode d = makeDevmode(kDpi);
    DRVDEVMODEA& dm = drv(d);
    dm.priv.dwWatermarkFlags = 2;
    std::strcpy(reinterpret_cast<char*>(dm.priv.Watermark + 68), "CONFIDENTIAL");
    LOGFONT lf{};
    lf.lfEscapement = 450;
    lf.lfOrientation = 450;
    lf.lfWeight = 700;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    std::memcpy(dm.priv.Watermark + 132, &lf, sizeof lf);
    const int points = 60;
    std::memcpy(dm.priv.Watermark + 192, &points, 4);
    const WORD front = 1;
    std::memcpy(dm.priv.Watermark + 214, &front, 2);
    auto sheets = replay(50024, "watermark", {{d, {}, pageEmf(2400, 3400, kDpi, {})}});
    ASSERT_EQ(sheets.size(), 1u);
    const PnmImage& s = sheets[0];
    const Box b = blackBox(s);
    ASSERT_GT(b.count, 1000);
    EXPECT_NEAR(b.cx, s.width / 2.0, s.width * 0.02);
    EXPECT_NEAR(b.cy, s.height / 2.0, s.height * 0.02);
    // Turned by 45 degrees: as tall as it is wide, and far wider than one line of text is tall.
    const double w = b.right - b.left, h = b.bottom - b.top;
    EXPECT_NEAR(w / h, 1.0, 0.15);
    EXPECT_GT(w, s.width / 3.0);
}

TEST_F(PlayerPrint, DamagedJobIsRefusedAndNothingPrinted) {
    Devmode d = makeDevmode(kDpi);
    writeJob(m_work, 50025, "Office", "damaged", {{d, {}, numberedPage(1)}}, 2);
    JobRequest job{50025, EMFJOB_FLAG_PRINT | EMFJOB_FLAG_DRIVERFILE, m_work};
    EXPECT_EQ(playJob(m_devmodefix, m_data.data(), job), 0);
    EXPECT_EQ(m_messages,
              std::vector<std::string>{"Cannot read printing data correctly. Quit printing."});
    EXPECT_FALSE(fs::exists(jobFilePath(m_work, 50025)));
    EXPECT_TRUE(orvia::spool::readJobLog().empty());
}

// A page file that went missing after the job was recorded: the replay stops with the message
// and the job started for it is aborted, not printed half.
TEST_F(PlayerPrint, LostPageFileAbortsTheReplayJob) {
    Devmode d = makeDevmode(kDpi);
    std::vector<JobPage> pages{{d, {}, numberedPage(1)}, {nullptr, {}, numberedPage(2)}};
    writeJob(m_work, 50028, "Office", "lost-page", pages);
    fs::remove(jobFolderPath(m_work, 50028) + "/EMF00002.DAT");
    const std::string list = m_work + "spool/OutFile.INI";
    WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "JobID_00000000", "0000C36C", list.c_str());
    WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "Dest_00000000",
                              (m_dir / "lost.prn").string().c_str(), list.c_str());
    JobRequest job{50028, EMFJOB_FLAG_PRINT | EMFJOB_FLAG_DRIVERFILE | EMFJOB_FLAG_TOFILE, m_work};
    EXPECT_EQ(playJob(m_devmodefix, m_data.data(), job), 0);
    EXPECT_EQ(m_messages, std::vector<std::string>{"Failed to print a document."});
    // Neither the replay's file nor its slot stays behind; the recorded job's files are gone.
    EXPECT_FALSE(fs::exists(m_work + "spool/~tmp0000.tmp"));
    char value[300] = {};
    GetPrivateProfileString(EMFJOB_OUTFILE_SECTION, "JobID_00000000", "", value, sizeof value,
                            list.c_str());
    EXPECT_STREQ(value, "");
    EXPECT_FALSE(fs::exists(jobFilePath(m_work, 50028)));
    EXPECT_FALSE(fs::exists(jobFolderPath(m_work, 50028)));
    EXPECT_FALSE(fs::exists(m_dir / "lost.prn"));
}

TEST_F(PlayerPrint, PrintToFileSlotTakesTheReplayJob) {
    // Another job's output under the first name stays as it is.
    const std::string taken = m_work + "spool/~tmp0000.tmp";
    writeFile(taken, {'o', 't', 'h', 'e', 'r'});
    Devmode d = makeDevmode(kDpi);
    auto sheets = replay(50026, "to-file", {{d, {}, numberedPage(1)}});
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(readFile(taken), (std::vector<BYTE>{'o', 't', 'h', 'e', 'r'}));
    const std::string list = m_work + "spool/OutFile.INI";
    char value[300] = {};
    GetPrivateProfileString(EMFJOB_OUTFILE_SECTION, "Source_00000000", "", value, sizeof value,
                            list.c_str());
    EXPECT_EQ(std::string(value), m_work + "spool/~tmp0001.tmp");
    GetPrivateProfileString(EMFJOB_OUTFILE_SECTION, "JobID_00000000", "", value, sizeof value,
                            list.c_str());
    EXPECT_NE(std::string(value), "0000C35A") << "the slot names the replay job now";
    EXPECT_EQ(std::strlen(value), 8u);
    GetPrivateProfileString(EMFJOB_OUTFILE_SECTION, "Dest_00000000", "", value, sizeof value,
                            list.c_str());
    EXPECT_EQ(std::string(value), (m_dir / "to-file.prn").string());
}

// Two recorded jobs printing to files at once: the one that ended first freed the slot before
// this job's, which must not hide this job's slot from its replay.
TEST_F(PlayerPrint, AFreedSlotBeforeTheJobsSlotDoesNotHideIt) {
    Devmode d = makeDevmode(kDpi);
    writeJob(m_work, 50029, "Office", "second-slot", {{d, {}, numberedPage(1)}});
    const std::string list = m_work + "spool/OutFile.INI";
    WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "JobID_00000001", "0000C36D", list.c_str());
    WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "Dest_00000001",
                              (m_dir / "second-slot.prn").string().c_str(), list.c_str());
    JobRequest job{50029, EMFJOB_FLAG_PRINT | EMFJOB_FLAG_DRIVERFILE | EMFJOB_FLAG_TOFILE, m_work};
    ASSERT_EQ(playJob(m_devmodefix, m_data.data(), job), 1);
    char source[300] = {};
    GetPrivateProfileString(EMFJOB_OUTFILE_SECTION, "Source_00000001", "", source, sizeof source,
                            list.c_str());
    ASSERT_STRNE(source, "") << "the replay did not take the job's slot";
    EXPECT_EQ(rendertest::waitJob("second-slot"), "printed");
    const auto js = orvia::jobdump::readJobStream(readFile(source));
    EXPECT_TRUE(js.error.empty()) << js.error;
    EXPECT_EQ(js.pages, 1);
    EXPECT_TRUE(m_messages.empty());
}

} // namespace

namespace {

// The numbered page of numberedPage drawn straight on a printer DC of 600 dpi.
void drawNumberedPage(HDC dc, int k) {
    const int cx = GetDeviceCaps(dc, HORZRES), cy = GetDeviceCaps(dc, VERTRES);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (int i = 0; i < k; ++i) {
        const int x = cx / 10 + i * cx * 9 / 100;
        Rectangle(dc, x, cy / 10, x + cx * 6 / 100, cy / 10 + cy * 5 / 100);
    }
    Rectangle(dc, cx / 10, cy * 8 / 10, cx * 9 / 10, cy * 9 / 10);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

// An application's 2-up job on a printer of the simulated device: the driver records the pages,
// hands them to the player module of the driver folder, and the player's replay reaches the
// device.
// The printer "Desk" on a USB port of devsim's stand-in device; the device's stream is kept
// in `capture`.
class UsbPlayerPrint : public PlayerPrint {
protected:
    void SetUp() override {
        PlayerPrint::SetUp();
        m_capture = m_dir / "device.bin";
        m_devsim = orvia::testing::ChildProcess(
            "devsim", {"--usb", "playersim", "--print-capture", m_capture.string()});
        ASSERT_TRUE(m_devsim.waitFor("ready", std::chrono::seconds(10)));
        rendertest::addUsbPort("USB001", "playersim");
        rendertest::addPrinter("Desk", "USB001", "Orvia MF4250");
    }
    void TearDown() override {
        m_devsim.writeLine("quit");
        m_devsim.waitExit(std::chrono::seconds(5));
        PlayerPrint::TearDown();
    }
    // The device's stream once it holds `pages` ended pages (or the time is up).
    orvia::jobdump::JobStream deviceStream(int pages) {
        orvia::jobdump::JobStream js;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < until) {
            js = orvia::jobdump::readJobStream(readFile(m_capture));
            if (js.pagesEnded >= pages && js.endsWithExit) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return js;
    }
    std::vector<PnmImage> sheetsOf(const orvia::jobdump::JobStream& js) {
        std::vector<PnmImage> sheets;
        for (int p = 1; p <= js.pages; ++p) {
            sheets.push_back(rendertest::stackPage(js, p, m_dir));
        }
        return sheets;
    }
    fs::path m_capture;
    orvia::testing::ChildProcess m_devsim;
};

// An application's 2-up job on the device's printer: the driver records the pages, hands them
// to the player module of the driver folder, and the player's replay reaches the device.
TEST_F(UsbPlayerPrint, RecordedByTheDriverAndReplayedByThePlayer) {
    const fs::path player = rendertest::driverFolder() / "libemfplay64.so";
    fs::remove(player);
    fs::create_symlink(orvia::testing::binDirectory() / "libemfplay64.so", player);
    Devmode d = makeDevmode(kDpi, "Desk");
    drv(d).priv.dwJobFlags = DRVJOB_RECORD_EMF;
    drv(d).priv.wLayout = 1;
    drv(d).priv.wNupPages = 2;
    HDC dc = CreateDC("WINSPOOL", "Desk", nullptr, &drv(d).dm);
    ASSERT_NE(dc, nullptr);
    DOCINFO di{sizeof(DOCINFO), "recorded", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    for (int k = 1; k <= 5; ++k) {
        ASSERT_GT(StartPage(dc), 0);
        drawNumberedPage(dc, k);
        ASSERT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const auto js = deviceStream(3);
    EXPECT_EQ(js.pages, 3);
    EXPECT_EQ(pagesOnSheets(sheetsOf(js), 2),
              (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5, 0}}));
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// An application's recorded 2-up job printed to a file, on a FILE: printer and on the device's
// printer: the player's replay lands in the file the application named (read back by jobdump's
// reader), the device gets nothing, and no replay file, slot or work file stays behind.
TEST_F(UsbPlayerPrint, RecordedJobPrintedToAFileReachesThatFile) {
    const fs::path player = rendertest::driverFolder() / "libemfplay64.so";
    fs::remove(player);
    fs::create_symlink(orvia::testing::binDirectory() / "libemfplay64.so", player);
    const std::string work = (orvia::base::userProfileDirectory() / "AppData" / "LocalLow" /
                              "Arventa" / "MF4250" / "Spool")
                                 .string();
    for (const char* printer : {"Office", "Desk"}) {
        SCOPED_TRACE(printer);
        const fs::path out = m_dir / (std::string(printer) + "-to-file.prn");
        Devmode d = makeDevmode(kDpi, printer);
        drv(d).priv.dwJobFlags = DRVJOB_RECORD_EMF;
        drv(d).priv.wLayout = 1;
        drv(d).priv.wNupPages = 2;
        HDC dc = CreateDC("WINSPOOL", printer, nullptr, &drv(d).dm);
        ASSERT_NE(dc, nullptr);
        const std::string doc = std::string(printer) + " to file";
        DOCINFO di{sizeof(DOCINFO), doc.c_str(), out.c_str(), nullptr, 0};
        ASSERT_GT(StartDoc(dc, &di), 0);
        for (int k = 1; k <= 5; ++k) {
            ASSERT_GT(StartPage(dc), 0);
            drawNumberedPage(dc, k);
            ASSERT_GT(EndPage(dc), 0);
        }
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        EXPECT_EQ(rendertest::waitJob(doc), "printed");
        const auto js = orvia::jobdump::readJobStream(readFile(out));
        ASSERT_TRUE(js.error.empty()) << js.error;
        EXPECT_EQ(js.pages, 3);
        EXPECT_EQ(pagesOnSheets(sheetsOf(js), 2),
                  (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5, 0}}));
        EXPECT_TRUE(m_messages.empty()) << m_messages.front();
        // The replay's file was moved, its slot freed; the recorded job's files are gone.
        std::vector<std::string> left;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(work, ec)) {
            const std::string name = e.path().filename().string();
            if (name != EMFJOB_OUTFILE_LIST && name != std::string(EMFJOB_OUTFILE_LIST) + ".lock") {
                left.push_back(name);
            }
        }
        EXPECT_TRUE(left.empty()) << left.front();
        char value[300] = {};
        GetPrivateProfileString(EMFJOB_OUTFILE_SECTION, "JobID_00000000", "", value, sizeof value,
                                (work + "/" + EMFJOB_OUTFILE_LIST).c_str());
        EXPECT_STREQ(value, "");
    }
    EXPECT_FALSE(fs::exists(m_capture) && !readFile(m_capture).empty()) << "the device got nothing";
}

// Print to file without a slot of this job, or with its slot already taken by a replay: the
// replay prints to the printer.
TEST_F(UsbPlayerPrint, PrintToFileWithoutAFreeSlotPrintsToThePrinter) {
    const std::string list = m_work + "spool/OutFile.INI";
    struct Case {
        const char* name;
        const char* jobId;
        const char* source;
    } cases[] = {
        {"no slot of this job", "0000C3B4", nullptr},
        {"the slot has a replay already", "0000C3A2", "/elsewhere/~tmp0000.tmp"},
    };
    int pages = 0;
    DWORD n = 50081;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(m_work + "spool");
        WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "JobID_00000000", c.jobId, list.c_str());
        WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "Dest_00000000", "/elsewhere/out.prn",
                                  list.c_str());
        WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "Source_00000000", c.source,
                                  list.c_str());
        Devmode d = makeDevmode(kDpi, "Desk");
        writeJob(m_work, n, "Desk", c.name, {{d, {}, numberedPage(1)}});
        JobRequest job{n, EMFJOB_FLAG_PRINT | EMFJOB_FLAG_DRIVERFILE | EMFJOB_FLAG_TOFILE, m_work};
        EXPECT_EQ(playJob(m_devmodefix, m_data.data(), job), 1);
        ++n;
        ++pages;
        EXPECT_EQ(deviceStream(pages).pagesEnded, pages);
        char source[300] = {};
        GetPrivateProfileString(EMFJOB_OUTFILE_SECTION, "Source_00000000", "", source,
                                sizeof source, list.c_str());
        EXPECT_EQ(std::string(source), c.source ? c.source : "");
    }
}

} // namespace
