// The status monitor starter with a stand-in monitor that records its arguments.
#include "driver/statcall64/statcall.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace orvia::statcall {
namespace {

namespace fs = std::filesystem;

// Each test starts from a fresh system root in which the recorder program is registered as the
// monitor of "Orvia". A test fills a request, calls the starter and reads back through recorded()
// what the started process received. The tests compare whole argument lists, so joining in the
// starter and splitting in the child are checked together.
class Starter : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path root = orvia::testing::useFreshSysroot();
        program = root / "monitor" / "statwatch";
        fs::create_directories(program.parent_path());
        fs::copy_file(ORVIA_ARGV_RECORDER, program);
        record = root / "arguments.txt";
        // Set before any start, because the child inherits this environment and the recorder gives
        // up without the variable.
        setenv("STATCALL_RECORD", record.c_str(), 1);
        registerMonitor("Orvia", program.string());
    }

    void registerMonitor(const std::string& vendor, const std::string& path) {
        HKEY key = nullptr;
        const std::string name = "SOFTWARE\\Wow6432Node\\" + vendor + "\\Device Monitor";
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size counts the terminating zero, as a REG_SZ value is stored with it.
        RegSetValueEx(key, "Program", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                      DWORD(path.size() + 1));
        RegCloseKey(key);
    }

    // The request starts zeroed and the copies stop one byte short of the field, so an address or
    // port of any length stays terminated. Driver and model are always filled; a test that needs
    // others overwrites them.
    static STATUSMONREQUEST request(DWORD kind, const std::string& ip, const std::string& port) {
        STATUSMONREQUEST r{};
        std::strcpy(r.keyName, "Orvia");
        std::strcpy(r.model, "MF 4250");
        std::strcpy(r.driver, "Orvia MF4250");
        std::strncpy(r.ipAddress, ip.c_str(), sizeof r.ipAddress - 1);
        std::strncpy(r.port, port.c_str(), sizeof r.port - 1);
        r.interfaceKind = kind;
        return r;
    }

    // The monitor's arguments, once it has written them (it runs on its own).
    std::vector<std::string> recorded() {
        // The starter does not wait for its child, so the file is polled for up to 60 seconds. The
        // recorder renames a finished file into place, so once it exists it is complete. After a
        // timeout the result is empty.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(record) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // Removed so that the next start in the same test cannot be answered with the arguments of
        // the one before.
        fs::remove(record);
        return lines;
    }

    fs::path program, record;
};

TEST_F(Starter, RequestsAnswerAsTheRulesSay) {
    struct Row {
        DWORD kind;
        const char* ip;
        const char* port;
        int answer;
    };
    // The rows sit on the edges of the rules: seven characters of address against six, a parallel
    // port given and left out, and kind 4, which is refused although address and port are both
    // filled.
    const Row rows[] = {
        {1, "1.2.3.4", "", kStarted},
        {1, "1.2.34", "", kRequestIncomplete},
        {1, "", "", kRequestIncomplete},
        {2, "", "LPT1:", kStarted},
        {2, "", "", kRequestIncomplete},
        {3, "", "USB001", kStarted},
        {4, "1.2.3.4", "USB001", kRequestIncomplete},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.kind << " " << r.ip << " " << r.port);
        STATUSMONREQUEST q = request(r.kind, r.ip, r.port);
        EXPECT_EQ(CallStatusmonitor(&q), r.answer);
        if (r.answer == kStarted)
            EXPECT_FALSE(recorded().empty());
    }
}

TEST_F(Starter, TheMonitorGetsOneArgumentPerOption) {
    STATUSMONREQUEST q = request(1, "192.168.10.20", "");
    ASSERT_EQ(CallStatusmonitor(&q), kStarted);
    EXPECT_EQ(recorded(),
              (std::vector<std::string>{"-MODELMF 4250", "-IFSNMP", "-IP192.168.10.20"}));
    q = request(3, "", "USB001");
    ASSERT_EQ(CallStatusmonitor(&q), kStarted);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"-MODELMF 4250", "-IFUSB", "-DRVOrvia MF4250",
                                                    "-PORTUSB001"}));
}

TEST_F(Starter, QuotesInNamesStayInsideTheirArgument) {
    STATUSMONREQUEST q = request(2, "", "LPT1:\" -IP\"10.0.0.1");
    // Both texts carry quotes and something that looks like an option. Each must come back as one
    // line, so the list still has four entries and no "-WAKEUP" or "-IP" stands alone.
    std::strcpy(q.model, "Evil\" -WAKEUP \"x");
    ASSERT_EQ(CallStatusmonitor(&q), kStarted);
    EXPECT_EQ(recorded(),
              (std::vector<std::string>{"-MODELEvil\" -WAKEUP \"x", "-IFLPT", "-DRVOrvia MF4250",
                                        "-PORTLPT1:\" -IP\"10.0.0.1"}));
}

TEST_F(Starter, AMissingMonitorIsNotInstalled) {
    STATUSMONREQUEST q = request(1, "1.2.3.4", "");
    std::strcpy(q.keyName, "Nobody");
    EXPECT_EQ(CallStatusmonitor(&q), kNotInstalled);
    std::strcpy(q.keyName, "Orvia");
    // The registry entry remains but its file is gone, so this answer comes from the failed
    // process start and not from the lookup as above.
    fs::remove(program);
    EXPECT_EQ(CallStatusmonitor(&q), kNotInstalled);
    q.keyName[0] = '\0';
    EXPECT_EQ(CallStatusmonitor(&q), kRequestIncomplete);
    // A key name cannot reach another vendor's key.
    std::strcpy(q.keyName, "Orvia\\..\\Other");
    EXPECT_EQ(CallStatusmonitor(&q), kRequestIncomplete);
}

TEST_F(Starter, FieldsWithoutTerminatorAndOverlongCommandsAreRefusedNotOverrun) {
    STATUSMONREQUEST q = request(3, "", "USB001");
    // The model gives 256 characters and the port 384, 640 together, so the command line passes
    // 511 and is refused.
    std::memset(q.model, 'M', sizeof q.model); // no terminator in the field
    std::memset(q.port, 'P', sizeof q.port);   // together far above the command line's room
    EXPECT_EQ(CallStatusmonitor(&q), kRequestIncomplete);
    std::memset(q.port, 0, sizeof q.port);
    std::strcpy(q.port, "USB001");
    // The rest of the field still holds 'M' after the zero at 100, which shows that reading stops
    // at the first terminator.
    std::memset(q.model, 'M', 100);
    q.model[100] = '\0';
    EXPECT_EQ(CallStatusmonitor(&q), kStarted);
    EXPECT_EQ(recorded().at(0), "-MODEL" + std::string(100, 'M'));
}

TEST_F(Starter, RunProgramSplitsItsArgumentsWithoutAShell) {
    // Quotes may open in the middle of an argument: they keep the blanks and the semicolon inside
    // the first one and vanish from the result.
    EXPECT_EQ(RunProgram(program.c_str(), "-MODEL\"A; rm -rf x\" -IF\"SNMP\""), kStarted);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"-MODELA; rm -rf x", "-IFSNMP"}));
    EXPECT_EQ(RunProgram((program.string() + ".missing").c_str(), ""), kNotInstalled);
}

} // namespace
} // namespace orvia::statcall
