// The address checker's world for tests: a fresh sysroot with the suite's Device List entry,
// a driver, network ports with their stored addresses and MAC addresses, printers on them, and
// a window standing for the LAN manager's that records the port-change notice. The devices
// are net-snmp agents on a LAN of namespaces (setuptest::DeviceLan).
#pragma once

#include "device_lan.h"

#include "platform/window/window.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace addrchecktest {

inline constexpr const char* kDriver = "Arventa QV-MRW310 Series";
inline constexpr const char* kDescription = "Arventa QV-MRW310";

// The Device List entry and the driver every test uses.
void installSuiteDriver();
void installDriver(const std::string& name);
void addUsbPort(const std::string& port);
// A TCP/IP port with HostName and, unless mac is null, "Orv MACAddress".
void addPort(const std::string& port, const std::string& host, const char* mac);
void addPrinter(const std::string& name, const std::string& port,
                const std::string& driver = kDriver);
std::string portValue(const std::string& port, const char* value);

// A test suite whose devices are agents on one LAN, made once for the suite by its
// SetUpTestSuite through startLan. Needs root: without it every test skips.
class LanSuite : public ::testing::Test {
protected:
    static void startLan(const char* prefix, const std::vector<setuptest::LanDevice>& devices);
    static void TearDownTestSuite() { s_lan.reset(); }
    // Skips without root; fails when the LAN is not ready.
    void SetUp() override;

    static inline std::unique_ptr<setuptest::DeviceLan> s_lan;
    static inline bool s_ready = false;
};

// A top-level window of the LAN manager's class that counts the port-change notices.
class ManagerWindow {
public:
    ManagerWindow();
    ~ManagerWindow();
    // Serves this thread's messages until a notice came or the time is up.
    bool waitForNotice(int milliseconds);
    int notices() const { return s_notices; }

private:
    static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM);
    HWND m_hwnd{};
    static inline std::atomic<int> s_notices{0};
};

} // namespace addrchecktest
