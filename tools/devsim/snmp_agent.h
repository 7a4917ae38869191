// The device's SNMP agent: net-snmp's snmpd as a child process with a private configuration
// on a loopback port, serving the device model's values through "override" lines. A change
// of the values restarts the agent with the new configuration.
//
// Control line it takes:
//     snmp <oid> integer|string <value>    serve the value at the OID (string: rest of line)
#pragma once

#include "tools/devsim/control.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

namespace orvia::devsim {

struct SnmpValue {
    std::string type; // "integer" or "octet_str"
    std::string value;
};

// The values the agent serves for a device model: its identity in the suite's model and
// scanner branches, hrDeviceDescr, sysName and sysLocation.
std::map<std::string, SnmpValue> deviceSnmpValues(const std::string& model,
                                                  const std::string& serial);

class SnmpAgent {
public:
    SnmpAgent() = default;
    ~SnmpAgent() { stop(); }
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    // Starts snmpd on 127.0.0.1:port and waits until it serves; false with a reason.
    bool start(std::uint16_t port, std::map<std::string, SnmpValue> values, std::string* problem);
    void stop();

    std::optional<ControlOutcome> runControl(const std::string& line);

    std::string sysName{"devsim"};
    std::string sysLocation{"Simulated device"};
    std::string community{"zadado"};

private:
    bool launch(std::string* problem);

    std::uint16_t m_port{0};
    std::map<std::string, SnmpValue> m_values;
    std::filesystem::path m_folder;
    pid_t m_pid{-1};
};

} // namespace orvia::devsim
