// The module's 20 exports: the network functions take a host, the MP functions a port record
// and find the device behind the port themselves.
#include "driver/portquery64/portquery.h"

#include "devicelink/lanlink/device_ports.h"
#include "platform/base/export_guard.h"
#include "platform/base/module_face.h"

#include <cstring>

namespace pq = orvia::portquery;

namespace {

// A fault inside an export is its "unknown" answer.
struct QueryFault {
    template <class R> R operator()(orvia::base::ExportFault) const { return R{}; }
};

// The lambda's return type picks R, so a fault comes back as 0 of the export's own type, int or
// int16_t. Whatever the body wrote through the caller's pointers before the fault stays written.
// Exports do their host lookup and port search inside the lambda, not before it, so that those
// steps are covered as well.
template <class F> auto guarded(F f) {
    return orvia::base::exportGuard(QueryFault{}, f);
}

// A null host becomes an empty string, and no more than 256 characters are read from one that
// lacks its terminator.
std::string hostOf(const char* host) {
    return host ? std::string(host, strnlen(host, 256)) : std::string();
}

// The device at a dotted address, asked at the machine's SNMP port (161 unless set otherwise).
pq::Agent deviceAgent(std::string address) {
    pq::Agent a;
    a.host = std::move(address);
    a.port = orvia::lanlink::storedSnmpPort();
    return a;
}

// A dotted address passes through as it is, and a name goes to the resolver. When that finds
// nothing, or the host was null, the agent gets an empty host name and the query is still made;
// there is no early return here.
pq::Agent agentOf(const char* host) {
    return deviceAgent(pq::resolveHost(hostOf(host)).value_or(std::string()));
}

// The name may fill all 128 bytes with no terminator, so the length is bounded by the field and
// not left to strlen.
std::string portOf(const SELPORTINFO* info) {
    return std::string(info->portName, strnlen(info->portName, sizeof info->portName));
}

// Once MPMakeSelPortInfo has run, the stored kind wins over the name. A caller that puts another
// port name into the same record must therefore run it again, or the old kind still selects the
// branch. For a record not yet prepared, the kind is worked out afresh on each call and is not
// stored.
DWORD kindOf(const SELPORTINFO* info) {
    return info->valid == 1 ? info->kind : pq::portKind(portOf(info).c_str());
}

// The MP form of a network query: the port's device by its address; a USB port's device ID
// read and, for these queries, nothing more told; 0 for files and parallel ports.
template <class Network> int throughPort(const SELPORTINFO* info, Network network) {
    // This test has to come before kindOf, which reads the record without checking the pointer.
    if (!info)
        return 0;
    switch (kindOf(info)) {
    case PORTKIND_NETWORK: {
        auto address = pq::printerAddress(portOf(info));
        if (!address)
            return 0;
        // The agent is a named local because the callers' lambdas take it by non-const reference,
        // which a temporary could not bind to.
        pq::Agent a = deviceAgent(*address);
        return network(a);
    }
    case PORTKIND_USB:
        pq::usbDeviceId(portOf(info));
        return 0;
    default:
        return 0;
    }
}

} // namespace

