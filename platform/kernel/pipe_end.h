// One end of a connected named pipe: the data path that server instances and clients share.
// Every packet on the socket is one header byte and the message; received messages wait in
// a queue so that byte reads, partial message reads and peeks can be served from it.
#pragma once

#include "platform/kernel/stream.h"
#include "platform/kernel/unix_socket.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace orvia::kernel {

class PipeEnd : public Stream {
public:
    PipeEnd(bool messageType, bool readMessages, DWORD access)
        : m_messageType(messageType), m_readMessages(readMessages), m_access(access) {}
    ~PipeEnd() override;

    BOOL read(void* buffer, DWORD size, DWORD* done) override;
    BOOL write(const void* data, DWORD size, DWORD* done) override;
    BOOL peek(void* buffer, DWORD size, DWORD* done, DWORD* total, DWORD* leftInMessage);
    BOOL transact(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* done);

    bool messageType() const { return m_messageType; }
    void setReadMessages(bool messages) { m_readMessages = messages; }
    // False while no client is connected (server side).
    bool peer(PeerCredentials& peer);

protected:
    // Server instances: a client's socket arrives, or goes on disconnect.
    void attach(int fd, const PeerCredentials& peer);
    // Attaches the socket and sends `greeting` on it before anything this end writes.
    bool attachAfter(int fd, const PeerCredentials& peer, const void* greeting, std::size_t size);
    void detach();
    bool connected();
    virtual DWORD notConnectedError() const = 0;

    std::mutex m_stateLock;

private:
    int currentFd();
    // Takes one packet off the socket into the queue; false at the end of the stream or on
    // an error (and with `wait` false, when nothing is waiting).
    bool receive(int fd, bool wait);
    std::size_t queuedBytes() const;

    const bool m_messageType;
    std::atomic<bool> m_readMessages;
    const DWORD m_access;
    int m_fd{-1};
    PeerCredentials m_peer;

    std::mutex m_readLock;
    std::deque<std::vector<std::uint8_t>> m_queue;
    std::size_t m_frontOffset{0}; // bytes of the first message already read
    bool m_ended{false};

    std::mutex m_writeLock;
};

inline constexpr DWORD kGenericRead = 0x80000000;
inline constexpr DWORD kGenericWrite = 0x40000000;

} // namespace orvia::kernel
