// devsim playing a LAN device on loopback (command datagrams and its SNMP agent) with the LAN
// manager serving the request channel: what every LAN test of the device link starts. The
// suite's settings in the sysroot point at devsim's ports, and devsim pushes to the push
// server's port of this test.
#pragma once

#include "platform/testing/child_process.h"
#include "tools/devsim/tests/devsim_child.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvia::devlink::testing {

class LanDevice {
public:
    // devsim with --udp 0 --snmp <free port> and `extraArgs`, then lpdadmin. With `printer`,
    // kLanPrinter at devsim (raw printing to its --raw port) is installed before lpdadmin
    // starts, so that lpdadmin registers the PC there and devsim's pushes are accepted.
    explicit LanDevice(std::vector<std::string> extraArgs = {}, bool printer = false);
    ~LanDevice();
    LanDevice(const LanDevice&) = delete;
    LanDevice& operator=(const LanDevice&) = delete;

    // devsim and lpdadmin both said "ready".
    bool ready() const { return m_ready; }
    orvia::devsim::testing::DevsimChild& devsim() { return *m_devsim; }
    orvia::testing::ChildProcess& lpdadmin() { return m_lpdadmin; }
    int udpPort() const { return m_udpPort; }
    int snmpPort() const { return m_snmpPort; }
    // devsim saw the PC's registration (after `printer`).
    bool registered(int timeoutMs = 30000);
    // devsim's first output line that starts with `prefix`, among those read so far.
    std::optional<std::string> lineSeen(const std::string& prefix) const;

private:
    std::unique_ptr<orvia::devsim::testing::DevsimChild> m_devsim;
    orvia::testing::ChildProcess m_lpdadmin;
    int m_udpPort{0};
    int m_snmpPort{0};
    bool m_ready{false};
};

} // namespace orvia::devlink::testing
