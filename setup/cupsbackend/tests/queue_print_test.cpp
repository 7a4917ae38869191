// Printing from any application, on a sysroot the installer made: the README's command (as
// root) registers the suite's backend with a private cupsd configured as Debian ships it and
// makes the installed printer's queue; a PDF sent with lp reaches the simulated device through
// the suite's driver and the CUPS job completes; a PDF's greys print with their share of ink, as
// Ghostscript's halftoning of it has them; a document the queue can never print is
// refused; a printer installed from its INF gets a queue of its own and loses it with the
// printer; the command's removal takes the queues and the backend away.
#include "driver/include/drvdevmode.h"
#include "driver/rendercore/tests/driver_fixture.h"
#include "driver/tools/jobdump/job_reader.h"
#include "driver/tools/jobdump/vector_page.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/private_cupsd.h"
#include "setup/setupkit/cups_queue.h"
#include "setup/setupkit/setupkit.h"
#include "tools/install/testing/installed_suite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;
using orvia::testing::PrivateCupsd;
using orvia::testing::RunResult;

namespace {

// One Letter page drawing `content`: an outside program's PDF as the queue receives it.
std::string pdfPage(const std::string& content) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A black box.
std::string boxPdf() {
    return pdfPage("0 g 72 592 288 144 re f\n");
}

// Grey shapes, in points from the bottom left of the page: a black square at the top left that
// lines pages up; five square patches of the levels `kGreys`; a black line and, drawn over it, a
// 50 % grey disk of four curves, which covers the line where it crosses; two more grey bars.
constexpr double kGreys[] = {0, 0.25, 0.5, 0.75, 1};
constexpr double kPatchLeft = 54, kPatchStep = 108, kPatchTop = 650, kPatchSide = 90;
constexpr double kDiskX = 306, kDiskY = 330, kDiskRadius = 100;
std::string greyPdf() {
    std::string c = "0 g 54 702 36 36 re f\n";
    for (int i = 0; i < 5; ++i) {
        c += std::to_string(kGreys[i]) + " g " + std::to_string(kPatchLeft + i * kPatchStep) + " " +
             std::to_string(kPatchTop - kPatchSide) + " " + std::to_string(kPatchSide) + " " +
             std::to_string(kPatchSide) + " re f\n";
    }
    c += "0 G 6 w 150 330 m 462 330 l S\n";
    const double x = kDiskX, y = kDiskY, r = kDiskRadius, k = 0.5523 * kDiskRadius;
    char disk[512];
    std::snprintf(disk, sizeof disk,
                  "0.5 g %g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c "
                  "%g %g %g %g %g %g c f\n",
                  x + r, y, x + r, y + k, x + k, y + r, x, y + r, x - k, y + r, x - r, y + k, x - r,
                  y, x - r, y - k, x - k, y - r, x, y - r, x + k, y - r, x + r, y - k, x + r, y);
    c += disk;
    c += "0.3 g 380 80 150 60 re f 0.8 g 80 80 150 60 re f\n";
    return pdfPage(c);
}

// A page as the share of ink at each pixel, 0 (paper) to 255 (solid).
struct InkPage {
    int width{0};
    int height{0};
    std::vector<std::uint8_t> ink;
    // The share of ink in a square, 0 to 1.
    double darkness(int left, int top, int size) const {
        long sum = 0;
        for (int y = top; y < top + size; ++y) {
            for (int x = left; x < left + size; ++x) {
                sum += ink[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            }
        }
        return double(sum) / (255.0 * size * size);
    }
    // The top left corner of the ink in the page's top left corner (the black square).
    std::pair<int, int> mark() const {
        int left = width, top = height;
        for (int y = 0; y < std::min(height, 1200); ++y) {
            for (int x = 0; x < std::min(width, 1200); ++x) {
                if (ink[std::size_t(y) * std::size_t(width) + std::size_t(x)] >= 128) {
                    left = std::min(left, x), top = std::min(top, y);
                }
            }
        }
        return {left, top};
    }
};

InkPage inkOf(const orvia::testing::PnmImage& bilevel) {
    InkPage p{bilevel.width, bilevel.height, {}};
    p.ink.reserve(bilevel.samples.size());
    for (std::uint8_t s : bilevel.samples) {
        p.ink.push_back(s ? 255 : 0);
    }
    return p;
}

InkPage inkOf(const orvia::jobdump::GreyPage& grey) {
    InkPage p{grey.width, grey.height, {}};
    p.ink.reserve(grey.pixels.size());
    for (std::uint8_t v : grey.pixels) {
        p.ink.push_back(std::uint8_t(255 - v));
    }
    return p;
}

// The driver the installer added, and an INF that names it, as an installation medium's would.
const char* kDriver = "Orvalis MF4250";
const char* kInf = "[Version]\nSignature=\"$Windows NT$\"\nClass=Printer\n"
                   "[Manufacturer]\nArventa=Models\n"
                   "[Models]\n\"Orvalis MF4250\" = MF4250, USBPRINT\\OrvalisMF4250\n"
                   "[MF4250]\n"
                   "CopyFiles=@mf4250.ndf\n"
                   "DriverFile=rendercore64.DLL\n"
                   "ConfigFile=drventry64.DLL\n"
                   "DataFile=mf4250.ndf\n"
                   "DefaultDataType=RAW\n";

class QueuePrinting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_suite = new InstalledSuite;
        s_cupsd = new PrivateCupsd;
        s_dir = orvia::testing::makeTempDirectory("queue-print");
        std::ofstream(s_dir / "box.pdf", std::ios::binary) << boxPdf();
        std::ofstream(s_dir / "grey.pdf", std::ios::binary) << greyPdf();
        std::ofstream(s_dir / "notes.txt") << "A plain text, which the queue cannot take.\n";
        if (s_suite->ok() && s_cupsd->running()) {
            s_registered = registration({});
        }
    }
    static void TearDownTestSuite() {
        delete s_cupsd;
        delete s_suite;
    }
    void SetUp() override {
        ASSERT_INSTALLED(*s_suite);
        if (!s_cupsd->running()) {
            GTEST_SKIP() << "no cupsd here";
        }
        ASSERT_EQ(s_registered.exitCode, 0) << s_registered.output << s_cupsd->log();
        setenv("CUPS_SERVER", s_cupsd->socketPath().c_str(), 1);
        orvia::mfc::setMessageBoxHook([](const orvia::mfc::MessageBoxRequest& r) {
            ADD_FAILURE() << r.text;
            return IDOK;
        });
    }
    void TearDown() override {
        orvia::mfc::setMessageBoxHook(nullptr);
        unsetenv("CUPS_SERVER");
    }

