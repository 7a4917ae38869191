// The scanner search and the network device check (see scanner_search.h).
#include "devicelink/devpicker/scanner_search.h"

#include "devicelink/devpicker/printer_query.h"
#include "devicelink/include/mfpp_records.h"
#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/usb/usb_device.h"
#include "status/mibwire/mibwire.h"
#include "status/mibwire/oid.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace orvia::devlink::picker {

namespace {

// Finds the suite's scanners on USB and on the LAN, and tests whether a network device answers
// SNMP. searchScanners reads two switches from the registry and lets searchUsb and searchNetwork
// append to one row list. searchNetwork collects answers from a broadcast and from the addresses
// of the suite's printers and passes both to considerAnswer, which filters them, drops repeats,
// and asks the device whether it is a scanner and what it is called. SNMP calls go through one
// shared Lanlink object that loads its library on demand.
constexpr const char* kDeviceListKey = "Software\\Arventa\\Orvia\\Device List";
constexpr int kUnicastTimeout = 3;
constexpr int kBroadcastTimeout = 5;
constexpr int kBroadcastCapacity = 100;
constexpr int kUsbNames = 15;

// The suite's model-name prefixes: the maker's name and a model series.
constexpr const char* kModelPrefixes[] = {"Arventa Orvalis MF", "Arventa Orvalis LF"};

// lanlink's SNMP entry points, looked up by name on first use.
class Lanlink {
public:
    using Malloc = SNMP_SIMPLE_PDU* (*)(int, int);
    using Free = void (*)(int, SNMP_SIMPLE_PDU*);
    using Request = int (*)(const char*, int, SNMP_SIMPLE_PDU*, SNMP_SIMPLE_PDU*);
    using MultiRequest = int (*)(const char*, int, SNMP_SIMPLE_PDU*, SNMP_SIMPLE_PDU*, int, int*);

    // Returns null when the library or the entry cannot be found, so callers must test the result.
    // Neither failure is remembered: the module or the table slot stays null, and the next call
    // tries again.
    template <class Fn> Fn entry(const char* name) {
        std::lock_guard guard(m_lock);
        if (m_module == nullptr) {
            m_module = LoadLibrary("lanlink.dll");
            if (m_module == nullptr) {
                return nullptr;
            }
        }
        auto& slot = m_entries[name];
        if (slot == nullptr) {
            slot = GetProcAddress(m_module, name);
        }
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(slot));
    }

    // The table is emptied together with the module because its addresses belong to that load. A
    // later call to entry loads the library and looks the names up afresh.
    void release() {
        std::lock_guard guard(m_lock);
        m_entries.clear();
        if (m_module != nullptr) {
            FreeLibrary(m_module);
            m_module = nullptr;
        }
    }

private:
    std::mutex m_lock;
    HMODULE m_module{nullptr};
    std::map<std::string, FARPROC> m_entries;
};

// The local static is built on first use, and only once even if several threads arrive together.
Lanlink& lanlink() {
    static Lanlink instance;
    return instance;
}

// Simple PDUs of lanlink, released when they go.
class Pdus {
public:
    // A failed lookup or allocation leaves get() null, which must be checked before indexing.
    Pdus(int count, int variables) : m_count(count) {
        if (auto allocate = lanlink().entry<Lanlink::Malloc>("MIBWIRE_MallocSnmpSimplePdu")) {
            m_pdus = allocate(count, variables);
        }
    }
    ~Pdus() {
        if (m_pdus != nullptr) {
            if (auto release = lanlink().entry<Lanlink::Free>("MIBWIRE_FreeSnmpSimplePdu")) {
                release(m_count, m_pdus);
            }
        }
    }
    // Two copies would release the same block twice, so copying is ruled out.
    Pdus(const Pdus&) = delete;
    Pdus& operator=(const Pdus&) = delete;
    SNMP_SIMPLE_PDU* get() const { return m_pdus; }
    SNMP_SIMPLE_PDU& operator[](int i) const { return m_pdus[i]; }

private:
    int m_count;
    SNMP_SIMPLE_PDU* m_pdus{nullptr};
};

// A GetNext request; the community stays empty, so the message library sends its configured
// default community.
void prepareGetNext(SNMP_SIMPLE_PDU& request, std::initializer_list<const char*> oids) {
    request.type = SNMP_PDU_GETNEXT;
    std::memset(request.community, 0, sizeof request.community);
    // The request must have been allocated with at least as many variables as there are OIDs here,
    // since nothing below checks the index.
    DWORD i = 0;
    for (const char* oid : oids) {
        std::memset(&request.vars[i], 0, sizeof request.vars[i]);
        std::snprintf(request.vars[i].oid, sizeof request.vars[i].oid, "%s", oid);
        ++i;
    }
    request.count = i;
}

