/*
 * Finds devices through the calls in StatusCalls and gathers them in a list that several threads
 * share. run makes one pass on the calling thread, then normally starts a thread per listed
 * address and joins them; each pass hands what it finds to complete, which filters, queries and
 * adds. The options and maker text are set before any worker starts and only read after that, so
 * they need no lock, while SearchResults guards its entries with its own mutex. refresh later asks
 * the listed devices again, one after another.
 */
#include "monitor/statlist/device_search.h"

#include "monitor/statlist/address_list.h"
#include "status/statapi/statapi.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

namespace orvia::monitor::statlist {

namespace {

constexpr int kFirstRoom = 50;
// A module that reports more devices than any network holds is not believed further.
constexpr int kMostRoom = 4096;

bool sameText(const char* a, const char* b, std::size_t size) {
    return strncmp(a, b, size) == 0;
}

} // namespace

StatusCalls statapiCalls() {
    return {STATAPI_Init,          STATAPI_SearchDevice, STATAPI_GetDevInfo,  STATAPI_GetDevStatus,
            STATAPI_SetDeviceTrap, STATAPI_SetJobTrap,   STATAPI_SupportModel};
}

// strncmp stops at the terminating zero, so leftover bytes behind a text make no difference. One
// printer found over both USB and the network stays two entries, since foundBy differs.
bool isSameDevice(const STATAPI_DEVICE& a, const STATAPI_DEVICE& b) {
    return a.ipAddress == b.ipAddress && a.transport == b.transport && a.foundBy == b.foundBy &&
           sameText(a.model, b.model, sizeof a.model) &&
           sameText(a.driverName, b.driverName, sizeof a.driverName) &&
           sameText(a.portName, b.portName, sizeof a.portName);
}

bool SearchResults::addIfNew(const SEARCHED_DEVICE& result) {
    std::lock_guard lock(m_mutex);
    for (const SEARCHED_DEVICE& r : m_results) {
        if (isSameDevice(r.device, result.device)) {
            return false;
        }
    }
    m_results.push_back(result);
    return true;
}

std::size_t SearchResults::count() const {
    std::lock_guard lock(m_mutex);
    return m_results.size();
}

// The copy is made under the lock; a reference could dangle as soon as another thread's append
// moves the vector.
SEARCHED_DEVICE SearchResults::at(std::size_t n) const {
    std::lock_guard lock(m_mutex);
    SEARCHED_DEVICE out;
    std::memset(&out, 0, sizeof out);
    if (n < m_results.size()) {
        out = m_results[n];
    }
    return out;
}

bool SearchResults::update(std::size_t n, const SEARCHED_DEVICE& fresh) {
    std::lock_guard lock(m_mutex);
    if (n >= m_results.size()) {
        return false;
    }
    m_results[n].info = fresh.info;
    m_results[n].status[0] = fresh.status[0];
    return true;
}

void SearchResults::clear() {
    std::lock_guard lock(m_mutex);
    m_results.clear();
}

// The count comes from the called module and may exceed the array, hence the clamp. With levels 4
// and 6 and a count of 2, the first level becomes 6; with a count of 1 it stays 4.
void applyPowerSaveRule(SEARCHED_DEVICE& result, int count) {
    const int c = std::clamp(count, 0, kStatusEntries);
    for (int i = 0; i < c; ++i) {
        if (result.status[i].status == kLevelPowerSave) {
            result.status[0].status = kLevelPowerSave;
            return;
        }
    }
}

void DeviceSearch::ensureInitialised() {
    std::call_once(m_init, [&] { m_calls.init(nullptr); });
}

// Only STATAPI_ERR_NOANSWER leads to another try; any other code, success or error, ends the loop
// at once and goes back to the caller. The count is cleared each time, so no try starts with the
// count of the one before.
int DeviceSearch::askRepeated(int (*call)(STATAPI_DEVICE*, void*, void*, void*, int, int*),
                              STATAPI_DEVICE& device, void* out, int capacity, int& count,
                              int tries) {
    int code = STATAPI_ERR_NOANSWER;
    for (int t = 0; t < std::max(tries, 1); ++t) {
        count = 0;
        code = call(&device, nullptr, nullptr, out, capacity, &count);
        if (code != STATAPI_ERR_NOANSWER) {
            break;
        }
    }
    return code;
}

void DeviceSearch::complete(const STATAPI_DEVICE& found, bool worker) {
    SEARCHED_DEVICE r;
    std::memset(&r, 0, sizeof r);
    r.device = found;
    r.device.waitSeconds = 3;
    if (m_options.filter == 1 &&
        std::string_view(r.device.model, strnlen(r.device.model, sizeof r.device.model))
                .find(m_maker) == std::string_view::npos) {
        return;
    }
    const int tries = worker ? m_options.retry + 1 : 1;
    int count = 0;
    if (askRepeated(m_calls.info, r.device, &r.info, 1, count, tries) != 0) {
        return;
    }
    if (askRepeated(m_calls.status, r.device, r.status, kStatusEntries, count, tries) != 0) {
        return;
    }
    applyPowerSaveRule(r, count);
    m_results.addIfNew(r);
}

void DeviceSearch::searchPass(DWORD address, bool worker) {
    ensureInitialised();
    STATAPI_DEVICE query;
    std::memset(&query, 0, sizeof query);
    query.transport = worker ? STATAPI_TRANSPORT_SNMP : 0xFFFFFFFFu;
    query.ipAddress = address;
    query.waitSeconds = DWORD(m_options.timeOut);
    std::memcpy(query.community, m_options.community, sizeof query.community);
    query.community[sizeof query.community - 1] = 0;

    std::vector<STATAPI_DEVICE> room(kFirstRoom);
    int n = 0;
    const int tries = worker ? std::max(m_options.retry, 0) + 1 : 1;
    for (int t = 0; t < tries && !(t > 0 && cancelled()); ++t) {
        STATAPI_DEVICE q = query;
        n = 0;
        m_calls.search(&q, nullptr, nullptr, room.data(), int(room.size()), &n);
        if (n != 0) {
            break;
        }
    }
    // The reported count may exceed the room given. For 80 devices a second search gets room for
    // 85, for 9000 it gets room for 4101; the extra five leave space for a few that answer only
    // the second time.
    if (n > kFirstRoom) {
        const int capacity = std::min(n, kMostRoom) + 5;
        room.assign(std::size_t(capacity), STATAPI_DEVICE{});
        STATAPI_DEVICE q = query;
        n = 0;
        m_calls.search(&q, nullptr, nullptr, room.data(), capacity, &n);
    }
    // The second search can again report more than it had room for, and the loop below must not
    // read past the vector.
    n = std::clamp(n, 0, int(room.size()));
    for (int i = 0; i < n; ++i) {
        complete(room[std::size_t(i)], worker);
    }
}

void DeviceSearch::run(const SEARCH_OPTIONS& options, const std::vector<std::string>& ipList,
                       const std::string& maker) {
    // A cancel counts only from here on; one given before run begins is wiped out.
    m_cancel.store(false);
    m_options = options;
    m_options.retry = std::max(m_options.retry, 0);
    m_maker = maker;
    searchPass(options.broadCast != 0 ? 0xFFFFFFFFu : 0u, false);
    if (cancelled() || options.ipSearch != 1) {
        return;
    }
    std::vector<std::thread> workers;
    for (DWORD address : searchAddresses(ipList)) {
        try {
            workers.emplace_back([this, address] { searchPass(address, true); });
        } catch (const std::system_error&) {
            // No thread to be had: ask this address here rather than leave it out.
            searchPass(address, true);
        }
    }
    // Workers use this object's members, so run may not return before they end. Destroying a
    // thread that is still joinable would also terminate the program.
    for (std::thread& w : workers) {
        w.join();
    }
}

void DeviceSearch::refresh(const SEARCH_OPTIONS& options) {
    ensureInitialised();
    const int tries = std::max(options.retry, 0) + 1;
    for (std::size_t i = 0; i < m_results.count(); ++i) {
        // Working on a copy leaves the list unlocked while a device is waited for, so other
        // threads can go on reading it.
        SEARCHED_DEVICE copy = m_results.at(i);
        copy.device.waitSeconds = DWORD(options.timeOut);
        int count = 0;
        if (askRepeated(m_calls.info, copy.device, &copy.info, 1, count, tries) != 0 ||
            askRepeated(m_calls.status, copy.device, copy.status, kStatusEntries, count, tries) !=
                0) {
            copy.status[0].status = kLevelNoResponse;
        } else {
            // The copy may still hold older status entries beyond the new count; passing the count
            // keeps them out of the rule.
            applyPowerSaveRule(copy, count);
        }
        m_results.update(i, copy);
    }
}

void DeviceSearch::requestTraps(const STATAPI_DEVICE& device) {
    if (device.transport != STATAPI_TRANSPORT_SNMP) {
        return;
    }
    ensureInitialised();
    STATAPI_DEVICE d = device;
    int count = 0;
    m_calls.setDeviceTrap(&d, nullptr, nullptr, nullptr, 0, &count);
    d = device;
    m_calls.setJobTrap(&d, nullptr, nullptr, nullptr, 0, &count);
}

} // namespace orvia::monitor::statlist