extern "C" {

// The kind follows from the name alone: neither the device nor the registry is asked, so 1 does
// not mean that the port exists. For "USB001" the record ends up with valid 1 and kind
// PORTKIND_USB.
ORVIA_EXPORT int MPMakeSelPortInfo(SELPORTINFO* info) {
    return guarded([&] {
        if (!info)
            return 0;
        info->valid = 1;
        info->kind = pq::portKind(portOf(info).c_str());
        return 1;
    });
}

ORVIA_EXPORT std::int16_t PreCheck(const char* host, PRECHECKREQUEST* request,
                                   PRECHECKRESULT* result) {
    // The host goes into the agent as given, without the name lookup that agentOf does for the
    // other host functions.
    return guarded(
        [&]() -> std::int16_t { return pq::PreCheck(deviceAgent(hostOf(host)), request, result); });
}

ORVIA_EXPORT std::int16_t MPPreCheck(SELPORTINFO* info, PRECHECKREQUEST* request,
                                     PRECHECKRESULT* result) {
    // The return type is spelled out because the branches mix the int literal 0 with 16-bit
    // results, and deduction would reject that mix.
    return guarded([&]() -> std::int16_t {
        if (!info)
            return 0;
        switch (kindOf(info)) {
        case PORTKIND_NETWORK: {
            auto address = pq::printerAddress(portOf(info));
            if (!address)
                return 0;
            return pq::PreCheck(deviceAgent(*address), request, result);
        }
        case PORTKIND_USB:
            // Over USB there is no agent to ask, so the answer is worked out from the device ID.
            // An ID that could not be read is passed on as an empty optional, not caught here.
            return pq::PreCheckFromDeviceId(pq::usbDeviceId(portOf(info)), request, result);
        default:
            return 0;
        }
    });
}

ORVIA_EXPORT int GetHddUnit(const char* host) {
    return guarded([&] { return pq::GetHddUnit(agentOf(host)); });
}
ORVIA_EXPORT int MPGetHddUnit(SELPORTINFO* info) {
    return guarded([&] { return throughPort(info, [](auto& a) { return pq::GetHddUnit(a); }); });
}

ORVIA_EXPORT int GetMaxTray(const char* host) {
    return guarded([&] { return pq::GetMaxTray(agentOf(host)); });
}
ORVIA_EXPORT int MPGetMaxTray(SELPORTINFO* info) {
    // USB is taken out before throughPort, which would answer 0 for it. The null test guards
    // kindOf; a null record then falls through to throughPort and gets its 0.
    return guarded([&] {
        if (info && kindOf(info) == PORTKIND_USB)
            return pq::TraysFromDeviceId(pq::usbDeviceId(portOf(info)));
        return throughPort(info, [](auto& a) { return pq::GetMaxTray(a); });
    });
}

ORVIA_EXPORT int GetDupUnit(const char* host) {
    return guarded([&] { return pq::GetDupUnit(agentOf(host)); });
}
ORVIA_EXPORT int MPGetDupUnit(SELPORTINFO* info) {
    return guarded([&] { return throughPort(info, [](auto& a) { return pq::GetDupUnit(a); }); });
}

ORVIA_EXPORT int GetMemSize(const char* host) {
    return guarded([&] { return pq::GetMemSize(agentOf(host)); });
}
ORVIA_EXPORT int MPGetMemSize(SELPORTINFO* info) {
    return guarded([&] { return throughPort(info, [](auto& a) { return pq::GetMemSize(a); }); });
}

ORVIA_EXPORT int GetFinisherUnit(const char* host, WORD size, char* buffer, WORD* length) {
    return guarded([&] { return pq::GetFinisherUnit(agentOf(host), size, buffer, length); });
}
ORVIA_EXPORT int MPGetFinisherUnit(SELPORTINFO* info, WORD size, char* buffer, WORD* length) {
    // The lambdas may capture the caller's buffer and length by reference, since throughPort runs
    // them before it returns.
    return guarded([&] {
        return throughPort(info,
                           [&](auto& a) { return pq::GetFinisherUnit(a, size, buffer, length); });
    });
}

ORVIA_EXPORT int GetSysDescr(const char* host, WORD size, char* buffer, WORD* length) {
    return guarded([&] { return pq::GetSysDescr(agentOf(host), size, buffer, length); });
}
ORVIA_EXPORT int MPGetSysDescr(SELPORTINFO* info, WORD size, char* buffer, WORD* length) {
    return guarded([&] {
        // A USB device describes itself in its device ID: without that answer no USB printer
        // would pass the model check of the automatic configuration.
        if (info && kindOf(info) == PORTKIND_USB)
            return pq::DeviceIdDescription(pq::usbDeviceId(portOf(info)), size, buffer, length);
        return throughPort(info, [&](auto& a) { return pq::GetSysDescr(a, size, buffer, length); });
    });
}

ORVIA_EXPORT int GetPunchCap(const char* host) {
    return guarded([&] { return pq::GetPunchCap(agentOf(host)); });
}
ORVIA_EXPORT int GetUserInfoUpdate(const char* host) {
    return guarded([&] { return pq::GetUserInfoUpdate(agentOf(host)); });
}
ORVIA_EXPORT int GetUserInfoDescrStatus(const char* host) {
    return guarded([&] { return pq::GetUserInfoDescrStatus(agentOf(host)); });
}

ORVIA_EXPORT std::int16_t Deptcode(const char* host, std::int16_t* mode, std::int16_t* answer) {
    // The return value is 0 whatever the device said; the result itself goes out through answer.
    return guarded([&]() -> std::int16_t { return pq::Deptcode(agentOf(host), mode, answer); });
}

ORVIA_EXPORT int Get_PrinterIP(const char* portName, char* buffer) {
    return guarded([&] {
        if (!portName || !buffer)
            return 0;
        auto address = pq::printerAddress(std::string(portName, strnlen(portName, 256)));
        // The buffer comes without a size, so the limit is fixed here: at most 127 characters and
        // the terminator are copied. On failure the buffer is left untouched.
        if (!address || address->size() >= 128)
            return 0;
        std::memcpy(buffer, address->c_str(), address->size() + 1);
        return 1;
    });
}

} // extern "C"

// Each row ties an export's name to its function. The name is a plain string that the compiler
// does not check against the function beside it, so a renamed export has to be changed in both
// places.
ORVIA_MODULE(nullptr, {0, "MPMakeSelPortInfo", MPMakeSelPortInfo}, {0, "MPPreCheck", MPPreCheck},
             {0, "PreCheck", PreCheck}, {0, "MPGetHddUnit", MPGetHddUnit},
             {0, "GetHddUnit", GetHddUnit}, {0, "MPGetMaxTray", MPGetMaxTray},
             {0, "GetMaxTray", GetMaxTray}, {0, "MPGetDupUnit", MPGetDupUnit},
             {0, "GetDupUnit", GetDupUnit}, {0, "MPGetMemSize", MPGetMemSize},
             {0, "GetMemSize", GetMemSize}, {0, "MPGetFinisherUnit", MPGetFinisherUnit},
             {0, "GetFinisherUnit", GetFinisherUnit}, {0, "MPGetSysDescr", MPGetSysDescr},
             {0, "GetSysDescr", GetSysDescr}, {0, "GetPunchCap", GetPunchCap},
             {0, "GetUserInfoUpdate", GetUserInfoUpdate},
             {0, "GetUserInfoDescrStatus", GetUserInfoDescrStatus}, {0, "Deptcode", Deptcode},
             {0, "Get_PrinterIP", Get_PrinterIP})
