// The device's USB port (the simulated device takes the print stream on its printer
// interface) and the CUPS port (a private cupsd with a queue that prints into a file).
#include "platform/testing/child_process.h"
#include "platform/base/sysroot.h"
#include "platform/spool/job_log.h"
#include "platform/spool/monitor.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/tests/spool_fixture.h"
#include "platform/testing/test_support.h"
#include "platform/usb/usb_device.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace spooltest;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) {
        c = char(rng());
    }
    return s;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool waitPrinted(DWORD job, std::chrono::milliseconds timeout = 30s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& e : orvia::spool::readJobLog()) {
            if (e.job == job && e.outcome == "printed") {
                return true;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

DWORD print(HANDLE printer, const std::string& data) {
    DOC_INFO_1A doc{const_cast<LPSTR>("Port test"), nullptr, const_cast<LPSTR>("RAW")};
    DWORD job = StartDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(job, 0u);
    DWORD written = 0;
    EXPECT_TRUE(
        WritePrinter(printer, const_cast<char*>(data.data()), DWORD(data.size()), &written));
    EXPECT_TRUE(EndDocPrinter(printer));
    return job;
}

class SpoolPorts : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        ASSERT_TRUE(addDriver("Orvalis MF4250"));
    }
    void TearDown() override { EXPECT_TRUE(orvia::spool::stopSpooler()); }
};

TEST_F(SpoolPorts, UsbPortReachesTheSimulatedDevice) {
    fs::path capture = orvia::testing::makeTempDirectory("usb") / "print.bin";
    orvia::testing::ChildProcess devsim("devsim",
                                          {"--usb", "spoolsim", "--print-capture", capture});
    ASSERT_TRUE(devsim.waitFor("ready", 10s));
    ASSERT_TRUE(addPort("USB001", orvia::spool::kUsbPortMonitor));
    setValue(orvia::spool::portKey(orvia::spool::kUsbPortMonitor, "USB001"), "Device Path",
             orvia::usb::simulatedDevicePath("spoolsim"));
    HANDLE p = addPrinter("Orvalis USB", "USB001", "Orvalis MF4250");
    ASSERT_NE(p, nullptr);
    std::string data = randomBytes(400000, 11);
    DWORD job = print(p, data);
    ASSERT_TRUE(waitPrinted(job));
    EXPECT_EQ(readFile(capture), data);
    ClosePrinter(p);
    devsim.writeLine("quit");
    devsim.waitExit(5s);
}

// A private cupsd with its own configuration in a temporary folder: one raw queue, stopped, so
// every job it accepts keeps its document in the scheduler's request folder (d<job>-001).
// Not started (and the test skipped) where cupsd cannot run.
class PrivateCupsd {
public:
    PrivateCupsd() {
        // Outside the test's private area: the scheduler's helpers run as another user and
        // must reach the folder.
        std::string pattern = (fs::temp_directory_path() / "orvia-cupsd-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
        fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_all |
                                   fs::perms::others_read | fs::perms::others_exec);
        for (const char* sub : {"spool", "cache", "state", "log", "ppd"}) {
            fs::create_directories(m_dir / sub);
        }
        std::ofstream(m_dir / "cupsd.conf")
            << "Listen " << socketPath().string()
            << "\nServerAlias *\nLogLevel warn\nDefaultAuthType None\nWebInterface No\nBrowsing "
               "No\n"
               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream(m_dir / "cups-files.conf")
            << "ServerRoot " << m_dir.string() << "\nRequestRoot " << (m_dir / "spool").string()
            << "\nCacheDir " << (m_dir / "cache").string() << "\nStateDir "
            << (m_dir / "state").string() << "\nTempDir " << (m_dir / "spool").string()
            << "\nErrorLog " << (m_dir / "log/error_log").string() << "\nAccessLog "
            << (m_dir / "log/access_log").string() << "\nPageLog "
            << (m_dir / "log/page_log").string() << "\nFileDevice Yes\n";
        std::ofstream(m_dir / "printers.conf")
            << "<Printer rawq>\nDeviceURI file://" << output().string()
            << "\nState Stopped\nAccepting Yes\nShared No\n</Printer>\n";
        fs::permissions(m_dir / "printers.conf", fs::perms::owner_read | fs::perms::owner_write);
        m_pid = fork();
        if (m_pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (m_dir / "cupsd.conf").c_str(), "-s",
                  (m_dir / "cups-files.conf").c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200 && !fs::exists(socketPath()); ++i) {
            std::this_thread::sleep_for(25ms);
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
        }
    }
    ~PrivateCupsd() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    bool running() const { return m_pid > 0 && fs::exists(socketPath()); }
    fs::path socketPath() const { return m_dir / "cups.sock"; }
    fs::path output() const { return m_dir / "out.prn"; }
    // The document of the scheduler's job, as the scheduler stored it.
    std::string document(int job) const {
        char name[32];
        std::snprintf(name, sizeof name, "d%05d-001", job);
        return readFile(m_dir / "spool" / name);
    }
    std::string log() const {
        return readFile(m_dir / "log/error_log") + readFile(m_dir / "log/access_log");
    }

private:
    fs::path m_dir;
    pid_t m_pid{-1};
};

TEST_F(SpoolPorts, CupsPortHandsTheRawJobToAPrivateScheduler) {
    if (access("/usr/sbin/cupsd", X_OK) != 0) {
        GTEST_SKIP() << "cupsd is not installed";
    }
    PrivateCupsd cupsd;
    if (!cupsd.running()) {
        GTEST_SKIP() << "cupsd could not start here: " << cupsd.log();
    }
    // Through the scheduler's local socket; two jobs, two scheduler jobs.
    std::vector<std::string> servers{cupsd.socketPath().string(), cupsd.socketPath().string()};
    for (size_t i = 0; i < servers.size(); ++i) {
        SCOPED_TRACE(servers[i]);
        std::string port = "CUPS" + std::to_string(i);
        ASSERT_TRUE(addPort(port, orvia::spool::kCupsPortMonitor));
        std::string key = orvia::spool::portKey(orvia::spool::kCupsPortMonitor, port);
        setValue(key, "Server", servers[i]);
        setValue(key, "Queue", "rawq");
        HANDLE p = addPrinter("Via CUPS " + std::to_string(i), port, "Orvalis MF4250");
        ASSERT_NE(p, nullptr);
        std::string data = randomBytes(250000 + i, 12 + unsigned(i));
        DWORD job = print(p, data);
        ASSERT_TRUE(waitPrinted(job)) << cupsd.log();
        std::string got = cupsd.document(int(i) + 1);
        EXPECT_EQ(got.size(), data.size()) << cupsd.log();
        EXPECT_TRUE(got == data);
        ClosePrinter(p);
    }
}

} // namespace
