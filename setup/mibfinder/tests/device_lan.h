// Network devices for the installer's and the address checker's tests: a "PC" namespace with a
// bridge on 10.77.1.1/24 and one namespace per device with its own interface (its MAC address
// set), a net-snmp agent answering the suite's read community with the device's description,
// name, private model name and, for printers, the Printer MIB. Needs root; the tests skip
// without it. Nothing leaves the namespaces.
#pragma once

#include "status/mibwire/tests/lan.h"

#include <memory>
#include <string>
#include <vector>

namespace setuptest {

struct LanDevice {
    std::string name;        // namespace and sysName
    std::string address;     // e.g. "10.77.1.20"
    std::string mac;         // "02:00:00:00:00:01"
    std::string description; // hrDeviceDescr
    std::string model;       // the maker's model name item; empty: not served
    bool printer = true;     // serves the Printer MIB
    int exemption = -1;      // the exemption item; -1: not served
};

class DeviceLan {
public:
    explicit DeviceLan(const std::string& prefix);
    bool add(const LanDevice& device);
    // Waits until every agent serves.
    bool ready();
    orvia::mibwire::testing::Lan& lan() { return *m_lan; }
    // Runs work on a thread inside the PC's namespace.
    void inPc(const std::function<void()>& work) { m_lan->inNamespace("pc", work); }
    bool usable() const { return m_usable; }
    // Which step of building the LAN failed and why; empty while every step worked.
    const std::string& failure() const { return m_lan->failure(); }

private:
    std::unique_ptr<orvia::mibwire::testing::Lan> m_lan;
    int m_devices = 0;
    bool m_usable = false;
};

// The calling thread in a network namespace while it lives: windows need the main thread, so
// tests of pages that ask devices move that thread into the PC's namespace.
class ThreadInNamespace {
public:
    explicit ThreadInNamespace(const std::string& name);
    ~ThreadInNamespace();
    ThreadInNamespace(const ThreadInNamespace&) = delete;
    ThreadInNamespace& operator=(const ThreadInNamespace&) = delete;
    bool entered() const { return m_entered; }

private:
    int m_original = -1;
    bool m_entered = false;
};

} // namespace setuptest
