// The device's USB port (the simulated device takes the print stream on its printer
// interface) and the CUPS port (a private cupsd with a queue that prints into a file).
#include "platform/base/sysroot.h"
#include "platform/spool/job_log.h"
#include "platform/spool/monitor.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/tests/spool_fixture.h"
#include "platform/testing/child_process.h"
#include "platform/testing/private_cupsd.h"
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

// Prints pseudo-random documents through the spooler to a simulated USB device and to a private
// CUPS scheduler, and compares what arrives byte for byte. Each test adds a port, writes its
// settings under the port's registry key, adds a printer on it and spools with print. Delivery
// runs in another process, so waitPrinted must see the job in the log before the result is read.
// The fixture gives each test a fresh sysroot with one driver. Fixed seeds make the documents the
// same on every run.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) {
        // The cast keeps the low 8 bits, so NULs, newlines and high bytes all occur and a port
        // that alters any of them fails the comparison.
        c = char(rng());
    }
    return s;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only the outcome "printed" ends the wait early: a job logged with another outcome still uses up
// the whole timeout before false comes back.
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

// The checks here are non-fatal, so the job number is returned even after a failed call, and the
// caller's waitPrinted then decides the test.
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
        // The driver record lives in the sysroot's registry, so it can only be added once the
        // fresh sysroot is in place.
        ASSERT_TRUE(addDriver("Orvalis MF4250"));
    }
    // Runs after a skipped test too, so stopSpooler has to succeed even when no job was printed.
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

    // The device goes and comes back between two jobs: the next job opens it afresh instead of
    // failing on what the last one had open.
    devsim.writeLine("quit");
    // The old process must be gone before its successor takes over the same device name and
    // capture file.
    ASSERT_TRUE(devsim.waitExit(5s));
    orvia::testing::ChildProcess again("devsim", {"--usb", "spoolsim", "--print-capture", capture});
    ASSERT_TRUE(again.waitFor("ready", 10s));
    std::string more = randomBytes(100000, 12);
    DWORD second = print(p, more);
    EXPECT_TRUE(waitPrinted(second));
    // The restarted device appends to the capture, so both documents are expected in order: 400000
    // + 100000 = 500000 bytes.
    EXPECT_EQ(readFile(capture), data + more);
    ClosePrinter(p);
    again.writeLine("quit");
    again.waitExit(5s);
}

TEST_F(SpoolPorts, CupsPortHandsTheRawJobToAPrivateScheduler) {
    if (access("/usr/sbin/cupsd", X_OK) != 0) {
        GTEST_SKIP() << "cupsd is not installed";
    }
    orvia::testing::PrivateCupsd cupsd;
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
        // Round 0 sends 250000 bytes from seed 12, round 1 sends 250001 from seed 13, so one job's
        // document cannot pass for the other's.
        std::string data = randomBytes(250000 + i, 12 + unsigned(i));
        DWORD job = print(p, data);
        ASSERT_TRUE(waitPrinted(job)) << cupsd.log();
        // Documents are fetched by scheduler job number, counted from 1: round 0 reads document 1,
        // round 1 document 2.
        std::string got = cupsd.document(int(i) + 1);
        EXPECT_EQ(got.size(), data.size()) << cupsd.log();
        EXPECT_TRUE(got == data);
        ClosePrinter(p);
    }
}

} // namespace