// Wipes as many variables as count gives and leaves count itself alone.
void clearAnswer(SNMP_SIMPLE_PDU& answer) {
    for (DWORD i = 0; i < answer.count; ++i) {
        std::memset(&answer.vars[i], 0, sizeof answer.vars[i]);
    }
    answer.errorStatus = 0;
}

// True means that the entry was found and returned 0; an error status reported by the agent is
// left for the caller to check. The answer is wiped first, so that an OID left from an earlier
// round cannot pass for a new reply.
bool request(const char* address, int timeout, SNMP_SIMPLE_PDU& req, SNMP_SIMPLE_PDU& answer) {
    auto send = lanlink().entry<Lanlink::Request>("snmp_request_simple");
    clearAnswer(answer);
    return send != nullptr && send(address, timeout, &req, &answer) == 0;
}

struct Oid {
    DWORD ids[128];
    int count{-1};
};

Oid parse(const char* text) {
    Oid o;
    // The extra byte keeps the copy terminated even when the text fills all kOidTextSize
    // characters.
    char copy[mibwire::kOidTextSize + 1] = {};
    std::strncpy(copy, text, mibwire::kOidTextSize);
    o.count = mibwire::oidFromText(copy, o.ids, std::size(o.ids));
    return o;
}

// The OID text lies inside the subtree, compared arc by arc (1.3.6.1.10 is not inside
// 1.3.6.1.1).
bool inside(const char* text, const char* root) {
    Oid o = parse(text);
    Oid r = parse(root);
    return o.count > 0 && r.count > 0 &&
           mibwire::oidInSubtree(o.ids, std::size_t(o.count), r.ids, std::size_t(r.count));
}

// A walk goes forward only: an agent that answers an OID not after the one asked would have
// it ask the same variables for ever.
bool after(const char* next, const char* previous) {
    Oid n = parse(next);
    Oid p = parse(previous);
    if (n.count < 0 || p.count < 0) {
        return false;
    }
    // Arcs compare as numbers and a shorter OID sorts before its own extensions. So
    // 1.3.6.1.2.1.1.5.0 comes after 1.3.6.1.2.1.1.5, arc 10 comes after arc 9, and an equal OID is
    // not after.
    return std::lexicographical_compare(p.ids, p.ids + p.count, n.ids, n.ids + n.count);
}

// s_addr expects network byte order, so the value goes in without swapping.
std::string dotted(DWORD networkOrder) {
    in_addr a{};
    a.s_addr = networkOrder;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::optional<DWORD> deviceListNumber(const char* value) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDeviceListKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD data = 0, size = sizeof data, type = 0;
    LONG rc = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD) {
        return std::nullopt;
    }
    return data;
}

// (vendor, product) of every Device List entry with a "Product ID".
std::set<std::pair<WORD, WORD>> suiteUsbIds() {
    std::set<std::pair<WORD, WORD>> ids;
    HKEY list = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDeviceListKey, 0, KEY_READ, &list) != ERROR_SUCCESS) {
        return ids;
    }
    char name[256];
    for (DWORD i = 0; RegEnumKey(list, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        HKEY entry = nullptr;
        if (RegOpenKeyEx(list, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) {
            continue;
        }
        DWORD id = 0, size = sizeof id, type = 0;
        if (RegQueryValueEx(entry, "Product ID", nullptr, &type, reinterpret_cast<BYTE*>(&id),
                            &size) == ERROR_SUCCESS &&
            type == REG_DWORD) {
            // USB product ids have 16 bits, so a "Product ID" of 0x00010123 is kept as 0x0123.
            ids.insert({kOrviaVendorId, WORD(id & 0xFFFF)});
        }
        RegCloseKey(entry);
    }
    RegCloseKey(list);
    return ids;
}

// A string descriptor's text: the low byte of each character, up to the first zero one.
std::string stringDescriptor(HANDLE device, BYTE index) {
    STILL_DESCRIPTOR_REQUEST query{USB_STRING_DESCRIPTOR_TYPE, index, 0x0409};
    BYTE answer[514] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(device, STILL_IOCTL_GET_USB_DESCRIPTOR, &query, sizeof query, answer,
                         sizeof answer, &returned, nullptr) ||
        returned < 2) {
        return {};
    }
    // The descriptor: its length byte, its type, then UTF-16 characters.
    const std::size_t end = std::min<std::size_t>(returned, answer[0]);
    std::string text;
    // The loop stays within both the bytes received and the length the descriptor states. With a
    // length byte of 10, the low bytes are read at 2, 4, 6 and 8, giving four characters.
    for (std::size_t i = 2; i + 1 < end; i += 2) {
        if (answer[i] == 0 && answer[i + 1] == 0) {
            break;
        }
        text += char(answer[i]);
    }
    return text;
}

