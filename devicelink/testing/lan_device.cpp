// Starting devsim's LAN side and the LAN manager for a test.
#include "devicelink/testing/lan_device.h"

#include "devicelink/testing/suite_printers.h"
#include "platform/testing/test_support.h"

namespace orvia::devlink::testing {

using namespace std::chrono_literals;

LanDevice::LanDevice(std::vector<std::string> extraArgs, bool printer) {
    m_snmpPort = orvia::testing::freeLoopbackPort(true);
    std::vector<std::string> args = {"--udp", "0", "--snmp", std::to_string(m_snmpPort)};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    m_devsim = std::make_unique<orvia::devsim::testing::DevsimChild>(args);
    auto udp = m_devsim->waitForLine("udp ");
    if (!udp || !m_devsim->waitForLine("ready")) {
        return;
    }
    m_udpPort = std::stoi(udp->substr(4));
    // The device's command port and its agent's port, where lanlink and lpdadmin look for them.
    const char* key = "Software\\Arventa\\Orvalis";
    setMachineNumber(key, "PUSHSERVE PORT", DWORD(m_udpPort));
    setMachineNumber(key, "SNMP PORT", DWORD(m_snmpPort));
    // The push server's own port: the default one is devsim's command port here.
    const int pushPort = orvia::testing::freeLoopbackPort();
    setMachineNumber(key, "PUSHSERVE LISTEN PORT", DWORD(pushPort));
    if (!m_devsim->control("push-port " + std::to_string(pushPort))) {
        return;
    }
    if (printer) {
        auto raw = lineSeen("raw ");
        if (!installLanPrinter("127.0.0.1", raw ? std::stoi(raw->substr(4)) : 9100)) {
            return;
        }
    }
    m_lpdadmin = orvia::testing::ChildProcess("lpdadmin");
    m_ready = m_lpdadmin.waitFor("ready", 10s).has_value();
}

LanDevice::~LanDevice() {
    m_lpdadmin.stop();
    // lpdadmin leaves the push server running, as at a log-off.
    orvia::testing::runProgram(
        {(orvia::testing::binDirectory() / "pushserve").string(), "-remove"});
}

bool LanDevice::registered(int timeoutMs) {
    return m_devsim->waitForLine("register 127.0.0.1 ", timeoutMs).has_value();
}

std::optional<std::string> LanDevice::lineSeen(const std::string& prefix) const {
    for (const std::string& line : m_devsim->lines()) {
        if (line.rfind(prefix, 0) == 0) {
            return line;
        }
    }
    return std::nullopt;
}

} // namespace orvia::devlink::testing
