// A job recorded as metafile pages through a printer DC: the job file and one page file per
// page in the user's spool folder (every page file opened by emf2svg-conv), the job handed to the
// player module of the driver folder with its job block, and a job that nobody can print removed
// and failed rather than left behind.
#include "driver/rendercore/tests/devmode_fixture.h"
#include "driver/rendercore/tests/driver_fixture.h"

#include "driver/include/emfjob.h"
#include "driver/tools/jobdump/vector_page.h"
#include "platform/base/sysroot.h"
#include "platform/base/system.h"
#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

using namespace rendertest;
using Bytes = std::vector<std::uint8_t>;

namespace {

class RecordedJob : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        ::unsetenv("ORVIA_TEST_PLAYER_RESULT");
    }
    void TearDown() override {
        ::unsetenv("ORVIA_TEST_PLAYER_RESULT");
        DriverTest::TearDown();
    }
    static void installTestPlayer() {
        const fs::path player = driverFolder() / "libemfplay64.so";
        fs::remove(player);
        fs::create_symlink(orvia::testing::binDirectory() / "libemf_test_player.so", player);
    }
    static fs::path workRoot() {
        return orvia::base::userProfileDirectory() / "AppData" / "LocalLow";
    }
    // The spool folder W of the user, found by its name below the work root.
    static std::optional<fs::path> spoolFolder() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(workRoot(), ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory() && it->path().filename() == EMFJOB_SPOOL_DIR) {
                return it->path();
            }
        }
        return std::nullopt;
    }
    static std::vector<fs::path> jobFiles(const fs::path& w) {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(w)) {
            if (e.path().extension() == ".SPL") {
                out.push_back(e.path());
            }
        }
        return out;
    }
    // `pages` pages with a line, a frame and text; the results of EndDoc (or AbortDoc).
    int print(const std::string& doc, int pages, bool abort = false,
              const std::string& printer = "Office", const std::function<void()>& beforeEnd = {}) {
        Devmode dm = rasterDevmode(m_dpi);
        dm.priv.wGraphicsMode = 0;
        dm.priv.dwJobFlags = DRVJOB_RECORD_EMF;
        HDC dc = CreateDC("WINSPOOL", printer.c_str(), nullptr, &dm.pub);
        EXPECT_NE(dc, nullptr);
        m_doc = doc;
        m_out = (m_dir / (doc + ".prn")).string();
        DOCINFO di{sizeof(DOCINFO), m_doc.c_str(), printer == "Office" ? m_out.c_str() : nullptr,
                   nullptr, 0};
        EXPECT_GT(StartDoc(dc, &di), 0);
        for (int i = 0; i < pages; ++i) {
            EXPECT_GT(StartPage(dc), 0);
            if (m_draw) {
                m_draw(dc);
            } else {
                MoveToEx(dc, 100, 100, nullptr);
                LineTo(dc, 1000, 600);
                Rectangle(dc, 200, 800, 900, 1200);
                TextOut(dc, 300, 1500, "Recorded", 8);
            }
            EXPECT_GT(EndPage(dc), 0);
        }
        if (beforeEnd) {
            beforeEnd();
        }
        int r = abort ? AbortDoc(dc) : EndDoc(dc);
        DeleteDC(dc);
        return r;
    }
    std::string m_doc, m_out;
    int m_dpi{600};
    std::function<void(HDC)> m_draw; // the page's drawing, when not the default one
};

