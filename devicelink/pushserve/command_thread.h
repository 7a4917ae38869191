// A command thread of pushserve: creates its mailslot, then its ready mutex (owned while the
// thread runs, so a manager that finds the mutex can write to the mailslot), and hands every
// message read to the processing function until it is stopped.
#pragma once

#include "platform/base/types.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace orvia::push {

class CommandThread {
public:
    using Process = std::function<void(const BYTE* message, std::size_t size)>;

    CommandThread(std::string mailslot, std::string readyMutex, Process process)
        : m_mailslot(std::move(mailslot)), m_readyMutex(std::move(readyMutex)),
          m_process(std::move(process)) {}
    ~CommandThread() { stop(); }
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    // 0 when the thread started (its mailslot may still fail), -1 otherwise.
    int start();
    // Sets the stop flag and waits for the thread (its read wakes at least every 200 ms).
    void stop();

private:
    void run();

    std::string m_mailslot;
    std::string m_readyMutex;
    Process m_process;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace orvia::push
