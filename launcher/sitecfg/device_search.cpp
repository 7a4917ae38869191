// The search worker. The abort flag is read between steps; the per-address threads write
// their records before the worker joins them, so no lock is needed.
#include "launcher/sitecfg/device_search.h"

#include "platform/base/memory.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace orvia::launcher::sitecfg {

namespace {

void formatAddress(const BYTE a[4], char (&text)[16]) {
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
}

bool sameAddress(const BYTE a[4], const BYTE b[4]) {
    return std::memcmp(a, b, 4) == 0;
}

// The record array grows in steps of 8.
class RecordArray {
public:
    explicit RecordArray(std::size_t atLeast) {
        // Rounds to a multiple of 8 with at least one slot to spare: 0 and 7 give 8, 8 gives 16.
        m_capacity = (atLeast + 8) / 8 * 8;
        m_records = AllocDeviceRecords(m_capacity);
    }
    ~RecordArray() {
        if (m_records) {
            GlobalFree(m_records);
        }
    }
    bool ok() const { return m_records != nullptr; }
    bool append(const DEVICE_RECORD& r) {
        if (m_count == m_capacity) {
            // On failure the old block stays valid and owned, so m_records changes only after the
            // check. Growing may move the block, so a pointer from data() does not outlast an
            // append.
            auto* grown = static_cast<DEVICE_RECORD*>(
                GlobalReAlloc(m_records, (m_capacity + 8) * sizeof(DEVICE_RECORD),
                              GMEM_MOVEABLE | GMEM_ZEROINIT));
            if (!grown) {
                return false;
            }
            m_records = grown;
            m_capacity += 8;
        }
        m_records[m_count++] = r;
        return true;
    }
    bool holds(const BYTE address[4]) const {
        for (std::size_t i = 0; i < m_count; ++i) {
            if (sameAddress(m_records[i].address, address)) {
                return true;
            }
        }
        return false;
    }
    DEVICE_RECORD* data() { return m_records; }
    std::size_t count() const { return m_count; }
    // Gives up ownership: the destructor then frees nothing, while count() keeps its value.
    DEVICE_RECORD* release() { return std::exchange(m_records, nullptr); }

private:
    DEVICE_RECORD* m_records = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_count = 0;
};

} // namespace

// Asks for at least one record, so a null return means failure and not an empty result. GPTR
// zero-fills the block, which leaves every description empty.
DEVICE_RECORD* AllocDeviceRecords(std::size_t count) {
    return static_cast<DEVICE_RECORD*>(
        GlobalAlloc(GPTR, std::max<std::size_t>(count, 1) * sizeof(DEVICE_RECORD)));
}

bool FilterByModel(const SEARCH_SETTINGS& settings, DEVICE_RECORD& record,
                   const FoundPrinter& pair) {
    // The first matching name ends the loop, and with no models nothing is kept. The match looks
    // at the whole description, but the record holds at most its first 255 bytes and the
    // terminator.
    for (WORD i = 0; i < settings.modelCount; ++i) {
        if (std::strstr(pair.description.c_str(), settings.models[i].name) != nullptr) {
            const std::size_t n = std::min(pair.description.size(), sizeof record.description - 1);
            std::memcpy(record.description, pair.description.data(), n);
            record.description[n] = 0;
            std::memcpy(record.address, pair.address, 4);
            return true;
        }
    }
    return false;
}

void CDeviceSearch::Start(const SEARCH_SETTINGS* settings) {
    // An earlier worker must have ended first: assigning to a std::thread that is still joinable
    // terminates the program.
    Join();
    m_worker = std::thread([this, settings] { Search(*settings); });
}

void CDeviceSearch::Join() {
    // The worker cannot wait for itself, so a call from its own thread returns at once.
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) {
        m_worker.join();
    }
}

void CDeviceSearch::postResult(DEVICE_RECORD* records, std::size_t count) {
    // A successful post hands the array to the receiver; after a refused one it is still owned
    // here and must be freed.
    if (!m_post(WM_SEARCH_RESULT, reinterpret_cast<WPARAM>(records), static_cast<LPARAM>(count)) &&
        records) {
        GlobalFree(records);
    }
}