// Tries USBSCAN0 to USBSCAN14 in turn. A name that cannot be opened is passed over, so a gap in
// the numbering does not end the search.
void searchUsb(std::vector<ScannerRow>& rows) {
    const auto ids = suiteUsbIds();
    for (int n = 0; n < kUsbNames; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "\\\\.\\USBSCAN%d", n);
        // A share mode of 0 asks for sole use, so a device that another program has open fails
        // here and is passed over.
        HANDLE device =
            CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (device == INVALID_HANDLE_VALUE) {
            continue;
        }
        STILL_DEVICE_DESCRIPTOR descriptor{};
        DWORD returned = 0;
        bool ours = DeviceIoControl(device, STILL_IOCTL_GET_DEVICE_DESCRIPTOR, &descriptor,
                                    sizeof descriptor, &descriptor, sizeof descriptor, &returned,
                                    nullptr) &&
                    ids.count({descriptor.vendorId, descriptor.productId}) > 0;
        if (ours) {
            // USB offers no machine name here, so the joined text fills both the model and the
            // machine column.
            std::string text = stringDescriptor(device, 1) + " " + stringDescriptor(device, 2);
            rows.push_back({text, text, false, {}});
        }
        CloseHandle(device);
        if (ours) {
            return; // the list holds at most one USB scanner
        }
    }
}

// Whether the device at the address answers inside the scanner branch.
bool isScanner(const std::string& address) {
    Pdus pdus(2, 1);
    if (pdus.get() == nullptr) {
        return false;
    }
    // GetNext returns the first variable after the OID asked for, so one request is enough: a
    // device with nothing in the branch answers with a variable from beyond it, which inside
    // rejects.
    prepareGetNext(pdus[0], {kScannerBranchOid});
    return request(address.c_str(), kUnicastTimeout, pdus[0], pdus[1]) &&
           pdus[1].errorStatus == 0 && inside(pdus[1].vars[0].oid, kScannerBranchOid);
}

// sysName and sysLocation values, every one under each, joined.
std::string machineName(const std::string& address) {
    std::string name, location;
    Pdus pdus(2, 2);
    if (pdus.get() == nullptr) {
        return name;
    }
    prepareGetNext(pdus[0], {kSysNameOid, kSysLocationOid});
    // Each round asks for whatever follows the last answer. A device with a single name answers
    // 1.3.6.1.2.1.1.5.0 first; the variable after that, such as 1.3.6.1.2.1.1.6.0, is outside
    // sysName and ends the walk. Both columns advance together, so leaving either one ends it.
    for (int row = 0; row < kWalkRowCap; ++row) {
        if (!request(address.c_str(), kUnicastTimeout, pdus[0], pdus[1]) ||
            pdus[1].errorStatus != 0 || !inside(pdus[1].vars[0].oid, kSysNameOid) ||
            !inside(pdus[1].vars[1].oid, kSysLocationOid) ||
            !after(pdus[1].vars[0].oid, pdus[0].vars[0].oid)) {
            break;
        }
        // The value need not be terminated, so its length ends at the first zero byte or at
        // valueLength.
        name.append(reinterpret_cast<const char*>(pdus[1].vars[0].value),
                    strnlen(reinterpret_cast<const char*>(pdus[1].vars[0].value),
                            pdus[1].vars[0].valueLength));
        location.append(reinterpret_cast<const char*>(pdus[1].vars[1].value),
                        strnlen(reinterpret_cast<const char*>(pdus[1].vars[1].value),
                                pdus[1].vars[1].valueLength));
        for (int i = 0; i < 2; ++i) {
            // The answered OIDs become the next question; the request's type and count stay as
            // prepareGetNext set them.
            std::memcpy(pdus[0].vars[i].oid, pdus[1].vars[i].oid, sizeof pdus[0].vars[i].oid);
        }
    }
    return name;
}

