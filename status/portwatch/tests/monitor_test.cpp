// The monitor driven the way the spooler drives it, in front of a port monitor of the test's own
// whose device answers what the test sets.
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"
#include "status/portwatch/device_check.h"
#include "status/portwatch/monitor.h"
#include "status/portwatch/port_entry.h"
#include "status/portwatch/tests/portwatch_fixture.h"

#include "platform/base/profile.h"
#include "platform/base/timing.h"

#include <cstring>
#include <mutex>

using namespace portwatchtest;
using namespace orvia::portwatch;
namespace fs = std::filesystem;

namespace {

constexpr const char* kMonitorRoot = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Mon";

// The port monitor the language monitor passes the job to.
struct FakePort {
    static inline std::mutex lock;
    static inline Bytes answer;
    static inline bool failOpen = false;
    static inline int written = 0;
    static inline int queries = 0;

    static BOOL openPort(LPSTR, HANDLE* h) {
        if (failOpen) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        *h = reinterpret_cast<HANDLE>(0x1234);
        return TRUE;
    }
    static BOOL startDoc(HANDLE, LPSTR, DWORD, DWORD, LPBYTE) { return TRUE; }
    static BOOL write(HANDLE, LPBYTE, DWORD size, LPDWORD n) {
        written += int(size);
        *n = size;
        return TRUE;
    }
    static BOOL read(HANDLE, LPBYTE, DWORD, LPDWORD n) {
        *n = 0;
        return TRUE;
    }
    static BOOL endDoc(HANDLE) { return TRUE; }
    static BOOL close(HANDLE) { return TRUE; }
    static BOOL query(HANDLE, DWORD control, LPSTR, LPSTR, DWORD, LPSTR out, DWORD size,
                      LPDWORD n) {
        std::lock_guard guard(lock);
        ++queries;
        *n = 0;
        if (control != IOCTL_PAR_QUERY_DEVICE_ID || answer.empty()) {
            return FALSE;
        }
        *n = std::min<DWORD>(size, DWORD(answer.size()));
        std::memcpy(out, answer.data(), *n);
        return TRUE;
    }
    static void answerWith(const std::string& id) {
        std::lock_guard guard(lock);
        answer = answerOf(id);
    }
    static MONITOR table() {
        MONITOR m{};
        m.pfnOpenPort = openPort;
        m.pfnStartDocPort = startDoc;
        m.pfnWritePort = write;
        m.pfnReadPort = read;
        m.pfnEndDocPort = endDoc;
        m.pfnClosePort = close;
        m.pfnGetPrinterDataFromPort = query;
        return m;
    }
};

DWORD storedReadCycle() {
    HKEY k = nullptr;
    DWORD value = 0, size = sizeof value, type = 0;
    RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMonitorRoot, 0, KEY_READ, &k);
    LONG r =
        RegQueryValueEx(k, "ReadCycle", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? value : 0;
}

// The status thread reads on its own: wait for what it sets.
bool waitStatus(DWORD expected) {
    for (int i = 0; i < 250 && printerStatus() != expected; ++i) {
        Sleep(20);
    }
    return printerStatus() == expected;
}

bool mappingExists() {
    HANDLE m = OpenFileMapping(FILE_MAP_READ, FALSE, "MonUSB001");
    if (m) {
        CloseHandle(m);
    }
    return m != nullptr;
}

TEST(PortwatchCheck, DeviceIds) {
    struct Case {
        const char* id;
        bool model, maker;
        const char* name;
    } cases[] = {
        {"MFG:Arventa;MDL:QV-MRSZ4T;", true, true, "Arventa QV-MRSZ4T"},
        {"MANUFACTURER:Arventa Inc;MODEL:QV-MRSZ4T-2", true, true, "Arventa Inc QV-MRSZ4T-2"},
        {"MFG:Arventa;MDL:QV-MRSZ3T;", false, true, ""},
        {"MFG:arventa;MDL:QV-MRSZ4T;", true, false, ""},
        {"CMD:MDL:QV-MRSZ4T;MFG:Arventa", false, true, ""}, // "CMD:" is the key there
        {"", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        DeviceIdentity d = checkDeviceId(c.id);
        EXPECT_EQ(d.model, c.model);
        EXPECT_EQ(d.manufacturer, c.maker);
        if (d.expected()) {
            EXPECT_EQ(d.name(), c.name);
        }
    }
}

TEST(PortwatchCheck, StatusTable) {
    struct Case {
        WORD code;
        DWORD bits;
        bool error;
    } cases[] = {
        {901, 0, false},
        {40001, 0, false},
        {50130, 0x00100082, true},
        {64013, 0x00100082, true},
        {40401, 0x00500080, true},
        {63020, 0x00140080, true},
        {10104, 0x00140000, false},
        {42836, 0x00100088, true},
        {15031, 0x00100880, true},
        {12311, 0x00000090, true},
        {12313, 0x00000080, true},
        {1234, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto m = mapStatusCode(c.code);
        EXPECT_EQ(m.bits, c.bits);
        EXPECT_EQ(m.error, c.error);
    }
}

class Portwatch : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        addPrinterWithMonitor("Mon", "USB Monitor");
        m_folder = deviceMonitorFolder();
        FakePort::failOpen = false;
        FakePort::answerWith(deviceId(63256));
    }
    fs::path notice() const { return m_folder / "statwatch.err"; }
    // Reads now, as the status thread does every cycle.
    void read(HANDLE port) { statusRead(*static_cast<PortEntry*>(port)); }

    fs::path m_folder;
    MONITOR m_lm{};
    MONITOR m_pm = FakePort::table();
};

TEST_F(Portwatch, InitializeAndReadCycle) {
    EXPECT_FALSE(InitializeMonitorEx(nullptr, &m_lm));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(InitializeMonitorEx(const_cast<LPSTR>(""), &m_lm));
    EXPECT_FALSE(InitializeMonitorEx(const_cast<LPSTR>(kMonitorRoot), nullptr));

    ASSERT_TRUE(InitializeMonitorEx(const_cast<LPSTR>(kMonitorRoot), &m_lm));
    EXPECT_EQ(storedReadCycle(), 2000u); // created
    EXPECT_EQ(readCycle(), 2000u);
    EXPECT_TRUE(m_lm.pfnOpenPortEx && m_lm.pfnStartDocPort && m_lm.pfnWritePort &&
                m_lm.pfnReadPort && m_lm.pfnEndDocPort && m_lm.pfnClosePort &&
                m_lm.pfnGetPrinterDataFromPort);
    EXPECT_FALSE(m_lm.pfnEnumPorts || m_lm.pfnOpenPort || m_lm.pfnAddPort ||
                 m_lm.pfnConfigurePort || m_lm.pfnDeletePort || m_lm.pfnSetPortTimeOuts);

    for (auto [stored, used] : {std::pair{500u, 2000u}, std::pair{3500u, 3500u}}) {
        HKEY k = nullptr;
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMonitorRoot, 0, KEY_ALL_ACCESS, &k);
        DWORD v = stored;
        RegSetValueEx(k, "ReadCycle", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
        RegCloseKey(k);
        ASSERT_TRUE(InitializeMonitorEx(const_cast<LPSTR>(kMonitorRoot), &m_lm));
        EXPECT_EQ(readCycle(), used);
        EXPECT_EQ(storedReadCycle(), stored); // never rewritten
    }
}

TEST_F(Portwatch, OpeningPorts) {
    ASSERT_TRUE(InitializeMonitorEx(const_cast<LPSTR>(kMonitorRoot), &m_lm));
    HANDLE h = nullptr;
    MONITOR lacking = m_pm;
    lacking.pfnReadPort = nullptr;
    EXPECT_FALSE(
        m_lm.pfnOpenPortEx(const_cast<LPSTR>("USB001"), const_cast<LPSTR>("Office"), &h, &lacking));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINT_MONITOR));

    FakePort::failOpen = true;
    EXPECT_FALSE(
        m_lm.pfnOpenPortEx(const_cast<LPSTR>("USB001"), const_cast<LPSTR>("Office"), &h, &m_pm));
    FakePort::failOpen = false;
    ASSERT_TRUE(
        m_lm.pfnOpenPortEx(const_cast<LPSTR>("USB001"), const_cast<LPSTR>("Office"), &h, &m_pm));
    HANDLE second = nullptr;
    EXPECT_FALSE(m_lm.pfnOpenPortEx(const_cast<LPSTR>("usb001"), const_cast<LPSTR>("Office"),
                                    &second, &m_pm));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
    // A handle that is no entry is refused.
    int bogus = 0;
    EXPECT_FALSE(m_lm.pfnEndDocPort(&bogus));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(m_lm.pfnClosePort(h));
    EXPECT_TRUE(
        m_lm.pfnOpenPortEx(const_cast<LPSTR>("USB001"), const_cast<LPSTR>("Office"), &h, &m_pm));
    EXPECT_TRUE(m_lm.pfnClosePort(h));
}

