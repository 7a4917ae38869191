/*
 * Turns forwarded SNMP traps, polled job and log records and the port monitor's error file into a
 * statwatch start, a job error dialog or a job-end notice, each raised through a callback in the
 * options. handleTrap parses a datagram, settles the device's model, and hands what the trackers
 * report as new to currentJob or logEntry, which pollers can also call directly. deviceErrorCheck
 * handles devices on local ports and goes straight to wake. The trackers carry state from one trap
 * to the next: models by address and what was already seen. User settings are checked just before
 * something would be raised, not while a trap is parsed.
 */
#include "monitor/statwake/trap_waker.h"

#include "monitor/statwatch/monitor_profile.h"

#include "status/mibwire/mibwire.h"
#include "status/statapi/statapi.h"

#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace orvia::monitor::statwake {

namespace {

// Joins the numbers with dots: 1, 3, 6 gives "1.3.6", and a count of 0 gives an empty string.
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

// Ties the parsed PDU to free_snmp_pdu, so that each early return in handleTrap releases it.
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
        // A device on a local port is named by its printer and port instead of an address and
        // object identifier.
        return {"-WAKEUP", std::string("-MODEL") + d.model,
                d.foundBy == STATAPI_TRANSPORT_USB ? "-IFUSB" : "-IFLPT",
                std::string("-DRV") + d.printerName, std::string("-PORT") + d.portName};
    default:
        return {};
    }
}

bool startProgram(const std::string& program, const std::vector<std::string>& args) {
    // The program comes first because the started process expects its own name as argument zero.
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::string commandLine = orvia::base::joinCommandLine(all);
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcess may write to the command line, hence the modifiable local string. The null
    // environment lets the child inherit this process's own.
    if (!CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process)) {
        return false;
    }
    // Closing the handles does not end the child; it only gives up this side's references. True
    // therefore means started, not finished.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

TrapWaker::TrapWaker(Options options) : m_options(std::move(options)) {
    if (m_options.host.computerName.empty()) {
        m_options.host = thisHost();
    }
    // After this api() can be dereferenced without a check, as the other methods do.
    if (!m_options.api) {
        m_options.api = &statwatch::statapiCalls();
    }
}

int TrapWaker::setting(const char* name, int fallback) const {
    return statwatch::MonitorProfile(m_options.company).readInt("Setting", name, fallback);
}

void TrapWaker::wake(const STATAPI_DEVICE& device) const {
    const std::vector<std::string> args = wakeArguments(device);
    if (!args.empty() && m_options.start) {
        m_options.start(args);
    }
}

// A status entry of level 5 among the device's first fifteen.
bool TrapWaker::deviceInError(const STATAPI_DEVICE& device) const {
    const statwatch::StatusCall getStatus = api().call("GetDevStatus");
    if (!getStatus) {
        return false;
    }
    STATAPI_STATUS status[15] = {};
    int count = 0;
    // The call takes a pointer to a modifiable device, so it gets a copy and the caller's record
    // stays as it was.
    STATAPI_DEVICE asked = device;
    if (getStatus(&asked, nullptr, nullptr, status, 15, &count) != 0) {
        return false;
    }
    // The reported count is limited to the array's size, so a negative or larger count cannot lead
    // the loop outside the 15 entries.
    for (int i = 0; i < std::clamp(count, 0, 15); ++i) {
        if (status[i].status == 5) {
            return true;
        }
    }
    return false;
}

void TrapWaker::handleTrap(const std::uint8_t* datagram, std::size_t size) {
    // The header takes 8 bytes, with the sender's address in bytes 4 to 7 and the SNMP message
    // from byte 8. With 8 bytes or fewer there is no message, and size - 8 below would be zero or
    // wrap around.
    if (size <= 8) {
        return;
    }
    STATAPI_DEVICE device{};
    std::memcpy(&device.ipAddress, datagram + 4, 4);
    device.transport = device.foundBy = STATAPI_TRANSPORT_SNMP;
    std::unique_ptr<SNMP_PDU, PduDeleter> pdu(
        snmp_parse(datagram + 8, int(size - 8), device.ipAddress));
    // The variable list must not be empty, because its first entry is dereferenced further down.
    if (!pdu || (pdu->type & 0xFF) != SNMP_PDU_TRAP || !pdu->varbinds) {
        return;
    }
    const std::string enterprise = dotted(pdu->enterprise, pdu->enterpriseLength);
    std::snprintf(device.sysObjectID, sizeof device.sysObjectID, "%s", enterprise.c_str());
    if (STATAPI_GetModelNameFromSysOID(enterprise.c_str(), device.model, sizeof device.model) !=
        0) {
        return; // a model no folder knows
    }
    // The lookup can succeed and still leave the name empty. The model remembered for this address
    // is then tried first, and the device itself is asked only if there is none.
    if (!device.model[0]) {
        const std::string known = m_trackers.modelAt(device.ipAddress);
        if (!known.empty()) {
            std::snprintf(device.model, sizeof device.model, "%s", known.c_str());
        } else {
            int count = 0;
            STATAPI_GetDevModelName(&device, nullptr, nullptr, nullptr, 0, &count);
            if (!device.model[0]) {
                return;
            }
            // Remembered so that modelAt can answer for this address on the next trap.
            m_trackers.add(device);
        }
    }
    const SNMP_VARBIND& first = *pdu->varbinds;
    const std::string kind = dotted(first.name, first.nameLength);
    // The request points into the PDU's memory, so pdu has to live until both parse calls below
    // are done.
    STATAPI_PARSEREQUEST request{0, static_cast<const BYTE*>(first.value), first.valueLength,
                                 pdu->specificTrap};
    void* const one = reinterpret_cast<void*>(std::intptr_t(1));
    if (STATAPI_IsDeviceTrap(&device, kind.c_str())) {
        STATAPI_CURRENTJOB job{};
        int count = 0;
        STATAPI_ParseCurrentJobInfo(&device, &request, one, &job, 1, &count);
        // statusChanged comes before the count test so that the tracker is told of each device
        // trap, even one that yields no job; the zeroed record then supplies 0 for both values.
        if (m_trackers.statusChanged(device, DWORD(job.tag127.value), DWORD(job.tag100.value)) &&
            count > 0) {
            currentJob(device, job);
        }
    }
    // Not an else: a trap that passes both tests is handled both as a device trap and as a job
    // trap.
    if (STATAPI_IsJobTrap(&device, kind.c_str()) && STATAPI_Statwatch_NotifyQTU(&device) == 0) {
        STATAPI_LOGINFO record{};
        int count = 0;
        STATAPI_ParseJobLogInfo(&device, &request, one, &record, 1, &count);
        // With no parsed entry, trapEntryNew is not called, so an empty record does not reach the
        // trackers.
        if (count > 0 && trapEntryNew(m_trackers, device, record)) {
            logEntry(device, record, true);
        }
    }
}

