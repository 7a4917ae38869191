// CLineQueue: the lines passed from one stage of the line pipeline to the next. One producer
// appends at the tail, one consumer reads in place and removes at the head; absolute line
// indexes count the removed lines too. A mutex and a condition variable guard the list, so no
// line is ever dropped and no reader sees a half-made append.
#pragma once

#include "platform/base/types.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace orvia::scan {

class CLineQueue {
public:
    CLineQueue() = default;
    ~CLineQueue();
    CLineQueue(const CLineQueue&) = delete;
    CLineQueue& operator=(const CLineQueue&) = delete;

    // Takes the buffer (allocated with new[]); the queue frees what it still holds.
    void AddLine(BYTE* line);
    // The head, now the caller's; null when empty.
    BYTE* RemoveLine();
    // The line of that absolute index without removing it; null when it is not in the list.
    BYTE* GetLine(DWORD index);
    BYTE* GetHeadLine();
    DWORD GetCount();
    BOOL IsEmpty() { return GetCount() == 0; }
    DWORD GetRemovedCount();
    // Frees every line, clears the end mark and the removed count.
    void Reset();

    // The head line once there is one (not removed), or null when the producer signalled the
    // end first or the time-out (ms, INFINITE for none) passed. `pump` runs between waits of
    // 10 ms, so that a waiting user-interface thread keeps serving its windows.
    BYTE* WaitForLine(DWORD timeout, const std::function<void()>& pump = {});
    // TRUE once the line of that absolute index is in the list; FALSE at the end or time-out.
    BOOL WaitForLineIndex(DWORD index, DWORD timeout, const std::function<void()>& pump = {});
    // The producer has no more lines.
    void SignalEnd();
    // TRUE when the end was signalled within ms; the mark is consumed.
    BOOL WaitForEnd(DWORD ms);

private:
    template <class Ready>
    bool waitUntil(DWORD timeout, const std::function<void()>& pump, Ready ready);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<BYTE*> m_lines;
    DWORD m_removed{0};
    bool m_end{false};
};

} // namespace orvia::scan
