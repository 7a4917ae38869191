// A scripted SNMP agent on a loopback address for the transport's tests: it counts the
// requests it receives and answers each with the replies it was given, each from a chosen
// address and with a chosen request id, so that stray and forged answers can be played.
#pragma once

#include "platform/base/types.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvia::mibwire::testing {

DWORD loopback(int lastByte); // 127.0.0.lastByte in network byte order

class FakeAgent {
public:
    struct Reply {
        DWORD from;            // sent from this address (the listening socket when equal)
        std::int32_t idOffset; // added to the request's id
        std::string sysName;   // value of the one binding, 1.3.6.1.2.1.1.5.0
    };

    FakeAgent(DWORD address, std::uint16_t port, std::vector<Reply> replies);
    FakeAgent(const FakeAgent&) = delete;
    ~FakeAgent();

    bool listening() const { return m_fd >= 0; }
    int requestsSeen() const { return m_requests.load(); }

private:
    void serve();
    void answer(const std::uint8_t* request, long size, const void* to);

    DWORD m_address;
    std::vector<Reply> m_replies;
    int m_fd{-1};
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace orvia::mibwire::testing
