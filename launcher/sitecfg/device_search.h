// The device search: one printer probe to every local subnet, then, when the settings ask for
// it, one thread per listed address (all at once), then a final pass that asks every kept
// device for its status and location. Only devices whose description holds a configured model
// name are kept. The result goes to the caller's window once, as WM_SEARCH_RESULT.
#pragma once

#include "launcher/sitecfg/search_types.h"
#include "launcher/sitecfg/snmp_client.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace orvia::launcher::sitecfg {

// Keeps a probe answer when its description holds one of the model names (case-sensitive, in
// table order), copying description and address into the record.
bool FilterByModel(const SEARCH_SETTINGS& settings, DEVICE_RECORD& record,
                   const FoundPrinter& pair);

// A result array from the global heap: the receiver frees it with GlobalFree.
DEVICE_RECORD* AllocDeviceRecords(std::size_t count);

class CDeviceSearch {
public:
    // Posts a message to the window that receives the results; false when it could not.
    using PostResult = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit CDeviceSearch(PostResult post) : m_post(std::move(post)) {}
    ~CDeviceSearch() { Join(); }
    CDeviceSearch(const CDeviceSearch&) = delete;
    CDeviceSearch& operator=(const CDeviceSearch&) = delete;

    // Runs Search on the worker thread; the settings stay the caller's until the result.
    void Start(const SEARCH_SETTINGS* settings);
    // The whole search on the calling thread.
    void Search(const SEARCH_SETTINGS& settings);
    // From any thread: no further address is asked; the result then carries no records.
    void Abort() { m_abort.store(1); }
    bool Aborted() const { return m_abort.load() != 0; }
    // Waits for the worker's end.
    void Join();

private:
    void postResult(DEVICE_RECORD* records, std::size_t count);

    PostResult m_post;
    std::atomic<DWORD> m_abort{0};
    std::thread m_worker;
};

// One listed address asked in a thread of its own, with the client's default time-out.
class CIpSearch {
public:
    CIpSearch(const char* address, const SEARCH_SETTINGS* settings);
    ~CIpSearch();
    CIpSearch(const CIpSearch&) = delete;
    CIpSearch& operator=(const CIpSearch&) = delete;

    // False when the thread could not be started (it then found nothing).
    bool Start();
    // Waits for the thread and hands over what it found.
    std::vector<DEVICE_RECORD> GetResult();

private:
    void Run();

    const SEARCH_SETTINGS* m_settings;
    char m_address[16] = {};
    std::vector<DEVICE_RECORD> m_records;
    std::thread m_thread;
};

} // namespace orvia::launcher::sitecfg
