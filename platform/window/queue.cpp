// Thread message queues on Qt's event loop. A wake-up reaches the owning thread twice: as a
// posted Qt event (its event loop serves the queue) and through an eventfd (a thread blocked in
// SendMessage polls it). While code runs its own GetMessage loop, Qt only serves sent
// messages; posted ones wait for that loop, unless a nested Qt loop (a message box) runs.
#include "platform/window/queue.h"

#include "platform/window/application.h"
#include "platform/window/delivery.h"
#include "platform/window/window_table.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orvia::window {

namespace {

// Other threads add work through post and pushSent, which append under m_lock and then call wake.
// The owner takes it out with deliverSent, takePosted, takeTimer and takeQuit, and window
// procedures run with the lock released. Timers and the GetMessage level belong to the owner and
// have no lock. Once a pump exists, a wake-up leads to serviceFromQt, which delivers sent messages
// and, unless a GetMessage wait covers the current loop level, dispatches posted ones too. A
// registry of weak pointers lets threads find each other's queues without owning them.
constexpr std::size_t kMaxPosted = 10000;
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x3F1);

struct QueueRegistry {
    std::mutex lock;
    std::map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};
// Allocated once and never freed, because a thread ending during process exit still runs
// ~QueueHolder and needs the map and its lock.
QueueRegistry& registry() {
    static auto* r = new QueueRegistry;
    return *r;
}

struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    // Unregisters before the member is released, so findQueue no longer offers a queue that is
    // going away. A thread that already holds a reference keeps the queue alive, and ~ThreadQueue
    // then runs when that reference is dropped.
    ~QueueHolder() {
        if (queue) {
            std::lock_guard g(registry().lock);
            registry().queues.erase(queue->threadId());
        }
    }
};
thread_local QueueHolder t_holder;

// Two zero bounds mean no filter. Otherwise both ends are included: 0x100 to 0x109 takes 0x109 but
// not 0x10A.
bool inRange(UINT msg, UINT min, UINT max) {
    return (min == 0 && max == 0) || (msg >= min && msg <= max);
}
// A filter of -1 selects only messages without a window; a real window also selects messages for
// its children.
bool matchesWindow(HWND msgHwnd, HWND filter) {
    if (filter == nullptr) {
        return true;
    }
    if (filter == reinterpret_cast<HWND>(-1)) {
        return msgHwnd == nullptr;
    }
    return msgHwnd == filter || IsChild(filter, msgHwnd);
}

} // namespace

// Must be created on the owning thread, since Qt delivers an object's events on the thread it
// lives in.
class QueuePump : public QObject {
public:
    explicit QueuePump(ThreadQueue* queue) : m_queue(queue) {}
    bool event(QEvent* e) override {
        if (e->type() == kWakeEvent) {
            m_queue->serviceFromQt();
            return true;
        }
        return QObject::event(e);
    }

private:
    ThreadQueue* m_queue;
};

void ensureApplication() {
    needApplication(ApplicationKind::Core);
}

ThreadQueue::ThreadQueue(DWORD threadId)
    : m_threadId(threadId), m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ThreadQueue::~ThreadQueue() {
    // Comes first, so senders still waiting are answered and new work is refused before the timers
    // and the pump go.
    failPending();
    for (auto& t : m_timers) {
        delete t.qtimer;
    }
    {
        // wake posts to m_pump under the same lock, so it sees either a live pump or null.
        std::lock_guard g(m_lock);
        delete m_pump;
        m_pump = nullptr;
    }
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
    }
}

// Answers each waiting sender with result 0 and delivered = false. The list is swapped out first
// so the callbacks run without m_lock, which is not recursive. Posted messages have no one to
// notify and are simply dropped.
void ThreadQueue::failPending() {
    std::deque<std::shared_ptr<SentMessage>> sent;
    {
        std::lock_guard g(m_lock);
        m_closed = true;
        sent.swap(m_sent);
    }
    for (auto& s : sent) {
        if (s->complete) {
            s->complete(*s, 0, false);
        }
    }
}

void ThreadQueue::wake() {
    std::uint64_t one = 1;
    ssize_t n = write(m_wakeFd, &one, sizeof one);
    (void)n;
    std::lock_guard g(m_lock);
    // Many wake-ups share one Qt event: the flag stays set until serviceFromQt clears it, so five
    // quick posts queue a single event.
    if (m_pump && !m_wakePosted.exchange(true)) {
        QCoreApplication::postEvent(m_pump, new QEvent(kWakeEvent));
    }
}

void ThreadQueue::drainWakeFd() {
    std::uint64_t value;
    // One read returns the whole count and resets it to zero; the next fails because the
    // descriptor is non-blocking, which ends the loop.
    while (read(m_wakeFd, &value, sizeof value) == sizeof value) {
    }
}

void ThreadQueue::touch() {
    m_lastLookNs = static_cast<std::int64_t>(monotonicNs());
}