TEST_F(RecordedJob, PagesAreRecordedAndTheJobGoesToThePlayer) {
    installTestPlayer();
    ASSERT_GT(print("three pages", 3), 0);
    auto w = spoolFolder();
    ASSERT_TRUE(w);
    auto jobs = jobFiles(*w);
    ASSERT_EQ(jobs.size(), 1u);
    Bytes job = readBytes(jobs[0]);
    ASSERT_GE(job.size(), 8u);
    DWORD pages = 0;
    std::memcpy(&pages, job.data(), 4);
    EXPECT_EQ(pages, 3u);
    // The player was called with the job's number, flags 0x13 (the job prints to the disk file
    // it named, registered for the replay) and the work folder.
    Bytes call = readBytes(*w / "player-call.bin");
    ASSERT_EQ(call.size(), sizeof(PRINTEMFJOB) + 2);
    PRINTEMFJOB block;
    std::memcpy(&block, call.data(), sizeof block);
    const std::string name = jobs[0].filename().string();
    EXPECT_EQ("Qzl" + std::to_string(block.dwJobId) + ".SPL", name);
    EXPECT_GE(block.dwJobId, EMFJOB_NUMBER_BASE);
    EXPECT_EQ(block.dwFlags, 0x13u);
    EXPECT_EQ(std::string(block.szWorkFolder) + EMFJOB_SPOOL_DIR, w->string());
    EXPECT_EQ(call[sizeof block], 1);
    EXPECT_EQ(call[sizeof block + 1], 1);
    // Every page file is a metafile another reader draws, with the page's records.
    const fs::path folder = *w / jobs[0].stem();
    for (int page = 1; page <= 3; ++page) {
        char n[32];
        std::snprintf(n, sizeof n, "EMF%05d.DAT", page);
        const fs::path emf = folder / n;
        ASSERT_TRUE(fs::exists(emf)) << emf;
        fs::path svg = emf;
        svg += ".svg";
        auto r =
            orvia::testing::runProgram({"emf2svg-conv", "-i", emf.string(), "-o", svg.string()});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::ifstream in(svg);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find("Recorded"), std::string::npos) << "page " << page;
    }
}

TEST_F(RecordedJob, AJobNobodyCanPrintFailsAndLeavesNothing) {
    struct Case {
        const char* name;
        bool player;
        const char* answer;
        bool abort;
        bool ends;
    } cases[] = {
        {"no player module", false, nullptr, false, false},
        {"the player fails", true, "0", false, false},
        {"the document is aborted", true, nullptr, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver's entry module checks for the player when the DC is made; the player
        // goes missing before the document ends.
        installTestPlayer();
        if (c.answer) {
            ::setenv("ORVIA_TEST_PLAYER_RESULT", c.answer, 1);
        } else {
            ::unsetenv("ORVIA_TEST_PLAYER_RESULT");
        }
        const int r = print(c.name, 2, c.abort, "Office", [&] {
            if (!c.player) {
                fs::remove(driverFolder() / "libemfplay64.so");
            }
        });
        EXPECT_EQ(r > 0, c.ends);
        auto w = spoolFolder();
        ASSERT_TRUE(w);
        EXPECT_TRUE(jobFiles(*w).empty());
        for (const auto& e : fs::directory_iterator(*w)) {
            EXPECT_FALSE(e.is_directory()) << e.path();
        }
    }
}

// A model whose jobs go to the player program: the program of the driver folder is started with
// the job number alone, and the parameter file in the user's temporary folder holds the flags,
// the work folder and the driver data file.
TEST_F(RecordedJob, ThePlayerProgramGetsTheJobNumberAndItsParameterFile) {
    const fs::path program = driverFolder() / EMFPLAY_PROGRAM;
    const fs::path launched = driverFolder() / "launched.txt";
    {
        std::ofstream f(program);
        f << "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/launched.tmp\"\n"
          << "mv \"$(dirname \"$0\")/launched.tmp\" \"$(dirname \"$0\")/launched.txt\"\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_GT(print("by program", 2), 0);
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(launched) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(fs::exists(launched));
    std::ifstream in(launched);
    std::string number;
    in >> number;
    auto w = spoolFolder();
    ASSERT_TRUE(w);
    auto jobs = jobFiles(*w);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ("Qzl" + number + ".SPL", jobs[0].filename().string());
    char temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPath(sizeof temp, temp), 0u);
    fs::path params = fs::path(temp) / "Low" / ("Qzl" + number + ".KPI");
    Bytes b = readBytes(params);
    ASSERT_EQ(b.size(), sizeof(EMFPLAYERPARAMS));
    EMFPLAYERPARAMS kpi;
    std::memcpy(&kpi, b.data(), sizeof kpi);
    EXPECT_EQ(kpi.dwVersion, 1u);
    EXPECT_EQ(kpi.dwFlags, 0x13u); // printed to a disk file, as above
    EXPECT_EQ(std::string(kpi.szWorkFolder) + EMFJOB_SPOOL_DIR, w->string());
    EXPECT_NE(std::string(kpi.szDataFile).find("mf4250.ndf"), std::string::npos) << kpi.szDataFile;
    EXPECT_FALSE(fs::exists(*w / "player-call.bin"));
}

// The whole road: the job recorded through a printer DC on the simulated device's USB port,
// replayed by the suite's player module as a job of its own, and the device receives every page;
// the player leaves no work files behind.
TEST_F(RecordedJob, ThePlayerPrintsTheRecordedPagesOnTheDevice) {
    const fs::path capture = m_dir / "usb-capture.bin";
    orvia::testing::ChildProcess devsim("devsim",
                                        {"--usb", "emfsim", "--print-capture", capture.string()});
    ASSERT_TRUE(devsim.waitFor("ready", 10s));
    addUsbPort("USB004", "emfsim");
    addPrinter("Desk", "USB004", "Orvia MF4250");
    const fs::path player = driverFolder() / "libemfplay64.so";
    fs::remove(player);
    fs::create_symlink(orvia::testing::binDirectory() / "libemfplay64.so", player);
    ASSERT_GT(print("road", 3, false, "Desk"), 0);
    orvia::jobdump::JobStream js;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(capture)) {
            js = orvia::jobdump::readJobStream(readBytes(capture));
            if (js.error.empty() && js.pages >= 3 && js.endsWithExit) {
                break;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(js.error.empty()) << js.error;
    EXPECT_EQ(js.pages, 3);
    // Each page carries what was drawn on it (drawing tokens of the device surface): the
    // frame and the line leave black dots where they were drawn, the text its run of glyphs.
    for (int page = 1; page <= js.pages; ++page) {
        auto grey = orvia::jobdump::renderPage(js.ops, page, 5000, 7100, 1);
        EXPECT_TRUE(grey.error.empty()) << grey.error;
        auto dark = [&](int x0, int y0, int x1, int y1) {
            int n = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    n += grey.pixels[std::size_t(y) * 5000 + std::size_t(x)] < 128;
                }
            }
            return n;
        };
        ASSERT_EQ(grey.pixels.size(), 5000u * 7100u);
        EXPECT_GT(dark(150, 750, 950, 1250), 1000) << page; // the frame
        EXPECT_EQ(dark(2000, 3000, 4000, 6000), 0) << page; // nothing was drawn there
        EXPECT_EQ(std::count_if(js.ops.begin(), js.ops.end(),
                                [&](const auto& op) { return op.page == page && op.code == 0xA8; }),
                  1)
            << page;
    }
    auto w = spoolFolder();
    ASSERT_TRUE(w);
    EXPECT_TRUE(jobFiles(*w).empty());
    for (const auto& e : fs::directory_iterator(*w)) {
        EXPECT_FALSE(e.is_directory()) << e.path();
    }
    devsim.writeLine("quit");
    devsim.waitExit(5s);
}

