/*
 * Finds the network addresses behind the local printers, registers this PC at them from a
 * background thread, and tells its owner which peers are known. The thread fills both lists,
 * announces them, then asks one device after another; a device that does not confirm leaves the
 * registered list. One mutex guards both lists and stays held during the exchanges, while a stop
 * flag ends the work between devices and between retries. A single device can be registered or
 * added without the thread, and stopping waits for the thread before it releases the devices.
 */
#include "devicelink/lpdadmin/registration.h"

#include "devicelink/include/mfpp_records.h"
#include "devicelink/lpdadmin/device_commands.h"
#include "devicelink/lpdadmin/host_address.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace orvia::lpdadmin {

using namespace devlink;

namespace {

// An empty string stands for each failure: no key, no value, a type other than REG_SZ, or data
// longer than limit bytes, which RegQueryValueEx refuses rather than cuts.
std::string readText(HKEY root, const std::string& path, const char* name, DWORD limit) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    std::vector<char> value(limit + 1, 0);
    DWORD size = limit;
    DWORD type = 0;
    LONG rc =
        RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
        return {};
    }
    // A registry string may be stored without its terminator, so the length ends at the first zero
    // or at the size returned.
    return std::string(value.data(), strnlen(value.data(), std::min<DWORD>(size, limit)));
}

// Without the list key the set is empty, and suitePrinterAddresses then matches no printer.
std::set<std::string> suiteDriverNames() {
    std::set<std::string> names;
    const std::string list = "Software\\Arventa\\Orvia\\Device List";
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, list.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD i = 0;; ++i) {
        char sub[256];
        // RegEnumKeyEx overwrites the size with the length of the name, so it is set back to the
        // full buffer on each turn.
        DWORD size = sizeof sub;
        if (RegEnumKeyEx(key, i, sub, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        std::string driver =
            readText(HKEY_LOCAL_MACHINE, list + "\\" + std::string(sub, size), "Driver Name", 255);
        if (!driver.empty()) {
            names.insert(driver);
        }
    }
    RegCloseKey(key);
    return names;
}

} // namespace

std::vector<std::string> suitePrinterAddresses() {
    std::vector<std::string> addresses;
    std::set<std::string> drivers = suiteDriverNames();
    DWORD needed = 0;
    DWORD count = 0;
    EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) {
        return addresses;
    }
    std::vector<BYTE> buffer(needed);
    if (!EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        return addresses;
    }
    auto* printers = reinterpret_cast<PRINTER_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (!printers[i].pDriverName || !drivers.count(printers[i].pDriverName) ||
            !printers[i].pPrinterName) {
            continue;
        }
        HANDLE printer = nullptr;
        if (!OpenPrinter(printers[i].pPrinterName, &printer, nullptr)) {
            continue;
        }
        DWORD size = 0;
        GetPrinter(printer, 5, nullptr, 0, &size);
        std::vector<BYTE> info(std::max<DWORD>(size, 1));
        bool ok = size > 0 && GetPrinter(printer, 5, info.data(), size, &size);
        ClosePrinter(printer);
        if (!ok) {
            continue;
        }
        auto* five = reinterpret_cast<PRINTER_INFO_5*>(info.data());
        // A comma in the port name means the printer is pooled over several ports, so it has no
        // single address.
        if (!five->pPrinterName || !five->pPortName ||
            std::strcmp(five->pPrinterName, printers[i].pPrinterName) != 0 ||
            std::strchr(five->pPortName, ',') != nullptr) {
            continue;
        }
        std::string key = spool::portKey(spool::kTcpPortMonitor, five->pPortName);
        std::string host = readText(HKEY_LOCAL_MACHINE, key, "HostName", 255);
        std::string address;
        // A stored host name wins over the stored address. If it does not resolve, the printer is
        // skipped and IPAddress is not tried.
        if (!host.empty()) {
            auto resolved = resolveAddress(host);
            if (!resolved) {
                continue;
            }
            address = dottedAddress(*resolved);
        } else {
            address = readText(HKEY_LOCAL_MACHINE, key, "IPAddress", 16);
        }
        if (!address.empty() && address.size() <= 15 &&
            std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
            addresses.push_back(address);
        }
    }
    return addresses;
}

