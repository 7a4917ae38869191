// An snmpd on a free loopback port that answers only the values a test gives it (override
// lines), stopped when the test ends. A last object far behind the device's columns keeps
// every walk inside the agent's tree, as a device's own objects do.
#pragma once

#include "driver/portquery64/portquery.h"
#include "platform/testing/test_support.h"
#include "status/mibwire/tests/peer_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace orvia::portquery::test {

class SnmpAgent {
public:
    // `lines`: snmpd.conf lines (override ...). False when snmpd did not start.
    bool start(const std::string& lines) {
        m_state = orvia::testing::makeTempDirectory("snmpd");
        m_port = std::uint16_t(orvia::testing::freeLoopbackPort(true));
        const std::filesystem::path conf = m_state / "snmpd.conf";
        std::ofstream(conf) << "agentaddress udp:127.0.0.1:" << m_port << "\n"
                            << "rocommunity zadado 127.0.0.1\n"
                            << lines << "override 1.3.6.1.4.1.3471.999.1 integer 0\n";
        m_process = std::make_unique<orvia::mibwire::testing::PeerProcess>();
        std::vector<std::string> argv = orvia::mibwire::testing::agentCommand(conf);
        argv.insert(argv.end(), {"-I", "override,snmpv3mibs"});
        m_process->start(argv, orvia::mibwire::testing::netSnmpEnvironment(m_state),
                         m_state / "snmpd.log");
        return m_process->waitForOutput("NET-SNMP version", 20000);
    }
    Agent agent() const {
        Agent a;
        a.host = "127.0.0.1";
        a.port = m_port;
        return a;
    }
    std::string log() const { return m_process ? m_process->output() : ""; }

private:
    std::filesystem::path m_state;
    std::uint16_t m_port = 0;
    std::unique_ptr<orvia::mibwire::testing::PeerProcess> m_process;
};

inline std::string integer(const std::string& oid, long value) {
    return "override " + oid + " integer " + std::to_string(value) + "\n";
}
inline std::string text(const std::string& oid, const std::string& value) {
    return "override " + oid + " octet_str \"" + value + "\"\n";
}

} // namespace orvia::portquery::test
