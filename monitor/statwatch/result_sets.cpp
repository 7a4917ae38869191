/*
 * Fills result sets from the status service: a fixed table gives each kind its calls, entry sizes,
 * starting capacities and call order, and the fetch functions size the buffers, ask the device and
 * hand back the finished set. fetchSet gives up the whole set when one call meets no answer, while
 * fetchStatusSet turns a failed status call into an entry the pages can show. A status fetch has a
 * fixed order: the status entries must be final before the messages are asked for, because the
 * message requests point into them.
 */
#include "monitor/statwatch/result_sets.h"

#include "status/statapi/statapi.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orvia::monitor::statwatch {

namespace {

// entrySize is the stride EntryArray::at steps by, so it must equal the size of the structure the
// service writes for that call.
struct ArraySpec {
    const char* call;
    std::size_t entrySize;
    int defaultCapacity;
};

struct KindSpec {
    std::vector<ArraySpec> arrays; // in the set's order
    std::vector<int> callOrder;    // indexes into arrays
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Each kind's array order must match its index constants in the header.
const KindSpec& specOf(Kind kind) {
    static const std::array<KindSpec, kKindCount> specs = [] {
        std::array<KindSpec, kKindCount> s;
        auto one = [](const char* call, std::size_t size, int capacity) {
            return KindSpec{{{call, size, capacity}}, {0}};
        };
        s[std::size_t(Kind::TonerTray)] = {{{"GetDevToner", 1092, 4}, {"GetDevTray", 1624, 5}},
                                           {0, 1}};
        s[std::size_t(Kind::Status)] = {
            {{"GetDevStatus", 44, 16}, {"GetMsg", 1028, 16}, {"GetDevDispMsg", 264, 4}}, {0, 1, 2}};
        s[std::size_t(Kind::Options)] = {{{"GetDevOption1", 268, 4},
                                          {"GetDevOption2", 268, 4},
                                          {"GetDevOption3", 268, 4},
                                          {"GetDevOption4", 268, 4}},
                                         {0, 1, 2, 3}};
        // The call order differs from the storage order here: index 2 (GetDevADU) is asked first,
        // then 1 (GetDevHdd), then 4 (GetDevMarker), yet each answer lands in the array of its own
        // index.
        s[std::size_t(Kind::DeviceInfo)] = {{{"GetDevMemory", 12, 1},
                                             {"GetDevHdd", 12, 1},
                                             {"GetDevADU", 268, 1},
                                             {"GetDevSpeed", 276, 1},
                                             {"GetDevMarker", 844, 1},
                                             {"GetDevLang", 784, 1},
                                             {"GetDevVersion", 784, 5},
                                             {"GetDevSerial", 264, 1},
                                             {"GetDevPowerSave", 276, 1}},
                                            {2, 1, 4, 0, 3, 5, 8, 7, 6}};
        s[std::size_t(Kind::PrintSettings)] = {{{"GetDevOrientation", 268, 1},
                                                {"GetDevWideA4", 268, 1},
                                                {"GetDevTonerSave", 268, 1},
                                                {"GetDevCopies", 12, 1},
                                                {"GetDevFormLines", 12, 1}},
                                               {3, 4, 0, 2, 1}};
        s[std::size_t(Kind::Scanner)] = {{{"GetDevScnODH", 2672, 2},
                                          {"GetDevScnSensor", 300, 2},
                                          {"GetDevScnColSp", 268, 5},
                                          {"GetDevScnImage", 268, 10}},
                                         {2, 3, 0, 1}};
        s[std::size_t(Kind::Fax)] = {{{"GetDevFaxChannel", 808, 3},
                                      {"GetDevFaxSendSize", 272, 4},
                                      {"GetDevFaxRecvSize", 272, 4},
                                      {"GetDevFaxSendReso", 272, 10},
                                      {"GetDevFaxRecvReso", 272, 10},
                                      {"GetDevFaxSendComp", 280, 5},
                                      {"GetDevFaxRecvComp", 280, 5}},
                                     {0, 4, 2, 3, 1, 6, 5}};
        s[std::size_t(Kind::IPv6)] = {{{"GetDevTCPIPv6", 1604, 4}, {"GetDevTCPOpt", 2604, 1}},
                                      {0, 1}};
        s[std::size_t(Kind::Interpreters)] = one("GetDevInterpreter", 784, 5);
        s[std::size_t(Kind::Counters)] = one("GetDevCounter", 556, 6);
        s[std::size_t(Kind::Supplies)] = one("GetDevSupplies", 812, 15);
        s[std::size_t(Kind::ColorCalib)] = one("GetDevColorCalib", 64, 5);
        s[std::size_t(Kind::ImageArea)] = one("GetDevImageArea", 68, 4);
        s[std::size_t(Kind::Finisher)] = one("GetDevFinInfo", 564, 1);
        s[std::size_t(Kind::NetInfo)] = one("GetDevNetInfo", 168, 1);
        s[std::size_t(Kind::Tcp)] = one("GetDevTCP", 556, 1);
        s[std::size_t(Kind::NetWare)] = one("GetDevNetWare", 1836, 1);
        s[std::size_t(Kind::Smb)] = one("GetDevSMB", 1304, 1);
        s[std::size_t(Kind::AppleTalk)] = one("GetDevAppleTalk", 784, 1);
        s[std::size_t(Kind::Rendezvous)] = one("GetDevRendezvous", 532, 1);
        s[std::size_t(Kind::ServerInfo)] = one("GetDevSrvInfo", 776, 4);
        s[std::size_t(Kind::TonerCap)] = one("GetDevTonerCap", 556, 4);
        return s;
    }();
    return specs[std::size_t(kind)];
}

// A device may report any count; no more than this many entries are ever allocated.
constexpr int kMaxEntries = 4096;

// Zero-fills the buffer and drops the entries it held. After a failure the capacity may no longer
// match the bytes, so the caller must discard the array or mark it empty.
bool allocate(EntryArray& a, int capacity) {
    try {
        a.capacity = std::clamp(capacity, 0, kMaxEntries);
        a.bytes.assign(std::size_t(a.capacity) * a.entrySize, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Makes an empty set with its buffers ready. The table's capacities serve when there is no
// previous set or its number of arrays differs; otherwise the sizes that were enough last time are
// taken over, which saves a second call.
SetPtr newSet(Kind kind, const ResultSet* previous) {
    const KindSpec& spec = specOf(kind);
    SetPtr set;
    try {
        set = std::make_shared<ResultSet>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    set->kind = kind;
    set->arrays.resize(spec.arrays.size());
    for (std::size_t i = 0; i < spec.arrays.size(); ++i) {
        EntryArray& a = set->arrays[i];
        a.entrySize = spec.arrays[i].entrySize;
        int capacity = spec.arrays[i].defaultCapacity;
        // With 6 entries in the previous first option array, all four new arrays start at 6. A
        // previous count of 0 gives no buffer, and ask then grows the array from the count it is
        // told.
        if (previous && previous->arrays.size() == spec.arrays.size()) {
            // Option arrays all start from the previous first array's count.
            capacity =
                kind == Kind::Options ? previous->arrays[0].count : previous->arrays[i].capacity;
        }
        if (!allocate(a, capacity)) {
            return nullptr;
        }
    }
    return set;
}

enum class Asked { Done, NoAnswer, NoMemory };

// Only the no-answer code is treated as a failure; after other return codes the reported count
// alone decides what the array holds.
Asked ask(StatusCall call, STATAPI_DEVICE& device, EntryArray& a) {
    a.count = 0;
    int r = call(&device, nullptr, nullptr, a.capacity ? a.bytes.data() : nullptr, a.capacity,
                 &a.count);
    if (r == STATAPI_ERR_NOANSWER) {
        return Asked::NoAnswer;
    }
    // Asks again with room for everything: 9 counters reported against a capacity of 6 allocate 9
    // entries and repeat the call. An array already at kMaxEntries is not asked again, and valid()
    // hides whatever the count claims beyond the capacity.
    if (a.count > a.capacity && a.capacity < kMaxEntries) {
        if (!allocate(a, a.count)) {
            return Asked::NoMemory;
        }
        a.count = 0;
        r = call(&device, nullptr, nullptr, a.bytes.data(), a.capacity, &a.count);
        if (r == STATAPI_ERR_NOANSWER) {
            return Asked::NoAnswer;
        }
    }
    return Asked::Done;
}

// The entry that stands for a device that did not answer, as the service writes it.
void markNoAnswer(EntryArray& a) {
    // The count becomes 1 so that readers find this entry; without memory for it the array is left
    // empty instead.
    a.count = 1;
    if (a.capacity < 1 && !allocate(a, 1)) {
        a.count = 0;
        return;
    }
    auto& e = *reinterpret_cast<STATAPI_STATUS*>(a.bytes.data());
    e.queryFailed = 1;
    e.queryFailure = 1;
    e.status = -1;
}

} // namespace

// Overrides are searched first and the first match wins. Names are compared by content, so an
// override need not share the table's string. An unknown name gives null.
StatusCall StatusApi::call(const char* name) const {
    for (const auto& [n, f] : overrides) {
        if (std::strcmp(n, name) == 0) {
            return f;
        }
    }
#define STATWATCH_CALL(ordinal, fn)                                                                \
    if (std::strcmp(name, #fn) == 0) {                                                             \
        return &STATAPI_##fn;                                                                      \
    }
    // Expands to one comparison for each forwarded call, so a call missing from that list cannot
    // be found by name.
    STATAPI_FORWARDED(STATWATCH_CALL)
#undef STATWATCH_CALL
    return nullptr;
}

const StatusApi& statapiCalls() {
    static const StatusApi api;
    return api;
}

// The previous set lends only sizes, and its entries are not copied. Arrays are asked one after
// another in the table's call order, and the result is all or nothing: a no-answer in a later call
// also drops the arrays already filled.
SetPtr fetchSet(const StatusApi& api, Kind kind, STATAPI_DEVICE& device,
                const ResultSet* previous) {
    const KindSpec& spec = specOf(kind);
    SetPtr set = newSet(kind, previous);
    if (!set) {
        return nullptr;
    }
    bool any = false;
    for (int index : spec.callOrder) {
        EntryArray& a = set->arrays[std::size_t(index)];
        const StatusCall call = api.call(spec.arrays[std::size_t(index)].call);
        // A call that cannot be found leaves its array empty and does not fail the set.
        if (!call) {
            continue;
        }
        const Asked asked = ask(call, device, a);
        if (asked != Asked::Done) {
            return nullptr;
        }
        any = any || a.count > 0;
    }
    return any ? set : nullptr;
}

// Does not use the table's call order, because the three calls depend on each other and take
// different arguments.
SetPtr fetchStatusSet(const StatusApi& api, STATAPI_DEVICE& device, const ResultSet* sizes,
                      const ResultSet* options) {
    SetPtr set = newSet(Kind::Status, sizes);
    if (!set) {
        return nullptr;
    }
    // Room for one entry is needed even if the previous capacity was 0, since the no-answer entry
    // is written there.
    EntryArray& status = set->arrays[status_array::kStatus];
    if (status.capacity < 1 && !allocate(status, 1)) {
        return nullptr;
    }
    // A failed call (or one with no entry) gives the no-answer entry before any growth, and
    // the message module is then asked without option texts.
    auto call = api.call("GetDevStatus");
    // Returns false once the no-answer entry is in place, which also stops the growth below.
    // Clearing options here reaches the request loop further down, as the lambda captures by
    // reference.
    auto askStatus = [&] {
        status.count = 0;
        const int r =
            call(&device, nullptr, nullptr, status.bytes.data(), status.capacity, &status.count);
        if (r != 0 || status.count <= 0) {
            markNoAnswer(status);
            options = nullptr;
            return false;
        }
        return true;
    };
    // 20 alerts against 16 entries allocate 20 and ask again. If that second call fails, the
    // no-answer entry replaces the result in the same way.
    if (askStatus() && status.count > status.capacity) {
        if (!allocate(status, status.count)) {
            return nullptr;
        }
        askStatus();
    }

    // One message request per status entry; the module reads them as one array.
    const int statusCount = status.valid();
    // The requests hold plain pointers into the status and option arrays, so neither may be
    // reallocated before GetMsg returns.
    std::vector<STATAPI_MSGREQUEST> requests;
    try {
        requests.assign(std::size_t(statusCount), STATAPI_MSGREQUEST{});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (int i = 0; i < statusCount; ++i) {
        STATAPI_MSGREQUEST& r = requests[std::size_t(i)];
        r.alerts = &status.at<STATAPI_STATUS>(i);
        for (int k = 0; options && k < 4 && std::size_t(k) < options->arrays.size(); ++k) {
            const EntryArray& o = options->arrays[std::size_t(k)];
            // An empty option array is passed as a count of 0 with a null pointer, since at(0)
            // would have no entry to refer to.
            r.keys[k].count = DWORD(o.valid());
            r.keys[k].values = o.valid() ? &o.at<STATAPI_OPTION>(0) : nullptr;
        }
    }
    EntryArray& messages = set->arrays[status_array::kMessages];
    // The message module is reached through its own transport value. The device structure belongs
    // to the caller, so the old value is put back right after the call for the requests that
    // follow.
    const DWORD transport = device.transport;
    device.transport = STATAPI_TRANSPORT_MSG;
    messages.count = 0;
    if (auto getMsg = api.call("GetMsg"); getMsg && statusCount > 0) {
        // The third argument carries the number of requests as an integer in pointer form, not an
        // address.
        getMsg(&device, requests.data(), reinterpret_cast<void*>(std::intptr_t(statusCount)),
               messages.capacity ? messages.bytes.data() : nullptr, messages.capacity,
               &messages.count);
    }
    device.transport = transport;

    EntryArray& display = set->arrays[status_array::kDisplay];
    if (auto getDisplay = api.call("GetDevDispMsg")) {
        // Display texts are optional to the set: running out of memory here empties this array but
        // keeps the statuses and messages already fetched.
        if (ask(getDisplay, device, display) == Asked::NoMemory) {
            display.capacity = display.count = 0;
            display.bytes.clear();
        }
    }
    return set;
}

// The copy has counts but no bytes, so valid() can be above 0 while at() has nothing to read; use
// it only for sizes. The selection is not copied and stays 0.
SetPtr sizesOf(const ResultSet* set) {
    if (!set) {
        return nullptr;
    }
    auto out = std::make_shared<ResultSet>();
    out->kind = set->kind;
    out->arrays.resize(set->arrays.size());
    for (std::size_t i = 0; i < set->arrays.size(); ++i) {
        out->arrays[i].capacity = set->arrays[i].capacity;
        out->arrays[i].count = set->arrays[i].count;
        out->arrays[i].entrySize = set->arrays[i].entrySize;
    }
    return out;
}

} // namespace orvia::monitor::statwatch