    // The README's command, as root runs it; CUPS_SERVERBIN names the server's folder as
    // cups-config would.
    static RunResult registration(std::vector<std::string> options) {
        std::vector<std::string> argv = {"orvia-cups-install", "--sysroot",
                                         s_suite->sysroot().string()};
        argv.insert(argv.end(), options.begin(), options.end());
        return s_suite->run(argv, 120s, cupsEnvironment());
    }
    static std::vector<std::string> cupsEnvironment() {
        return {"CUPS_SERVER=" + s_cupsd->socketPath().string(),
                "CUPS_SERVERBIN=" + s_cupsd->serverBin().string()};
    }
    // A client of the server: lp, lpstat.
    static RunResult client(const std::vector<std::string>& argv) {
        return orvia::testing::runProgram(argv, cupsEnvironment(), 60s);
    }
    // Waits for `command`'s output to hold `text` (or the time to end); the last output.
    static std::string waitForOutput(const std::vector<std::string>& command,
                                     const std::string& text) {
        std::string out;
        for (auto limit = std::chrono::steady_clock::now() + 180s;
             std::chrono::steady_clock::now() < limit;) {
            out = client(command).output;
            if (out.find(text) != std::string::npos) {
                break;
            }
            std::this_thread::sleep_for(200ms);
        }
        return out;
    }
    // The request id lp printed ("OrvalisUSB-3"), or the whole answer when it printed none.
    static std::string requestId(const RunResult& submitted) {
        const std::string lead = "request id is ";
        auto at = submitted.output.find(lead);
        if (at == std::string::npos) {
            return submitted.output;
        }
        at += lead.size();
        return submitted.output.substr(at, submitted.output.find(' ', at) - at);
    }
    static std::uintmax_t captureSize() {
        std::error_code ec;
        auto size = fs::file_size(s_suite->printCapture(), ec);
        return ec ? 0 : size;
    }
    // Waits for the device to have received a whole job after `from` bytes of its capture.
    static orvia::jobdump::JobStream devicePage(std::uintmax_t from) {
        orvia::jobdump::JobStream js;
        for (auto limit = std::chrono::steady_clock::now() + 300s;
             std::chrono::steady_clock::now() < limit;) {
            std::ifstream in(s_suite->printCapture(), std::ios::binary);
            in.seekg(std::streamoff(from));
            std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
            js = orvia::jobdump::readJobStream(bytes);
            if (js.pagesEnded >= 1 && js.endsWithExit) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        return js;
    }
    // The graphics mode of the printer's own settings (what its printing defaults store), the
    // rest as the driver completes them; the mode they had before, or nothing when they cannot
    // be set.
    static std::optional<WORD> setGraphicsMode(WORD mode) {
        HANDLE h = nullptr;
        if (!OpenPrinter(const_cast<LPSTR>(InstalledSuite::printer()), &h, nullptr)) {
            return std::nullopt;
        }
        LPSTR name = const_cast<LPSTR>(InstalledSuite::printer());
        const LONG size = DocumentProperties(nullptr, h, name, nullptr, nullptr, 0);
        std::vector<BYTE> in(std::size_t(std::max<LONG>(size, 0))), out = in;
        auto* d = reinterpret_cast<DEVMODEA*>(in.data());
        std::optional<WORD> was;
        if (size >= LONG(sizeof(DEVMODEA) + sizeof(DRVPRIVATE)) &&
            DocumentProperties(nullptr, h, name, d, nullptr, DM_OUT_BUFFER) >= 0 &&
            d->dmDriverExtra == sizeof(DRVPRIVATE)) {
            auto* priv = reinterpret_cast<DRVPRIVATE*>(in.data() + d->dmSize);
            const WORD before = priv->wGraphicsMode;
            priv->wGraphicsMode = mode;
            PRINTER_INFO_8A info{reinterpret_cast<DEVMODEA*>(out.data())};
            if (DocumentProperties(nullptr, h, name, info.pDevMode, d,
                                   DM_IN_BUFFER | DM_OUT_BUFFER) >= 0 &&
                SetPrinter(h, 8, reinterpret_cast<LPBYTE>(&info), 0)) {
                was = before;
            }
        }
        ClosePrinter(h);
        return was;
    }
    static std::string queueUri() {
        return orvia::setupkit::suiteDeviceUri(
            {InstalledSuite::printer(), s_suite->sysroot().string()});
    }

    static inline InstalledSuite* s_suite = nullptr;
    static inline PrivateCupsd* s_cupsd = nullptr;
    static inline fs::path s_dir;
    static inline RunResult s_registered;
};

} // namespace

