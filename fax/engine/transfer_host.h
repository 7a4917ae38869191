// What the transfer worker needs of the fax program's window side: the user-interface thread
// that runs every database operation (the worker sends them and waits), the log-change notices,
// the settings record, the device, the user's messages and the Viewer hand-over. The clock and
// the waits go through the host too, so a test runs schedules, retries and night windows in
// seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "fax/engine/log_types.h"
#include "platform/base/types.h"

class CFaxDevice;

namespace orvia::faxengine {

inline constexpr UINT WM_PCFAX_LOG_CHANGED = 0x4CC;
inline constexpr UINT WM_PCFAX_TRANSFER_REQUEST = 0x4CD;

// Kinds of WM_PCFAX_LOG_CHANGED (low word of wParam).
inline constexpr int kLogSent = 1, kLogOutbox = 2, kLogReceived = 3;
// The outbox's sub-kinds (lParam).
inline constexpr LPARAM kOutboxAdded = 0, kOutboxReload = 1, kOutboxUpdated = 2;

// WM_PCFAX_TRANSFER_REQUEST's wParam: the operation in the low word, the key above it. The key
// takes 32 bits (WPARAM is 64 bits wide), so keys beyond 65,535 name their own rows.
inline WPARAM MakeTransferRequest(int operation, long key) {
    return WPARAM(std::uint32_t(key)) << 16 | WPARAM(std::uint16_t(operation));
}
inline int RequestOperation(WPARAM wParam) {
    return int(wParam & 0xFFFF);
}
inline long RequestKey(WPARAM wParam) {
    return long(std::int32_t(std::uint32_t(wParam >> 16)));
}

// The fields of the settings record that the engine reads.
struct TransferSettings {
    std::string deviceName;          // DEVICENAME
    std::string forwardDevice;       // FORWARDDEVICE
    std::string forwardNumber;       // FORWARDNUM
    std::string viewerFile;          // VIEWERFILE
    bool forward{false};             // FORWARD
    bool deleteAfterSend{false};     // DELAFTERSEND
    bool displayAfterReceive{false}; // DISPAFTERRECV
};

// Contexts of the database error report.
inline constexpr int kContextTransfer = 4003;

// The machine's local date and time.
LOGDATETIME LocalNow();

class TransferHost {
public:
    virtual ~TransferHost() = default;

    // WM_PCFAX_TRANSFER_REQUEST: runs CFaxTransfer::HandleRequest(RequestOperation(wParam),
    // RequestKey(wParam), record) on the user-interface thread and gives its result. Called from
    // the worker, which waits meanwhile.
    virtual LRESULT SendRequest(WPARAM wParam, void* record) = 0;
    // Takes and dispatches one waiting message of the calling thread (Stop and the suspend wait
    // keep serving the worker's requests). Returns at once when none waits.
    virtual void PumpMessages() = 0;
    // WM_PCFAX_LOG_CHANGED, posted; and sent (after a sent-log row).
    virtual void PostLogChanged(WPARAM wParam, LPARAM lParam) = 0;
    virtual void SendLogChanged(WPARAM wParam, LPARAM lParam) { PostLogChanged(wParam, lParam); }

    // The settings as they are now; the worker asks each time it needs one, so what the user
    // changes while it runs (the device chosen for the first fax) holds from its next use.
    virtual TransferSettings LoadSettings() = 0;
    virtual CFaxDevice& Device() = 0;

    // A message for the user, shown by the window side; the worker does not wait for it.
    virtual void ShowMessage(const std::string& text) { (void)text; }
    // CTelesendApp::ReportDatabaseError with the manager's last error.
    virtual void ReportDatabaseError(int context, long number, const std::string& text) {
        (void)context, (void)number, (void)text;
    }
    // Operation 4: the list view's current-job field (0 first, then the job's key).
    virtual void SetCurrentJob(long key) { (void)key; }
    // Operation 11: the unread-reception count up (+1) or down (-1, not below 0).
    virtual void ChangeUnreadCount(int delta) { (void)delta; }
    // After a failed received-log add (table manager error 3): set the database aside on close.
    virtual void MarkBackupOnClose() {}
    // CMainFrame::SetSending.
    virtual void SetSending(bool sending) { (void)sending; }
    // Shows a received document: the Viewer program with the document's path.
    virtual void ShowReceivedDocument(const std::string& viewer, const std::string& path) {
        (void)viewer, (void)path;
    }
    // CPrinterHandle::HasJobs for the device's printer: nullopt when there is no such printer.
    virtual std::optional<bool> PrinterHasJobs(const std::string& printer) {
        (void)printer;
        return false;
    }

    // The local date and time.
    virtual LOGDATETIME Now() { return LocalNow(); }
    // How long a wait of `ms` (1000 between cycles, 500 and 100 in the send waits) lasts.
    virtual std::chrono::milliseconds Wait(unsigned ms) { return std::chrono::milliseconds(ms); }
};

} // namespace orvia::faxengine
