// The per-port status thread: between jobs (and after a failed write) it asks the device for
// its IEEE 1284 device ID every read cycle, publishes it and hands the device status on.
#include "platform/base/timing.h"
#include "platform/kernel/sync_objects.h"
#include "platform/spool/monitor.h"
#include "status/portwatch/device_check.h"
#include "status/portwatch/port_entry.h"

#include <algorithm>
#include <vector>

namespace orvia::portwatch {

namespace {

constexpr DWORD kDeviceIdBytes = 1024;
constexpr DWORD kLptDeviceIdControl = 17;
constexpr DWORD kEcpWaitMs = 5000;

// Steps 7 and 8 of a read: the status code's printer status, and the notice for a new error.
void applyStatus(PortEntry& e, WORD code, const DeviceIdentity* identity) {
    StatusMapping m = mapStatusCode(code);
    if (code == e.statusCode && m.bits == e.printerStatus) {
        return;
    }
    e.statusCode = code;
    setPrinterStatus(e, m.bits);
    if (m.error && identity) {
        portstatus::writeDeviceErrorNotice(identity->name(), e.driver, e.printer, e.port);
    }
}

void statusThread(PortEntry* e) {
    MonitorState& state = monitorState();
    while (e->has(kThreadRunning)) {
        if (!printerExists(e->printer)) {
            Sleep(state.readCycle);
            e->clear(kThreadRunning);
            break;
        }
        if (!e->has(kJobRunning) || e->has(kWriteFailed) || e->has(kForcedRead)) {
            if (ecpJobWaiting(*e)) {
                Sleep(kEcpWaitMs);
                continue;
            }
            ResetEvent(e->done);
            statusRead(*e);
            SetEvent(e->done);
            WaitForSingleObject(e->wake, state.readCycle);
        } else {
            WaitForSingleObject(e->wake, INFINITE);
        }
    }
    std::lock_guard guard(state.listLock);
    setPrinterStatus(*e, 0);
    if (e->has(kDocOpen)) {
        e->portMonitor.pfnEndDocPort(e->portHandle);
        e->clear(kDocOpen);
    }
    e->mapping.close();
    SetEvent(e->done); // nobody waits on a thread that has gone
}

} // namespace

bool startStatusThread(PortEntry& e) {
    if (e.thread.joinable()) {
        e.thread.join(); // a thread that ended by itself (its printer went away)
    }
    e.set(kThreadRunning);
    if (!e.done) {
        e.done = CreateEvent(nullptr, TRUE, TRUE, nullptr);
        e.wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    } else {
        SetEvent(e.done);
        ResetEvent(e.wake);
    }
    if (!e.done || !e.wake) {
        e.clear(kThreadRunning);
        return false;
    }
    try {
        e.thread = std::thread(statusThread, &e);
    } catch (...) {
        e.clear(kThreadRunning);
        return false;
    }
    e.set(kThreadJustStarted);
    return true;
}

void statusRead(PortEntry& e) {
    std::lock_guard guard(e.readLock);
    // The port monitor answers on the open port; during a job only through the job's document.
    if ((e.has(kJobRunning) && !e.has(kDocOpen)) || !e.portMonitor.pfnGetPrinterDataFromPort) {
        return;
    }
    bool usb = e.port.rfind("USB", 0) == 0;
    std::vector<char> out(kDeviceIdBytes, 0);
    DWORD returned = 0;
    BOOL ok = e.portMonitor.pfnGetPrinterDataFromPort(
        e.portHandle, usb ? IOCTL_PAR_QUERY_DEVICE_ID : kLptDeviceIdControl, nullptr, nullptr, 0,
        out.data(), DWORD(out.size()), &returned);
    if (!ok || returned == 0) {
        applyStatus(e, kNoAnswerCode, nullptr);
        e.mapping.close();
        return;
    }
    returned = std::min<DWORD>(returned, DWORD(out.size()));
    portstatus::Bytes answer(out.begin(), out.begin() + returned);
    // The answer starts with its big-endian length, the ID text follows.
    size_t length = answer.size() < 2 ? 0 : (size_t(answer[0]) << 8) | answer[1];
    length = std::clamp<size_t>(length, std::min<size_t>(2, answer.size()), answer.size());
    std::string id(answer.begin() + std::min<size_t>(2, answer.size()),
                   answer.begin() + long(length));
    DeviceIdentity identity = checkDeviceId(id);
    e.flags.fetch_and(~DWORD(kModelSeen | kMakerSeen));
    e.set((identity.model ? DWORD(kModelSeen) : 0u) |
          (identity.manufacturer ? DWORD(kMakerSeen) : 0u));
    if (!identity.expected()) {
        e.set(kNotOurDevice);
        e.mapping.close();
        return;
    }
    e.clear(kNotOurDevice);
    if (id.find(portstatus::kStatusElement) == std::string::npos) {
        e.mapping.close();
        return;
    }
    portstatus::Bytes content = portstatus::statusContent(answer);
    if (content.empty()) {
        e.mapping.close();
        return;
    }
    e.mapping.publish(portstatus::mappingName(e.monitor, e.port, false), content);
    applyStatus(e, portstatus::statusCode(content).value_or(0), &identity);
}

} // namespace orvia::portwatch
