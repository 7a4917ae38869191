// One open port of the language monitor, and the monitor-wide state its functions share.
#pragma once

#include "platform/spool/monitor.h"
#include "status/portstatus/port_status.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace orvia::portwatch {

// Marks a live entry; every monitor function checks it before using a handle.
inline constexpr DWORD kEntrySignature = 0x4D574C50;

enum EntryFlag : DWORD {
    kJobRunning = 0x001,
    kDocOpen = 0x002,
    kThreadRunning = 0x004,
    kThreadJustStarted = 0x010,
    kWriteFailed = 0x020,
    kModelSeen = 0x040,
    kNotOurDevice = 0x080,
    kMakerSeen = 0x100,
    kForcedRead = 0x200,
};

struct PortEntry {
    DWORD signature{kEntrySignature};
    PortEntry* next{nullptr};
    std::string port;
    std::string printer;
    std::string monitor; // the driver's language monitor name
    std::string driver;
    std::atomic<DWORD> flags{0};
    DWORD job{0};
    HANDLE portHandle{nullptr}; // the port monitor's
    HANDLE printerHandle{nullptr};
    HANDLE wake{nullptr}; // auto-reset
    HANDLE done{nullptr}; // manual-reset, set while no requested read runs
    portstatus::StatusMapping mapping;
    DWORD printerStatus{0};
    WORD statusCode{0};
    MONITOR portMonitor{};
    std::thread thread;
    std::mutex readLock; // one status read at a time

    bool has(DWORD f) const { return (flags.load() & f) != 0; }
    void set(DWORD f) { flags.fetch_or(f); }
    void clear(DWORD f) { flags.fetch_and(~f); }
};

struct MonitorState {
    DWORD readCycle{2000};
    PortEntry* first{nullptr};
    std::recursive_mutex listLock;
};
MonitorState& monitorState();

// Spooler calls on the printer of an entry; failures are silent (names stay empty).
void openEntryPrinter(PortEntry& e, bool readNames);
void setPrinterStatus(PortEntry& e, DWORD bits);
// True when the printer still is one of the local printers.
bool printerExists(const std::string& printer);
// True when the printer's port is an ECP port and it has a job queued: reads are held back.
bool ecpJobWaiting(PortEntry& e);

// The status thread (status_thread.cpp).
bool startStatusThread(PortEntry& e);
void statusRead(PortEntry& e);

} // namespace orvia::portwatch
