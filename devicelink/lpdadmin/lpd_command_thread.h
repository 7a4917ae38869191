// The LAN manager's LPD command thread: starts pushserve, waits for its ready mutex, registers
// this manager with it, and then reads pushserve's notices: the register answer, control files,
// data ends and idle answers for the push jobs (which it owns and runs), device datagrams, and
// the servers' stop and resume. The main window hears of it through the hooks.
#pragma once

#include "devicelink/include/push_records.h"
#include "devicelink/lpdadmin/job_list.h"
#include "platform/window/message_ids.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvia::lpdadmin {

inline constexpr DWORD kReadyWaitMs = 30000;

struct CommandThreadHooks {
    std::function<void(LONG result)> registerAnswer;
    std::function<void()> serversStopped;
    std::function<void()> serversResumed;
    // Notice 32: the sender's address text and the datagram.
    std::function<void(const char* sender, const BYTE* datagram, std::size_t length)> datagram;
    // "Lpd Connection Time Out" now.
    std::function<DWORD()> connectionTimeout;
};

class LpdCommandThread : public JobHost {
public:
    LpdCommandThread(HWND owner, CommandThreadHooks hooks);
    ~LpdCommandThread() override { stop(); }

    // 0 started; 1 not.
    int start();
    // Sets the stop flag and waits for the thread, which releases the registration, deletes
    // its mailslot and every open job.
    void stop();
    // The devices this manager accepts pushes from (pushserve's command 24); kept and sent
    // again after each registration.
    void setPeers(std::vector<std::uint32_t> addresses);

    // JobHost
    int sendCommand(DWORD code, const void* payload, std::size_t length) override;
    void notifyLinkhost(ULONG_PTR dwData, const void* data, DWORD size) override;
    std::string receiveFolder() override;
    DWORD connectionTimeout() override;
    ULONGLONG now() override;
    void setDataEvent() override;

    const devlink::OLMREGINFO& registration() const { return m_registration; }

private:
    int run();
    void dispatch(const BYTE* message, std::size_t size);
    void sendPeers();

    HWND m_owner;
    CommandThreadHooks m_hooks;
    std::string m_commandMailslot;
    std::string m_noticeMailslot;
    std::string m_readyMutex;
    devlink::OLMREGINFO m_registration{};
    JobList m_jobs;
    std::mutex m_peersLock;
    std::vector<std::uint32_t> m_peers;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace orvia::lpdadmin
