// The end mark is kept until Reset (a wait that meets it does not consume it), so that every
// later wait of the consumer sees the end too instead of waiting for a line that never comes.
#include "scan/scansource/line_queue.h"

#include <chrono>

namespace orvia::scan {

// Hands line buffers from one thread to another through a locked list, with blocking waits on top.
// AddLine and SignalEnd change the state under the lock and then wake the waiters; the waits for a
// line share waitUntil, which tests its condition, then the end mark and the time limit. m_removed
// turns a line's absolute index into its place in the list. Buffers that nobody removed are freed
// by Reset, which the destructor calls.
CLineQueue::~CLineQueue() {
    Reset();
}

void CLineQueue::AddLine(BYTE* line) {
    {
        std::lock_guard lock(m_lock);
        m_lines.push_back(line);
    }
    m_changed.notify_all();
}

BYTE* CLineQueue::RemoveLine() {
    std::lock_guard lock(m_lock);
    if (m_lines.empty()) {
        return nullptr;
    }
    BYTE* line = m_lines.front();
    m_lines.pop_front();
    ++m_removed;
    return line;
}

BYTE* CLineQueue::GetLine(DWORD index) {
    std::lock_guard lock(m_lock);
    // The first test also guards the unsigned subtraction. With 5 lines removed, index 7 is list
    // entry 2.
    if (index < m_removed || index - m_removed >= m_lines.size()) {
        return nullptr;
    }
    return m_lines[index - m_removed];
}

BYTE* CLineQueue::GetHeadLine() {
    std::lock_guard lock(m_lock);
    return m_lines.empty() ? nullptr : m_lines.front();
}

DWORD CLineQueue::GetCount() {
    std::lock_guard lock(m_lock);
    return DWORD(m_lines.size());
}

DWORD CLineQueue::GetRemovedCount() {
    std::lock_guard lock(m_lock);
    return m_removed;
}

void CLineQueue::Reset() {
    std::lock_guard lock(m_lock);
    for (BYTE* line : m_lines) {
        delete[] line;
    }
    m_lines.clear();
    m_removed = 0;
    m_end = false;
}

template <class Ready>
bool CLineQueue::waitUntil(DWORD timeout, const std::function<void()>& pump, Ready ready) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout);
    std::unique_lock lock(m_lock);
    for (;;) {
        // Tested before the end mark, so that lines queued before the end are still delivered.
        if (ready()) {
            return true;
        }
        if (m_end || (timeout != INFINITE && clock::now() >= deadline)) {
            return false;
        }
        if (pump) {
            // The pump runs unlocked, so the producer can append meanwhile. A wake-up sent in that
            // time does not reach this thread, hence the second test before it waits.
            lock.unlock();
            pump();
            lock.lock();
            if (ready()) {
                return true;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(10));
        } else if (timeout == INFINITE) {
            m_changed.wait(lock);
        } else {
            m_changed.wait_until(lock, deadline);
        }
    }
}

BYTE* CLineQueue::WaitForLine(DWORD timeout, const std::function<void()>& pump) {
    if (!waitUntil(timeout, pump, [this] { return !m_lines.empty(); })) {
        return nullptr;
    }
    std::lock_guard lock(m_lock);
    return m_lines.empty() ? nullptr : m_lines.front();
}

BOOL CLineQueue::WaitForLineIndex(DWORD index, DWORD timeout, const std::function<void()>& pump) {
    // An index already removed also passes while the list is not empty; GetLine then returns null
    // for it.
    return waitUntil(timeout, pump,
                     [&] { return !m_lines.empty() && index < m_lines.size() + m_removed; })
               ? TRUE
               : FALSE;
}

void CLineQueue::SignalEnd() {
    {
        std::lock_guard lock(m_lock);
        m_end = true;
    }
    m_changed.notify_all();
}

BOOL CLineQueue::WaitForEnd(DWORD ms) {
    std::unique_lock lock(m_lock);
    bool seen = m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_end; });
    // The mark is cleared after a time-out too.
    m_end = false;
    return seen ? TRUE : FALSE;
}

} // namespace orvia::scan
