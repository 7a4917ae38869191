// pushserve's settings, read once at start from HKLM "Software\Arventa\Orvalis": the push port
// the devices reach, and the limits that keep one peer from holding the servers.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <vector>

namespace orvia::push {

inline constexpr std::uint16_t kDefaultPushPort = 3892;

struct PushSettings {
    // "PUSHSERVE PORT", low 16 bits; 0 or missing: 3892.
    std::uint16_t port{kDefaultPushPort};
    // "PUSHSERVE LISTEN PORT": where both servers bind when it differs from the port the
    // devices are addressed at (a device on the same host, as in tests); missing: `port`.
    std::uint16_t listenPort{kDefaultPushPort};
    // "PUSHSERVE PEERS" (text of dotted addresses separated by blanks, commas or semicolons):
    // peers accepted besides the devices the managers name.
    std::vector<std::uint32_t> extraPeers; // network byte order
    // "PUSHSERVE MAX DATA": the largest data file accepted, in bytes.
    std::uint64_t maxData{std::uint64_t(1) << 30};
    // "PUSHSERVE IDLE TIME": seconds without a byte after which a connection is closed.
    DWORD idleSeconds{180};
    // "PUSHSERVE CONNECTIONS": connections served at once; more are closed at accept. One
    // peer holds at most a quarter of them (at least two, a fax and a scan at once), and a
    // peer that already holds one never takes the last place: that is kept for a device
    // holding none.
    DWORD maxConnections{16};
    // Seconds a peer has for each step until its job is routed to a manager (and for the
    // closing steps): a connection that stalls before that is closed.
    DWORD commandSeconds{10};
};

// How many connections one peer may hold at once.
inline DWORD connectionsPerPeer(const PushSettings& settings) {
    DWORD share = settings.maxConnections / 4 > 2 ? settings.maxConnections / 4 : 2;
    return share < settings.maxConnections ? share : settings.maxConnections;
}

inline constexpr std::uint64_t kMaxControlFile = 65536;
inline constexpr DWORD kInstructionWaitMs = 60000;

PushSettings readPushSettings();

// Parses a list of dotted IPv4 addresses; malformed entries are skipped.
std::vector<std::uint32_t> parseAddressList(const char* text);

} // namespace orvia::push
