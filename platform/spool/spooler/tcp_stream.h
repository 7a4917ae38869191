// The one place the network ports touch sockets: a TCP connection with time limits on every
// step, so a silent peer never holds a job forever.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::spool {

class TcpStream {
public:
    TcpStream() = default;
    ~TcpStream() { close(); }
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    bool connect(const std::string& host, unsigned port, int timeoutMs);
    bool sendAll(const void* data, size_t size, int timeoutMs);
    // Up to `size` bytes within the time; 0 on time-out or end; -1 on error.
    long receive(void* data, size_t size, int timeoutMs);
    // Ends our direction and waits for the peer to close (it has read everything then).
    bool finish(int timeoutMs);
    // Drops the connection at once (a reset: the peer learns the data are incomplete).
    void reset();
    void close();
    bool open() const { return m_fd >= 0; }

private:
    int m_fd{-1};
};

} // namespace orvia::spool
