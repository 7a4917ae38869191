// One end of a connected named pipe: the data path that server instances and clients share.
// Every packet on the socket is one header byte and the message; received messages wait in
// a queue so that byte reads, partial message reads and peeks can be served from it.
#pragma once

#include "platform/kernel/stream_object.h"
#include "platform/kernel/unix_socket.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace orvia::kernel {

class PipeEnd : public StreamObject {
public:
    PipeEnd(bool messageType, bool readMessages, bool canRead, bool canWrite)
        : m_messageType(messageType), m_readMessages(readMessages), m_canRead(canRead),
          m_canWrite(canWrite) {}
    ~PipeEnd() override;

    BOOL read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override;
    BOOL write(const void* data, DWORD size, DWORD* done, OVERLAPPED* overlapped) override;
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
    BOOL receiveInto(void* buffer, DWORD size, DWORD* done);
    BOOL send(const void* data, DWORD size, DWORD* done);
    // Takes one packet off the socket into the queue; false at the end of the stream or on
    // an error (and with `wait` false, when nothing is waiting).
    bool receive(int fd, bool wait);
    std::size_t queuedBytes() const;

    const bool m_messageType;
    std::atomic<bool> m_readMessages;
    const bool m_canRead;
    const bool m_canWrite;
    int m_fd{-1};
    PeerCredentials m_peer;

    std::mutex m_readLock;
    std::deque<std::vector<std::uint8_t>> m_queue;
    std::size_t m_frontOffset{0}; // bytes of the first message already read
    bool m_ended{false};

    std::mutex m_writeLock;
};

} // namespace orvia::kernel
