// One accepted LPD connection: one job in the subset of the line printer daemon protocol the
// devices speak. It runs on a thread of its own and frames the stream by its bytes, so steps a
// peer sends without waiting, or that arrive merged or split, read alike; a wait (for the
// manager's instruction, for a free block of the scan ring, for the peer) holds up this
// connection only. The manager's commands reach it from the mailslot threads.
#pragma once

#include "devicelink/pushserve/data_stream.h"
#include "devicelink/pushserve/push_settings.h"
#include "devicelink/pushserve/registrations.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvia::push {

class LpdConnection {
public:
    LpdConnection(int socket, DWORD id, Registrations& registrations, const PushSettings& settings,
                  std::string receiveFolder);
    ~LpdConnection();
    LpdConnection(const LpdConnection&) = delete;
    LpdConnection& operator=(const LpdConnection&) = delete;

    void start();
    // Ends the connection's thread without a message to any manager and waits for it.
    void stop();
    bool finished() const { return m_finished.load(); }
    DWORD id() const { return m_id; }

    // Command 17: the manager's instruction; ignored unless the connection waits for one.
    void instruction(DWORD mode, const std::string& name);
    // Command 19: ends an incomplete data transfer (notice 18 with 4).
    void abort();
    // Command 20: answers notice 21 when no byte came for longer than the limit.
    void idleCheck(DWORD limitMs);

private:
    enum class Read { Ok, Closed, Stopped };

    void run();
    // Makes at least `count` unread bytes available.
    Read need(std::size_t count);
    // Makes a whole line (up to LF) available; its length with the LF, or 0 on failure.
    std::size_t needLine(Read& why);
    void consume(std::size_t count) { m_pos += count; }
    std::size_t available() const { return m_in.size() - m_pos; }
    const BYTE* data() const { return m_in.data() + m_pos; }
    bool acknowledge();
    bool route();
    bool receiveData();
    void handleAbort();
    void peerClosed();
    void dataEnd(LONG result);
    std::string managerName();

    int m_socket;
    const DWORD m_id;
    Registrations& m_registrations;
    const PushSettings& m_settings;
    const std::string m_folder;

    std::atomic<DWORD> m_state{0};
    std::atomic<DWORD> m_lastReceive{0};
    DWORD m_idleBase{0};
    // When the step the peer owes began; 0 while no step is timed (the job's data).
    DWORD m_stepStart{0};
    // A manager was handed the job and waits for its data end.
    bool m_jobOpen{false};
    std::vector<BYTE> m_in;
    std::size_t m_pos{0};
    std::vector<BYTE> m_control;
    std::uint64_t m_controlCount{0};
    std::unique_ptr<CDataStream> m_sink;

    std::mutex m_lock; // the instruction fields and the manager name
    std::condition_variable m_instructed;
    bool m_waiting{false};
    bool m_gotInstruction{false};
    DWORD m_mode{0};
    std::string m_sinkName;
    std::string m_manager;

    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

// The count of a sub-command line: the characters after the sub-command byte up to the first
// blank or the line's end; none, or 24 or more, give -1; else the leading digits' value
// (saturated), 0 when there are none.
std::int64_t parseLpdCount(const BYTE* line, std::size_t length);

} // namespace orvia::push
