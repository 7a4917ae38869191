/*
 * Checks that the suite's network printers still answer at the addresses their ports hold, and
 * re-points ports whose device has moved. Run lists the printers, CheckPass marks doubtful ones as
 * open, and SearchPass looks for those by MAC address; with a user interface or a named printer,
 * unresolved ones go on to ManualChange. The state in m_printers carries the result from step to
 * step, so their order matters. FinalStep restarts the spooler and notifies the manager window,
 * but only when m_changed says that a port was given a new address.
 */
#include "setup/addrcheck/address_check.h"

#include "setup/addrcheck/port_record.h"
#include "setup/addrcheck/spooler_restart.h"

#include "devicelink/include/push_records.h"

#include "platform/base/errors.h"
#include "platform/spool/winspool.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <algorithm>
#include <chrono>
#include <strings.h>
#include <thread>

namespace orvia::setup::addrcheck {

namespace {

constexpr int kRpcUnavailable = 1722;

std::string upper(std::string s) {
    // The character passes through unsigned char because toupper is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// Closes the registry key on every way out of a scope, including the many `continue` paths; a key
// that was not opened stays null and is not closed. It must not be copied, or the same key would
// be closed twice.
struct Key {
    HKEY key = nullptr;
    ~Key() {
        if (key) {
            RegCloseKey(key);
        }
    }
};

} // namespace

AddressCheck::AddressCheck(Options options, CheckUi& ui, RunTiming timing)
    : m_options(std::move(options)), m_ui(ui), m_timing(std::move(timing)) {}

void AddressCheck::wait(int seconds) {
    if (m_timing.sleep) {
        m_timing.sleep(seconds);
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    }
}

bool AddressCheck::EnumeratePrinters() {
    DWORD needed = 0;
    DWORD count = 0;
    // Asks for the buffer size only. Success with nothing to list and ERROR_INSUFFICIENT_BUFFER
    // both mean that the spooler answered and `needed` can be used.
    bool sized = EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count) ||
                 GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    if (!sized && GetLastError() == kRpcUnavailable) {
        // An unreachable spooler gets up to five restarts, with five seconds after each failed
        // one, before the size is asked for once more.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (RestartSpooler("")) {
                break;
            }
            wait(5);
        }
        sized = EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count) ||
                GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    }
    if (!sized) {
        if (m_options.ui) {
            m_ui.closeProgress();
            m_ui.systemBox("Spooler error");
        }
        return false;
    }
    if (needed == 0) {
        return true;
    }
    std::vector<BYTE> buffer(needed);
    if (!EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        return true;
    }
    // The string pointers in these records point into `buffer`, so the texts are copied before it
    // is released.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        CheckedPrinter p;
        p.name = info[i].pPrinterName ? info[i].pPrinterName : "";
        p.driver = info[i].pDriverName ? info[i].pDriverName : "";
        p.port = info[i].pPortName ? info[i].pPortName : "";
        m_printers.push_back(std::move(p));
    }
    return true;
}

void AddressCheck::CheckPass() {
    for (std::size_t i = 0; i < m_printers.size(); ++i) {
        CheckedPrinter& p = m_printers[i];
        // Settled is the starting point, and each check that doesn't apply leaves it so. Only a
        // doubtful device turns the printer to open.
        p.state = kSettled;
        if (MatchDevice(p.driver, nullptr) != 1 || upper(p.port).find("USB") != std::string::npos) {
            continue;
        }
        // Of the printers that share a port, only the first in the list goes past this point, so
        // one port is not checked and re-pointed several times. Names are compared without regard
        // to case.
        const bool shared = std::any_of(
            m_printers.begin(), m_printers.begin() + long(i), [&](const CheckedPrinter& earlier) {
                return strcasecmp(earlier.port.c_str(), p.port.c_str()) == 0;
            });
        if (shared) {
            continue;
        }
        Key key;
        if (OpenPortKey(HKEY_LOCAL_MACHINE, p.port, &key.key, false) != ERROR_SUCCESS) {
            continue;
        }
        const auto address = ReadPortAddress(key.key);
        if (!address) {
            continue;
        }
        DeviceAnswer answer;
        if (CheckDeviceAt(*address, &p.driver, &answer) != kDeviceExpected) {
            p.state = kOpen;
            continue;
        }
        const std::string stored = ReadPortMac(key.key);
        // With a MAC on record, the right model at the address is not enough: another device of
        // that model may have taken it over. A differing MAC therefore opens the printer, unless
        // the answer is exempt.
        if (!unknownMac(stored)) {
            if (strcasecmp(stored.c_str(), answer.mac.c_str()) != 0 &&
                answer.exemption != kExempt) {
                p.state = kOpen;
            }
            continue;
        }
        // No MAC is known yet, so the answering device's is stored for later comparison. Failing
        // to store it is no error here. Unless exempt, the printer is still opened; when
        // SearchPass then finds the stored MAC at the port's present address, it settles the
        // printer without writing.
        Key writable;
        if (OpenPortKey(HKEY_LOCAL_MACHINE, p.port, &writable.key) == ERROR_SUCCESS &&
            !answer.mac.empty()) {
            WritePortMac(writable.key, answer.mac);
        }
        if (answer.exemption != kExempt) {
            p.state = kOpen;
        }
    }
}

