// Test helpers for the push path: an LPD client on loopback (from a chosen source address),
// a manager's notice mailslot the test reads, and the bytes of a device's LPD job with its
// extension records.
#pragma once

#include "platform/base/types.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvia::push::testing {

using Bytes = std::vector<BYTE>;

class LpdClient {
public:
    // Connects to 127.0.0.1:port from `source` (127.0.0.1 unless another loopback address).
    explicit LpdClient(int port, const char* source = "127.0.0.1");
    ~LpdClient();
    bool connected() const { return m_fd >= 0; }
    bool send(const Bytes& bytes);
    bool send(const std::string& text) { return send(Bytes(text.begin(), text.end())); }
    // The next byte: 0 for the acknowledgement; nullopt when the peer closed (or after the
    // time, with *timedOut set).
    std::optional<BYTE> reply(std::chrono::milliseconds timeout = std::chrono::seconds(10),
                              bool* timedOut = nullptr);
    // True when the server closed the connection without sending anything more.
    bool closedWithoutReply(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void close();

private:
    int m_fd{-1};
};

struct Message {
    DWORD command{};
    Bytes payload;
};

class ManagerSlot {
public:
    explicit ManagerSlot(std::string name);
    ~ManagerSlot();
    const std::string& name() const { return m_name; }
    std::optional<Message> next(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Messages with this command, skipping others; nullopt when none came in time.
    std::optional<Message> nextOf(DWORD command,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    std::string m_name;
    HANDLE m_slot;
};

// A routing packet: the 20-byte header ("MFPP" "02" "00" "ML01", sequence, application,
// status, data length) and its data.
Bytes routingPacket(BYTE application, BYTE status, WORD sequence, const Bytes& data = {});
// A control file with command lines, the device's hardware and IPv4 address records and,
// unless empty, the routing record.
Bytes controlFile(const Bytes& routing, const BYTE address[4] = nullptr);
// The whole job as a device sends it: receive-job, control file with its zero octet, data
// file with its zero octet (none when `data` is null).
Bytes lpdJob(const Bytes& control, const Bytes* data);

} // namespace orvia::push::testing
