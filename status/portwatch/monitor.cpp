// The language monitor's functions as the spooler calls them: each passes the job on to the
// port monitor of the printer's port and keeps the port's status thread in step with the job.
#include "status/portwatch/monitor.h"

#include "platform/base/errors.h"
#include "platform/base/export_guard.h"
#include "platform/base/registry.h"
#include "platform/kernel/sync_objects.h"
#include "platform/spool/winspool.h"
#include "status/portwatch/port_entry.h"

#include <algorithm>
#include <strings.h>

namespace orvia::portwatch {

namespace {

constexpr DWORD kMinReadCycle = 2000;
constexpr DWORD kCloseWaitStep = 500;

PortEntry* entryOf(HANDLE h) {
    auto* e = static_cast<PortEntry*>(h);
    if (!e || e->signature != kEntrySignature) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return e;
}

// Only USB and LPT ports whose port monitor answers device queries get a status thread.
bool watchedPort(const PortEntry& e) {
    return (e.port.rfind("USB", 0) == 0 || e.port.rfind("LPT", 0) == 0) &&
           e.portMonitor.pfnGetPrinterDataFromPort;
}

// Starts the port's status thread unless it runs; true when this call started it. The spooler
// may ask for the printer's status while it starts a job on the port.
bool ensureStatusThread(PortEntry& e) {
    std::lock_guard guard(monitorState().listLock);
    return !e.has(kThreadRunning) && watchedPort(e) && startStatusThread(e);
}

void unlink(MonitorState& state, PortEntry* e) {
    for (PortEntry** p = &state.first; *p; p = &(*p)->next) {
        if (*p == e) {
            *p = e->next;
            return;
        }
    }
}

void freeEntry(PortEntry* e) {
    if (e->printerHandle) {
        ClosePrinter(e->printerHandle);
    }
    if (e->wake) {
        CloseHandle(e->wake);
    }
    if (e->done) {
        CloseHandle(e->done);
    }
    e->signature = 0;
    delete e;
}

// Never while a status read uses the port.
void closePortDocument(PortEntry& e) {
    std::lock_guard guard(e.readLock);
    if (e.has(kDocOpen)) {
        e.clear(kDocOpen);
        e.portMonitor.pfnEndDocPort(e.portHandle);
    }
}

// The entry follows the printer the spooler names for this job.
void takeOverPrinter(PortEntry& e, const char* printer) {
    std::lock_guard guard(monitorState().listLock);
    if (e.printer != printer) {
        bool hadPrinter = e.printerHandle != nullptr;
        e.printer = printer;
        openEntryPrinter(e, !hadPrinter);
    } else if (!e.printerHandle) {
        openEntryPrinter(e, true);
    }
}

BOOL lmOpenPortEx(LPSTR portName, LPSTR printerName, HANDLE* handle, MONITOR* portMonitor) {
    if (!portName || !handle || !portMonitor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *handle = nullptr;
    if (!portMonitor->pfnOpenPort || !portMonitor->pfnStartDocPort || !portMonitor->pfnWritePort ||
        !portMonitor->pfnReadPort || !portMonitor->pfnClosePort) {
        SetLastError(ERROR_INVALID_PRINT_MONITOR);
        return FALSE;
    }
    MonitorState& state = monitorState();
    std::lock_guard guard(state.listLock);
    PortEntry** tail = &state.first;
    for (; *tail; tail = &(*tail)->next) {
        if (strcasecmp((*tail)->port.c_str(), portName) == 0) {
            SetLastError(ERROR_BUSY);
            return FALSE;
        }
    }
    auto* e = new PortEntry;
    e->port = portName;
    e->printer = printerName ? printerName : "";
    openEntryPrinter(*e, true);
    *tail = e;
    if (!portMonitor->pfnOpenPort(portName, &e->portHandle)) {
        DWORD error = GetLastError();
        unlink(state, e);
        freeEntry(e);
        SetLastError(error);
        return FALSE;
    }
    e->portMonitor = *portMonitor;
    *handle = e;
    return TRUE;
}

BOOL lmStartDocPort(HANDLE port, LPSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo) {
    PortEntry* e = entryOf(port);
    if (!e) {
        return FALSE;
    }
    if (!docInfo || !printerName || !*printerName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (e->has(kJobRunning)) {
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    e->set(kJobRunning);
    e->clear(kWriteFailed);
    e->statusCode = 0;
    e->job = jobId;
    if (e->has(kDocOpen)) {
        // The status thread's document: closed before the job opens its own.
        closePortDocument(*e);
        WaitForSingleObject(e->done, monitorState().readCycle);
    }
    BOOL started = FALSE;
    {
        // A status read on the open port finishes before the job takes the port.
        std::lock_guard guard(e->readLock);
        started = e->portMonitor.pfnStartDocPort(e->portHandle, printerName, jobId, level, docInfo);
    }
    if (!started) {
        DWORD error = GetLastError();
        // The spooler holds the job with its error; it has no desktop on which a box could ask.
        e->clear(kJobRunning | kModelSeen);
        SetLastError(error);
        return FALSE;
    }
    takeOverPrinter(*e, printerName);
    e->set(kDocOpen);
    if (ensureStatusThread(*e) && e->has(kThreadJustStarted)) {
        e->clear(kThreadJustStarted);
        statusRead(*e);
    }
    return TRUE;
}

BOOL lmWritePort(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD written) {
    PortEntry* e = entryOf(port);
    if (!e) {
        return FALSE;
    }
    if (!e->has(kDocOpen)) {
        if (written) {
            *written = 0;
        }
        return FALSE;
    }
    DWORD n = 0;
    BOOL ok = e->portMonitor.pfnWritePort(e->portHandle, buffer, size, &n);
    if (written) {
        *written = n;
    }
    if (ok && n != 0) {
        e->clear(kWriteFailed);
        if (e->printerStatus != 0) {
            setPrinterStatus(*e, 0);
        }
    } else {
        e->set(kWriteFailed);
        if (e->wake) {
            SetEvent(e->wake);
        }
    }
    return ok;
}

BOOL lmReadPort(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD read) {
    PortEntry* e = entryOf(port);
    if (!e) {
        return FALSE;
    }
    if (read) {
        *read = 0;
    }
    if (!e->has(kDocOpen) || ecpJobWaiting(*e)) {
        return FALSE;
    }
    return e->portMonitor.pfnReadPort(e->portHandle, buffer, size, read);
}

BOOL lmEndDocPort(HANDLE port) {
    PortEntry* e = entryOf(port);
    if (!e) {
        return FALSE;
    }
    std::lock_guard guard(monitorState().listLock);
    e->clear(kJobRunning);
    if (e->has(kThreadRunning)) {
        SetEvent(e->wake); // the document stays open for the thread's reads
    } else {
        setPrinterStatus(*e, 0);
        closePortDocument(*e);
    }
    return TRUE;
}

BOOL lmClosePort(HANDLE port) {
    PortEntry* e = entryOf(port);
    if (!e) {
        return FALSE;
    }
    if (e->has(kThreadRunning)) {
        e->clear(kThreadRunning);
        closePortDocument(*e);
        SetEvent(e->wake);
    }
    if (e->thread.joinable()) {
        while (WaitForSingleObject(e->done, kCloseWaitStep) == WAIT_TIMEOUT) {
            SetEvent(e->wake);
        }
        e->thread.join();
    }
    closePortDocument(*e);
    e->portMonitor.pfnClosePort(e->portHandle);
    MonitorState& state = monitorState();
    std::lock_guard guard(state.listLock);
    unlink(state, e);
    freeEntry(e);
    return TRUE;
}

BOOL lmGetPrinterDataFromPort(HANDLE port, DWORD controlId, LPSTR valueName, LPSTR in, DWORD inSize,
                              LPSTR out, DWORD outSize, LPDWORD returned) {
    PortEntry* e = entryOf(port);
    if (!e) {
        return FALSE;
    }
    const bool statusRequest =
        controlId == 0 && valueName && strcasecmp(valueName, "Printer Status") == 0;
    if (statusRequest && !e->has(kJobRunning) && ensureStatusThread(*e)) {
        // The suite's printers are watched from the first request for their status, not only
        // from their first job, so the status road works before anything was printed: the
        // thread reads on the open port until a job takes it.
        e->clear(kThreadJustStarted);
    }
    if (statusRequest && e->has(kThreadRunning)) {
        if (!e->mapping.open()) {
            ResetEvent(e->done);
            e->set(kForcedRead);
            SetEvent(e->wake);
            WaitForSingleObject(e->done, monitorState().readCycle);
            e->clear(kForcedRead);
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!e->has(kDocOpen)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (controlId != 0) {
        if (!e->portMonitor.pfnGetPrinterDataFromPort || ecpJobWaiting(*e)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return e->portMonitor.pfnGetPrinterDataFromPort(e->portHandle, controlId, valueName, in,
                                                        inSize, out, outSize, returned);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The spooler calls these across the module's border: no exception may leave them.
template <auto F> struct Guarded;
template <class... A, BOOL (*F)(A...)> struct Guarded<F> {
    static BOOL call(A... args) noexcept {
        return base::exportGuard(
            [](base::ExportFault fault) {
                SetLastError(fault == base::ExportFault::OutOfMemory ? ERROR_NOT_ENOUGH_MEMORY
                                                                     : ERROR_INVALID_FUNCTION);
                return BOOL(FALSE);
            },
            [&] { return F(args...); });
    }
};

} // namespace

BOOL InitializeMonitorEx(LPSTR registryRoot, LPMONITOR table) {
    MonitorState& state = monitorState();
    if (!registryRoot || !*registryRoot || !table) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD cycle = kMinReadCycle;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, registryRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &key, nullptr) == ERROR_SUCCESS) {
        DWORD value = 0;
        DWORD type = 0;
        DWORD size = sizeof value;
        if (RegQueryValueEx(key, "ReadCycle", nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                            &size) == ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof value) {
            cycle = std::max(value, kMinReadCycle);
        } else {
            RegSetValueEx(key, "ReadCycle", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&cycle),
                          sizeof cycle);
        }
        RegCloseKey(key);
    }
    state.readCycle = cycle;
    *table = MONITOR{};
    table->pfnOpenPortEx = Guarded<lmOpenPortEx>::call;
    table->pfnStartDocPort = Guarded<lmStartDocPort>::call;
    table->pfnWritePort = Guarded<lmWritePort>::call;
    table->pfnReadPort = Guarded<lmReadPort>::call;
    table->pfnEndDocPort = Guarded<lmEndDocPort>::call;
    table->pfnClosePort = Guarded<lmClosePort>::call;
    table->pfnGetPrinterDataFromPort = Guarded<lmGetPrinterDataFromPort>::call;
    return TRUE;
}

DWORD readCycle() {
    return monitorState().readCycle;
}

} // namespace orvia::portwatch
