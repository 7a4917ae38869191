// Listeners the port tests send to: a raw TCP sink and an LPD that takes RFC 1179 jobs. Both
// run on 127.0.0.1 on a free port, one connection at a time, and keep what each brought.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace spooltest {

struct Received {
    std::string data;     // the document (for LPD: the data file)
    std::string control;  // LPD: the control file
    std::string queue;    // LPD: the queue named by the "receive job" command
    bool complete{false}; // the sender ended the connection in order (LPD: the job was whole)
};

class Listener {
public:
    explicit Listener(bool lpd);
    ~Listener();
    int port() const { return m_port; }
    // While held, nothing is read: the sender stalls once the socket buffers are full.
    void hold(bool held);
    size_t bytesSoFar() const { return m_bytes; }
    // Waits until `count` connections have ended; false on time-out.
    bool waitFor(size_t count, std::chrono::milliseconds timeout);
    std::vector<Received> received();
    size_t connections() const { return m_accepted; }

private:
    void run();
    void serveRaw(int fd, Received& r);
    void serveLpd(int fd, Received& r);
    bool readExact(int fd, std::string& out, size_t n);
    bool readLine(int fd, std::string& line);

    bool m_lpd;
    int m_listen{-1};
    int m_port{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_held{false};
    std::atomic<size_t> m_bytes{0};
    std::atomic<size_t> m_accepted{0};
    std::mutex m_lock;
    std::condition_variable m_done;
    std::vector<Received> m_received;
    std::thread m_thread;
};

} // namespace spooltest
