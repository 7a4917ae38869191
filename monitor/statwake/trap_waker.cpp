#include "monitor/statwake/trap_waker.h"

#include "monitor/statwatch/monitor_profile.h"

#include "status/mibwire/mibwire.h"
#include "status/statapi/statapi.h"

#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/system.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace orvia::monitor::statwake {

namespace {

std::string dotted(const DWORD* numbers, DWORD count) {
    std::string out;
    for (DWORD i = 0; i < count; ++i) {
        out += (i ? "." : "") + std::to_string(numbers[i]);
    }
    return out;
}

std::string address(DWORD a) {
    const auto* b = reinterpret_cast<const BYTE*>(&a);
    char text[20];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return text;
}

bool sameDevice(const STATAPI_DEVICE& a, const STATAPI_DEVICE& b) {
    return a.ipAddress == b.ipAddress && a.transport == b.transport && a.foundBy == b.foundBy &&
           std::strcmp(a.model, b.model) == 0 && std::strcmp(a.portName, b.portName) == 0;
}

struct PduDeleter {
    void operator()(SNMP_PDU* p) const { free_snmp_pdu(p); }
};

} // namespace

std::vector<std::string> wakeArguments(const STATAPI_DEVICE& d) {
    switch (d.foundBy) {
    case STATAPI_TRANSPORT_SNMP:
        return {"-WAKEUP", std::string("-MODEL") + d.model, "-IP" + address(d.ipAddress), "-IFSNMP",
                std::string("-ID") + d.sysObjectID};
    case STATAPI_TRANSPORT_LPT:
    case STATAPI_TRANSPORT_USB:
        return {"-WAKEUP", std::string("-MODEL") + d.model,
                d.foundBy == STATAPI_TRANSPORT_USB ? "-IFUSB" : "-IFLPT",
                std::string("-DRV") + d.printerName, std::string("-PORT") + d.portName};
    default:
        return {};
    }
}

bool startProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::string commandLine = orvia::base::joinCommandLine(all);
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

bool ownedHere(const STATAPI_CURRENTJOB& job, const std::string& computer) {
    if (job.tag114Valid != 1) {
        return false;
    }
    const std::size_t stated = std::min<std::size_t>(job.tag114Length, sizeof job.tag114 - 1);
    const std::string owner(job.tag114, strnlen(job.tag114, stated));
    if (job.tag114Length == computer.size()) {
        return owner == computer;
    }
    return strcasecmp(owner.c_str(), computer.c_str()) == 0;
}

TrapWaker::TrapWaker(Options options) : m_options(std::move(options)) {
    if (m_options.computerName.empty()) {
        char name[256] = {};
        DWORD size = sizeof name;
        if (GetComputerName(name, &size)) {
            m_options.computerName = name;
        }
    }
}

bool TrapWaker::errorPopup() const {
    return statwatch::MonitorProfile(m_options.company).readInt("Setting", "ErrorPopup", 1) != 0;
}

std::string TrapWaker::modelOfTracker(DWORD a) {
    std::lock_guard lock(m_lock);
    for (const Tracker& t : m_trackers) {
        if (t.device.ipAddress == a && t.device.model[0]) {
            return t.device.model;
        }
    }
    return {};
}

void TrapWaker::addTracker(const STATAPI_DEVICE& device) {
    std::lock_guard lock(m_lock);
    for (const Tracker& t : m_trackers) {
        if (sameDevice(t.device, device)) {
            return;
        }
    }
    m_trackers.push_back({device, 0, 0});
}

bool TrapWaker::statusChanged(const STATAPI_DEVICE& device, DWORD status, DWORD jobState) {
    std::lock_guard lock(m_lock);
    for (Tracker& t : m_trackers) {
        if (sameDevice(t.device, device)) {
            if (t.status == status && t.jobState == jobState) {
                return false;
            }
            t.status = status;
            t.jobState = jobState;
            return true;
        }
    }
    m_trackers.push_back({device, status, jobState});
    return true;
}

void TrapWaker::handleTrap(const std::uint8_t* datagram, std::size_t size) {
    if (size <= 8) {
        return;
    }
    STATAPI_DEVICE device{};
    std::memcpy(&device.ipAddress, datagram + 4, 4);
    device.transport = device.foundBy = STATAPI_TRANSPORT_SNMP;
    std::unique_ptr<SNMP_PDU, PduDeleter> pdu(
        snmp_parse(datagram + 8, int(size - 8), device.ipAddress));
    if (!pdu || (pdu->type & 0xFF) != SNMP_PDU_TRAP || !pdu->varbinds) {
        return;
    }
    const std::string enterprise = dotted(pdu->enterprise, pdu->enterpriseLength);
    std::snprintf(device.sysObjectID, sizeof device.sysObjectID, "%s", enterprise.c_str());
    if (STATAPI_GetModelNameFromSysOID(enterprise.c_str(), device.model, sizeof device.model) !=
        0) {
        return; // a model no folder knows
    }
    if (!device.model[0]) {
        const std::string known = modelOfTracker(device.ipAddress);
        if (!known.empty()) {
            std::snprintf(device.model, sizeof device.model, "%s", known.c_str());
        } else {
            int count = 0;
            STATAPI_GetDevModelName(&device, nullptr, nullptr, nullptr, 0, &count);
            if (!device.model[0]) {
                return;
            }
            addTracker(device);
        }
    }
    const SNMP_VARBIND& first = *pdu->varbinds;
    const std::string kind = dotted(first.name, first.nameLength);
    if (STATAPI_IsDeviceTrap(&device, kind.c_str())) {
        STATAPI_PARSEREQUEST request{0, static_cast<const BYTE*>(first.value), first.valueLength,
                                     pdu->specificTrap};
        STATAPI_CURRENTJOB job{};
        int count = 0;
        STATAPI_ParseCurrentJobInfo(&device, &request, reinterpret_cast<void*>(std::intptr_t(1)),
                                    &job, 1, &count);
        if (statusChanged(device, DWORD(job.tag127.value), DWORD(job.tag100.value)) && count > 0) {
            currentJob(device, job);
        }
    }
}

void TrapWaker::currentJob(const STATAPI_DEVICE& device, const STATAPI_CURRENTJOB& job) {
    if (!errorPopup() || !ownedHere(job, m_options.computerName)) {
        return;
    }
    bool wake = false;
    if (job.mappedErrorType.valid == 1 && (job.mappedErrorType.value & 1) == 0) {
        wake = (job.mappedErrorType.value & 4) != 0;
    } else {
        STATAPI_STATUS status[15] = {};
        int count = 0;
        STATAPI_DEVICE asked = device;
        if (STATAPI_GetDevStatus(&asked, nullptr, nullptr, status, 15, &count) == 0) {
            for (int i = 0; i < std::min(count, 15); ++i) {
                wake = wake || status[i].status == 5;
            }
        }
    }
    if (wake && m_options.start) {
        const std::vector<std::string> args = wakeArguments(device);
        if (!args.empty()) {
            m_options.start(args);
        }
    }
}

} // namespace orvia::monitor::statwake