TEST_F(QueuePrinting, LpOfAPdfReachesTheDeviceThroughTheSuitesDriver) {
    std::string listed = client({"lpstat", "-v"}).output;
    EXPECT_NE(listed.find("device for OrvalisUSB: " + queueUri()), std::string::npos) << listed;

    const auto before = captureSize();
    RunResult submitted = client({"lp", "-d", "OrvalisUSB", (s_dir / "box.pdf").string()});
    ASSERT_EQ(submitted.exitCode, 0) << submitted.output;
    const std::string id = requestId(submitted);
    auto js = devicePage(before);
    ASSERT_TRUE(js.error.empty()) << js.error;
    ASSERT_EQ(js.pagesEnded, 1) << s_cupsd->log();
    // The box, drawn from the page's tokens at 600 dpi: black where the PDF put it (4 by 2 inches,
    // 1 inch from the left, 56 points from the top of the paper), less the printable area's
    // offset.
    auto page = orvia::jobdump::renderPage(js.ops, 1, 5100, 6600, 1);
    ASSERT_TRUE(page.error.empty()) << page.error;
    int left = page.width, right = -1, top = page.height, bottom = -1;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            if (page.pixels[std::size_t(y) * std::size_t(page.width) + std::size_t(x)] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, 0) << "no ink on the page";
    EXPECT_NEAR(right - left + 1, 2400, 30);
    EXPECT_NEAR(bottom - top + 1, 1200, 30);
    EXPECT_NEAR(left, 600, 150);
    EXPECT_NEAR(top, 467, 150) << left << "," << top;
    // The CUPS job ends once the suite's spooler has sent it.
    std::string done = waitForOutput({"lpstat", "-W", "completed", "-o", "OrvalisUSB"}, id);
    EXPECT_NE(done.find(id), std::string::npos) << s_cupsd->log();
}