Registration::Registration(RegistrationHooks hooks) : m_hooks(std::move(hooks)) {
    // run() calls this hook without testing it, so it must be set here.
    if (!m_hooks.printerAddresses) {
        m_hooks.printerAddresses = suitePrinterAddresses;
    }
}

// The thread works on this object, so it has to end before the members go. No device is released
// here; stop() does that.
Registration::~Registration() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

PCREGINFO Registration::buildRecord(const std::string& address) const {
    PCREGINFO record{};
    ManagerSettings settings = m_hooks.settings ? m_hooks.settings() : ManagerSettings{};
    auto device = resolveAddress(address);
    // The local address is chosen for each device, since a PC with several network adapters has
    // more than one. The hardware address below follows from the same choice.
    std::uint32_t local = localAddressToward(device.value_or(0));
    std::memcpy(record.address, &local, 4);
    // At most 15 bytes are copied, so a name of 20 loses its last five; the rest of the field
    // keeps the zeros set above.
    std::memcpy(record.pcName, settings.pcName.data(),
                std::min<std::size_t>(settings.pcName.size(), 15));
    hardwareAddressOf(local, record.hardwareAddress);
    record.lease = leaseByte(settings);
    // Only the low byte of the group goes out: 258 (0x102) is sent as 2.
    record.group = settings.groupIdUsed == 1 ? BYTE(settings.groupId & 0xFF) : 0;
    return record;
}

// Takes no lock itself; registerAt and pass call it with m_lock held. The record is built once, so
// each attempt sends the same contents.
BYTE Registration::exchange(const std::string& address) {
    PCREGINFO record = buildRecord(address);
    for (int attempt = 0; attempt < 3 && !m_stop; ++attempt) {
        DEVCMD_RECORD request{};
        request.code = MFPP_CMD_REGISTER_PC;
        request.application = MFPP_APP_ADDRESS_NOTICE;
        request.length = sizeof record;
        request.data = reinterpret_cast<BYTE*>(&record);
        BYTE answerData[sizeof(PCREGINFO)] = {};
        DEVCMD_RECORD answer{};
        answer.length = sizeof answerData;
        answer.data = answerData;
        // A failed exchange ends the attempts at once. Only a register error answered by the
        // device is tried again, up to three sendings in all.
        if (exchangeDeviceCommand(address.c_str(), m_hooks.commandPort, request, answer) != 0) {
            return 0;
        }
        if (answer.code != MFPP_STATUS_REGISTER_ERROR) {
            return answer.code;
        }
    }
    return MFPP_STATUS_REGISTER_ERROR;
}

int Registration::registerAt(const std::string& address) {
    if (address.empty()) {
        return 2;
    }
    // The lock is held over the whole exchange, so readers of the lists wait for it. The address
    // is not put in the registered list here; addRegistered does that.
    std::lock_guard guard(m_lock);
    BYTE status = exchange(address);
    if (status == MFPP_STATUS_REGISTER_FULL && m_hooks.countOverReporting &&
        m_hooks.countOverReporting() && m_hooks.countOver) {
        m_hooks.countOver(address);
    }
    return status == MFPP_STATUS_REGISTERED ? 0 : 1;
}

void Registration::pass() {
    {
        std::lock_guard guard(m_lock);
        for (auto it = m_registered.begin(); it != m_registered.end();) {
            if (m_stop) {
                break; // a stop does not wait for the remaining devices
            }
            BYTE status = exchange(*it);
            if (status == MFPP_STATUS_REGISTERED) {
                ++it;
                continue;
            }
            // countOver runs with m_lock held, so the hook must not call back into a method that
            // takes this lock.
            if (status == MFPP_STATUS_REGISTER_FULL && m_hooks.countOverReporting &&
                m_hooks.countOverReporting() && m_hooks.countOver) {
                m_hooks.countOver(*it);
            }
            // Any other status, a failed exchange included, drops the device, so the next pass
            // does not ask it unless it has been added again.
            it = m_registered.erase(it);
        }
    }
    // announcePeers takes m_lock, which is not recursive, so the block above has to end first.
    announcePeers();
}