void TrapWaker::currentJob(const STATAPI_DEVICE& device, const STATAPI_CURRENTJOB& job) {
    if (setting("ErrorPopup", 1) == 0) {
        return;
    }
    const bool ours = ownedHere(job, m_options.host.computerName);
    if (ours) {
        // With a valid value whose bit 1 is clear, bit 4 decides; otherwise the device is asked.
        // For example, 0x0C wakes statwatch without a query, 0x08 does not wake it, and 0x05
        // leaves the decision to deviceInError.
        const bool wakeNow = job.mappedErrorType.valid == 1 && (job.mappedErrorType.value & 1) == 0
                                 ? (job.mappedErrorType.value & 4) != 0
                                 : deviceInError(device);
        if (wakeNow) {
            wake(device);
        }
    }
    if (ours && job.mappedErrorType.valid == 1 && m_options.jobDialog) {
        // Bit 8 wins over bit 0x10, so 0x18 offers only the dialog with the print button. The
        // dialog does not depend on whether statwatch was woken.
        if (job.mappedErrorType.value & 8) {
            m_options.jobDialog(kJobPrintCancel, device, job);
        } else if (job.mappedErrorType.value & 0x10) {
            m_options.jobDialog(kJobCancel, device, job);
        }
    }
}

void TrapWaker::logEntry(const STATAPI_DEVICE& device, const STATAPI_LOGINFO& record,
                         bool fromTrap) {
    // The default of 0 means no job-end notices until the user turns them on, unlike ErrorPopup,
    // whose default is on.
    if (setting("ViewPrintEnd", 0) == 0) {
        return;
    }
    const int kind = noticeKind(record, fromTrap, m_options.host);
    if (kind != kNoPrint && m_options.notice) {
        m_options.notice(kind, device, record);
    }
}

void TrapWaker::deviceErrorCheck(const std::string& errorFile) {
    if (setting("ErrorPopup", 1) == 0) {
        return;
    }
    STATAPI_DEVICE device{};
    // A missing key and an empty value both read as false, because the default is an empty string.
    auto read = [&](const char* key, char* into, DWORD size) {
        GetPrivateProfileString("DEVICE", key, "", into, size, errorFile.c_str());
        return into[0] != '\0';
    };
    // All four values are required; reading stops at the first one missing and nothing is raised.
    if (!read("MODELNAME", device.model, sizeof device.model) ||
        !read("PRNNAME", device.printerName, sizeof device.printerName) ||
        !read("DRVNAME", device.driverName, sizeof device.driverName) ||
        !read("PORTNAME", device.portName, sizeof device.portName)) {
        return;
    }
    const std::string port = device.portName;
    // The port name decides the kind, with case respected: "USB001" is USB and "LPT1:" is LPT.
    // Other ports give 0 and are dropped.
    const DWORD kind = port.find("USB") != std::string::npos   ? STATAPI_TRANSPORT_USB
                       : port.find("LPT") != std::string::npos ? STATAPI_TRANSPORT_LPT
                                                               : 0;
    if (kind == 0) {
        return;
    }
    device.transport = device.foundBy = kind;
    const statwatch::StatusCall getJob = api().call("GetCurrentJobInfo");
    STATAPI_CURRENTJOB job{};
    int count = 0;
    STATAPI_DEVICE asked = device;
    // deviceInError stands last so that its status query is made only after the job query has
    // succeeded.
    if (!getJob || getJob(&asked, nullptr, nullptr, &job, 1, &count) != 0 ||
        !deviceInError(device)) {
        return;
    }
    if (ownedHere(job, m_options.host.computerName)) {
        wake(device);
    }
}

} // namespace orvia::monitor::statwake
