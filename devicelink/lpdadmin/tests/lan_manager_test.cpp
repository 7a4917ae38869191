// lpdadmin with devsim as the LAN device: the PC's registration (the record's bytes), the
// re-registration on the device's address notice, the release at the stop, and devsim
// pushing a fax and a scan through pushserve. The neighbours' senders and a linkhost window
// of this process play the programs around lpdadmin; the address checker is the real one, and
// the device it asks is an SNMP agent of its own. With root the whole test runs in a network
// namespace of its own, so its loopback (the agent's port 161, devsim's and pushserve's ports)
// meets no program of the machine.
#include "common/OrvCfgInfo.h"
#include "devicelink/include/push_records.h"
#include "devicelink/testing/linkhost_window.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/base/handles.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"
#include "platform/spool/names.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "setup/mibfinder/tests/device_lan.h"
#include "status/mibwire/tests/lan.h"
#include "tools/devsim/tests/devsim_child.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace orvia::devlink;
using orvia::devlink::testing::LinkhostWindow;
using orvia::testing::ChildProcess;
using Bytes = std::vector<BYTE>;

namespace {

void setUserDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\LpdManager", 0, nullptr, 0,
                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

Bytes hexBytes(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(BYTE(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// The test's own network: a namespace with only its loopback, joined by the test's thread so
// that every program it starts runs there. Without root there is none and the test runs on
// the machine's loopback.
class OwnNetwork {
public:
    OwnNetwork() {
        if (geteuid() != 0) {
            return;
        }
        m_lan = std::make_unique<orvia::mibwire::testing::Lan>("orvlpd");
        if (!m_lan->addNamespace("pc")) {
            return;
        }
        m_inside = std::make_unique<setuptest::ThreadInNamespace>(m_lan->ns("pc"));
    }
    ~OwnNetwork() {
        m_inside.reset(); // back to the machine's network before the namespace goes
        m_lan.reset();
    }
    bool joined() const { return m_inside && m_inside->entered(); }

private:
    std::unique_ptr<orvia::mibwire::testing::Lan> m_lan;
    std::unique_ptr<setuptest::ThreadInNamespace> m_inside;
};

// The LAN printer's device as the address checker asks it: an snmpsim agent on 127.0.0.1:161
// of the test's own network that answers as that model with the MAC stored with the port, so
// that a run checks the port, finds it right and ends without a search. Each run asks the
// description once; the agent's log counts the runs. Only in the test's own network (never on
// the machine's port 161, where the machine's own agent may answer); without it the runs are
// not counted.
class CheckedDevice {
public:
    static constexpr const char* kMac = "02:00:5e:7f:00:01";
    explicit CheckedDevice(bool ownNetwork) {
        char folder[] = "/tmp/orvia-snmpsim-XXXXXX";
        if (!ownNetwork || mkdtemp(folder) == nullptr) {
            return;
        }
        m_state = folder;
        const fs::path data = m_state / "data" / "xulxwr";
        fs::create_directories(data);
        fs::create_directories(m_state / "cache");
        for (const fs::path& p : {m_state, m_state / "data", data, m_state / "cache"}) {
            fs::permissions(p, fs::perms::all);
        }
        std::ofstream(data / "1.3.6.1.6.1.1.0.snmprec")
            << "1.3.6.1.2.1.1.5.0|4|OFFICE-MF\n"
               "1.3.6.1.2.1.2.2.1.6.1|4x|02005e7f0001\n"
               "1.3.6.1.2.1.25.3.2.1.3|4|Orvalis MF4250\n"
               "1.3.6.1.2.1.43.5.1.1.1.1|2|1\n";
        m_agent = std::make_unique<ChildProcess>(
            "snmpsimd",
            std::vector<std::string>{"--v2c-arch", "--data-dir=" + (m_state / "data").string(),
                                     "--cache-dir=" + (m_state / "cache").string(),
                                     "--agent-udpv4-endpoint=127.0.0.1:161",
                                     "--process-user=nobody", "--process-group=nogroup"},
            orvia::testing::ChildOptions{{}, m_state / "agent.log", {}});
        m_ready = m_agent->waitForOutput("Listening at UDP/IPv4 endpoint 127.0.0.1:161", 30s);
    }
    ~CheckedDevice() {
        m_agent.reset();
        if (!m_state.empty()) {
            fs::remove_all(m_state);
        }
    }
    bool ready() const { return m_ready; }
    // The runs that asked so far.
    int runs() const {
        const std::string log = m_agent ? m_agent->output() : std::string();
        int count = 0;
        for (std::size_t at = log.find(kAsked); at != std::string::npos;
             at = log.find(kAsked, at + 1)) {
            ++count;
        }
        return count;
    }
    // Waits until at least `count` runs asked.
    bool waitForRuns(int count) const {
        for (int i = 0; i < 600 && runs() < count; ++i) {
            std::this_thread::sleep_for(50ms);
        }
        return runs() >= count;
    }

private:
    static constexpr const char* kAsked = "Request var-binds: 1.3.6.1.2.1.25.3.2.1.3=";
    fs::path m_state;
    std::unique_ptr<ChildProcess> m_agent;
    bool m_ready = false;
};

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

std::string lastWord(const std::string& line) {
    return line.substr(line.rfind(' ') + 1);
}

class LanManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orvia::testing::useFreshSysroot();
        s_network = new OwnNetwork;
        s_device = new CheckedDevice(s_network->joined());

        s_devsim = new orvia::devsim::testing::DevsimChild({"--udp", "0"});
        auto udp = s_devsim->waitForLine("udp ");
        if (!udp || !s_devsim->waitForLine("ready")) {
            return;
        }
        s_listen = orvia::testing::freeLoopbackPort();
        const std::string machine = "Software\\Arventa\\Orvalis";
        orvia::devlink::testing::setMachineNumber(machine, "PUSHSERVE PORT",
                                                  DWORD(std::stoi(udp->substr(4))));
        orvia::devlink::testing::setMachineNumber(machine, "PUSHSERVE LISTEN PORT",
                                                  DWORD(s_listen));
        orvia::devlink::testing::installModel();
        orvia::devlink::testing::installLanPrinter("127.0.0.1", 9100);
        // What the address checker needs to recognise the LAN printer's device; without the
        // agent it sees no printer of its models and asks nobody.
        if (s_device->ready()) {
            orvia::devlink::testing::setMachineText("Software\\Arventa\\Orvia\\Device List\\MF4250",
                                                    "Search Name", "MF4250");
            orvia::devlink::testing::setMachineText(
                orvia::spool::portKey(orvia::spool::kTcpPortMonitor, "IP_127.0.0.1"),
                "Orv MACAddress", CheckedDevice::kMac);
        }
        COrvCfgInfo().SetListUpPcName("OFFICE-PC-NUMBER-17");
        setUserDword("Lease Time", 300);
        setUserDword("Group Id Used", 1);
        setUserDword("Group ID", 0x1207);
        setUserDword("First Lease Time", 600);
        s_devsim->control("push-port " + std::to_string(s_listen));
        s_linkhost = new LinkhostWindow;
        s_dataEvent = CreateEvent(nullptr, TRUE, FALSE, kManagerDataEvent);
        // As on a machine without a display: a hidden program runs offscreen there.
        s_lpdadmin = new ChildProcess("lpdadmin", {},
                                      {{"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}, {}, {}});
        s_ready = s_lpdadmin->waitFor("ready", 20s).has_value();
    }
    static void TearDownTestSuite() {
        delete s_lpdadmin;
        orvia::testing::runProgram(
            {(orvia::testing::binDirectory() / "pushserve").string(), "-remove"});
        delete s_devsim;
        delete s_linkhost;
        delete s_device;
        delete s_network;
        CloseHandle(s_dataEvent);
    }
    void SetUp() override { ASSERT_TRUE(s_ready) << "devsim or lpdadmin did not start"; }

    static inline orvia::devsim::testing::DevsimChild* s_devsim = nullptr;
    static inline ChildProcess* s_lpdadmin = nullptr;
    static inline LinkhostWindow* s_linkhost = nullptr;
    static inline HANDLE s_dataEvent = nullptr;
    static inline bool s_ready = false;
    static inline int s_listen = 0;
    static inline OwnNetwork* s_network = nullptr;
    static inline CheckedDevice* s_device = nullptr;
};

} // namespace

// In order: the registration first, then what needs it.
TEST_F(LanManager, A_RegistersThePcWithItsRecord) {
    auto line = s_devsim->waitForLine("register ", 30000);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->substr(0, 19), "register 127.0.0.1 ");
    Bytes record = hexBytes(lastWord(*line));
    ASSERT_EQ(record.size(), sizeof(PCREGINFO));
    PCREGINFO r;
    std::memcpy(&r, record.data(), sizeof r);
    EXPECT_EQ(Bytes(r.address, r.address + 4), (Bytes{127, 0, 0, 1}));
    EXPECT_STREQ(r.pcName, "OFFICE-PC-NUMBE"); // 15 characters of the 20 kept
    EXPECT_EQ(std::strlen(r.pcName), 15u);
    EXPECT_EQ(r.lease, 255);  // 300 minutes clamped to what the byte holds
    EXPECT_EQ(r.group, 0x07); // the low byte, "Group Id Used" being 1
}

TEST_F(LanManager, B_DevsimPushesAFaxAndAScan) {
    Bytes fax(70000);
    for (std::size_t i = 0; i < fax.size(); ++i) {
        fax[i] = BYTE(i ^ (i >> 7));
    }
    fs::path dir = orvia::testing::makeTempDirectory("push");
    writeFile(dir / "fax.bin", fax);
    ASSERT_TRUE(s_devsim->control("push-fax " + (dir / "fax.bin").string() + " seq=513"));
    auto pushed = s_devsim->waitForLine("pushed fax", 60000);
    ASSERT_TRUE(pushed.has_value());
    EXPECT_EQ(*pushed, "pushed fax ok");
    auto notice = s_linkhost->next();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->dwData, kPushNoticeMarker + 0x80 * 0x10000 + PUSHNOTICE_FAX_DATA);
    ASSERT_EQ(notice->data.size(), kFaxDataNoticeSize);
    EXPECT_EQ(notice->data[0] | (notice->data[1] << 8), 513);
    EXPECT_EQ(readFile(reinterpret_cast<const char*>(notice->data.data() + 2)), fax);

    // A 70,000-byte scan crosses the ring to the TWAIN source's reader.
    ChildProcess reader((orvia::testing::binDirectory() / "scan_ring_reader").string(),
                        {(dir / "scan.out").string(), "60"});
    ASSERT_TRUE(reader.waitFor("ring ready", 10s));
    ASSERT_TRUE(s_devsim->control("push-scan " + (dir / "fax.bin").string() + " end=A0"));
    auto ended = reader.waitFor("ended", 90s);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, "ended 0 blocks 3 32752 32752 4496");
    EXPECT_EQ(readFile(dir / "scan.out"), fax);
    EXPECT_EQ(s_devsim->waitForLine("pushed scan", 30000).value_or(""), "pushed scan ok");
}

TEST_F(LanManager, C_AddressNoticeRunsTheCheckAndRegistersAgain) {
    ASSERT_TRUE(s_devsim->control("notice 31 81"));
    auto line = s_devsim->waitForLine("register ", 30000);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->substr(0, 19), "register 127.0.0.1 ");
    if (!s_device->ready()) {
        GTEST_SKIP() << "the address checker's runs are counted in a network of the test's own "
                        "(root)";
    }
    EXPECT_TRUE(s_device->waitForRuns(1));
}