void Registration::releaseAll() {
    {
        std::lock_guard guard(m_lock);
        for (const std::string& address : m_registered) {
            PCREGINFO record = buildRecord(address);
            DEVCMD_RECORD release{};
            release.code = MFPP_CMD_RELEASE_PC;
            release.application = MFPP_APP_ADDRESS_NOTICE;
            release.length = sizeof record;
            release.data = reinterpret_cast<BYTE*>(&record);
            // The result is not looked at: the list is emptied below whether or not the device
            // could be reached.
            sendDeviceCommand(address.c_str(), m_hooks.commandPort, 0, release);
        }
        m_registered.clear();
    }
    announcePeers();
}

int Registration::start() {
    // Assigning to a std::thread that is still joinable would terminate the process, so an earlier
    // run is waited for first.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_stop = false;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return 1;
    }
    return 0;
}

void Registration::run() {
    // Asked before the lock is taken, because the spooler and name lookups can be slow.
    std::vector<std::string> printers = m_hooks.printerAddresses();
    {
        std::lock_guard guard(m_lock);
        m_printers = printers;
        for (const std::string& address : printers) {
            // The printers are merged in, not assigned, so devices added through addRegistered
            // stay and none is listed twice.
            if (std::find(m_registered.begin(), m_registered.end(), address) ==
                m_registered.end()) {
                m_registered.push_back(address);
            }
        }
    }
    // A device may push as soon as it has answered, before the pass has asked the others.
    announcePeers();
    pass();
    ManagerSettings settings = m_hooks.settings ? m_hooks.settings() : ManagerSettings{};
    if (settings.autoUpdate == 1 && !m_stop && m_hooks.setLeaseTimer) {
        m_hooks.setLeaseTimer(leaseTimerMs(settings));
    }
}

int Registration::stop() {
    // Read before the join, after which joinable() is false.
    bool started = m_thread.joinable();
    m_stop = true;
    if (started) {
        m_thread.join();
    }
    // exchange makes no attempt while the flag is set, so it is cleared for a later registerAt.
    m_stop = false;
    if (started) {
        releaseAll();
    }
    std::lock_guard guard(m_lock);
    m_printers.clear();
    return 0;
}

bool Registration::isPrinterAddress(const std::string& address) {
    std::lock_guard guard(m_lock);
    return std::find(m_printers.begin(), m_printers.end(), address) != m_printers.end();
}

int Registration::addRegistered(const std::string& address) {
    if (address.empty()) {
        return 2;
    }
    {
        std::lock_guard guard(m_lock);
        if (std::find(m_registered.begin(), m_registered.end(), address) != m_registered.end()) {
            return 4;
        }
        // Only the list changes; nothing is sent to the device here.
        m_registered.push_back(address);
    }
    announcePeers();
    return 0;
}

std::vector<std::string> Registration::registered() {
    std::lock_guard guard(m_lock);
    return m_registered;
}

std::vector<std::string> Registration::printers() {
    std::lock_guard guard(m_lock);
    return m_printers;
}

// Must be called without m_lock, which it takes itself.
void Registration::announcePeers() {
    if (!m_hooks.peersChanged) {
        return;
    }
    std::vector<std::uint32_t> peers;
    {
        std::lock_guard guard(m_lock);
        for (const auto* list : {&m_printers, &m_registered}) {
            for (const std::string& text : *list) {
                // Compared as resolved numbers, so a device in both lists is reported once; text
                // that does not resolve is left out.
                if (auto address = resolveAddress(text);
                    address && std::find(peers.begin(), peers.end(), *address) == peers.end()) {
                    peers.push_back(*address);
                }
            }
        }
    }
    // Called after the lock is released, so this hook may query the lists.
    m_hooks.peersChanged(std::move(peers));
}

} // namespace orvia::lpdadmin
