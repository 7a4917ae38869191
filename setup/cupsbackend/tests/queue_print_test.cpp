// The whole road of an installed printer: the printer installed from its INF gets a queue on a
// private cupsd; a PDF sent with lp to that queue is drawn through the suite's driver and reaches
// the simulated device; installing again adds nothing; removing the printer removes its queue.
#include "driver/tools/jobdump/job_reader.h"
#include "platform/base/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/private_cupsd.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"
#include "platform/usb/usb_device.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/spool_lookup.h"
#include "tools/install/suite_install.h"

#include "driver/tools/jobdump/vector_page.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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

const char* kInf = "[Version]\nSignature=\"$Windows NT$\"\nClass=Printer\n"
                   "[Manufacturer]\nArventa=Models\n"
                   "[Models]\n\"Orvalis MF4250\" = MF4250, USBPRINT\\OrvalisMF4250\n"
                   "[MF4250]\n"
                   "CopyFiles=@mf4250.ndf\n"
                   "DriverFile=rendercore64.DLL\n"
                   "ConfigFile=drventry64.DLL\n"
                   "DataFile=mf4250.ndf\n"
                   "DefaultDataType=RAW\n";

std::string tool(const std::vector<std::string>& argv, const fs::path& dir) {
    fs::path out = dir / "tool.txt";
    orvia::testing::runTool(argv, {.input = {}, .output = out, .errors = out});
    return readText(out);
}

class QueuePrinting : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = orvia::testing::makeTempDirectory("queue-print");
        orvia::testing::useFreshSysroot();
        m_cupsd =
            std::make_unique<orvia::testing::PrivateCupsd>(orvia::testing::PrivateCupsd::Backends{
                {"orvia", orvia::testing::binDirectory() / "orviacups"}});
        if (!m_cupsd->running()) {
            GTEST_SKIP() << "no cupsd here";
        }
        setenv("CUPS_SERVER", m_cupsd->socketPath().c_str(), 1);
        orvia::mfc::setMessageBoxHook([](const orvia::mfc::MessageBoxRequest& r) {
            ADD_FAILURE() << r.text;
            return IDOK;
        });
        m_capture = m_dir / "device.bin";
        // The simulated device's USB port, as the installer script made it.
        PORT_INFO_1A port{const_cast<LPSTR>("USB001")};
        ASSERT_TRUE(AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&port),
                              const_cast<LPSTR>(orvia::spool::kUsbPortMonitor)));
        HKEY key = nullptr;
        RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                       orvia::spool::portKey(orvia::spool::kUsbPortMonitor, "USB001").c_str(), 0,
                       nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        std::string path = orvia::usb::simulatedDevicePath(kDevice);
        RegSetValueEx(key, "Device Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.data()),
                      DWORD(path.size()));
        RegCloseKey(key);
        // The driver's files where the medium's copy put them.
        std::string problem;
        ASSERT_TRUE(
            orvia::install::placeDriverFiles(orvia::testing::binDirectory(), "mf4250", &problem))
            << problem;
        m_inf = m_dir / "orvmf.inf";
        std::ofstream(m_inf) << kInf;
        m_pdf = m_dir / "box.pdf";
        std::ofstream(m_pdf, std::ios::binary) << boxPdf();
    }
    void TearDown() override {
        if (m_devsim.started() && !m_devsim.exitCode()) {
            m_devsim.writeLine("quit");
            m_devsim.waitExit(10s);
        }
        orvia::mfc::setMessageBoxHook(nullptr);
        unsetenv("CUPS_SERVER");
    }
    void startDevice() {
        m_devsim = orvia::testing::ChildProcess(
            "devsim", {"--usb", kDevice, "--print-capture", m_capture.string()});
        ASSERT_TRUE(m_devsim.waitFor("ready", 30s));
    }
    int install() {
        char printer[MAX_PATH] = "Office Printer";
        return Orv_InstallPrinterFromInf(nullptr, 1, nullptr, "Orvalis MF4250", printer, "USB001",
                                         m_inf.c_str(), "");
    }
    std::string run(const std::vector<std::string>& argv) { return tool(argv, m_dir); }
    // Waits for the device's stream to hold an ended page.
    orvia::jobdump::JobStream devicePage() {
        orvia::jobdump::JobStream js;
        const auto until = std::chrono::steady_clock::now() + 300s;
        while (std::chrono::steady_clock::now() < until) {
            std::ifstream in(m_capture, std::ios::binary);
            std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
            js = orvia::jobdump::readJobStream(bytes);
            if (js.pagesEnded >= 1 && js.endsWithExit) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        return js;
    }
    // Waits for `command`'s output to hold `text` (or the time to end); the last output.
    std::string waitForOutput(const std::vector<std::string>& command, const std::string& text) {
        std::string out;
        for (auto limit = std::chrono::steady_clock::now() + 180s;
             std::chrono::steady_clock::now() < limit;) {
            out = run(command);
            if (out.find(text) != std::string::npos) {
                break;
            }
            std::this_thread::sleep_for(200ms);
        }
        return out;
    }
    static constexpr const char* kDevice = "queuesim";
    fs::path m_dir, m_capture, m_inf, m_pdf;
    std::unique_ptr<orvia::testing::PrivateCupsd> m_cupsd;
    orvia::testing::ChildProcess m_devsim;
};

} // namespace