// Grey that an application's PDF draws prints as grey. On the printer's own settings the driver
// sends the page's pictures to the device as grey levels; with the raster graphics mode chosen in
// the printer's settings it halftones them into the page. Either way every patch holds its share
// of ink, the disk covers the line it is drawn over, and every 1 cm square of the page holds as
// much ink as in Ghostscript's halftoned rendering of the same PDF at the same resolution.
TEST_F(QueuePrinting, GreyShapesOfAPdfPrintWithTheirShareOfInk) {
    // Ghostscript lightens greys for 1-bit printers on purpose (its default transfer function
    // makes up for spreading toner); with the identity transfer it renders the PDF's own levels.
    const fs::path work = orvia::testing::makeTempDirectory("grey-pdf");
    const fs::path gsPage = work / "ghostscript.pbm";
    RunResult gs =
        orvia::testing::runProgram({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                    "-sDEVICE=pbmraw", "-r600", "-sOutputFile=" + gsPage.string(),
                                    "-c", "{} settransfer", "-f", (s_dir / "grey.pdf").string()},
                                   {}, 120s);
    ASSERT_EQ(gs.exitCode, 0) << gs.output;
    const InkPage reference = inkOf(orvia::testing::readPnm(gsPage));
    const auto [referenceX, referenceY] = reference.mark();
    ASSERT_NEAR(referenceX, 450, 2); // the black square, 54 points in from the top left
    ASSERT_NEAR(referenceY, 450, 2);

    constexpr double kPixels = 600.0 / 72; // device pixels a point
    constexpr int kSquare = 64;            // the area a patch's share must hold over
    constexpr int kCentimetre = 236;
    struct Case {
        const char* settings;
        bool raster;
    };
    for (const Case c : {Case{"the printer's own settings", false},
                         Case{"the raster graphics mode chosen in the printer's settings", true}}) {
        SCOPED_TRACE(c.settings);
        std::optional<WORD> was;
        if (c.raster) {
            ASSERT_TRUE(was = setGraphicsMode(1));
        }
        struct Restore {
            std::optional<WORD> mode;
            ~Restore() {
                if (mode) {
                    setGraphicsMode(*mode);
                }
            }
        } restore{was};
        const auto before = captureSize();
        RunResult submitted = client({"lp", "-d", "OrvalisUSB", (s_dir / "grey.pdf").string()});
        ASSERT_EQ(submitted.exitCode, 0) << submitted.output;
        const std::string id = requestId(submitted);
        auto js = devicePage(before);
        ASSERT_TRUE(js.error.empty()) << js.error;
        ASSERT_EQ(js.pagesEnded, 1) << s_cupsd->log();
        InkPage page;
        if (c.raster) {
            page = inkOf(rendertest::stackPage(js, 1, work));
        } else {
            ASSERT_TRUE(js.pictures.empty()) << "the page went as band pictures";
            auto drawn = orvia::jobdump::renderPage(js.ops, 1, 5100, 6600, 1);
            ASSERT_TRUE(drawn.error.empty()) << drawn.error;
            page = inkOf(drawn);
        }
        ASSERT_GT(page.width, 4000);
        ASSERT_GT(page.height, 6000);
        // A pixel of the page lies at (x + dx, y + dy) on Ghostscript's, which has no margins.
        const auto [markX, markY] = page.mark();
        const int dx = referenceX - markX, dy = referenceY - markY;
        ASSERT_GT(dx, 0);
        ASSERT_GT(dy, 0);

        auto holds = [&](int left, int top, int side, double want, const std::string& what) {
            // Black and white stay solid.
            const double tolerance = want == 0 || want == 1 ? 0 : 0.03;
            for (int y = top; y + kSquare <= top + side; y += kSquare / 2) {
                for (int x = left; x + kSquare <= left + side; x += kSquare / 2) {
                    ASSERT_NEAR(page.darkness(x, y, kSquare), want, tolerance)
                        << what << " at " << x << ", " << y;
                }
            }
        };
        const int side = int(kPatchSide * kPixels);
        for (int i = 0; i < 5; ++i) {
            const int left = int((kPatchLeft + i * kPatchStep) * kPixels) - dx;
            const int top = int((792 - kPatchTop) * kPixels) - dy;
            holds(left + 16, top + 16, side - 32, 1 - kGreys[i],
                  "the patch of grey " + std::to_string(kGreys[i]));
        }
        // The middle of the disk, across the line it covers.
        const int across = int(kDiskRadius * kPixels);
        holds(int(kDiskX * kPixels) - dx - across / 2,
              int((792 - kDiskY) * kPixels) - dy - across / 2, across, 0.5, "the disk");

        for (int y = 0; y + kCentimetre <= reference.height; y += kCentimetre) {
            for (int x = 0; x + kCentimetre <= reference.width; x += kCentimetre) {
                const int px = x - dx, py = y - dy;
                if (px < 0 || py < 0 || px + kCentimetre > page.width ||
                    py + kCentimetre > page.height) {
                    continue;
                }
                EXPECT_NEAR(page.darkness(px, py, kCentimetre),
                            reference.darkness(x, y, kCentimetre), 0.05)
                    << "the square " << x / kCentimetre << ", " << y / kCentimetre
                    << " cm from the paper's top left";
            }
        }
        std::string done = waitForOutput({"lpstat", "-W", "completed", "-o", "OrvalisUSB"}, id);
        EXPECT_NE(done.find(id), std::string::npos) << s_cupsd->log();
    }
}

