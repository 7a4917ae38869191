// A printer's way to its port inside the spooler: through the language monitor its driver
// names (a plug-in with the MONITOR interface) or straight to the port monitor. The port stays
// open between jobs, so a language monitor can keep watching the device.
#pragma once

#include "platform/spool/monitor.h"
#include "platform/spool/spooler/port.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace orvia::spool {

// How the port monitors learn about the job they are handed (by id, as StartDocPort names
// it): its size and client, and whether the spooler is cutting it off.
struct JobDirectory {
    std::function<std::optional<PortJob>(DWORD)> find;
    std::function<bool(DWORD)> aborting;
};
void setJobDirectory(JobDirectory directory);

// The table of the spooler's own port monitors, as a language monitor receives it.
MONITOR* portMonitorTable();

class PortSession {
public:
    PortSession(std::string printer, std::string port, std::string languageMonitor);
    ~PortSession();
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;

    const std::string& port() const { return m_port; }
    const std::string& languageMonitor() const { return m_languageMonitor; }

    bool startDoc(const PortJob& job);
    bool write(const BYTE* data, DWORD size, DWORD* written);
    // Ends the document; when the spooler is cutting the job off, the port aborts it.
    bool endDoc();
    // Asks the language monitor to read the device now ("Printer Status"), opening the port
    // through it when no job has; nothing without one.
    void refreshStatus();

private:
    bool open();

    std::string m_printer;
    std::string m_port;
    std::string m_languageMonitor;
    MONITOR m_table{};
    HANDLE m_handle{nullptr};
    std::mutex m_lock; // open and close against a status request
};

} // namespace orvia::spool