// A top-down 24-bit memory DC of the size, white.
struct WhitePage {
    HDC dc{CreateCompatibleDC(nullptr)};
    HBITMAP bitmap{nullptr};
    BYTE* px{nullptr};
    int width, height;
    WhitePage(int w, int h) : width(w), height(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        px = static_cast<BYTE*>(bits);
        SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~WhitePage() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    bool dark(int x, int y) const {
        return px[std::size_t(y) * std::size_t((width * 3 + 3) / 4 * 4) + std::size_t(x) * 3] < 128;
    }
};

// Drawing under an elliptic clip is recorded with the clip's outline as a clip path, and the page
// played onto a memory DC equals the same calls drawn there.
TEST_F(RecordedJob, AnEllipticClipIsRecordedAsItsOutlineAndPlaysBackAsDrawn) {
    installTestPlayer();
    m_dpi = 300;
    m_draw = [](HDC dc) {
        HRGN oval = CreateEllipticRgn(100, 100, 700, 500);
        SelectClipRgn(dc, oval);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 50, 50, 750, 300);
        HPEN thick = CreatePen(PS_SOLID, 9, 0);
        HGDIOBJ oldPen = SelectObject(dc, thick);
        MoveToEx(dc, 50, 480, nullptr);
        LineTo(dc, 750, 350);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        SelectClipRgn(dc, nullptr);
        DeleteObject(thick);
        DeleteObject(oval);
    };
    ASSERT_GT(print("oval", 1), 0);
    auto w = spoolFolder();
    ASSERT_TRUE(w);
    auto jobs = jobFiles(*w);
    ASSERT_EQ(jobs.size(), 1u);
    const fs::path page = *w / jobs[0].stem() / "EMF00001.DAT";
    Bytes b = readBytes(page);
    // Records: one clip path, drawn from a handful of figures, not one per row of the ellipse.
    int clipPaths = 0, moves = 0;
    for (std::size_t at = 0; at + 8 <= b.size();) {
        DWORD type = 0, size = 0;
        std::memcpy(&type, b.data() + at, 4);
        std::memcpy(&size, b.data() + at + 4, 4);
        ASSERT_GE(size, 8u);
        clipPaths += type == 67; // EMR_SELECTCLIPPATH
        moves += type == 27;     // EMR_MOVETOEX
        at += size;
    }
    EXPECT_EQ(clipPaths, 1);
    EXPECT_LT(moves, 6);
    HENHMETAFILE emf = GetEnhMetaFile(page.string().c_str());
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER header{};
    ASSERT_GT(GetEnhMetaFileHeader(emf, sizeof header, &header), 0u);
    // The frame's size in the recording device's pixels, so that the page plays unscaled.
    ASSERT_GT(header.szlMicrometers.cx, 0);
    ASSERT_GT(header.szlMicrometers.cy, 0);
    const int W = int(std::lround(header.rclFrame.right * 10.0 * header.szlDevice.cx /
                                  header.szlMicrometers.cx));
    const int H = int(std::lround(header.rclFrame.bottom * 10.0 * header.szlDevice.cy /
                                  header.szlMicrometers.cy));
    ASSERT_GT(W, 750);
    ASSERT_GT(H, 500);
    WhitePage played(W, H), direct(W, H);
    RECT all{0, 0, W, H};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &all));
    DeleteEnhMetaFile(emf);
    m_draw(direct.dc);
    // An edge may fall on either side of a pixel: a pixel counts as wrong only when the other
    // page has no pixel of its colour next to it.
    auto near = [&](const WhitePage& other, int x, int y, bool want) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < W && ny < H && other.dark(nx, ny) == want) {
                    return true;
                }
            }
        }
        return false;
    };
    long black = 0, differing = 0, wrong = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            bool d = direct.dark(x, y), p = played.dark(x, y);
            black += d;
            if (d != p) {
                ++differing;
                wrong += !near(played, x, y, d) || !near(direct, x, y, p);
            }
        }
    }
    EXPECT_GT(black, 50000);
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(differing, black / 100) << "of " << black << " black pixels";
}

