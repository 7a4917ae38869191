// pushserve's servers and their order: the UDP receiver, the LPD listener and the two command
// threads, started by PushserveCreate, and what a console session change and the stop do to
// them. The registration list outlives listener restarts.
#pragma once

#include "devicelink/pushserve/command_thread.h"
#include "devicelink/pushserve/lpd_listener.h"
#include "devicelink/pushserve/push_settings.h"
#include "devicelink/pushserve/registrations.h"
#include "devicelink/pushserve/udp_receiver.h"

#include <memory>
#include <mutex>

namespace orvia::push {

class PushServer {
public:
    explicit PushServer(PushSettings settings);
    ~PushServer();

    // The first nonzero result of the listener or a command thread; 0 when all started.
    int create();
    // wParam 1 console connect, 2 console disconnect.
    void sessionChange(WPARAM change);
    void stop();

    // One mailslot message {u32 command; payload}.
    void processOlmCommand(const BYTE* message, std::size_t size);
    // Sends one message to every registered manager; -1 when any send failed.
    int broadcast(DWORD command, const void* payload, std::size_t length);

    Registrations& registrations() { return m_registrations; }

private:
    int startListener();
    void stopListener();

    PushSettings m_settings;
    Registrations m_registrations;
    std::string m_receiveFolder;
    std::mutex m_listenerLock;
    std::unique_ptr<LpdListener> m_listener;
    UdpReceiver m_udp;
    std::unique_ptr<CommandThread> m_systemThread;
    std::unique_ptr<CommandThread> m_userThread;
};

// The folder the managers receive job files in: "Orvwork" in the user's temporary folder.
std::string receiveFolder();

} // namespace orvia::push
