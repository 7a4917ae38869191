// The server side of the network request channel: one worker thread that waits for a client's
// request in the shared block, performs it with the datagram operations on a socket it keeps,
// and writes the result back. The LAN manager hosts it for the life of its process.
#pragma once

#include "devicelink/lanlink/channel_objects.h"
#include "devicelink/lpdadmin/datagram_ops.h"

#include <atomic>
#include <memory>
#include <thread>

namespace orvia::lpdadmin {

class RequestServer {
public:
    explicit RequestServer(DevicePorts ports) : m_ports(ports) {}
    ~RequestServer() { stop(); }
    RequestServer(const RequestServer&) = delete;
    RequestServer& operator=(const RequestServer&) = delete;

    // Opens the channel and starts the worker; false when the objects cannot be had.
    bool start();
    // Sets the stop flag, wakes the worker and waits for it.
    void stop();

private:
    void run();
    void serve(devlink::NETFUNC_REQUEST& request);
    // The result into the block while it still holds the request served; false when its
    // client gave up and another request took the block.
    bool writeBack(const devlink::NETFUNC_REQUEST& work, DWORD serial);

    DevicePorts m_ports;
    // The worker's socket, kept while the channel is served.
    DatagramPort m_socket;
    lanlink::ChannelObjects m_objects;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

} // namespace orvia::lpdadmin
