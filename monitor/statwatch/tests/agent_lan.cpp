/*
 * Builds a bridge in the "pc" namespace and attaches an agent that answers SNMP from fixed
 * override lines. The constructor does all the setup and leaves its outcome in `ready`, which a
 * test has to check before using the addresses. State changes are sent from "pc" as SNMP writes to
 * the same row the configuration makes writable.
 */
#include "agent_lan.h"

namespace statwatchtest {

using orvia::mibwire::testing::ip;

namespace {

const char* const kStateRow = ".1.3.6.1.2.1.25.3.2.1.5.1";

std::string agentConfiguration() {
    return std::string("sysObjectID .1.3.6.1.4.1.3471.1.4250\n") + "rwcommunity private\n" +
           "override -rw " + kStateRow + " integer 2\n" +
           "override .1.3.6.1.4.1.3471.405.1.1.1.3.0 octet_str \"Orvalis MF4250\"\n"
           "override .1.3.6.1.4.1.3471.405.1.1.1.1.0 integer 1\n"
           "override .1.3.6.1.2.1.25.3.5.1.1.1 integer 4\n"
           "override .1.3.6.1.2.1.43.11.1.1.3.1.1 integer 1\n"
           "override .1.3.6.1.2.1.43.11.1.1.5.1.1 integer 3\n"
           "override .1.3.6.1.2.1.43.11.1.1.6.1.1 octet_str \"Black toner\"\n"
           "override .1.3.6.1.2.1.43.11.1.1.7.1.1 integer 13\n"
           "override .1.3.6.1.2.1.43.11.1.1.8.1.1 integer 100\n"
           "override .1.3.6.1.2.1.43.11.1.1.9.1.1 integer 30\n"
           "override .1.3.6.1.2.1.43.12.1.1.4.1.1 octet_str black\n"
           "override .1.3.6.1.2.1.43.8.2.1.8.1.1 integer 8\n"
           "override .1.3.6.1.2.1.43.8.2.1.9.1.1 integer 500\n"
           "override .1.3.6.1.2.1.43.8.2.1.10.1.1 integer 125\n"
           "override .1.3.6.1.2.1.43.8.2.1.13.1.1 octet_str Tray1\n";
}

} // namespace

AgentLan::AgentLan(const std::string& prefix, int net, bool silentDevice)
    : lan(prefix), m_net("10.20" + std::to_string(net) + ".1.") {
    // The chain stops at the first failing step: the bridge must exist before it gets an address,
    // and have one before devices join.
    ready =
        lan.addNamespace("pc") &&
        ip({"-n", lan.ns("pc"), "link", "add", "br1", "type", "bridge"}) &&
        ip({"-n", lan.ns("pc"), "addr", "add", m_net + "1/24", "dev", "br1"}) &&
        ip({"-n", lan.ns("pc"), "link", "set", "br1", "up"}) &&
        lan.addDevice("mf", "v1", m_net + "11/24", m_net + "255", "br1", agentConfiguration()) &&
        (!silentDevice ||
         lan.addDevice("silent", "v2", m_net + "12/24", m_net + "255", "br1", "", false)) &&
        lan.agentsReady();
}

std::string AgentLan::deviceAddress() const {
    return m_net + "11";
}
std::string AgentLan::silentAddress() const {
    return m_net + "12";
}

bool AgentLan::changeState(int value) {
    // The community must equal the configuration's rwcommunity, or the agent refuses the write and
    // snmpset exits with a non-zero code.
    auto r = lan.runIn("pc", {"snmpset", "-v1", "-c", "private", deviceAddress(), kStateRow, "i",
                              std::to_string(value)});
    return r.exitCode == 0;
}

} // namespace statwatchtest