void CDeviceSearch::Search(const SEARCH_SETTINGS& settings) {
    CSnmpClient client;
    client.SetTimeOut(settings.timeOut);
    std::vector<FoundPrinter> pairs = client.SearchBroadcast();
    // Sent before the abort check, so the receiver gets it even for an aborted search, and ahead
    // of the result.
    m_post(WM_SEARCH_BROADCAST_END, 0, 0);
    if (Aborted()) {
        postResult(nullptr, 0);
        return;
    }
    RecordArray result(pairs.size());
    if (!result.ok()) {
        postResult(nullptr, 0);
        return;
    }
    for (const FoundPrinter& pair : pairs) {
        DEVICE_RECORD r{};
        if (FilterByModel(settings, r, pair)) {
            result.append(r);
        }
    }
    // Fixes how many records came from the broadcast. The loop below skips those addresses, so a
    // device that has already answered is not asked again.
    const std::size_t fromBroadcast = result.count();

    if (settings.useAddressList == 1) {
        // Leaving this block destroys the CIpSearch objects, which joins their threads, so none of
        // them can still be reading the settings when Search returns.
        std::vector<std::vector<std::unique_ptr<CIpSearch>>> threads(settings.entryCount);
        for (WORD e = 0; e < settings.entryCount && !Aborted(); ++e) {
            const ADDRESS_ENTRY& entry = settings.entries[e];
            std::uint32_t first = addressNumber(entry.start);
            std::uint32_t last = entry.kind == kEntryRange ? addressNumber(entry.end) : first;
            for (std::uint64_t n = first; n <= last; ++n) {
                if (Aborted()) {
                    break;
                }
                BYTE a[4];
                numberToAddress(static_cast<std::uint32_t>(n), a);
                bool known = false;
                for (std::size_t k = 0; k < fromBroadcast; ++k) {
                    known = known || sameAddress(result.data()[k].address, a);
                }
                if (known) {
                    continue;
                }
                char text[16];
                formatAddress(a, text);
                auto ask = std::make_unique<CIpSearch>(text, &settings);
                if (ask->Start()) {
                    threads[e].push_back(std::move(ask));
                }
            }
        }
        // The threads are all running by now, so waiting for them in turn takes about as long as
        // the slowest one, not the sum. Overlapping entries ask an address twice; holds() keeps
        // the first record.
        for (auto& entryThreads : threads) {
            for (auto& ask : entryThreads) {
                for (const DEVICE_RECORD& r : ask->GetResult()) {
                    if (!result.holds(r.address)) {
                        result.append(r);
                    }
                }
            }
        }
    }

    if (Aborted()) {
        postResult(nullptr, 0);
        return;
    }
    for (std::size_t i = 0; i < result.count(); ++i) {
        DEVICE_RECORD& r = result.data()[i];
        formatAddress(r.address, r.addressText);
        // Location is asked only after status succeeds. A device failing either stays in the array
        // with a blank description, so the posted count includes it and the receiver has to skip
        // it.
        if (!client.GetStatus(r.description, r.addressText, r.status) ||
            !client.GetLocation(r.addressText, r.location, sizeof r.location)) {
            r.description[0] = 0;
        }
    }
    const std::size_t count = result.count();
    postResult(result.release(), count);
}

CIpSearch::CIpSearch(const char* address, const SEARCH_SETTINGS* settings) : m_settings(settings) {
    std::snprintf(m_address, sizeof m_address, "%s", address);
}

CIpSearch::~CIpSearch() {
    // Destroying a joinable std::thread terminates the program, and Run uses this object's
    // members, so the thread must end first.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool CIpSearch::Start() {
    // std::thread throws when the system cannot create another thread. The caller then drops this
    // address and goes on with the next.
    try {
        m_thread = std::thread([this] { Run(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void CIpSearch::Run() {
    CSnmpClient client;
    for (const FoundPrinter& pair : client.SearchAddress(m_address)) {
        DEVICE_RECORD r{};
        if (FilterByModel(*m_settings, r, pair)) {
            m_records.push_back(r);
        }
    }
}

std::vector<DEVICE_RECORD> CIpSearch::GetResult() {
    if (m_thread.joinable()) {
        // The join makes m_records readable here without a lock, as Run has finished writing. The
        // records are moved out, so a second call returns none.
        m_thread.join();
    }
    return std::move(m_records);
}

} // namespace orvia::launcher::sitecfg