TEST_F(Portwatch, StatusReachesPrinterMappingAndNotice) {
    ASSERT_TRUE(InitializeMonitorEx(const_cast<LPSTR>(kMonitorRoot), &m_lm));
    HANDLE h = nullptr;
    ASSERT_TRUE(
        m_lm.pfnOpenPortEx(const_cast<LPSTR>("USB001"), const_cast<LPSTR>("Office"), &h, &m_pm));
    // Before the first job: no read, no mapping.
    char out[4];
    DWORD n = 0;
    EXPECT_FALSE(mappingExists());

    FakePort::answerWith(deviceId(50130));
    DOC_INFO_1A doc{const_cast<LPSTR>("doc"), nullptr, const_cast<LPSTR>("RAW")};
    ASSERT_TRUE(
        m_lm.pfnStartDocPort(h, const_cast<LPSTR>("Office"), 7, 1, reinterpret_cast<LPBYTE>(&doc)));
    // The thread's first read came with the job's start.
    EXPECT_EQ(printerStatus(), 0x00100082u);
    ASSERT_TRUE(fs::exists(notice()));
    EXPECT_TRUE(mappingExists());
    auto status = orvia::portstatus::readPrinterStatus("Office");
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, orvia::portstatus::statusContent(answerOf(deviceId(50130))));
    char value[64];
    GetPrivateProfileString("DEVICE", "MODELNAME", "", value, sizeof value,
                            notice().string().c_str());
    EXPECT_STREQ(value, "Arventa QV-MRSZ4T");

    // The same code again changes nothing.
    fs::remove(notice());
    read(h);
    EXPECT_FALSE(fs::exists(notice()));
    // A successful write clears the printer's status; the next read of the error sets it and
    // gives the notice again.
    DWORD written = 0;
    BYTE data[16]{};
    ASSERT_TRUE(m_lm.pfnWritePort(h, data, sizeof data, &written));
    EXPECT_EQ(written, DWORD(sizeof data));
    EXPECT_EQ(printerStatus(), 0u);
    read(h);
    EXPECT_EQ(printerStatus(), 0x00100082u);
    EXPECT_TRUE(fs::exists(notice()));

    // No toner without an error: no notice.
    fs::remove(notice());
    FakePort::answerWith(deviceId(10104));
    read(h);
    EXPECT_EQ(printerStatus(), 0x00140000u);
    EXPECT_FALSE(fs::exists(notice()));

    // Another model of the same maker: nothing published, the printer's status left alone.
    FakePort::answerWith(deviceId(50130, "QV-MRSZ3T"));
    read(h);
    EXPECT_EQ(printerStatus(), 0x00140000u);
    EXPECT_FALSE(mappingExists());
    EXPECT_FALSE(fs::exists(notice()));

    // Without "FL1;" the ID is published raw; its code comes from the raw text (0x2778 = 10104).
    std::string raw = "MFG:Arventa;MDL:QV-MRSZ4T;VSTATUS:" + std::string(21, 'a') + "\x27\x78zz";
    FakePort::answerWith(raw);
    read(h);
    status = orvia::portstatus::readPrinterStatus("Office");
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, answerOf(raw));
    EXPECT_EQ(printerStatus(), 0x00140000u);

    // The device stops answering: the mapping goes and the status is the no-answer one.
    {
        std::lock_guard guard(FakePort::lock);
        FakePort::answer.clear();
    }
    read(h);
    EXPECT_FALSE(mappingExists());
    EXPECT_EQ(printerStatus(), 0u);

    EXPECT_TRUE(m_lm.pfnEndDocPort(h));
    // Between jobs the thread reads by itself; a "Printer Status" request makes it read at once.
    FakePort::answerWith(deviceId(40401));
    EXPECT_FALSE(m_lm.pfnGetPrinterDataFromPort(h, 0, const_cast<LPSTR>("Printer Status"), nullptr,
                                                0, out, sizeof out, &n));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(waitStatus(0x00500080u));
    EXPECT_TRUE(mappingExists());

    // Closing the port ends the thread: status back to 0, mapping gone.
    EXPECT_TRUE(m_lm.pfnClosePort(h));
    EXPECT_FALSE(mappingExists());
    EXPECT_EQ(printerStatus(), 0u);
}

