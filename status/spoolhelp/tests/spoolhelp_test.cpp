// The spool helper: its pipe's one exchange, one instance at a time, and its life as a service
// (install, start, stop and remove).
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/kernel/named_pipe.h"
#include "platform/service/service.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using orvia::testing::ChildProcess;

namespace {

constexpr const char* kPipe = "\\\\.\\pipe\\ArventaStartLMService";
constexpr const char* kService = "Arventa Local Printer Service";

bool pipeUp() {
    for (int i = 0; i < 500; ++i) {
        if (WaitNamedPipe(kPipe, 100)) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::string ask(const std::string& message) {
    char answer[300]{};
    DWORD got = 0;
    std::string m = message;
    if (!CallNamedPipe(kPipe, m.data(), DWORD(m.size()), answer, sizeof answer, &got, 5000)) {
        return "<failed " + std::to_string(GetLastError()) + ">";
    }
    return std::string(answer, got);
}

std::string padded(const std::string& name) {
    std::string s = name;
    s.resize(256, '\0');
    return s;
}

int run(const std::vector<std::string>& args) {
    ChildProcess p("spoolhelp", args);
    auto code = p.waitExit(20s);
    return code ? *code : -1000;
}

TEST(Spoolhelp, PipeAnswersTheNameItWasSent) {
    orvia::testing::useFreshSysroot();
    ChildProcess helper("spoolhelp", {"-debug"});
    ASSERT_TRUE(pipeUp());
    // A second instance ends at once and leaves the pipe alone.
    EXPECT_EQ(run({"-debug"}), 0);
    EXPECT_EQ(ask("No Such Printer"), padded("No Such Printer"));
    std::string full(256, 'P');
    EXPECT_EQ(ask(full), padded(std::string(255, 'P'))); // cut to 255 characters
    // A printer that exists is refreshed through the spooler.
    DRIVER_INFO_3A d{};
    d.pName = const_cast<LPSTR>("Drv");
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
    PRINTER_INFO_2A p{};
    p.pPrinterName = const_cast<LPSTR>("Office");
    p.pPortName = const_cast<LPSTR>("FILE:");
    p.pDriverName = const_cast<LPSTR>("Drv");
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
    EXPECT_EQ(orvia::spool::spoolerProcessId(), 0);
    EXPECT_EQ(ask("Office"), padded("Office"));
    EXPECT_GT(orvia::spool::spoolerProcessId(), 0);
    // A client that connects and says nothing does not keep the pipe from the next one. It
    // waits for the pipe first, as any client must: the helper makes its next instance only
    // after it answered the last one.
    ASSERT_TRUE(pipeUp());
    HANDLE silent =
        CreateFile(kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(silent, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(ask("Next"), padded("Next"));
    CloseHandle(silent);
    helper.kill();
    orvia::spool::stopSpooler();
}

TEST(Spoolhelp, InstallStartsTheServiceAndRemoveStopsIt) {
    orvia::testing::useFreshSysroot();
    EXPECT_EQ(run({"-install"}), 0);
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenService(manager, kService, SERVICE_ALL_ACCESS);
    ASSERT_NE(service, nullptr);
    SERVICE_STATUS status{};
    ASSERT_TRUE(QueryServiceStatus(service, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
    EXPECT_EQ(status.dwControlsAccepted, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN);
    ASSERT_TRUE(pipeUp());
    EXPECT_EQ(ask("Somebody"), padded("Somebody"));
    // Shutdown leaves it running; a second install fails at the creation.
    EXPECT_TRUE(ControlService(service, SERVICE_CONTROL_SHUTDOWN, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
    EXPECT_EQ(run({"-install"}), 255); // exit code -1
    // The service is one process: starting it again is refused.
    EXPECT_FALSE(StartService(service, 0, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_ALREADY_RUNNING));
    // Removing it stops it (its pending connect ends) and deletes it.
    EXPECT_EQ(run({"/remove"}), 0);
    ASSERT_TRUE(QueryServiceStatus(service, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    CloseServiceHandle(service);
    EXPECT_EQ(OpenService(manager, kService, SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_FALSE(WaitNamedPipe(kPipe, 100));
    EXPECT_EQ(run({"-remove"}), 255);
    // Arguments that name nothing end the program at once.
    EXPECT_EQ(run({"-other", "plain"}), 0);
    CloseServiceHandle(manager);
}

} // namespace
