// The managers registered at pushserve: their records, newest first, how device data is
// matched to one of them, and the device addresses each accepts pushes from. One lock guards
// it all; the mailslot threads change it, the UDP receiver and the LPD connections read it.
#pragma once

#include "devicelink/include/push_records.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvia::push {

class Registrations {
public:
    explicit Registrations(std::vector<std::uint32_t> extraPeers = {})
        : m_extraPeers(std::move(extraPeers)) {}

    // OLMREG_OK added at the head; OLMREG_KNOWN when one of the same identity (tag, key
    // offset, key length, key) exists: its reply name becomes the new one, so a manager that
    // restarted is reached again; OLMREG_INVALID for a record without a terminated reply name
    // or with a key longer than 256 bytes.
    LONG add(const devlink::OLMREGINFO& record);
    // 0 removed, -1 none of that identity.
    LONG remove(const devlink::OLMREGINFO& record);
    // The reply name of the newest registration whose tag begins the data and whose key stands
    // at its offset, within `length`.
    std::optional<std::string> match(const BYTE* data, std::size_t length) const;
    // Replaces the device addresses of the registration with this reply name; false when none
    // has it.
    bool setPeers(const std::string& replyName, std::vector<std::uint32_t> addresses);
    // Whether any registration names this peer (network byte order), or the settings list it.
    bool peerAllowed(std::uint32_t address) const;
    std::vector<std::string> replyNames() const;

private:
    struct Entry {
        devlink::OLMREGINFO record;
        std::vector<std::uint32_t> peers;
    };
    static bool sameIdentity(const devlink::OLMREGINFO& a, const devlink::OLMREGINFO& b);

    mutable std::mutex m_lock;
    std::list<Entry> m_entries;
    std::vector<std::uint32_t> m_extraPeers;
};

} // namespace orvia::push