bool ThreadQueue::looksHung() const {
    std::lock_guard g(m_lock);
    // An idle thread with nothing waiting is not hung, however old its last look. Timers and the
    // quit flag do not count as waiting work.
    if (m_sent.empty() && m_posted.empty()) {
        return false;
    }
    std::int64_t idle = static_cast<std::int64_t>(monotonicNs()) - m_lastLookNs.load();
    return idle > 5'000'000'000LL; // Windows calls a thread hung after 5 s without a look
}

void ThreadQueue::acceptRemote(UINT msg) {
    std::lock_guard g(m_lock);
    m_remoteAccepted.insert(msg);
}

bool ThreadQueue::acceptsRemote(UINT msg) const {
    std::lock_guard g(m_lock);
    return m_remoteAccepted.count(msg) != 0;
}

bool ThreadQueue::post(const MSG& msg) {
    {
        std::lock_guard g(m_lock);
        if (m_closed || m_posted.size() >= kMaxPosted) {
            return false;
        }
        // The first item in an empty queue restarts the clock. Otherwise a thread that had been
        // idle for a minute would look hung the moment a message arrived.
        if (m_posted.empty() && m_sent.empty()) {
            touch();
        }
        m_posted.push_back(msg);
    }
    wake();
    return true;
}

bool ThreadQueue::pushSent(std::shared_ptr<SentMessage> sent) {
    {
        std::lock_guard g(m_lock);
        if (m_closed) {
            return false;
        }
        if (m_posted.empty() && m_sent.empty()) {
            touch();
        }
        m_sent.push_back(std::move(sent));
    }
    wake();
    return true;
}

// Quit is a flag, not a queue entry, so the posted limit cannot block it, and a second call before
// it is taken just replaces the code.
void ThreadQueue::postQuit(int exitCode) {
    {
        std::lock_guard g(m_lock);
        m_quit = true;
        m_quitCode = exitCode;
    }
    wake();
}

bool ThreadQueue::deliverSent() {
    bool any = false;
    for (;;) {
        // Takes one message at a time and calls the window unlocked, because its procedure may
        // post, send or enter this function again.
        std::shared_ptr<SentMessage> s;
        {
            std::lock_guard g(m_lock);
            touch();
            if (m_sent.empty()) {
                return any;
            }
            s = std::move(m_sent.front());
            m_sent.pop_front();
        }
        any = true;
        if (s->cancelled) {
            continue; // the sender gave up before we got to it
        }
        // cds and the lParam pointers refer to s->data, so they are valid only until this turn of
        // the loop ends. A handler that needs the bytes later must copy them.
        COPYDATASTRUCT cds{s->copyTag, static_cast<DWORD>(s->data.size()), s->data.data()};
        LPARAM lParam = s->lParam;
        SendContext context{s->sender, {}, nullptr};
        switch (s->dataKind) {
        case wire::DataKind::CopyData:
            lParam = reinterpret_cast<LPARAM>(&cds);
            break;
        case wire::DataKind::LParamBuffer:
            lParam = reinterpret_cast<LPARAM>(s->data.data());
            break;
        case wire::DataKind::Inline:
            context.data = std::span<std::byte>(s->data);
            break;
        case wire::DataKind::None:
            break;
        }
        bool found = false;
        pushSendContext(&context);
        ++sendDepth;
        LRESULT result = callWindow(s->hwnd, s->message, s->wParam, lParam, &found);
        --sendDepth;
        popSendContext();
        if (s->complete) {
            s->complete(*s, result, found);
        }
    }
}

bool ThreadQueue::takePosted(MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
    std::lock_guard g(m_lock);
    touch();
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (matchesWindow(it->hwnd, filter) && inRange(it->message, min, max)) {
            *msg = *it;
            if (remove) {
                m_posted.erase(it);
            }
            return true;
        }
    }
    return false;
}

bool ThreadQueue::takeQuit(MSG* msg, UINT min, UINT max, bool remove) {
    std::lock_guard g(m_lock);
    // WM_QUIT is subject to the message range but not to a window filter.
    if (!m_quit || !inRange(WM_QUIT, min, max)) {
        return false;
    }
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(m_quitCode), 0, 0, {}};
    if (remove) {
        m_quit = false;
    }
    return true;
}

bool ThreadQueue::takeTimer(MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
    if (!inRange(WM_TIMER, min, max)) {
        return false;
    }
    for (auto& t : m_timers) {
        if (t.pending && matchesWindow(t.hwnd, filter)) {
            *msg = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), 0, {}};
            if (remove) {
                t.pending = false;
            }
            return true;
        }
    }
    return false;
}

bool ThreadQueue::waitWake(DWORD milliseconds, int fd) {
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
    int timeout = milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds);
    int n = poll(fds, fd >= 0 ? 2 : 1, timeout);
    if (n > 0 && (fds[0].revents & POLLIN)) {
        drainWakeFd();
    }
    // A hang-up or error on fd also counts as readable, so the caller goes on to read and notices
    // it. A timeout, a plain wake-up or an interrupted poll gives false.
    return n > 0 && fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
}