TEST_F(LanManager, D_SettingsNoticeAndDriverChangeRegisterAgain) {
    auto senders = (orvia::testing::binDirectory() / "neighbour_senders").string();
    // Unchanged settings without the force flag: nothing happens.
    EXPECT_EQ(orvia::testing::runProgram({senders, "settings-changed"}).exitCode, 0);
    EXPECT_FALSE(s_devsim->waitForLine("re", 3000).has_value());
    // The setup library's driver change: released, then registered again.
    auto posted = orvia::testing::runProgram({senders, "drv-change"});
    EXPECT_EQ(posted.output, "1\n");
    EXPECT_TRUE(s_devsim->waitForLine("release 127.0.0.1 ", 30000).has_value());
    EXPECT_TRUE(s_devsim->waitForLine("register 127.0.0.1 ", 30000).has_value());
    // A changed "Lpd Network FAX" does the same.
    setUserDword("Lpd Network FAX", 0);
    EXPECT_EQ(orvia::testing::runProgram({senders, "settings-changed"}).exitCode, 0);
    EXPECT_TRUE(s_devsim->waitForLine("release 127.0.0.1 ", 30000).has_value());
    EXPECT_TRUE(s_devsim->waitForLine("register 127.0.0.1 ", 30000).has_value());
}

TEST_F(LanManager, E_ConsoleDisconnectAndConnectRenewTheRegistration) {
    HWND pushserve = FindWindow(kPushWindowClass, kPushWindowTitle);
    ASSERT_NE(pushserve, nullptr);
    constexpr UINT WM_WTSSESSION_CHANGE = 0x02B1;
    SendMessage(pushserve, WM_WTSSESSION_CHANGE, 2, 0); // servers stop: notice 48
    SendMessage(pushserve, WM_WTSSESSION_CHANGE, 1, 0); // and resume: notice 49
    // 49 runs the address check and renews the registration a second later.
    EXPECT_TRUE(s_devsim->waitForLine("register 127.0.0.1 ", 30000).has_value());
    if (!s_device->ready()) {
        GTEST_SKIP() << "the address checker's runs are counted in a network of the test's own "
                        "(root)";
    }
    EXPECT_TRUE(s_device->waitForRuns(2)) << s_device->runs();
}

