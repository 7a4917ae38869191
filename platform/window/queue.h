// A thread's message queue: posted messages, messages sent to it from other threads and
// processes, its timers and its quit flag. Other threads add work and wake it; only the
// owning thread takes work out. Qt's event loop of the thread drives it (QueuePump).
#pragma once

#include "platform/window/message.h"
#include "platform/window/wire.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QObject;
class QTimer;

namespace orvia::window {

struct SentMessage {
    HWND hwnd{};
    UINT message{};
    WPARAM wParam{};
    LPARAM lParam{};
    wire::DataKind dataKind{wire::DataKind::None};
    ULONG_PTR copyTag{};
    std::vector<std::byte> data;
    MessageSender sender;
    std::atomic<bool> cancelled{false};
    // Called once on the receiving thread (or when the queue goes away: delivered = false).
    std::function<void(SentMessage& self, LRESULT result, bool delivered)> complete;
};

struct Timer {
    HWND hwnd{};
    UINT_PTR id{};
    TIMERPROC proc{};
    QTimer* qtimer{};
    bool pending{false};
};

class QueuePump;

class ThreadQueue {
public:
    explicit ThreadQueue(DWORD threadId);
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    DWORD threadId() const { return m_threadId; }

    // From any thread.
    bool post(const MSG& msg); // false when the queue is full
    bool pushSent(std::shared_ptr<SentMessage> sent);
    void wake();
    // Seconds since the owner last looked at its queue while work was waiting.
    bool looksHung() const;

    // Thread messages of the program's range that other processes may post (see
    // acceptRemoteThreadMessage).
    void acceptRemote(UINT msg);
    bool acceptsRemote(UINT msg) const;

    // From the owning thread only.
    void postQuit(int exitCode);
    bool deliverSent();
    bool takePosted(MSG* msg, HWND filter, UINT min, UINT max, bool remove);
    bool takeQuit(MSG* msg, UINT min, UINT max, bool remove);
    bool takeTimer(MSG* msg, HWND filter, UINT min, UINT max, bool remove);
    // Blocks until woken, `fd` is readable or the time passes; true if `fd` became readable.
    bool waitWake(DWORD milliseconds, int fd = -1);
    // Runs Qt's dispatcher once (waiting for events if `block`), the way GetMessage waits.
    void waitInQt(bool block);
    bool hasQt() const { return m_pump != nullptr; }
    void ensurePump();
    // Called by the pump when Qt delivers a wake-up.
    void serviceFromQt();

    UINT_PTR setTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
    bool killTimer(HWND hwnd, UINT_PTR id);
    void killTimersOf(HWND hwnd);
    // True if `proc` is the procedure SetTimer gave this thread for that timer.
    bool isTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc) const;

    int sendDepth{0};

private:
    void drainWakeFd();
    void touch();
    void dispatchPostedFromQt();
    void failPending();

    DWORD m_threadId;
    mutable std::mutex m_lock;
    std::deque<MSG> m_posted;
    std::deque<std::shared_ptr<SentMessage>> m_sent;
    bool m_quit{false};
    int m_quitCode{0};
    bool m_closed{false};
    int m_wakeFd{-1};
    QObject* m_pump{};
    std::atomic<bool> m_wakePosted{false};
    int m_getMessageLevel{-1};
    std::vector<Timer> m_timers;
    std::set<UINT> m_remoteAccepted;
    UINT_PTR m_nextTimerId{0x7FFF0000};
    std::atomic<std::int64_t> m_lastLookNs{0};
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> currentQueue();
// The queue of a thread of this process, if it has one.
std::shared_ptr<ThreadQueue> findQueue(DWORD threadId);

// Makes sure the process has a Qt application object (a QCoreApplication if nobody made one).
void ensureApplication();

// Marks this process as having entered its message loop (WaitForInputIdle).
void markInputIdle();

} // namespace orvia::window