TEST_F(QueuePrinting, ADocumentTheQueueCanNeverPrintIsRefused) {
    // Without the server's own filters, text never becomes the PDF the queue takes: lp is told.
    RunResult text = client({"lp", "-d", "OrvalisUSB", (s_dir / "notes.txt").string()});
    EXPECT_NE(text.exitCode, 0) << text.output;
    EXPECT_NE(text.output.find("Unsupported document-format"), std::string::npos) << text.output;

    // A client that calls its text a PDF: the job ends at once, and the queue goes on printing.
    const auto before = captureSize();
    RunResult claimed = client({"lp", "-d", "OrvalisUSB", "-o", "document-format=application/pdf",
                                (s_dir / "notes.txt").string()});
    ASSERT_EQ(claimed.exitCode, 0) << claimed.output;
    const std::string id = requestId(claimed);
    std::string ended = waitForOutput({"lpstat", "-W", "completed", "-o", "OrvalisUSB"}, id);
    EXPECT_NE(ended.find(id), std::string::npos) << s_cupsd->log();
    std::string state = client({"lpstat", "-p", "OrvalisUSB"}).output;
    EXPECT_NE(state.find("enabled"), std::string::npos) << state;
    EXPECT_EQ(captureSize(), before);
}

TEST_F(QueuePrinting, AJobWithoutItsDeviceWaitsWithItsReasonUntilItGoesOut) {
    ASSERT_TRUE(s_suite->stopDevice());
    const auto before = captureSize();
    RunResult submitted = client({"lp", "-d", "OrvalisUSB", (s_dir / "box.pdf").string()});
    ASSERT_EQ(submitted.exitCode, 0) << submitted.output;
    const std::string id = requestId(submitted);
    // No device: the suite's spooler holds the job, and CUPS shows why.
    std::string state = waitForOutput({"lpstat", "-l", "-p", "OrvalisUSB"}, "connecting-to-device");
    EXPECT_NE(state.find("connecting-to-device"), std::string::npos) << state << s_cupsd->log();
    EXPECT_EQ(client({"lpstat", "-W", "completed", "-o", "OrvalisUSB"}).output.find(id),
              std::string::npos);

    // The device comes; the spooler, trying the port again, sends the job.
    ASSERT_TRUE(s_suite->startDevice());
    auto js = devicePage(before);
    EXPECT_EQ(js.pagesEnded, 1);
    std::string done = waitForOutput({"lpstat", "-W", "completed", "-o", "OrvalisUSB"}, id);
    EXPECT_NE(done.find(id), std::string::npos) << s_cupsd->log();
}