TEST_F(LanManager, F_ShutdownReleasesThePc) {
    auto senders = (orvia::testing::binDirectory() / "neighbour_senders").string();
    auto result = orvia::testing::runProgram({senders, "shutdown"}, {}, 30s);
    EXPECT_EQ(result.output, "closed\n");
    EXPECT_TRUE(s_devsim->waitForLine("release 127.0.0.1 ", 10000).has_value());
    EXPECT_TRUE(s_lpdadmin->waitExit(10s).has_value());
    // A second start of lpdadmin by the settings program's rule: none runs, so it starts.
    EXPECT_EQ(orvia::testing::runProgram({senders, "start-lpdadmin"}).exitCode, 0);
    EXPECT_TRUE(s_devsim->waitForLine("register 127.0.0.1 ", 30000).has_value());
    orvia::testing::runProgram({(orvia::testing::binDirectory() / "lpdadmin").string(), "-remove"});
    EXPECT_TRUE(s_devsim->waitForLine("release 127.0.0.1 ", 10000).has_value());
}

// A neighbour sends its notice the moment it finds the window, which may be the moment the
// window appears: lpdadmin must take it then already.
TEST_F(LanManager, G_TakesADriverChangeAsSoonAsItsWindowCanBeFound) {
    // The shutdown case ended lpdadmin.
    ASSERT_TRUE(orvia::testing::waitUntil(
        [] { return FindWindow(kManagerWindowClass, nullptr) == nullptr; }, 30s));
    ChildProcess lpdadmin("lpdadmin", {},
                          {{"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}, {}, {}});
    // Looked for without a pause, so that the notice follows the window's appearance as
    // closely as another process can make it.
    HWND found = nullptr;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!(found = FindWindow(kManagerWindowClass, nullptr)) &&
           std::chrono::steady_clock::now() < end) {
    }
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(PostMessage(found, WM_LPDMANAGER_DRVCHANGE, 0, 0));
    // The notice restarts the registration: the PC is released and registered again, where a
    // start alone only registers it.
    EXPECT_TRUE(s_devsim->waitForLine("release 127.0.0.1 ", 30000).has_value());
    EXPECT_TRUE(s_devsim->waitForLine("register 127.0.0.1 ", 30000).has_value());
    orvia::testing::runProgram({(orvia::testing::binDirectory() / "lpdadmin").string(), "-remove"});
    EXPECT_TRUE(s_devsim->waitForLine("release 127.0.0.1 ", 10000).has_value());
    EXPECT_TRUE(lpdadmin.waitExit(10s).has_value());
}
