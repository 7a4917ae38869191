// The device search: a first pass over every transport (the broadcast address, or none), then
// one worker per listed address, all at once. Each device found is asked once for its
// information and status and kept when it passes the maker filter and is not listed yet.
#pragma once

#include "monitor/statlist/search_options.h"

#include "status/probes/items/status_entries.h"
#include "status/statapi/statapi_types.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace orvia::monitor::statlist {

inline constexpr int kStatusEntries = 15;

struct SEARCHED_DEVICE {
    STATAPI_DEVICE device;
    STATAPI_INFO info;
    STATAPI_STATUS status[kStatusEntries];
};
static_assert(sizeof(STATAPI_DEVICE) == 1296);
static_assert(sizeof(STATAPI_STATUS) == 44);

// Status levels of the first status entry.
inline constexpr LONG kLevelWarning = 4, kLevelError = 5, kLevelPowerSave = 6, kLevelUnknown = 7,
                      kLevelNoResponse = -1;

// The status service as the search uses it; tests put their own calls in.
struct StatusCalls {
    int (*init)(STATAPI_DEVICE* filter);
    int (*search)(STATAPI_DEVICE* filter, void*, void*, STATAPI_DEVICE* out, int capacity,
                  int* count);
    int (*info)(STATAPI_DEVICE*, void*, void*, void* out, int capacity, int* count);
    int (*status)(STATAPI_DEVICE*, void*, void*, void* out, int capacity, int* count);
    int (*setDeviceTrap)(STATAPI_DEVICE*, void*, void*, void* out, int capacity, int* count);
    int (*setJobTrap)(STATAPI_DEVICE*, void*, void*, void* out, int capacity, int* count);
    int (*supportModel)(STATAPI_SUPPORTMODEL* out, int capacity, int* count);
};
StatusCalls statapiCalls();

// Same device: address, transport, interface, model, driver and port.
bool isSameDevice(const STATAPI_DEVICE& a, const STATAPI_DEVICE& b);

// The results in the order they were found; shared by every pass and worker.
class SearchResults {
public:
    // Appends unless an equal device is listed; the test and the append are one step.
    bool addIfNew(const SEARCHED_DEVICE& result);
    std::size_t count() const;
    // A copy of entry n; all zeros when there is none.
    SEARCHED_DEVICE at(std::size_t n) const;
    // Replaces the information and the first status entry of entry n.
    bool update(std::size_t n, const SEARCHED_DEVICE& fresh);
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<SEARCHED_DEVICE> m_results;
};

// Sets the first level to power save when any answered entry says so.
void applyPowerSaveRule(SEARCHED_DEVICE& result, int count);

class DeviceSearch {
public:
    DeviceSearch(const StatusCalls& calls, SearchResults& results)
        : m_calls(calls), m_results(results) {}

    // The whole search on the calling thread; returns when every pass and worker has ended.
    void run(const SEARCH_OPTIONS& options, const std::vector<std::string>& ipList,
             const std::string& maker);
    // Asked from another thread: no further pass or try starts; what runs ends within its
    // answer time-out.
    void cancel() { m_cancel.store(true); }
    bool cancelled() const { return m_cancel.load(); }

    // Re-reads information and status of every listed device; one that does not answer
    // stays listed with the level "no response".
    void refresh(const SEARCH_OPTIONS& options);

    // Asks a network device to send its device and job traps to this PC.
    void requestTraps(const STATAPI_DEVICE& device);

    // The status service is initialised once per process, before the first query.
    void ensureInitialised();
    const StatusCalls& calls() const { return m_calls; }

private:
    void searchPass(DWORD address, bool worker);
    void complete(const STATAPI_DEVICE& found, bool worker);
    int askRepeated(int (*call)(STATAPI_DEVICE*, void*, void*, void*, int, int*),
                    STATAPI_DEVICE& device, void* out, int capacity, int& count, int tries);

    StatusCalls m_calls;
    SearchResults& m_results;
    SEARCH_OPTIONS m_options;
    std::string m_maker;
    std::atomic<bool> m_cancel{false};
    std::once_flag m_init;
};

} // namespace orvia::monitor::statlist