TEST_F(QueuePrinting, APrinterInstalledFromItsInfHasAQueueUntilItIsRemoved) {
    const fs::path inf = s_dir / "orvmf.inf";
    std::ofstream(inf) << kInf;
    auto install = [&] {
        char printer[MAX_PATH] = "Office Printer";
        return Orv_InstallPrinterFromInf(nullptr, 1, nullptr, kDriver, printer, "USB001",
                                         inf.c_str(), "");
    };
    ASSERT_EQ(install(), 1);
    std::string listed = client({"lpstat", "-p", "-v"}).output;
    EXPECT_NE(listed.find("printer Office_Printer"), std::string::npos) << listed;
    EXPECT_NE(listed.find("device for Office_Printer: orvia:/Office%20Printer"), std::string::npos)
        << listed;
    // Installing again adds nothing.
    ASSERT_EQ(install(), 1);
    EXPECT_EQ(client({"lpstat", "-p", "-v"}).output, listed);

    // Removal takes the queue with the printer; the installed printer keeps its own.
    EXPECT_EQ(Orv_UninstallSelectedPrinter(nullptr, "Office Printer", kDriver), 1);
    std::string after = client({"lpstat", "-v"}).output;
    EXPECT_EQ(after.find("Office_Printer"), std::string::npos) << after;
    EXPECT_NE(after.find("device for OrvalisUSB: "), std::string::npos) << after;
}

TEST_F(QueuePrinting, RemovalTakesTheQueuesAndTheBackendOnceNoQueueNeedsIt) {
    const fs::path backend = s_cupsd->serverBin() / "backend" / "orvia";
    ASSERT_TRUE(fs::exists(backend));
    // Another sysroot's queue on the same server.
    const orvia::setupkit::SuitePrinter other{"Elsewhere", (s_dir / "other-sysroot").string()};
    ASSERT_EQ(orvia::setupkit::ensureCupsQueue(other), orvia::setupkit::QueueResult::Added);

    RunResult removed = registration({"--remove"});
    EXPECT_EQ(removed.exitCode, 0) << removed.output;
    std::string listed = client({"lpstat", "-v"}).output;
    EXPECT_EQ(listed.find("OrvalisUSB"), std::string::npos) << listed;
    EXPECT_NE(listed.find("device for Elsewhere: "), std::string::npos) << listed;
    EXPECT_TRUE(fs::exists(backend)) << "the other sysroot's queue still needs the backend";

    ASSERT_EQ(orvia::setupkit::removeCupsQueue(other), orvia::setupkit::QueueResult::Removed);
    removed = registration({"--remove"});
    EXPECT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(fs::exists(backend));
    EXPECT_NE(client({"lp", "-d", "OrvalisUSB", (s_dir / "box.pdf").string()}).exitCode, 0);

    // Registering again brings both back.
    RunResult again = registration({});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(client({"lpstat", "-v"}).output.find("device for OrvalisUSB: " + queueUri()),
              std::string::npos);
}