// A reset of the DC between pages of a recorded job: the job goes on in the same job file, which
// holds a devmode record for the turned page before that page.
TEST_F(RecordedJob, AResetBetweenPagesKeepsOneJobFileWithTheNewDevmode) {
    installTestPlayer();
    Devmode dm = rasterDevmode(600);
    dm.priv.wGraphicsMode = 0;
    dm.priv.dwJobFlags = DRVJOB_RECORD_EMF;
    HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
    ASSERT_NE(dc, nullptr);
    m_out = (m_dir / "reset.prn").string();
    DOCINFO di{sizeof(DOCINFO), "reset", m_out.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    Rectangle(dc, 100, 100, 500, 500);
    ASSERT_GT(EndPage(dc), 0);
    dm.pub.dmOrientation = 2;
    ASSERT_NE(ResetDC(dc, &dm.pub), nullptr);
    ASSERT_GT(StartPage(dc), 0);
    Rectangle(dc, 100, 100, 500, 500);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    auto w = spoolFolder();
    ASSERT_TRUE(w);
    auto jobs = jobFiles(*w);
    ASSERT_EQ(jobs.size(), 1u);
    Bytes job = readBytes(jobs[0]);
    std::vector<DWORD> types;
    std::vector<short> orientations;
    for (std::size_t off = 8; off + 8 <= job.size();) {
        DWORD type = 0, size = 0;
        std::memcpy(&type, job.data() + off, 4);
        std::memcpy(&size, job.data() + off + 4, 4);
        if (size < 8 || off + size > job.size()) {
            break;
        }
        types.push_back(type);
        if (type == EMFJOB_REC_DEVMODE) {
            DEVMODEA pub;
            std::memcpy(&pub, job.data() + off + 8, sizeof pub);
            orientations.push_back(pub.dmOrientation);
        }
        off += size;
    }
    EXPECT_EQ(types, (std::vector<DWORD>{EMFJOB_REC_DEVMODE, EMFJOB_REC_START, EMFJOB_REC_PAGEFILE,
                                         EMFJOB_REC_ENDPAGE, EMFJOB_REC_DEVMODE,
                                         EMFJOB_REC_PAGEFILE, EMFJOB_REC_ENDPAGE, EMFJOB_REC_END}));
    EXPECT_EQ(orientations, (std::vector<short>{1, 2}));
    DWORD pages = 0;
    std::memcpy(&pages, job.data(), 4);
    EXPECT_EQ(pages, 2u);
}

} // namespace
