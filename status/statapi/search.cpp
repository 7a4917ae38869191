// The device search: asks the search export of every module the filter's transports name, once
// per network library and once per folder for the local ones, and merges the answers so that
// each device is listed once.
#include "status/statapi/statapi.h"

#include "status/statapi/model_registry.h"

#include "platform/base/export_guard.h"
#include "platform/base/module.h"

#include <cstring>
#include <vector>

namespace {

namespace sa = orvia::statapi;

bool sameText(const char* a, const char* b, std::size_t size) {
    return std::strncmp(a, b, size) == 0;
}

// Two records name one device when how and where it was found and its names agree.
bool sameDevice(const STATAPI_DEVICE& a, const STATAPI_DEVICE& b) {
    return a.foundBy == b.foundBy && a.transport == b.transport && a.ipAddress == b.ipAddress &&
           sameText(a.model, b.model, sizeof a.model) &&
           sameText(a.driverName, b.driverName, sizeof a.driverName) &&
           sameText(a.portName, b.portName, sizeof a.portName);
}

bool sameName(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// True when a folder before index has a configured module with this library: that network
// library has searched already.
bool searchedBefore(std::size_t index, const char* library) {
    const std::vector<sa::ModelFolder*>& folders = sa::folders();
    for (std::size_t i = 0; i < index; ++i) {
        for (const STATAPI_MODULE& module : folders[i]->modules) {
            if (module.configuration != nullptr && sameName(module.library, library)) {
                return true;
            }
        }
    }
    return false;
}

class Search {
public:
    Search(STATAPI_DEVICE* filter, void* p1, void* p2, STATAPI_DEVICE* out, int capacity,
           int* count)
        : m_filter(filter), m_p1(p1), m_p2(p2), m_out(out), m_capacity(capacity), m_count(count),
          m_work(static_cast<std::size_t>(capacity)) {}

    // Asks the module when it is loaded and has a search; false when it was skipped.
    bool ask(STATAPI_MODULE& module) {
        if (module.libraryHandle == nullptr) {
            return false;
        }
        auto proc =
            orvia::base::procAs<STATAPISRV_PROC>(module.libraryHandle, "STATAPISRV_SearchDevice");
        if (proc == nullptr) {
            return false;
        }
        std::memset(m_work.data(), 0, m_work.size() * sizeof(STATAPI_DEVICE));
        int found = 0;
        proc(m_filter, m_p1, m_p2, m_work.data(), m_capacity, &found, &module);
        merge(found);
        return true;
    }

private:
    void merge(int found) {
        for (int k = 0; k < found; ++k) {
            if (*m_count >= m_capacity || k >= m_capacity) {
                ++*m_count; // beyond the caller's room: counted only
                continue;
            }
            bool known = false;
            for (int i = 0; i < *m_count && !known; ++i) {
                known = sameDevice(m_out[i], m_work[static_cast<std::size_t>(k)]);
            }
            if (!known) {
                m_out[(*m_count)++] = m_work[static_cast<std::size_t>(k)];
            }
        }
    }

    STATAPI_DEVICE* m_filter;
    void* m_p1;
    void* m_p2;
    STATAPI_DEVICE* m_out;
    int m_capacity;
    int* m_count;
    std::vector<STATAPI_DEVICE> m_work;
};

int search(STATAPI_DEVICE* filter, void* p1, void* p2, STATAPI_DEVICE* out, int capacity,
           int* count) {
    if (filter == nullptr || count == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    *count = 0;
    if (filter->waitSeconds == 0) {
        filter->waitSeconds = 3;
    }
    if (out == nullptr || capacity < 0) {
        capacity = 0;
    }
    Search run(filter, p1, p2, out, capacity, count);
    const std::vector<sa::ModelFolder*>& folders = sa::folders();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const char* networkName = nullptr;
        const char* portName = nullptr;
        if (filter->transport & STATAPI_TRANSPORT_SNMP) {
            STATAPI_MODULE& module = folders[i]->modules[sa::kSlotSnmp];
            if (module.library != nullptr && !searchedBefore(i, module.library) &&
                run.ask(module)) {
                networkName = module.library;
            }
        }
        if (filter->transport & STATAPI_TRANSPORT_LPT) {
            STATAPI_MODULE& module = folders[i]->modules[sa::kSlotLpt];
            if (module.library != nullptr && !sameName(module.library, networkName) &&
                run.ask(module)) {
                portName = module.library;
            }
        }
        if (filter->transport & STATAPI_TRANSPORT_USB) {
            STATAPI_MODULE& module = folders[i]->modules[sa::kSlotUsb];
            if (module.library != nullptr && !sameName(module.library, networkName) &&
                !sameName(module.library, portName)) {
                run.ask(module);
            }
        }
    }
    return 0;
}

} // namespace

extern "C" int STATAPI_SearchDevice(STATAPI_DEVICE* filter, void* p1, void* p2, STATAPI_DEVICE* out,
                                    int capacity, int* count) {
    auto failed = [](orvia::base::ExportFault) { return STATAPI_ERR_MEMORY; };
    return orvia::base::exportGuard(failed,
                                    [&] { return search(filter, p1, p2, out, capacity, count); });
}
