// lpdadmin with devsim as the LAN device: the PC's registration (the record's bytes), the
// re-registration on the device's address notice, the release at the stop, and devsim
// pushing a fax and a scan through pushserve. The neighbours' senders and a linkhost window
// of this process play the programs around lpdadmin; the address checker is the real one,
// seen starting among this sysroot's processes (its test printer is of no model it looks at, so
// it asks no device).
#include "common/OrvCfgInfo.h"
#include "devicelink/include/push_records.h"
#include "devicelink/testing/linkhost_window.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/base/handles.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "tools/devsim/tests/devsim_child.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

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

// Watches /proc for the address checker's processes of this test's sysroot and keeps the
// arguments of each (lpdadmin starts it and does not wait; a run without work is short).
class AddressCheckRuns {
public:
    AddressCheckRuns() : m_program(fs::canonical(orvia::testing::binDirectory() / "addrcheck")) {
        m_sysroot = "ORVIA_SYSROOT=" + orvia::base::sysroot().string();
        m_thread = std::thread([this] {
            while (!m_stop) {
                scan();
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    ~AddressCheckRuns() {
        m_stop = true;
        m_thread.join();
    }
    // The argument lines seen so far, one per process.
    std::vector<std::string> runs() {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> lines;
        for (const auto& [pid, args] : m_runs) {
            lines.push_back(args);
        }
        return lines;
    }

private:
    static std::string readWhole(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void scan() {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const int pid = std::stoi(name);
            {
                std::lock_guard lock(m_mutex);
                if (m_runs.count(pid) || m_others.count(pid)) {
                    continue;
                }
            }
            std::error_code linkError;
            const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
            if (linkError) {
                continue;
            }
            const std::string environ = readWhole(entry.path() / "environ");
            const bool ours =
                exe == m_program && environ.find(m_sysroot + '\0') != std::string::npos;
            std::string args;
            if (ours) {
                const std::string cmdline = readWhole(entry.path() / "cmdline");
                for (std::size_t at = cmdline.find('\0');
                     at != std::string::npos && at + 1 < cmdline.size();) {
                    const std::size_t next = cmdline.find('\0', at + 1);
                    args += (args.empty() ? "" : " ") + cmdline.substr(at + 1, next - at - 1);
                    at = next;
                }
            }
            std::lock_guard lock(m_mutex);
            if (ours) {
                m_runs[pid] = args;
            } else if (!environ.empty()) {
                m_others.insert(pid);
            }
        }
    }

    fs::path m_program;
    std::string m_sysroot;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::map<int, std::string> m_runs;
    std::set<int> m_others;
    std::thread m_thread;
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
        s_addressChecks = new AddressCheckRuns;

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
        delete s_addressChecks;
        CloseHandle(s_dataEvent);
    }
    void SetUp() override { ASSERT_TRUE(s_ready) << "devsim or lpdadmin did not start"; }

    static inline orvia::devsim::testing::DevsimChild* s_devsim = nullptr;
    static inline ChildProcess* s_lpdadmin = nullptr;
    static inline LinkhostWindow* s_linkhost = nullptr;
    static inline HANDLE s_dataEvent = nullptr;
    static inline bool s_ready = false;
    static inline int s_listen = 0;
    static inline AddressCheckRuns* s_addressChecks = nullptr;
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
    std::vector<std::string> runs;
    for (int i = 0; i < 200 && runs.empty(); ++i) {
        runs = s_addressChecks->runs();
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(runs, std::vector<std::string>{"-s"});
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
    int checks = 0;
    for (int i = 0; i < 200 && checks < 2; ++i) {
        const auto runs = s_addressChecks->runs();
        checks = int(std::count(runs.begin(), runs.end(), "-s"));
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_GE(checks, 2);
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