void ThreadQueue::ensurePump() {
    if (m_pump != nullptr) {
        return;
    }
    ensureApplication();
    if (QThread::currentThread() != QCoreApplication::instance()->thread() &&
        QAbstractEventDispatcher::instance() == nullptr) {
        QEventLoop makeDispatcher; // gives an adopted thread its event dispatcher
    }
    std::lock_guard g(m_lock);
    m_pump = new QueuePump(this);
    // Posts a first event by hand, since work queued before the pump existed raised no Qt event.
    // The flag is set to match, so wake does not add a second one.
    m_wakePosted = true;
    QCoreApplication::postEvent(m_pump, new QEvent(kWakeEvent));
}

void ThreadQueue::waitInQt(bool block) {
    ensurePump();
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) {
        if (block) {
            waitWake(INFINITE);
        }
        return;
    }
    // Records the loop level at which GetMessage waits, and restores the old value afterwards so
    // nested waits unwind correctly. With a wait at level 1, a nested Qt loop runs at level 2 and
    // serviceFromQt dispatches posted messages there; at level 1 it leaves them for GetMessage.
    int saved = m_getMessageLevel;
    m_getMessageLevel = QThread::currentThread()->loopLevel();
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (block) {
        flags |= QEventLoop::WaitForMoreEvents;
    }
    dispatcher->processEvents(flags);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    m_getMessageLevel = saved;
}

void ThreadQueue::serviceFromQt() {
    // Cleared before any work is taken, so a message arriving during delivery posts a new event
    // instead of being left without one.
    m_wakePosted = false;
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        markInputIdle(); // the main thread's event loop runs
    }
    drainWakeFd();
    deliverSent();
    if (m_getMessageLevel < 0 || QThread::currentThread()->loopLevel() > m_getMessageLevel) {
        dispatchPostedFromQt();
    }
}

void ThreadQueue::dispatchPostedFromQt() {
    // Nobody runs a GetMessage loop at this level: serve posted messages the way the
    // thread's message loop would.
    MSG msg;
    int budget = 1000; // let Qt breathe between large batches
    while (budget-- > 0) {
        deliverSent();
        if (takePosted(&msg, nullptr, 0, 0, true) || takeTimer(&msg, nullptr, 0, 0, true)) {
            DispatchMessage(&msg);
            continue;
        }
        // Reached only when no posted message or timer is ready, so quitting does not overtake
        // them.
        if (takeQuit(&msg, 0, 0, true)) {
            int code = static_cast<int>(msg.wParam);
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                QCoreApplication::exit(code);
            } else {
                QThread::currentThread()->exit(code);
            }
        }
        return;
    }
    // The budget ran out with work possibly left, so another event is requested. With 2500 posted
    // messages, three passes handle 1000, 1000 and 500.
    wake();
}

UINT_PTR ThreadQueue::setTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    ensurePump();
    if (hwnd == nullptr) {
        // A timer without a window gets a fresh id, whatever the caller passed; the first is
        // 0x7FFF0001.
        id = ++m_nextTimerId;
    }
    Timer* timer = nullptr;
    for (auto& t : m_timers) {
        if (t.hwnd == hwnd && t.id == id) {
            timer = &t;
        }
    }
    if (timer == nullptr) {
        m_timers.push_back(Timer{hwnd, id, proc, new QTimer, false});
        timer = &m_timers.back();
        // Captures the key, not a pointer to the entry, because m_timers may move its elements
        // when it grows or shrinks.
        QObject::connect(timer->qtimer, &QTimer::timeout, [this, hwnd, id] {
            for (auto& t : m_timers) {
                if (t.hwnd == hwnd && t.id == id) {
                    t.pending = true; // like Windows, a late timer fires once, not repeatedly
                }
            }
            wake();
        });
    }
    // Setting an existing timer again replaces its procedure, drops a tick not yet taken and
    // restarts the interval. Intervals under 10 ms become 10.
    timer->proc = proc;
    timer->pending = false;
    timer->qtimer->start(static_cast<int>(std::max<UINT>(elapse, 10)));
    return id == 0 ? 1 : id;
}

bool ThreadQueue::killTimer(HWND hwnd, UINT_PTR id) {
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id) {
            // Erasing the entry also discards its pending tick, so no WM_TIMER for it can be taken
            // afterwards.
            delete it->qtimer;
            m_timers.erase(it);
            return true;
        }
    }
    return false;
}

bool ThreadQueue::isTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc) const {
    for (const auto& t : m_timers) {
        if (t.hwnd == hwnd && t.id == id && t.proc == proc) {
            return true;
        }
    }
    return false;
}

void ThreadQueue::killTimersOf(HWND hwnd) {
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->hwnd == hwnd) {
            delete it->qtimer;
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_ptr<ThreadQueue> currentQueue() {
    if (!t_holder.queue) {
        auto q = std::make_shared<ThreadQueue>(currentThreadId());
        std::lock_guard g(registry().lock);
        registry().queues[q->threadId()] = q;
        t_holder.queue = q;
    }
    return t_holder.queue;
}

std::shared_ptr<ThreadQueue> findQueue(DWORD threadId) {
    std::lock_guard g(registry().lock);
    auto it = registry().queues.find(threadId);
    // Gives null if the queue's last owner has already let go, even while its entry is still in
    // the map.
    return it == registry().queues.end() ? nullptr : it->second.lock();
}

} // namespace orvia::window
