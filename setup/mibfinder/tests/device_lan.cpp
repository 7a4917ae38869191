/*
 * Builds a test network out of namespaces and lets a thread step into one of them. The DeviceLan
 * constructor creates the bridge that add connects devices to, add turns a LanDevice into an agent
 * configuration, and ready comes after the last add. ThreadInNamespace works separately, on a
 * namespace that already exists by name.
 */
#include "device_lan.h"

#include <fcntl.h>
#include <sched.h>
#include <sstream>
#include <unistd.h>

namespace setuptest {

DeviceLan::DeviceLan(const std::string& prefix)
    : m_lan(std::make_unique<orvia::mibwire::testing::Lan>(prefix)) {
    const std::string pc = m_lan->ns("pc");
    // The chain stops at the first step that fails, since later ones need the namespace and the
    // bridge.
    m_usable = m_lan->addNamespace("pc") &&
               m_lan->ip({"-n", pc, "link", "add", "br0", "type", "bridge"}) &&
               m_lan->ip({"-n", pc, "addr", "add", "10.77.1.1/24", "dev", "br0"}) &&
               m_lan->ip({"-n", pc, "link", "set", "br0", "up"});
}

bool DeviceLan::add(const LanDevice& d) {
    std::ostringstream conf;
    conf << "rocommunity xulxwr\n"
         << "override .1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"" << d.description << "\"\n";
    if (!d.model.empty()) {
        conf << "override .1.3.6.1.4.1.3471.405.1.1.1.3.0 octet_str \"" << d.model << "\"\n";
    }
    if (d.printer) {
        conf << "override .1.3.6.1.2.1.43.5.1.1.1.1 integer 1\n";
    }
    if (d.exemption >= 0) {
        conf << "override .1.3.6.1.4.1.3471.403.1.6.1.5.0 integer " << d.exemption << "\n";
    }
    // The counter gives interfaces distinct names: vd1, vd2 and so on.
    const std::string side = "vd" + std::to_string(++m_devices);
    return m_lan->addDevice(d.name, side, d.address + "/24", "10.77.1.255", "br0", conf.str(), true,
                            d.mac);
}

bool DeviceLan::ready() {
    return m_lan->agentsReady();
}

} // namespace setuptest

namespace setuptest {

ThreadInNamespace::ThreadInNamespace(const std::string& name) {
    // Opened before the switch, because afterwards this path would name the new namespace and the
    // destructor could not return to the old one.
    m_original = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    m_entered = target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) {
        close(target);
    }
}

ThreadInNamespace::~ThreadInNamespace() {
    if (m_original >= 0) {
        setns(m_original, CLONE_NEWNET);
        close(m_original);
    }
}

} // namespace setuptest
