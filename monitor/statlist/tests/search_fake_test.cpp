// The search's rules against fake status calls: retries, the power-save rule, de-duplication
// between the broadcast and the address list, the maker filter, the 255-worker limit, refresh
// and cancel.
#include "monitor/statlist/device_search.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

using namespace orvia::monitor::statlist;

namespace {

// What the fake service answers for one address.
struct FakeDevice {
    std::string model = "Orvalis MF";
    int silentSearches = 0; // searches that find nothing before it answers
    int infoNoAnswer = 0;   // info queries answered with 100 first
    // One status entry is returned per level, in this order.
    std::vector<LONG> levels{1};
};

// Script and call counters shared by the fake calls. These are free functions that belong to no
// object, so they reach the current instance through g_fake; the mutex is there because the
// search's workers call them at the same time.
struct FakeService {
    std::mutex mutex;
    std::map<DWORD, FakeDevice> devices; // network order; 0xFFFFFFFF answers the broadcast
    std::vector<DWORD> broadcastFinds;
    std::map<DWORD, int> searches, infos;
    int inits = 0;
    // When set, every search call cancels this search. cancel() then runs with the mutex held, so
    // it must not wait for another fake call to finish.
    DeviceSearch* cancelOnSearch = nullptr;
};
FakeService* g_fake = nullptr;

STATAPI_DEVICE record(DWORD ip, const FakeDevice& d) {
    STATAPI_DEVICE r{};
    std::strcpy(r.model, d.model.c_str());
    r.foundBy = r.transport = STATAPI_TRANSPORT_SNMP;
    r.ipAddress = ip;
    return r;
}

int fakeInit(STATAPI_DEVICE*) {
    std::lock_guard lock(g_fake->mutex);
    ++g_fake->inits;
    return 0;
}

// Counts the call before anything else, so silent and unknown addresses show up in searches too.
// Finding nothing is not an error here: the call returns 0 and leaves *count at 0.
int fakeSearch(STATAPI_DEVICE* q, void*, void*, STATAPI_DEVICE* out, int capacity, int* count) {
    std::lock_guard lock(g_fake->mutex);
    *count = 0;
    ++g_fake->searches[q->ipAddress];
    if (g_fake->cancelOnSearch) {
        g_fake->cancelOnSearch->cancel();
    }
    if (q->ipAddress == 0xFFFFFFFFu) {
        for (DWORD ip : g_fake->broadcastFinds) {
            if (*count < capacity) {
                // The [] adds a default device for an address that has no entry, and that device
                // would then answer direct calls as well.
                out[(*count)++] = record(ip, g_fake->devices[ip]);
            }
        }
        return 0;
    }
    auto it = g_fake->devices.find(q->ipAddress);
    // A direct search is answered over SNMP only; asking over another transport does not use up
    // one of the silent searches.
    if (it == g_fake->devices.end() || q->transport != STATAPI_TRANSPORT_SNMP) {
        return 0;
    }
    if (it->second.silentSearches > 0) {
        --it->second.silentSearches;
        return 0;
    }
    out[0] = record(q->ipAddress, it->second);
    *count = 1;
    return 0;
}

// Every query is counted, including those that end in no answer, so a test can tell a device that
// was never asked from one that stayed silent.
int fakeInfo(STATAPI_DEVICE* d, void*, void*, void* out, int, int* count) {
    std::lock_guard lock(g_fake->mutex);
    ++g_fake->infos[d->ipAddress];
    auto it = g_fake->devices.find(d->ipAddress);
    if (it == g_fake->devices.end()) {
        return STATAPI_ERR_NOANSWER;
    }
    if (it->second.infoNoAnswer > 0) {
        --it->second.infoNoAnswer;
        return STATAPI_ERR_NOANSWER;
    }
    auto* info = static_cast<STATAPI_INFO*>(out);
    std::strcpy(info->device, "Lobby");
    *count = 1;
    return 0;
}

// Has no scripted failures: a device answers as long as it has an entry, and levels beyond the
// capacity are cut off.
int fakeStatus(STATAPI_DEVICE* d, void*, void*, void* out, int capacity, int* count) {
    std::lock_guard lock(g_fake->mutex);
    auto it = g_fake->devices.find(d->ipAddress);
    if (it == g_fake->devices.end()) {
        return STATAPI_ERR_NOANSWER;
    }
    auto* status = static_cast<STATAPI_STATUS*>(out);
    int n = 0;
    for (LONG level : it->second.levels) {
        if (n < capacity) {
            status[n++].status = level;
        }
    }
    *count = n;
    return 0;
}

int fakeSet(STATAPI_DEVICE*, void*, void*, void*, int, int*) {
    return 0;
}

DWORD ip(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

class FakeSearch : public ::testing::Test {
protected:
    void SetUp() override { g_fake = &m_fake; }
    void TearDown() override { g_fake = nullptr; }
    StatusCalls calls() const {
        return {fakeInit, fakeSearch, fakeInfo, fakeStatus, fakeSet, fakeSet};
    }
    SEARCH_OPTIONS options(int retry, bool broadcast, bool ipSearch) const {
        SEARCH_OPTIONS o;
        o.retry = retry;
        o.broadCast = broadcast;
        o.ipSearch = ipSearch;
        return o;
    }
    FakeService m_fake;
    SearchResults m_results;
};

TEST_F(FakeSearch, RetriesFollowTheRetryCount) {
    m_fake.devices[ip("10.0.0.2")] = {.silentSearches = 2};
    m_fake.devices[ip("10.0.0.3")] = {.infoNoAnswer = 3};
    m_fake.devices[ip("10.0.0.4")] = {.infoNoAnswer = 2};
    DeviceSearch search(calls(), m_results);
    search.run(options(2, false, true), {"10.0.0.1,10.0.0.4"}, "");
    EXPECT_EQ(m_fake.searches[ip("10.0.0.1")], 3) << "a silent address is asked Retry + 1 times";
    EXPECT_EQ(m_fake.searches[ip("10.0.0.2")], 3);
    EXPECT_EQ(m_fake.infos[ip("10.0.0.3")], 3);
    ASSERT_EQ(m_results.count(), 2u);
    std::vector<DWORD> found{m_results.at(0).device.ipAddress, m_results.at(1).device.ipAddress};
    // Workers may finish in any order, so the addresses are sorted before they are compared.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<DWORD>{ip("10.0.0.2"), ip("10.0.0.4")}));
    EXPECT_EQ(m_fake.inits, 1);
    EXPECT_EQ(m_results.at(0).device.waitSeconds, 3u);
}

TEST_F(FakeSearch, PowerSaveBroadcastDuplicatesAndFilter) {
    m_fake.devices[ip("10.0.0.1")] = {.levels = {1, 4, 6}};
    m_fake.devices[ip("10.0.0.2")] = {.model = "Other 9"};
    m_fake.devices[ip("10.0.0.3")] = {.levels = {5, 6}};
    m_fake.broadcastFinds = {ip("10.0.0.1"), ip("10.0.0.2")};
    DeviceSearch search(calls(), m_results);
    SEARCH_OPTIONS o = options(0, true, true);
    o.filter = 1;
    search.run(o, {"10.0.0.1", "10.0.0.2", "10.0.0.3"}, "Orvalis");
    ASSERT_EQ(m_results.count(), 2u) << "listed once though found twice; the other maker dropped";
    EXPECT_EQ(m_results.at(0).device.ipAddress, ip("10.0.0.1")) << "the broadcast comes first";
    EXPECT_EQ(m_results.at(0).status[0].status, kLevelPowerSave);
    EXPECT_EQ(m_results.at(1).status[0].status, kLevelPowerSave);
    EXPECT_EQ(m_fake.infos[ip("10.0.0.2")], 0) << "filtered before it is asked";
}

TEST_F(FakeSearch, AtMost255WorkersAndCancelStopsBeforeTheList) {
    DeviceSearch search(calls(), m_results);
    search.run(options(0, false, true), {"10.0.0.1,10.0.0.255", "10.0.1.1"}, "");
    EXPECT_EQ(m_fake.searches.size(), 256u); // the first pass's address 0 and 255 workers
    EXPECT_EQ(m_fake.searches.count(ip("10.0.1.1")), 0u);

    // The counters add up over runs, so they are emptied before the same search object runs again.
    m_fake.searches.clear();
    m_fake.cancelOnSearch = &search;
    search.run(options(0, true, true), {"10.0.0.1"}, "");
    EXPECT_EQ(m_fake.searches.size(), 1u) << "cancelled during the first pass";
}

TEST_F(FakeSearch, RefreshMarksSilentDevicesAndKeepsTheRest) {
    m_fake.devices[ip("10.0.0.1")] = {.levels = {1}};
    m_fake.devices[ip("10.0.0.2")] = {.levels = {4, 2}};
    DeviceSearch search(calls(), m_results);
    search.run(options(0, false, true), {"10.0.0.1,10.0.0.2"}, "");
    ASSERT_EQ(m_results.count(), 2u);
    // Either device may be listed first; with two rows the other one is at 1 - gone.
    const std::size_t gone = m_results.at(0).device.ipAddress == ip("10.0.0.1") ? 0 : 1;
    // Without its entry the device answers info and status calls with no answer, yet its row must
    // stay in the list.
    m_fake.devices.erase(ip("10.0.0.1"));
    // The row held 4, 2 and the device now reports 2, 6. The 6 makes entry 0 power save, while
    // entry 1 keeps its old 2 and does not become 6.
    m_fake.devices[ip("10.0.0.2")].levels = {2, 6};
    search.refresh(options(1, false, true));
    EXPECT_EQ(m_results.at(gone).status[0].status, kLevelNoResponse);
    EXPECT_EQ(m_results.at(1 - gone).status[0].status, kLevelPowerSave);
    EXPECT_EQ(m_results.at(1 - gone).status[1].status, 2) << "only the first entry is replaced";
    EXPECT_EQ(m_results.at(1 - gone).device.waitSeconds, 3u);
    // Only rows 0 and 1 exist: update refuses an index past the end, and at returns a record with
    // an empty model for one.
    EXPECT_FALSE(m_results.update(5, m_results.at(0)));
    SEARCHED_DEVICE none = m_results.at(7);
    EXPECT_EQ(none.device.model[0], 0);
}

} // namespace