// One answer to the hrDeviceDescr request: a row when it names a scanner of the suite.
void considerAnswer(const SNMP_SIMPLE_PDU& answer, std::set<std::string>& seen,
                    std::vector<ScannerRow>& rows) {
    const SNMP_SIMPLE_VAR& var = answer.vars[0];
    std::string value(reinterpret_cast<const char*>(var.value),
                      strnlen(reinterpret_cast<const char*>(var.value), var.valueLength));
    if (var.type != SNMP_TYPE_OCTETS || !inside(var.oid, kHrDeviceDescrOid) ||
        !hasModelPrefix(value)) {
        return;
    }
    std::string address = dotted(answer.peer);
    // The address is recorded before the device is asked, so one that turns out to be no scanner
    // is not asked again when it answers twice or also belongs to a printer.
    if (!seen.insert(address).second || !isScanner(address)) {
        return;
    }
    rows.push_back({value, machineName(address), true, address});
}

void searchNetwork(std::vector<ScannerRow>& rows) {
    Pdus requestPdu(1, 1);
    Pdus answers(kBroadcastCapacity, 1);
    if (requestPdu.get() == nullptr || answers.get() == nullptr) {
        return;
    }
    std::set<std::string> seen;
    prepareGetNext(requestPdu[0], {kHrDeviceDescrOid});
    int count = 0;
    // A missing entry or a failed broadcast does not end the search; the printers' addresses are
    // still tried below.
    auto broadcast = lanlink().entry<Lanlink::MultiRequest>("multi_snmp_request_simple");
    if (broadcast != nullptr && broadcast("255.255.255.255", kBroadcastTimeout, requestPdu.get(),
                                          answers.get(), kBroadcastCapacity, &count) == 0) {
        // The reported count is held to the number of PDUs allocated, and the first entry with an
        // empty OID ends the list early.
        for (int i = 0; i < count && i < kBroadcastCapacity; ++i) {
            if (answers[i].vars[0].oid[0] == 0) {
                break;
            }
            considerAnswer(answers[i], seen, rows);
        }
    }
    // A broadcast cannot pass the LAN manager, so the devices that the suite's network
    // printers point to are asked one by one as well.
    auto printers = suitePrinters(false);
    if (!printers) {
        return;
    }
    for (const SuitePrinter& printer : *printers) {
        auto address = networkAddress(printer.port);
        // seen holds only addresses that answered with a suite model name. A device that answered
        // the broadcast with another text, or not at all, is therefore asked here directly.
        if (!address || seen.count(*address) > 0) {
            continue;
        }
        prepareGetNext(requestPdu[0], {kHrDeviceDescrOid});
        // The broadcast answers have all been used by now, so the first one can be overwritten for
        // each printer.
        if (request(address->c_str(), kUnicastTimeout, requestPdu[0], answers[0])) {
            considerAnswer(answers[0], seen, rows);
        }
    }
}

} // namespace

// The prefix must stand at the very start and match in case: "Arventa Orvalis MF100" passes,
// "arventa orvalis MF100" does not.
bool hasModelPrefix(const std::string& text) {
    for (const char* prefix : kModelPrefixes) {
        if (text.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// One answer inside the branch settles the result as 1, and a timeout later in the walk does not
// take it back. The walk still goes on until a request fails, an answer leaves the branch or does
// not move forward, or the row cap is reached. A null address gives 0.
int networkPrinterAnswers(const char* address) {
    if (address == nullptr) {
        return 0;
    }
    Pdus pdus(2, 1);
    if (pdus.get() == nullptr) {
        return 0;
    }
    prepareGetNext(pdus[0], {kModelBranchOid});
    bool answered = false;
    for (int row = 0; row < kWalkRowCap; ++row) {
        if (!request(address, kUnicastTimeout, pdus[0], pdus[1]) ||
            !inside(pdus[1].vars[0].oid, kModelBranchOid) ||
            !after(pdus[1].vars[0].oid, pdus[0].vars[0].oid)) {
            break;
        }
        answered = true;
        std::memcpy(pdus[0].vars[0].oid, pdus[1].vars[0].oid, sizeof pdus[0].vars[0].oid);
    }
    return answered ? 1 : 0;
}

std::vector<ScannerRow> searchScanners() {
    std::vector<ScannerRow> rows;
    // A switch that is missing or not a DWORD gives an empty optional, which never equals 1, so
    // that part of the search stays off.
    if (deviceListNumber("USB") == 1u) {
        searchUsb(rows);
    }
    if (deviceListNumber("Network") == 1u) {
        searchNetwork(rows);
    }
    return rows;
}

// Call this only when no lanlink function is running and no Pdus object is alive, because their
// code and buffers belong to the loaded library.
void releaseLanlink() {
    lanlink().release();
}

} // namespace orvia::devlink::picker
