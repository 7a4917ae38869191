// The agent the statwatch tests watch: an Orvalis MF4250 on a LAN of network namespaces, with a
// writable device state (snmpset with community "private" changes it), one black toner at 30 %
// and one tray. Needs root; `ready` is false without it or when the LAN could not be built.
#pragma once

#include "status/mibwire/tests/lan.h"

#include <string>

namespace statwatchtest {

struct AgentLan {
    // prefix names the namespaces; net is the third octet of 10.20x.n.0/24.
    AgentLan(const std::string& prefix, int net, bool silentDevice = false);
    std::string deviceAddress() const;
    std::string silentAddress() const;
    // Sets the device state the agent reports (2 running, 5 down).
    bool changeState(int value);

    orvia::mibwire::testing::Lan lan;
    bool ready = false;

private:
    std::string m_net;
};

} // namespace statwatchtest
