// A small LAN of network namespaces for SNMP tests: a "PC" namespace with bridges or
// point-to-point links, and device namespaces each with one interface and, normally, a net-snmp
// agent on port 161. Needs root; the test skips without it.
//
// snmpd answers a request from the address it was sent to; for a broadcast that reply fails
// on current kernels (the source is refused with ENETUNREACH where net-snmp expects EINVAL
// and falls back). A device answers from its own address, so each device namespace maps its
// network's broadcast address onto its own for port 161 with a stateless nft rule before
// routing; the request still travels as an Ethernet broadcast to every device.
#pragma once

#include "status/mibwire/tests/peer_process.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvia::mibwire::testing {

bool ip(const std::vector<std::string>& args);

class Lan {
public:
    // Namespaces are named prefix + this process's id + their name; those of a dead earlier
    // run with the same prefix are removed first.
    explicit Lan(const std::string& prefix = "orvmw");
    ~Lan();
    Lan(const Lan&) = delete;
    Lan& operator=(const Lan&) = delete;

    std::string ns(const std::string& name) const { return m_prefix + name; }

    bool addNamespace(const std::string& name);

    // A device namespace with one interface on the PC's bridge (or a point-to-point link when
    // bridge is empty) and an agent that answers as sysName name, with more configuration
    // lines after the default ones; withAgent false leaves the device silent. A MAC given is
    // the interface's before the agent starts (the agent keeps what it read at its start for a
    // while).
    bool addDevice(const std::string& name, const std::string& pcSide, const std::string& address,
                   const std::string& broadcast, const std::string& bridge,
                   const std::string& agentConfig = "", bool withAgent = true,
                   const std::string& mac = "");

    // Waits until every agent serves.
    bool agentsReady();

    // Runs ip with the arguments; a failure is kept in failure().
    bool ip(const std::vector<std::string>& args);
    // The first step that failed (the command with its exit code and output, or the wait that
    // gave up with what the agent wrote), so that a test that cannot build its LAN says why;
    // empty while every step worked.
    const std::string& failure() const { return m_failure; }

    // Moves the calling thread into one of the namespaces for good (what it starts then lives
    // there too); false when it cannot.
    bool join(const std::string& name) const;
    // Runs work on a thread that has joined one of the namespaces.
    void inNamespace(const std::string& name, const std::function<void()>& work);

    // Runs a program inside a namespace (net-snmp's tools as the independent client).
    RunResult runIn(const std::string& name, const std::vector<std::string>& argv) const;

    const std::filesystem::path& stateFolder() const { return m_state; }

private:
    struct Agent {
        std::string ns;
        std::unique_ptr<PeerProcess> process;
    };

    void removeStaleNamespaces() const;
    bool fail(const std::string& what);

    std::string m_base;
    std::string m_prefix;
    std::vector<std::string> m_namespaces;
    std::vector<Agent> m_agents;
    std::filesystem::path m_state;
    std::string m_failure;
};

} // namespace orvia::mibwire::testing