bool AddressCheck::SearchPass(int& repointed, int& unresolved) {
    std::vector<SearchEntry> found = SearchDevices(nullptr);
    // Without a user interface, an empty search is repeated up to twice, a second apart; with one,
    // the user is told at once.
    for (int retry = 0; found.empty() && !m_options.ui && retry < 2; ++retry) {
        wait(1);
        found = SearchDevices(nullptr);
    }
    if (found.empty()) {
        if (m_options.ui) {
            m_ui.closeProgress();
            m_ui.message(IDS_NODEVICE);
        }
        return false;
    }
    // The counts belong to this pass alone, so a printer that stays open over several passes is
    // not counted more than once.
    repointed = 0;
    unresolved = 0;
    // Once a port is refused, the remaining printers are passed over and the whole run ends.
    bool denied = false;
    for (CheckedPrinter& p : m_printers) {
        if (p.state != kOpen || denied) {
            continue;
        }
        Key key;
        const LONG opened = OpenPortKey(HKEY_LOCAL_MACHINE, p.port, &key.key);
        if (opened == ERROR_ACCESS_DENIED) {
            denied = true;
            continue;
        }
        // A port that can't be opened, or holds no address, is settled so that later passes and
        // the manual change leave it alone.
        if (opened != ERROR_SUCCESS) {
            p.state = kSettled;
            continue;
        }
        const auto current = ReadPortAddress(key.key);
        if (!current) {
            p.state = kSettled;
            continue;
        }
        const std::string stored = ReadPortMac(key.key);
        const SearchEntry* entry = unknownMac(stored) ? nullptr : FindAddressByMac(stored, found);
        // The device is followed only within the PC's own networks, and only when the device
        // answering there unicast is the expected one with the stored MAC.
        DeviceAnswer there;
        // The tests stop at the first failure, so an address outside the local networks is not
        // even contacted. An unresolved printer stays open for the next pass or for ManualChange.
        if (!entry || !onLocalNetwork(entry->address) ||
            CheckDeviceAt(entry->address, &p.driver, &there) != kDeviceExpected ||
            strcasecmp(there.mac.c_str(), stored.c_str()) != 0) {
            ++unresolved;
            continue;
        }
        if (strcasecmp(entry->address.c_str(), current->c_str()) == 0) {
            p.state = kSettled;
            continue;
        }
        const LONG written = WritePortAddress(key.key, entry->address);
        if (written == ERROR_SUCCESS) {
            p.state = kRepointed;
            ++repointed;
        } else if (written == ERROR_ACCESS_DENIED) {
            denied = true;
        } else {
            if (m_options.ui) {
                m_ui.systemBox("Registory error");
            }
            p.state = kSettled;
        }
    }
    if (denied) {
        if (m_options.ui) {
            m_ui.closeProgress();
            m_ui.message(IDS_ACCESSDENIED);
        }
        return false;
    }
    return true;
}

