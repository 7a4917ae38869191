/*
 * Keeps the registered managers and decides which of them device data belongs to and which peers
 * may push. add checks the reply name and the key length before storing a record, and the other
 * methods rely on that when they read stored fields. Names leave as copies, so nothing refers into
 * the list once the lock is released.
 */
#include "devicelink/pushserve/registrations.h"

#include <algorithm>
#include <cstring>

namespace orvia::push {

using devlink::OLMREGINFO;

// The reply name is not part of the identity. Both key lengths must already be within the key
// array, which is why add and remove check them before calling.
bool Registrations::sameIdentity(const OLMREGINFO& a, const OLMREGINFO& b) {
    return std::memcmp(a.tag, b.tag, sizeof a.tag) == 0 && a.keyOffset == b.keyOffset &&
           a.keyLength == b.keyLength && std::memcmp(a.key, b.key, a.keyLength) == 0;
}

LONG Registrations::add(const OLMREGINFO& record) {
    std::size_t nameLength = strnlen(record.replyName, sizeof record.replyName);
    // A length equal to the array's size means that no terminator was found.
    if (nameLength == 0 || nameLength == sizeof record.replyName ||
        record.keyLength > sizeof record.key) {
        return devlink::OLMREG_INVALID;
    }
    std::lock_guard guard(m_lock);
    for (Entry& entry : m_entries) {
        if (sameIdentity(entry.record, record)) {
            // Only the name changes; the entry keeps its place in the list and its peer addresses.
            std::memcpy(entry.record.replyName, record.replyName, sizeof record.replyName);
            return devlink::OLMREG_KNOWN;
        }
    }
    try {
        m_entries.push_front(Entry{record, {}});
    } catch (const std::bad_alloc&) {
        return devlink::OLMREG_NO_MEMORY;
    }
    return devlink::OLMREG_OK;
}

LONG Registrations::remove(const OLMREGINFO& record) {
    if (record.keyLength > sizeof record.key) {
        return -1;
    }
    std::lock_guard guard(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (sameIdentity(it->record, record)) {
            m_entries.erase(it);
            return 0;
        }
    }
    return -1;
}

std::optional<std::string> Registrations::match(const BYTE* data, std::size_t length) const {
    std::lock_guard guard(m_lock);
    for (const Entry& entry : m_entries) {
        const OLMREGINFO& r = entry.record;
        if (length < sizeof r.tag || std::memcmp(data, r.tag, sizeof r.tag) != 0) {
            continue;
        }
        // Summed in 64 bits, since an offset of 0xFFFFFFFC and a length of 8 would wrap to 4 in 32
        // bits and pass the check. With offset 8 and length 4 the data needs at least 12 bytes.
        std::uint64_t end = std::uint64_t(r.keyOffset) + r.keyLength;
        if (end > length || std::memcmp(data + r.keyOffset, r.key, r.keyLength) != 0) {
            continue;
        }
        return std::string(r.replyName, strnlen(r.replyName, sizeof r.replyName));
    }
    return std::nullopt;
}

bool Registrations::setPeers(const std::string& replyName, std::vector<std::uint32_t> addresses) {
    std::lock_guard guard(m_lock);
    for (Entry& entry : m_entries) {
        if (replyName == entry.record.replyName) {
            entry.peers = std::move(addresses);
            return true;
        }
    }
    return false;
}

bool Registrations::peerAllowed(std::uint32_t address) const {
    std::lock_guard guard(m_lock);
    if (std::find(m_extraPeers.begin(), m_extraPeers.end(), address) != m_extraPeers.end()) {
        return true;
    }
    // Addresses named by a manager count only while its entry exists: remove drops them with it,
    // whereas the extra peers stay.
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return std::find(e.peers.begin(), e.peers.end(), address) != e.peers.end();
    });
}

std::vector<std::string> Registrations::replyNames() const {
    std::lock_guard guard(m_lock);
    std::vector<std::string> names;
    for (const Entry& entry : m_entries) {
        names.emplace_back(entry.record.replyName);
    }
    return names;
}

} // namespace orvia::push