// A request for the printer's status before its first job starts the port's watch: the device
// is read before the request returns and read on between jobs; a job still takes the port from
// the thread. Ports that are not watched, and control ids, still need the job's document.
TEST_F(Portwatch, AStatusRequestBeforeTheFirstJobStartsTheWatch) {
    ASSERT_TRUE(InitializeMonitorEx(const_cast<LPSTR>(kMonitorRoot), &m_lm));
    char out[4];
    DWORD n = 0;
    auto askStatus = [&](HANDLE h) {
        SetLastError(0);
        EXPECT_FALSE(m_lm.pfnGetPrinterDataFromPort(h, 0, const_cast<LPSTR>("Printer Status"),
                                                    nullptr, 0, out, sizeof out, &n));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    };

    HANDLE file = nullptr;
    ASSERT_TRUE(
        m_lm.pfnOpenPortEx(const_cast<LPSTR>("FILE:"), const_cast<LPSTR>("Office"), &file, &m_pm));
    const int before = FakePort::queries;
    askStatus(file);
    EXPECT_EQ(FakePort::queries, before);
    EXPECT_TRUE(m_lm.pfnClosePort(file));

    HANDLE h = nullptr;
    ASSERT_TRUE(
        m_lm.pfnOpenPortEx(const_cast<LPSTR>("USB001"), const_cast<LPSTR>("Office"), &h, &m_pm));
    EXPECT_FALSE(m_lm.pfnGetPrinterDataFromPort(h, 5, nullptr, nullptr, 0, out, sizeof out, &n));
    FakePort::answerWith(deviceId(12111));
    askStatus(h);
    EXPECT_TRUE(mappingExists());
    EXPECT_EQ(printerStatus(), 0x00000090u);
    auto status = orvia::portstatus::readPrinterStatus("Office");
    ASSERT_TRUE(status);
    EXPECT_EQ(orvia::portstatus::statusCode(*status), WORD(12111));

    // The thread reads by itself: the paper is loaded again.
    FakePort::answerWith(deviceId(63256));
    EXPECT_TRUE(waitStatus(0));

    // A job: written through the job's document, and the device read again at its end.
    DOC_INFO_1A doc{const_cast<LPSTR>("doc"), nullptr, const_cast<LPSTR>("RAW")};
    ASSERT_TRUE(
        m_lm.pfnStartDocPort(h, const_cast<LPSTR>("Office"), 9, 1, reinterpret_cast<LPBYTE>(&doc)));
    BYTE data[32]{};
    DWORD written = 0;
    const int sent = FakePort::written;
    ASSERT_TRUE(m_lm.pfnWritePort(h, data, sizeof data, &written));
    EXPECT_EQ(FakePort::written - sent, int(sizeof data));
    FakePort::answerWith(deviceId(42632));
    EXPECT_TRUE(m_lm.pfnEndDocPort(h));
    EXPECT_TRUE(waitStatus(0x00100088u));

    EXPECT_TRUE(m_lm.pfnClosePort(h));
    EXPECT_FALSE(mappingExists());
    EXPECT_EQ(printerStatus(), 0u);
}

} // namespace
