// The PC's registration at the LAN devices the suite's printers point to: the printer address
// list, the list of devices this PC is registered at, the registration thread and pass, the
// release, and the one-device registration after a device's address notice.
#pragma once

#include "devicelink/include/push_records.h"
#include "devicelink/lpdadmin/manager_settings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvia::lpdadmin {

struct RegistrationHooks {
    std::function<ManagerSettings()> settings;
    // Sets the main window's lease timer 1792.
    std::function<void(DWORD ms)> setLeaseTimer;
    // A device's table is full and the count-over reporting flag is set (the dialog, 3020).
    std::function<void(const std::string& address)> countOver;
    std::function<bool()> countOverReporting;
    // The devices pushes are accepted from changed: the printer addresses and the registered.
    std::function<void(std::vector<std::uint32_t>)> peersChanged;
    // The suite's network printers' addresses (the spooler's and the port monitor's); a test
    // may give its own.
    std::function<std::vector<std::string>()> printerAddresses;
    std::uint16_t commandPort{3892};
};

class Registration {
public:
    explicit Registration(RegistrationHooks hooks);
    ~Registration();

    // 0 the registration thread started; 1 it could not be.
    int start();
    // 0 registered, 1 not, 2 empty address.
    int registerAt(const std::string& address);
    void pass();
    void releaseAll();
    // Waits for the registration thread (which stops between devices), releases all, empties
    // the printer address list. 0.
    int stop();
    bool isPrinterAddress(const std::string& address);
    // 0 added, 2 no text, 4 already present.
    int addRegistered(const std::string& address);

    std::vector<std::string> registered();
    std::vector<std::string> printers();

    devlink::PCREGINFO buildRecord(const std::string& address) const;

private:
    void run();
    // The register exchange with its retries on 0xD4; the answer's status, or 0 on failure.
    BYTE exchange(const std::string& address);
    void announcePeers();

    RegistrationHooks m_hooks;
    std::mutex m_lock; // both lists
    std::vector<std::string> m_printers;
    std::vector<std::string> m_registered;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The addresses of the suite's network printers: printers whose driver is one of the Device
// List's and whose single port is a standard TCP/IP port with a host name or address.
std::vector<std::string> suitePrinterAddresses();

} // namespace orvia::lpdadmin
