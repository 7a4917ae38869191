// The transfer worker's world for tests: a device link that answers from a script (send
// results through the real result mapping, documents waiting for the PC), a window side whose
// user-interface thread is the test's own (it serves the worker's requests while the test
// waits for a condition), a clock the test sets and waits shortened a hundredfold. The log
// database is a real file that the sqlite3 tool reads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fax/engine/fax_device.h"
#include "fax/engine/fax_transfer.h"
#include "fax/engine/transfer_host.h"

namespace orvia::faxengine::test {

// A fax device behind a scripted device link.
struct ScriptedFaxDevice {
    std::mutex lock;
    // The printer the device link finds, when set; a device of any other name is not found.
    std::string printer;
    // Device information: largest document ever, largest now, capability flags.
    std::int32_t maxEver{1 << 24}, maxNow{1 << 24};
    std::uint32_t capabilities{3};
    LONG infoResult{0};
    // DEVMAN_SendPcFax's results, taken in turn; then `sendLink`.
    std::deque<LONG> sendLinks;
    LONG sendLink{0};
    // The result byte each accepted send reports (taken in turn; then `resultByte`); -1 sends
    // no result notice at all.
    std::deque<int> resultBytes;
    int resultByte{0};
    std::uint16_t resultPages{1};
    bool deviceStillSending{false};
    // Documents that wait for the PC, in the device's order (private area filled); the first
    // stays until the PC answers that it stored it.
    std::deque<std::vector<BYTE>> waiting;
    bool taken{false};                         // the first was handed over and waits for its answer
    std::vector<bool> answers;                 // each answer: stored or not
    std::function<void(bool stored)> onAnswer; // called as the answer arrives
    // What the PC sent: each block, and the destination numbers.
    std::vector<std::vector<BYTE>> sent;
    std::vector<std::string> numbers;
    int pendingResults{0}; // accepted sends whose notice is still to come
    // Called inside DEVMAN_SendPcFax (the kill test blocks there), and as it returns.
    std::function<void()> onSend;
    std::function<void()> afterSend;

    DevmanApi api();
    // The result of the oldest accepted send, for the result mapping; -1 for none.
    int takeResult();
};

class TestTransferHost : public TransferHost {
public:
    TestTransferHost(ScriptedFaxDevice& device, TransferSettings settings);
    ~TestTransferHost() override;

    CFaxTransfer* transfer{nullptr};
    // Called on the worker before each request reaches the user-interface thread.
    std::function<void(int operation)> beforeRequest;

    LRESULT SendRequest(WPARAM wParam, void* record) override;
    void PumpMessages() override;
    void PostLogChanged(WPARAM wParam, LPARAM lParam) override;
    TransferSettings LoadSettings() override {
        std::lock_guard g(lock);
        return settings;
    }
    // A setting changed on the window side while the worker runs.
    void setDeviceName(const std::string& name) {
        std::lock_guard g(lock);
        settings.deviceName = name;
    }
    CFaxDevice& Device() override { return device; }
    void ShowMessage(const std::string& text) override;
    void ReportDatabaseError(int context, long number, const std::string& text) override;
    void ChangeUnreadCount(int delta) override;
    void ShowReceivedDocument(const std::string& viewer, const std::string& path) override;
    void SetSending(bool sending) override { (void)sending; }
    void SetCurrentJob(long key) override;
    void MarkBackupOnClose() override { ++backupsMarked; }
    LOGDATETIME Now() override;
    std::chrono::milliseconds Wait(unsigned ms) override;

    void setNow(const LOGDATETIME& t);
    // Serves the worker's requests until the condition holds (checked between requests), the
    // worker has asked for nothing for 60 s, or 6 minutes pass; whether it held.
    bool serveUntil(const std::function<bool()>& condition);

    TransferSettings settings;
    FaxDeviceHost deviceHost;
    CFaxDevice device;
    ScriptedFaxDevice& script;
    std::mutex lock;
    std::vector<std::string> messages;
    std::vector<std::pair<WPARAM, LPARAM>> notices;
    std::vector<std::string> shown;
    int unread{0};
    std::atomic<int> fetches{0};
    // How often the worker asked for the log to be set aside at the end.
    std::atomic<int> backupsMarked{0};

    // The device's result notice for the oldest accepted send, as linkhost relays it.
    void deliverSendResult();

private:
    struct Request {
        WPARAM wParam;
        void* record;
        LRESULT result{0};
        bool done{false};
    };

    long servedCount();

    std::condition_variable m_served;
    std::deque<Request*> m_requests;
    long m_servedCount{0};
    LOGDATETIME m_now{2026, 12, 18, 10, 0, 0};
    HANDLE m_mapping{nullptr};
    void* m_view{nullptr};
};

// A document file as the application keeps it: pages and a text in the private area.
bool storeFaxDocument(const std::filesystem::path& path, int pages, const char* text,
                      unsigned seed = 1);

} // namespace orvia::faxengine::test
