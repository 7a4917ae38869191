// Devices on loopback for the search tests: net-snmp agents in a private network namespace
// ("pc") answering on 127.0.0.1 to 127.0.0.250, 25 addresses per agent as separate devices
// would share the load; 127.0.0.251 to 255 stay silent. Every agent takes the trap switches
// as writable values so a test can read back what opening a device set. Needs root.
#pragma once

#include "status/mibwire/tests/lan.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace statlisttest {

inline constexpr int kAnswering = 250;
inline constexpr const char* kDeviceTrap = ".1.3.6.1.4.1.3471.405.2.1.1.0";
inline constexpr const char* kJobTrap = ".1.3.6.1.4.1.3471.405.2.1.2.0";

class LoopbackAgents {
public:
    explicit LoopbackAgents(const std::string& prefix);
    ~LoopbackAgents();

    bool ready() const { return m_ready; }
    std::string log() const;
    orvia::mibwire::testing::Lan& lan() { return *m_lan; }
    // A value read back from the agent of 127.0.0.1 with net-snmp's snmpget.
    std::string agentValue(const char* oid) const;
    // The environment net-snmp's tools run with here.
    std::vector<std::string> toolEnvironment() const;

private:
    bool startAgent(int first);

    std::unique_ptr<orvia::mibwire::testing::Lan> m_lan;
    std::vector<std::unique_ptr<orvia::mibwire::testing::PeerProcess>> m_agents;
    std::filesystem::path m_state;
    bool m_ready = false;
};

} // namespace statlisttest
