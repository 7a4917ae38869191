/*
 * Builds the spooler and registry state that address checker tests start from and reads back what
 * is stored afterwards. Drivers, ports and printers go in through spooler calls, while host and
 * MAC values are written straight into the port's registry key, the same key portValue reads. The
 * driver and port must exist before a printer that names them is added. LanSuite holds its LAN in
 * static members so that the tests of a suite share it. ManagerWindow counts notices in a static
 * counter, which its window procedure raises while waitForNotice serves the message queue.
 */
#include "check_fixture.h"

#include "devicelink/include/push_records.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"
#include "platform/window/window.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace addrchecktest {

namespace {
void setText(HKEY root, const std::string& path, const char* value, const std::string& text) {
    HKEY key = nullptr;
    // A failed ASSERT in a helper leaves only that helper: the test is marked failed, but the
    // caller carries on.
    ASSERT_EQ(
        RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // The size includes the terminating null, as REG_SZ data requires: "abc" is stored as 4 bytes.
    RegSetValueEx(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  DWORD(text.size() + 1));
    RegCloseKey(key);
}
} // namespace

// The flag is cleared first because it is static: a suite that returns early without root must not
// inherit a true from the suite before it.
void LanSuite::startLan(const char* prefix, const std::vector<setuptest::LanDevice>& devices) {
    s_ready = false;
    if (geteuid() != 0) {
        return;
    }
    s_lan = std::make_unique<setuptest::DeviceLan>(prefix);
    s_ready = s_lan->usable();
    // After the first device that cannot be added, the && keeps s_ready false and add is not
    // called for the rest.
    for (const setuptest::LanDevice& d : devices) {
        s_ready = s_ready && s_lan->add(d);
    }
    s_ready = s_ready && s_lan->ready();
}

void LanSuite::SetUp() {
    // This must come before the assertion, whose failure text reads s_lan, and startLan makes no
    // s_lan without root.
    if (geteuid() != 0) {
        GTEST_SKIP() << "network namespaces need root";
    }
    ASSERT_TRUE(s_ready) << "the LAN of devices is not there: " << s_lan->failure();
}

void installSuiteDriver() {
    const std::string entry = "Software\\Arventa\\Orvia\\Device List\\QV-MRW310";
    setText(HKEY_LOCAL_MACHINE, entry, "Driver Name", kDriver);
    setText(HKEY_LOCAL_MACHINE, entry, "Search Name", "QV-MRW310");
    installDriver(kDriver);
}

// The files are written into the driver directory first, because AddPrinterDriver expects them
// there. Their contents are just their own names.
void installDriver(const std::string& name) {
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder,
                              &needed);
    for (const char* f : {"qvmrw.so", "qvmrw.dat"}) {
        std::ofstream(fs::path(folder) / f) << f;
    }
    char driverFile[] = "qvmrw.so";
    char dataFile[] = "qvmrw.dat";
    DRIVER_INFO_3A d{};
    d.pName = const_cast<LPSTR>(name.c_str());
    d.pDriverPath = driverFile;
    d.pConfigFile = driverFile;
    d.pDataFile = dataFile;
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
}

void addUsbPort(const std::string& port) {
    PORT_INFO_1A info{const_cast<LPSTR>(port.c_str())};
    ASSERT_TRUE(AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&info),
                          const_cast<LPSTR>(orvia::spool::kUsbPortMonitor)));
}

void addPort(const std::string& port, const std::string& host, const char* mac) {
    PORT_INFO_1A info{const_cast<LPSTR>(port.c_str())};
    ASSERT_TRUE(AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&info),
                          const_cast<LPSTR>(orvia::spool::kTcpPortMonitor)));
    const std::string key = orvia::spool::portKey(orvia::spool::kTcpPortMonitor, port);
    setText(HKEY_LOCAL_MACHINE, key, "HostName", host);
    if (mac) {
        setText(HKEY_LOCAL_MACHINE, key, "Orv MACAddress", mac);
    }
}

void addPrinter(const std::string& name, const std::string& port, const std::string& driver) {
    PRINTER_INFO_2A p{};
    p.pPrinterName = const_cast<LPSTR>(name.c_str());
    p.pPortName = const_cast<LPSTR>(port.c_str());
    p.pDriverName = const_cast<LPSTR>(driver.c_str());
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
    ASSERT_NE(h, nullptr) << name;
    // AddPrinter returns an open handle. Closing it frees the handle and leaves the printer
    // installed.
    ClosePrinter(h);
}

std::string portValue(const std::string& port, const char* value) {
    HKEY key = nullptr;
    const std::string path = orvia::spool::portKey(orvia::spool::kTcpPortMonitor, port);
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return "<no key>";
    }
    char text[256] = {};
    // One byte less than the zeroed buffer, so the last byte stays null and the string ends even
    // if the stored data has no terminator.
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const bool read = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text),
                                      &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return read ? std::string(text) : "<none>";
}

LRESULT CALLBACK ManagerWindow::proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == orvia::devlink::WM_LPDMANAGER_DRVCHANGE) {
        ++s_notices;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

ManagerWindow::ManagerWindow() {
    // The counter outlives the window, so each new window starts it again. Two windows alive at
    // once would share one count.
    s_notices = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = orvia::devlink::kManagerWindowClass;
    RegisterClass(&wc);
    m_hwnd = CreateWindowEx(0, orvia::devlink::kManagerWindowClass, "", 0, 0, 0, 10, 10, nullptr,
                            nullptr, nullptr, nullptr);
    orvia::window::acceptRemoteMessage(m_hwnd, orvia::devlink::WM_LPDMANAGER_DRVCHANGE);
}

ManagerWindow::~ManagerWindow() {
    if (m_hwnd) {
        DestroyWindow(m_hwnd);
    }
}

// Call it on the thread that made the window, since PeekMessage sees only the calling thread's
// messages. The count is not reset, so once a notice has come, later calls return true at once.
// With 0 milliseconds the queue is not served and only the present count decides.
bool ManagerWindow::waitForNotice(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (s_notices == 0 && std::chrono::steady_clock::now() < end) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&m);
        }
        // The pause keeps the loop from spinning, and can carry the wait about 20 ms past the
        // limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return s_notices > 0;
}

} // namespace addrchecktest