void AddressCheck::ManualChange(int unresolved) {
    // Holds positions in m_printers, while the user's pick is a position in this list. With
    // printers 1 and 3 open it is {1, 3}, so picking 1 means printer 3.
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < m_printers.size(); ++i) {
        if (m_printers[i].state == kOpen) {
            open.push_back(i);
        }
    }
    if (open.empty()) {
        return;
    }
    std::size_t chosen = open.front();
    if (!m_options.printer.empty()) {
        auto named = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
            return m_printers[i].name == m_options.printer;
        });
        if (named == open.end()) {
            return; // the named printer is settled: no question at all
        }
        chosen = *named;
    }
    if (!m_options.changeUi && !m_ui.askChange()) {
        return;
    }
    // Asked only when there is a real choice; a printer named in the options has already decided
    // it.
    if (m_options.printer.empty() && unresolved > 1) {
        std::vector<std::string> names;
        for (std::size_t i : open) {
            names.push_back(m_printers[i].name);
        }
        auto picked = m_ui.choosePrinter(names);
        if (!picked || *picked >= open.size()) {
            return;
        }
        chosen = open[*picked];
    }
    CheckedPrinter& p = m_printers[chosen];
    Key key;
    const LONG opened = OpenPortKey(HKEY_LOCAL_MACHINE, p.port, &key.key);
    if (opened != ERROR_SUCCESS) {
        if (opened == ERROR_ACCESS_DENIED) {
            m_ui.message(IDS_ACCESSDENIED);
        } else {
            m_ui.systemBox("Registory error");
        }
        return;
    }
    const std::string current = ReadPortAddress(key.key).value_or("");
    auto choice = m_ui.chooseAddress(p, current);
    if (!choice || choice->address.empty()) {
        return; // no address: the port is never written with an empty one
    }
    const LONG written = WritePortAddress(key.key, choice->address);
    if (written == ERROR_SUCCESS) {
        m_changed = true;
        p.state = kRepointed;
        // The old MAC belongs to the former device. Left in place beside the new address, it would
        // make the next CheckPass see a mismatch and open the printer again, so without a new MAC
        // the value is removed.
        if (choice->mac.empty()) {
            RegDeleteValue(key.key, kMacValue);
        } else {
            WritePortMac(key.key, choice->mac);
        }
    } else if (written == ERROR_ACCESS_DENIED) {
        m_ui.message(IDS_ACCESSDENIED);
    } else {
        m_ui.systemBox("Registory error");
    }
}

void AddressCheck::FinalStep() {
    if (!m_changed) {
        return;
    }
    // Up to five tries, five seconds apart; the manager is told even when none succeeds.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (RestartSpooler(m_options.printer)) {
            break;
        }
        wait(5);
    }
    // A run without user interface or named printer looks for the manager window up to 11 times,
    // three seconds apart, so for about 30 seconds. Otherwise it looks once, so that nobody is
    // kept waiting.
    const bool keepLooking = !m_options.ui && m_options.printer.empty();
    for (int look = 0; look <= (keepLooking ? 10 : 0); ++look) {
        if (look > 0) {
            wait(3);
        }
        if (HWND manager = FindWindow(devlink::kManagerWindowClass, nullptr)) {
            // The message is posted, not sent: m_notified tells that it was queued, not that the
            // manager has acted on it.
            m_notified = PostMessage(manager, devlink::WM_LPDMANAGER_DRVCHANGE, 0, 0) != FALSE;
            return;
        }
    }
}

int AddressCheck::Run() {
    if (m_options.ui) {
        m_ui.showProgress();
    }
    if (!EnumeratePrinters()) {
        return 0;
    }
    CheckPass();
    if (std::none_of(m_printers.begin(), m_printers.end(),
                     [](const CheckedPrinter& p) { return p.state == kOpen; })) {
        if (m_options.ui) {
            m_ui.closeProgress();
            m_ui.message(IDS_NOCHANGE);
        }
        return 0;
    }
    int repointed = 0;
    int unresolved = 0;
    // With a user interface or a named printer, one pass is made. Otherwise passes go on until one
    // re-points a port, at most four (0 to 3), which gives a device that was slow to answer
    // another chance.
    for (int pass = 0;; ++pass) {
        if (!SearchPass(repointed, unresolved)) {
            return 0;
        }
        if (m_options.ui) {
            m_ui.closeProgress();
            break;
        }
        if (!m_options.printer.empty() || repointed > 0 || pass >= 3) {
            break;
        }
        wait(1);
    }
    m_changed = repointed > 0;
    // A run with neither stays silent, and its unresolved printers are left as they are.
    if (m_options.ui || !m_options.printer.empty()) {
        if (unresolved == 0) {
            m_ui.message(repointed > 0 ? IDS_OKCHANGE : IDS_NOCHANGE);
        } else {
            ManualChange(unresolved);
        }
    }
    FinalStep();
    return 0;
}

} // namespace orvia::setup::addrcheck
