// Printing from any application, on a sysroot the installer made: the README's command (as
// root) registers the suite's backend with a private cupsd configured as Debian ships it and
// makes the installed printer's queue; a PDF sent with lp reaches the simulated device through
// the suite's driver and the CUPS job completes; a document the queue can never print is
// refused; a printer installed from its INF gets a queue of its own and loses it with the
// printer; the command's removal takes the queues and the backend away.
#include "driver/tools/jobdump/job_reader.h"
#include "driver/tools/jobdump/vector_page.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/private_cupsd.h"
#include "setup/setupkit/cups_queue.h"
#include "setup/setupkit/setupkit.h"
#include "tools/install/testing/installed_suite.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;
using orvia::testing::PrivateCupsd;
using orvia::testing::RunResult;

namespace {

// One Letter page with a black box: an outside program's PDF as the queue receives it.
std::string boxPdf() {
    std::string content = "0 g 72 592 288 144 re f\n";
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
