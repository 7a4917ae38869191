// The sockets of the USB stand-in: accepts the connections of this user's handles, cuts their
// bytes into frames for SimulatedUsb and sends the answers back.
#pragma once

#include "tools/devsim/simulated_usb.h"

#include <filesystem>
#include <functional>
#include <map>
#include <poll.h>
#include <vector>

namespace orvia::devsim {

class UsbServer {
public:
    explicit UsbServer(SimulatedUsb& usb) : m_usb(usb) {}
    ~UsbServer() { close(); }

    // Listens on the socket; false with errno set.
    bool listen(const std::filesystem::path& socketPath);
    // Adds the descriptors to poll: the listening socket and every connection.
    void addPollFds(std::vector<pollfd>* fds) const;
    // Handles what poll reported for the descriptors this server added.
    void handlePoll(const std::vector<pollfd>& fds);
    // Sends the answers that a change of the device (new data, an event) makes possible.
    void serveWaiting();
    // Closes every connection (their calls then fail) and removes the socket.
    void close();

    // Called with a connection's descriptor before it is closed.
    std::function<void(int)> onClosing;

private:
    struct Connection {
        int fd{-1};
        orvia::usb::sim::FrameReader reader;
    };

    void accept();
    void receive(int fd);
    void drop(int fd);
    void send(std::vector<SimulatedUsb::Outgoing>& out);
    // Sends the frame from *sent on, advancing it; false when the connection is to be dropped.
    // With MSG_DONTWAIT it stops where the socket is full.
    bool sendFrom(int fd, const Bytes& frame, size_t* sent, int flags);

    SimulatedUsb& m_usb;
    std::filesystem::path m_path;
    int m_listenFd{-1};
    std::map<int, Connection> m_connections; // by descriptor
};

} // namespace orvia::devsim
