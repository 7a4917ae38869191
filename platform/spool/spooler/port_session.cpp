// Port monitors behind the MONITOR interface, and language monitor plug-ins in front of them.
#include "platform/spool/spooler/port_session.h"

#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/spool/model.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"

#include <map>
#include <memory>

namespace orvia::spool {

namespace {

// Bridges the handle-based MONITOR function table and the Port classes, and runs a printer's
// session on top of it. The pm functions turn each handle back into an OpenPortHandle and forward
// to its Port. A session opens its port on the first document or status request, either directly
// through g_portMonitor or through a language monitor, which is given g_portMonitor to call down
// into. StartDocPort passes on only a job id that the port side uses, so the directory set by
// setJobDirectory must be in place before a document starts. The handle outlives documents and is
// closed by the session's destructor.
std::mutex g_directoryLock;
// While its callbacks are empty, starting a document fails and no job counts as aborting.
JobDirectory g_directory;

// Allocated by pmOpenPort and deleted by pmClosePort; in between, the caller holds it as an opaque
// HANDLE.
struct OpenPortHandle {
    std::unique_ptr<Port> port;
    DWORD job{0};
    bool docOpen{false};
};

OpenPortHandle* portOf(HANDLE h) {
    return static_cast<OpenPortHandle*>(h);
}

BOOL pmOpenPort(LPSTR name, HANDLE* handle) {
    if (!name || !handle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto port = openPort(name);
    if (!port) {
        return FALSE;
    }
    *handle = new OpenPortHandle{std::move(port)};
    return TRUE;
}

BOOL pmStartDocPort(HANDLE handle, LPSTR, DWORD jobId, DWORD, LPBYTE) {
    auto* h = portOf(handle);
    if (!h) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<PortJob> job;
    {
        // The callback runs under this non-recursive lock, so it must not call setJobDirectory.
        // The lock is released before startDoc, which can wait seconds for a network connection.
        std::lock_guard guard(g_directoryLock);
        if (g_directory.find) {
            job = g_directory.find(jobId);
        }
    }
    if (!job) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!h->port->startDoc(*job)) {
        return FALSE;
    }
    h->job = jobId;
    // Set only once the port has accepted the document, so after a failed start writes are refused
    // and closing has nothing to abort.
    h->docOpen = true;
    return TRUE;
}

BOOL pmWritePort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD written) {
    auto* h = portOf(handle);
    DWORD n = 0;
    BOOL ok = h && h->docOpen && h->port->write(buffer, size, &n);
    if (written) {
        *written = n;
    }
    return ok;
}

BOOL pmReadPort(HANDLE handle, LPBYTE buffer, DWORD size, LPDWORD got) {
    auto* h = portOf(handle);
    DWORD n = 0;
    BOOL ok = h && h->port->read(buffer, size, &n);
    if (got) {
        *got = n;
    }
    return ok;
}

BOOL pmEndDocPort(HANDLE handle) {
    auto* h = portOf(handle);
    if (!h || !h->docOpen) {
        return TRUE; // a language monitor may close a document it opened for its own reads
    }
    // Cleared before the outcome is known: a second EndDocPort then succeeds without touching the
    // port, and closing does not abort a document already ended.
    h->docOpen = false;
    bool aborting = false;
    {
        std::lock_guard guard(g_directoryLock);
        aborting = g_directory.aborting && g_directory.aborting(h->job);
    }
    if (aborting) {
        h->port->abortDoc();
        return TRUE;
    }
    return h->port->endDoc();
}

BOOL pmClosePort(HANDLE handle) {
    auto* h = portOf(handle);
    if (h && h->docOpen) {
        h->port->abortDoc();
    }
    delete h;
    return TRUE;
}

BOOL pmGetPrinterDataFromPort(HANDLE handle, DWORD controlId, LPSTR, LPSTR, DWORD, LPSTR out,
                              DWORD outSize, LPDWORD returned) {
    auto* h = portOf(handle);
    DWORD n = 0;
    BOOL ok = FALSE;
    // The port side answers only device queries by control code. The "Printer Status" request that
    // refreshStatus makes with id 0 is for the language monitor itself to handle.
    if (!h || controlId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        ok = h->port->queryDevice(controlId, reinterpret_cast<BYTE*>(out), outSize, &n);
    }
    if (returned) {
        *returned = n;
    }
    return ok;
}

// The initialiser is positional, so its order must match the fields of MONITOR; null marks
// functions these ports do not offer.
MONITOR g_portMonitor{nullptr,     pmOpenPort, nullptr,      pmStartDocPort,
                      pmWritePort, pmReadPort, pmEndDocPort, pmClosePort,
                      nullptr,     nullptr,    nullptr,      pmGetPrinterDataFromPort,
                      nullptr};

// Language monitor modules, loaded once and kept for the spooler's life.
std::optional<MONITOR> languageMonitorTable(const std::string& name) {
    static std::mutex lock;
    static std::map<std::string, MONITOR> loaded;
    // Held through loading and initialising, so two sessions cannot initialise the same monitor at
    // once. Failures are not stored, so the next open tries again.
    std::lock_guard guard(lock);
    if (auto it = loaded.find(name); it != loaded.end()) {
        return it->second;
    }
    std::string module = monitorModule(name);
    if (module.empty() || !validModelName(module)) {
        SetLastError(ERROR_INVALID_PRINT_MONITOR);
        return std::nullopt;
    }
    // By name only: the module is found beside the spooler, never through a search path.
    HMODULE m = LoadLibrary(module.c_str());
    auto init = m ? base::procAs<InitializeMonitorExFn>(m, "InitializeMonitorEx") : nullptr;
    MONITOR table{};
    std::string root = monitorKey(name);
    // These five functions are required because PortSession calls them without checking.
    // pfnGetPrinterDataFromPort may be null, which refreshStatus tests for.
    if (!init || !init(root.data(), &table) || !table.pfnOpenPortEx || !table.pfnStartDocPort ||
        !table.pfnWritePort || !table.pfnEndDocPort || !table.pfnClosePort) {
        SetLastError(ERROR_INVALID_PRINT_MONITOR);
        return std::nullopt;
    }
    loaded[name] = table;
    return table;
}

} // namespace

