// The printer port answers kept between requests (see port_cache.h).
#include "devicelink/linkhost/port_cache.h"

#include "platform/base/registry.h"

namespace orvia::linkhost {

using orvia::devlink::DEVPORTINFO;

int PortInfoCache::lookup(Query query, const char* printer, DEVPORTINFO* info) {
    if (!query || !printer || !info) {
        return -1;
    }
    // Taken before asking, so a change made while the query runs is seen by the next lookup.
    const std::int64_t version = orvia::base::registryChangeCount(HKEY_LOCAL_MACHINE);
    {
        std::lock_guard guard(m_lock);
        if (version < 0 || version != m_version || query != m_query) {
            m_ports.clear();
            m_version = version;
            m_query = query;
        } else if (auto kept = m_ports.find(printer); kept != m_ports.end()) {
            *info = kept->second;
            return 0;
        }
    }
    DEVPORTINFO answer = *info;
    const int rc = query(printer, &answer);
    *info = answer;
    if (rc != 0 || answer.kind == orvia::devlink::DEVPORT_NETWORK || version < 0) {
        return rc;
    }
    std::lock_guard guard(m_lock);
    if (m_version == version && m_query == query) {
        if (m_ports.size() >= kMaxPrinters) {
            m_ports.clear();
        }
        m_ports[printer] = answer;
    }
    return rc;
}

} // namespace orvia::linkhost