TEST_F(QueuePrinting, LpReachesTheDeviceThroughTheSuitesDriver) {
    startDevice();
    ASSERT_EQ(install(), 1);
    std::string listed = run({"lpstat", "-p", "-v"});
    EXPECT_NE(listed.find("printer Office_Printer"), std::string::npos) << listed;
    EXPECT_NE(listed.find("device for Office_Printer: orvia:/Office%20Printer"), std::string::npos)
        << listed;

    // Installing again adds nothing.
    ASSERT_EQ(install(), 1);
    EXPECT_EQ(run({"lpstat", "-p", "-v"}), listed);
    EXPECT_EQ(orvia::setupkit::localPrinters()->size(), 1u);

    std::string submitted = run({"lp", "-d", "Office_Printer", m_pdf.string()});
    ASSERT_NE(submitted.find("request id is Office_Printer-"), std::string::npos) << submitted;
    auto js = devicePage();
    ASSERT_TRUE(js.error.empty()) << js.error;
    EXPECT_EQ(js.pagesEnded, 1) << m_cupsd->log();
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
    std::string done =
        waitForOutput({"lpstat", "-W", "completed", "-o", "Office_Printer"}, "Office_Printer-");
    EXPECT_NE(done.find("Office_Printer-"), std::string::npos) << m_cupsd->log();

    // Removal takes the queue with the printer.
    EXPECT_EQ(Orv_UninstallSelectedPrinter(nullptr, "Office Printer", "Orvalis MF4250"), 1);
    std::string after = run({"lpstat", "-v"});
    EXPECT_EQ(after.find("Office_Printer"), std::string::npos) << after;
}

TEST_F(QueuePrinting, AJobWithoutItsDeviceWaitsWithItsReasonUntilItGoesOut) {
    ASSERT_EQ(install(), 1);
    std::string submitted = run({"lp", "-d", "Office_Printer", m_pdf.string()});
    ASSERT_NE(submitted.find("request id is Office_Printer-"), std::string::npos) << submitted;
    // No device: the suite's spooler holds the job, and CUPS shows why.
    std::string state =
        waitForOutput({"lpstat", "-l", "-p", "Office_Printer"}, "connecting-to-device");
    EXPECT_NE(state.find("connecting-to-device"), std::string::npos) << state << m_cupsd->log();
    EXPECT_EQ(run({"lpstat", "-W", "completed", "-o", "Office_Printer"}).find("Office_Printer-"),
              std::string::npos);

    // The device comes; the spooler, trying the port again, sends the job.
    startDevice();
    auto js = devicePage();
    EXPECT_EQ(js.pagesEnded, 1);
    std::string done =
        waitForOutput({"lpstat", "-W", "completed", "-o", "Office_Printer"}, "Office_Printer-");
    EXPECT_NE(done.find("Office_Printer-"), std::string::npos) << m_cupsd->log();
}
