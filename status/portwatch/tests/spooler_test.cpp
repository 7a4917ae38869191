// portwatch loaded by the spooler for a printer on the simulated device's USB port: a job goes
// through, the device's status reaches the port status mapping, and a device error gives the
// notice and the broadcast.
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/spool/job_log.h"
#include "platform/spool/spooler_link.h"
#include "platform/usb/usb_device.h"
#include "status/portstatus/tests/broadcast_listener.h"
#include "status/portstatus/tests/device_notice.h"
#include "status/portwatch/tests/portwatch_fixture.h"

#include <thread>

using namespace portwatchtest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The name ties three things together: AddMonitor installs portwatch under it, the printer's
// driver names it as language monitor, and the second test builds the mapping name from it.
constexpr const char* kLanguageMonitor = "Orvalis Language Monitor";

// Polls the job log until this job has an entry with outcome "printed": 1500 rounds of 20 ms, so
// at least 30 s before it gives up. An entry with another outcome does not end the wait early.
bool waitPrinted(DWORD job) {
    for (int i = 0; i < 1500; ++i) {
        for (const auto& e : orvia::spool::readJobLog()) {
            if (e.job == job && e.outcome == "printed") {
                return true;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    // On timeout each logged job becomes a test failure with its outcome and detail; with an empty
    // log only the false result is left to tell the caller.
    for (const auto& e : orvia::spool::readJobLog()) {
        ADD_FAILURE() << "job " << e.job << ": " << e.outcome << " " << e.detail;
    }
    return false;
}

class PortwatchInSpooler : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, once the test body's locals, devsim among them, are
    // destroyed. It has to succeed as well when the spooler has already ended by itself, as in the
    // second test.
    void TearDown() override { EXPECT_TRUE(orvia::spool::stopSpooler()); }
};

TEST_F(PortwatchInSpooler, DeviceStatusReachesTheMappingAndErrorsTheNotice) {
    orvia::testing::useFreshSysroot();
    // Listening starts before the monitor is even registered, so a broadcast sent while the device
    // is still ready would be counted too.
    portstatustest::BroadcastListener listener;
    fs::path folder = deviceMonitorFolder();
    MONITOR_INFO_2A m{const_cast<LPSTR>(kLanguageMonitor), nullptr, const_cast<LPSTR>("portwatch")};
    ASSERT_TRUE(AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&m)));
    addPrinterWithMonitor(kLanguageMonitor, "USB Monitor");
    // Binds USB001 to the simulated device; the name here and the one in devsim's --usb argument
    // must match.
    setRegistryText("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\USB "
                    "Monitor\\Ports\\USB001",
                    "Device Path", orvia::usb::simulatedDevicePath("watchsim"));

    // 63256 is 0xF718, so the status block carries 0xF7 at byte 21 and 0x18 at byte 22.
    std::string ready = deviceId(63256);
    fs::path script = orvia::testing::makeTempDirectory("devsim") / "script";
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before devsim starts.
    std::ofstream(script) << "device-id " << ready << "\n";
    orvia::testing::ChildProcess devsim("devsim", {"--usb", "watchsim", "--script", script});
    ASSERT_TRUE(devsim.waitFor("ready", 10s));

    HANDLE p = nullptr;
    ASSERT_TRUE(OpenPrinter("Office", &p, nullptr));
    DOC_INFO_1A doc{const_cast<LPSTR>("Status test"), nullptr, const_cast<LPSTR>("RAW")};
    DWORD job = StartDocPrinter(p, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    std::string data(5000, 'x');
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(p, data.data(), DWORD(data.size()), &written));
    ASSERT_TRUE(EndDocPrinter(p));
    ClosePrinter(p);
    // The calls above only hand the job to the spooler; the ready-state checks below wait for the
    // log to show it printed.
    ASSERT_TRUE(waitPrinted(job));

    auto status = orvia::portstatus::readPrinterStatus("Office");
    ASSERT_TRUE(status);
    // Built from the same ID text as devsim's script, with the two length bytes put in front, then
    // reduced by the library's own statusContent.
    Bytes expected = orvia::portstatus::statusContent(answerOf(ready));
    EXPECT_EQ(*status, expected);
    EXPECT_EQ(orvia::portstatus::statusCode(*status), WORD(63256));
    EXPECT_EQ(printerStatus(), 0u);
    EXPECT_FALSE(fs::exists(folder / "statwatch.err"));

    // A paper jam: within a read cycle the printer's status, statwatch.err and the broadcast.
    devsim.writeLine("device-id " + deviceId(42632));
    auto& got = listener.waitFor(1, 20s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, orvia::portstatus::TVK_COMMAND_DEVICE_ERROR);
    EXPECT_EQ(got[0].second, 1);
    // The whole word is compared: bits 0x100000, 0x80 and 0x8 must be set and no other.
    EXPECT_EQ(printerStatus(), 0x00100088u);
    portstatustest::expectDeviceNotice(folder / "statwatch.err",
                                       {"Arventa QV-MRSZ4T", "Orvalis MF4250", "Office", "USB001"});
    status = orvia::portstatus::readPrinterStatus("Office");
    ASSERT_TRUE(status);
    EXPECT_EQ(orvia::portstatus::statusCode(*status), WORD(42632));

    devsim.writeLine("quit");
    devsim.waitExit(5s);
}

// Before anything was printed, a reader's request for the printer's status has the spooler open
// the port through the monitor, which publishes the device's status at once; the watch does not
// keep the spooler running: it ends by itself once no other process needs it, and the mapping
// goes with it.
TEST_F(PortwatchInSpooler, AStatusRequestBeforeAnyJobIsAnsweredAndTheSpoolerStillEnds) {
    orvia::testing::useFreshSysroot();
    MONITOR_INFO_2A m{const_cast<LPSTR>(kLanguageMonitor), nullptr, const_cast<LPSTR>("portwatch")};
    ASSERT_TRUE(AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&m)));
    addPrinterWithMonitor(kLanguageMonitor, "USB Monitor");
    setRegistryText("SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\USB "
                    "Monitor\\Ports\\USB001",
                    "Device Path", orvia::usb::simulatedDevicePath("idlesim"));
    const std::string paperOut = deviceId(12111);
    fs::path script = orvia::testing::makeTempDirectory("devsim") / "script";
    std::ofstream(script) << "device-id " << paperOut << "\n";
    orvia::testing::ChildProcess devsim("devsim", {"--usb", "idlesim", "--script", script});
    ASSERT_TRUE(devsim.waitFor("ready", 10s));

    auto status = orvia::portstatus::readPrinterStatus("Office");
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, orvia::portstatus::statusContent(answerOf(paperOut)));
    EXPECT_EQ(printerStatus(), 0x00000090u);
    const int spooler = orvia::spool::spoolerProcessId();
    ASSERT_GT(spooler, 0);
    bool ended = false;
    // Looks every 100 ms for up to 120 s. devsim runs throughout, so the spooler's end is not
    // brought about by the device going away.
    for (auto until = std::chrono::steady_clock::now() + 120s;
         !ended && std::chrono::steady_clock::now() < until;) {
        ended = !orvia::base::processRunning(spooler);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(ended) << "the spooler keeps running for its own monitor";
    // A named mapping lasts as long as some process holds it, so a null handle also shows that the
    // status read above left none open in this process.
    EXPECT_EQ(
        OpenFileMapping(FILE_MAP_READ, FALSE,
                        orvia::portstatus::mappingName(kLanguageMonitor, "USB001", false).c_str()),
        nullptr);

    devsim.writeLine("quit");
    devsim.waitExit(5s);
}

} // namespace
