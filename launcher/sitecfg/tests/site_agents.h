// Devices on loopback for sitecfg's search: in a private network namespace ("pc"), ten kinds of
// device of 25 addresses each on 127.0.0.1 to 127.0.0.250 (description, status items, alerts
// and location), one snmpsim process per kind; 251 to 255 stay silent. Needs root for the
// namespace.
#pragma once

#include "status/mibwire/tests/lan.h"

#include <memory>
#include <string>
#include <vector>

namespace sitecfgtest {

inline constexpr int kPerAgent = 25;

// One kind of device: what it answers (snmprec lines after its description and location) and
// the list status the search must give it.
struct AgentKind {
    const char* description;
    const char* records;
    bool listed; // a printer of a configured model that passes the status step
    long status; // expected status code when listed
};
const std::vector<AgentKind>& agentKinds();
// The kind that answers on 127.0.0.<last octet>, or none for the silent addresses.
const AgentKind* kindOf(int lastOctet);

class SiteAgents {
public:
    explicit SiteAgents(const std::string& prefix);
    ~SiteAgents();
    bool ready() const { return m_ready; }
    std::string log() const;
    orvia::mibwire::testing::Lan& lan() { return *m_lan; }
    std::vector<std::string> toolEnvironment() const;

private:
    std::unique_ptr<orvia::mibwire::testing::Lan> m_lan;
    std::vector<std::unique_ptr<orvia::mibwire::testing::PeerProcess>> m_simulators;
    std::filesystem::path m_state;
    bool m_ready = false;
};

} // namespace sitecfgtest