void setJobDirectory(JobDirectory directory) {
    std::lock_guard guard(g_directoryLock);
    g_directory = std::move(directory);
}

MONITOR* portMonitorTable() {
    return &g_portMonitor;
}

PortSession::PortSession(std::string printer, std::string port, std::string languageMonitor)
    : m_printer(std::move(printer)), m_port(std::move(port)),
      m_languageMonitor(std::move(languageMonitor)) {}

PortSession::~PortSession() {
    std::lock_guard guard(m_lock);
    if (m_handle) {
        m_table.pfnClosePort(m_handle);
    }
}

bool PortSession::open() {
    std::lock_guard guard(m_lock);
    if (m_handle) {
        return true;
    }
    if (m_languageMonitor.empty()) {
        m_table = g_portMonitor;
        return pmOpenPort(m_port.data(), &m_handle) && m_handle;
    }
    auto table = languageMonitorTable(m_languageMonitor);
    if (!table) {
        return false;
    }
    m_table = *table;
    return m_table.pfnOpenPortEx(m_port.data(), m_printer.data(), &m_handle, &g_portMonitor) &&
           m_handle;
}

bool PortSession::startDoc(const PortJob& job) {
    if (!open()) {
        return false;
    }
    // The strings are borrowed from the job and last only for this call. pmStartDocPort ignores
    // the structure and looks the job up by id.
    DOC_INFO_1A doc{const_cast<LPSTR>(job.document.c_str()),
                    job.outputFile.empty() ? nullptr : const_cast<LPSTR>(job.outputFile.c_str()),
                    const_cast<LPSTR>("RAW")};
    return m_table.pfnStartDocPort(m_handle, m_printer.data(), job.id, 1,
                                   reinterpret_cast<LPBYTE>(&doc));
}

bool PortSession::write(const BYTE* data, DWORD size, DWORD* written) {
    *written = 0;
    // A language monitor's WritePort may take less than asked; the rest goes again.
    while (*written < size) {
        DWORD n = 0;
        // With 10000 bytes and a monitor taking 4096 at a time, the calls ask for 10000, 5904 and
        // 1808. Success with nothing taken counts as failure, or the loop would never end.
        if (!m_table.pfnWritePort(m_handle, const_cast<LPBYTE>(data + *written), size - *written,
                                  &n) ||
            n == 0) {
            if (GetLastError() == ERROR_SUCCESS) {
                SetLastError(ERROR_WRITE_FAULT);
            }
            return false;
        }
        *written += n;
    }
    return true;
}

bool PortSession::endDoc() {
    return m_handle && m_table.pfnEndDocPort(m_handle);
}

void PortSession::refreshStatus() {
    if (m_languageMonitor.empty() || !open()) {
        return;
    }
    // open() has released the lock by now, so it is taken again and the handle checked under it.
    std::lock_guard guard(m_lock);
    if (!m_handle || m_languageMonitor.empty() || !m_table.pfnGetPrinterDataFromPort) {
        return;
    }
    // The reply is discarded; the call is made only so that the monitor reads the device.
    char out[4]{};
    DWORD returned = 0;
    m_table.pfnGetPrinterDataFromPort(m_handle, 0, const_cast<LPSTR>("Printer Status"), nullptr, 0,
                                      out, sizeof out, &returned);
}

} // namespace orvia::spool
