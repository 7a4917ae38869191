// Posting and sending: to a window of this thread (a direct call), of another thread (through
// its queue, serving our own queue while we wait) or of another process (over its socket),
// and to every top-level window (HWND_BROADCAST).
#include "platform/base/errors.h"
#include "platform/base/timing.h"
#include "platform/window/delivery.h"
#include "platform/window/message.h"
#include "platform/window/queue.h"
#include "platform/window/remote_messages.h"
#include "platform/window/remote_policy.h"
#include "platform/window/transport.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_table.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace orvia::window;

namespace {

// Innermost send context of this thread; contexts nest through their outer pointers. Being
// thread-local, it needs no lock, and a handler sees only what its own thread pushed.
thread_local SendContext* t_context = nullptr;

// The defaults make a plain SendMessage: no flags, no time limit, no data. inlineData is kept
// apart from size so that a send with zero bytes of data still counts as one with data.
struct Request {
    HWND hwnd{};
    UINT msg{};
    WPARAM wParam{};
    LPARAM lParam{};
    UINT flags{};
    DWORD timeout{INFINITE};
    void* data{};
    std::size_t size{};
    bool inlineData{false};
};

// A handler may well return 0, so ok and not result tells whether the message was delivered. The
// error counts only when ok is false.
struct Outcome {
    bool ok{false};
    LRESULT result{0};
    DWORD error{0};
};

const Outcome kInvalid{false, 0, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)};

// Returns 0 when the window is not in this process's table, which callers take as a cue to look
// for another process. Only the id leaves the lock, since the Window pointer must not be used once
// the lock is released.
DWORD ownerThread(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard g(table.lock());
    Window* w = table.find(hwnd);
    return w ? w->threadId : 0;
}

// Calls the window procedure directly. The context lives in this stack frame, so it has to be
// popped before returning. Its span covers the caller's own buffer, so what the handler writes
// there needs no copying back.
Outcome sendSameThread(const Request& r) {
    SendContext context{MessageSender{currentProcessId(), geteuid()},
                        std::span<std::byte>(static_cast<std::byte*>(r.data), r.size), nullptr};
    if (r.inlineData) {
        pushSendContext(&context);
    }
    bool found = false;
    LRESULT result = callWindow(r.hwnd, r.msg, r.wParam, r.lParam, &found);
    if (r.inlineData) {
        popSendContext();
    }
    return found ? Outcome{true, result, 0} : kInvalid;
}

// Shared by the waiting sender and the receiver's callback. Both hold it through a shared_ptr,
// because the callback may run after the sender timed out and left.
struct Completion {
    std::mutex lock;
    bool done{false};
    bool delivered{false};
    LRESULT result{0};
    std::vector<std::byte> data;
};

// Queues the message on the owner's queue and waits for its callback, meanwhile running messages
// sent to this thread.
Outcome sendOtherThread(const Request& r, DWORD owner) {
    auto target = findQueue(owner);
    if (!target) {
        return kInvalid;
    }
    // Checked before anything is queued, so a target that looks hung never gets this message.
    if ((r.flags & SMTO_ABORTIFHUNG) && target->looksHung()) {
        return Outcome{false, 0, static_cast<DWORD>(ERROR_TIMEOUT)};
    }
    auto me = currentQueue();
    auto s = std::make_shared<SentMessage>();
    s->hwnd = r.hwnd;
    s->message = r.msg;
    s->wParam = r.wParam;
    s->lParam = r.lParam;
    s->sender = MessageSender{getpid(), geteuid()};
    // Data travels as a copy, so a receiver that runs after we gave up reads no freed memory.
    if (r.inlineData) {
        s->dataKind = wire::DataKind::Inline;
        s->data.assign(static_cast<std::byte*>(r.data), static_cast<std::byte*>(r.data) + r.size);
    } else if (r.msg == WM_COPYDATA && r.lParam) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(r.lParam);
        s->dataKind = wire::DataKind::CopyData;
        s->copyTag = cds->dwData;
        // A null lpData or a cbData of 0 leaves the copy empty, and the tag still travels.
        if (cds->lpData && cds->cbData) {
            auto* p = static_cast<const std::byte*>(cds->lpData);
            s->data.assign(p, p + cds->cbData);
        }
    }
    auto completion = std::make_shared<Completion>();
    // Weak, because the sending thread and its queue may be gone when the receiver finishes; the
    // wake is then skipped.
    std::weak_ptr<ThreadQueue> weakMe = me;
    s->complete = [completion, weakMe](SentMessage& m, LRESULT result, bool delivered) {
        {
            std::lock_guard g(completion->lock);
            completion->done = true;
            completion->delivered = delivered;
            completion->result = result;
            // The receiver's buffer goes back with the result, so that changes a handler made to
            // inline data reach the sender.
            completion->data = std::move(m.data);
        }
        // The wake follows the stored result, so a sender it rouses finds done already set.
        if (auto q = weakMe.lock()) {
            q->wake();
        }
    };
    if (!target->pushSent(s)) {
        return kInvalid;
    }
    orvia::base::Deadline deadline(r.timeout);
    // Raised for the whole wait and lowered at the single exit below; InSendMessage reads it.
    ++me->sendDepth;
    Outcome out{false, 0, static_cast<DWORD>(ERROR_TIMEOUT)};
    for (;;) {
        // Serving our own queue on each pass keeps two threads that send to each other from
        // waiting forever.
        me->deliverSent();
        {
            std::lock_guard g(completion->lock);
            // Tested before the deadline, so a result that arrives just as time runs out still
            // counts.
            if (completion->done) {
                out = completion->delivered ? Outcome{true, completion->result, 0} : kInvalid;
                if (completion->delivered && r.inlineData) {
                    // The smaller size wins: with a buffer of 16 bytes, a reply of 20 is cut to
                    // 16, and a reply of 4 leaves the last 12 bytes as they were.
                    std::memcpy(r.data, completion->data.data(),
                                std::min(r.size, completion->data.size()));
                }
                break;
            }
            if (deadline.expired()) {
                // Marked under the completion's lock, so the callback cannot finish between the
                // test of done and this line. The outcome stays the timeout set before the loop.
                s->cancelled = true;
                break;
            }
        }
        // The lock must be released by now, since the callback needs it to store the result.
        me->waitWake(deadline.remaining());
    }
    --me->sendDepth;
    return out;
}

// Packs the request into one frame. An address means nothing over there, so the data behind it
// goes in the payload and dataKind says how to read it.
Outcome sendOtherProcess(const Request& r, pid_t pid) {
    if (r.msg == kInvokeMessage) {
        return kInvalid;
    }
    wire::Frame f;
    f.header.hwnd = reinterpret_cast<std::uint64_t>(r.hwnd);
    f.header.message = r.msg;
    f.header.wParam = r.wParam;
    f.header.lParam = r.lParam;
    f.header.flags = r.flags;
    auto put = [&](const void* p, std::size_t n) {
        auto* b = static_cast<const std::byte*>(p);
        f.payload.assign(b, b + n);
    };
    if (r.inlineData) {
        f.header.dataKind = static_cast<std::uint32_t>(wire::DataKind::Inline);
        put(r.data, r.size);
    } else if (r.msg == WM_COPYDATA && r.lParam) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(r.lParam);
        f.header.dataKind = static_cast<std::uint32_t>(wire::DataKind::CopyData);
        f.header.copyTag = cds->dwData;
        if (cds->lpData) {
            put(cds->lpData, cds->cbData);
        }
    } else if (takesStringLParam(r.msg) && (r.lParam || r.msg == WM_SETTEXT)) {
        // WM_SETTEXT comes here even with a null lParam, so strlen needs something to point at.
        // The terminator travels too: "abc" makes a payload of 4 bytes.
        const char* text = r.lParam ? reinterpret_cast<const char*>(r.lParam) : "";
        f.header.dataKind = static_cast<std::uint32_t>(wire::DataKind::LParamBuffer);
        put(text, std::strlen(text) + 1);
    } else if (r.msg == WM_GETTEXT && r.lParam) {
        f.header.dataKind = static_cast<std::uint32_t>(wire::DataKind::LParamBuffer);
        // Zero bytes stand for the room the caller has: a wParam of 10 sends 10 of them. The cap
        // keeps a huge wParam below the payload limit tested next.
        f.payload.assign(std::min<std::size_t>(r.wParam, wire::kMaxPayload - 1), std::byte{0});
    }
    if (f.payload.size() > wire::kMaxPayload) {
        return Outcome{false, 0, static_cast<DWORD>(ERROR_INVALID_PARAMETER)};
    }
    std::vector<std::byte> back;
    auto t = transport::send(pid, f, r.timeout, &back);
    if (t.ok && r.inlineData) {
        std::memcpy(r.data, back.data(), std::min(r.size, back.size()));
    } else if (t.ok && r.msg == WM_GETTEXT && r.lParam && r.wParam > 0) {
        // Leaves room for the terminator: with a wParam of 4 and 5 bytes back, 3 are copied and
        // the NUL goes at index 3. The test for wParam above 0 keeps the subtraction from
        // wrapping.
        std::size_t n = std::min<std::size_t>(r.wParam - 1, back.size());
        std::memcpy(reinterpret_cast<char*>(r.lParam), back.data(), n);
        reinterpret_cast<char*>(r.lParam)[n] = 0;
        // The length is counted again from the text stored here, which may be shorter than the
        // other process reported.
        t.result = static_cast<LRESULT>(std::strlen(reinterpret_cast<char*>(r.lParam)));
    }
    return Outcome{t.ok, t.result, t.error};
}

// Picks the route: this process's table first, then the process that windowProcess names.
Outcome sendOne(const Request& r) {
    if (DWORD owner = ownerThread(r.hwnd)) {
        return owner == currentThreadId() ? sendSameThread(r) : sendOtherThread(r, owner);
    }
    pid_t pid = windowProcess(r.hwnd);
    // A handle that leads back to this process but is not in its table has no window, so it fails
    // here and is not sent over a socket to ourselves.
    if (pid <= 0 || pid == currentProcessId()) {
        return kInvalid;
    }
    return sendOtherProcess(r, pid);
}

// Collects the handles first, so the messages go out after the enumeration has ended and handlers
// may create or destroy windows.
std::vector<HWND> broadcastTargets() {
    std::vector<HWND> all;
    EnumWindows(
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

Outcome sendRequest(const Request& r) {
    if (r.hwnd == HWND_BROADCAST) {
        // Each window gets the full timeout, one after another. Single failures are dropped and
        // the broadcast reports success with result 0.
        for (HWND h : broadcastTargets()) {
            Request one = r;
            one.hwnd = h;
            sendOne(one);
        }
        return Outcome{true, 0, 0};
    }
    return sendOne(r);
}

// The process that runs a thread of another process, from the kernel's records.
pid_t processOfThread(DWORD threadId) {
    std::ifstream in("/proc/" + std::to_string(threadId) + "/status");
    std::string key;
    while (in >> key) {
        // Tgid is the thread group's id, which is the process id. If the file cannot be opened the
        // loop never runs and 0 comes back, which PostThreadMessage refuses.
        if (key == "Tgid:") {
            long pid = 0;
            in >> pid;
            return static_cast<pid_t>(pid);
        }
        // Skips the values after the key, so the next read starts at the key of the following
        // line.
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

} // namespace

namespace orvia::window {

SendContext* currentSendContext() {
    return t_context;
}
// Links the caller's object without copying it, so it must stay alive until the matching
// popSendContext, and pops must come in reverse order.
void pushSendContext(SendContext* context) {
    context->outer = t_context;
    t_context = context;
}
void popSendContext() {
    if (t_context) {
        t_context = t_context->outer;
    }
}

} // namespace orvia::window

// Returns without waiting for a handler. A broadcast is TRUE whatever becomes of the single posts,
// and a null window means the calling thread's own queue.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : broadcastTargets()) {
            PostMessage(h, msg, wParam, lParam);
        }
        return TRUE;
    }
    if (hwnd == nullptr) {
        return PostThreadMessage(currentThreadId(), msg, wParam, lParam);
    }
    if (DWORD owner = ownerThread(hwnd)) {
        auto q = findQueue(owner);
        if (!q || !q->post(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {}})) {
            // A queue that exists but refused the message gives the quota error; no queue means
            // the owner thread can no longer be reached.
            SetLastError(q ? ERROR_NOT_ENOUGH_QUOTA : ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        return TRUE;
    }
    pid_t pid = windowProcess(hwnd);
    if (pid <= 0 || pid == getpid() || msg == kInvokeMessage) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    wire::Frame f;
    f.header.kind = static_cast<std::uint32_t>(wire::Kind::Post);
    f.header.hwnd = reinterpret_cast<std::uint64_t>(hwnd);
    f.header.message = msg;
    f.header.wParam = wParam;
    f.header.lParam = lParam;
    return transport::post(pid, f) ? TRUE : FALSE;
}

// Applies to the calling thread, so the thread that will receive the message must call it.
void orvia::window::acceptRemoteThreadMessage(UINT msg) {
    currentQueue()->acceptRemote(msg);
}

// Declares a message of the WM_USER range for one window. The table's lock guards remoteAccepted
// as well, and declaring a number twice keeps one entry.
BOOL orvia::window::acceptRemoteMessage(HWND hwnd, UINT msg) {
    auto& table = WindowTable::instance();
    std::lock_guard g(table.lock());
    Window* w = table.find(hwnd);
    if (!w || msg < WM_USER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (std::find(w->remoteAccepted.begin(), w->remoteAccepted.end(), msg) ==
        w->remoteAccepted.end()) {
        w->remoteAccepted.push_back(msg);
    }
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (auto q = findQueue(threadId)) {
        if (!q->post(MSG{nullptr, msg, wParam, lParam, GetTickCount(), {}})) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        return TRUE;
    }
    pid_t pid = processOfThread(threadId);
    // A thread of this process without a queue also ends here, because its process id is our own.
    if (pid <= 0 || pid == getpid() || msg == kInvokeMessage) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    wire::Frame f;
    f.header.kind = static_cast<std::uint32_t>(wire::Kind::PostThread);
    f.header.threadId = threadId;
    f.header.message = msg;
    f.header.wParam = wParam;
    f.header.lParam = lParam;
    if (!transport::post(pid, f)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

// Waits without limit. A return of 0 may be the handler's answer or a failure, and the last error
// is set only on failure.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Outcome o = sendRequest(Request{hwnd, msg, wParam, lParam});
    if (!o.ok) {
        SetLastError(o.error);
    }
    return o.result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeout, DWORD_PTR* result) {
    Request r{hwnd, msg, wParam, lParam, flags, timeout};
    // The time limit gives way to the hung check: a timeout of 500 becomes INFINITE, with
    // SMTO_ABORTIFHUNG added.
    if (flags & SMTO_NOTIMEOUTIFNOTHUNG) {
        r.timeout = INFINITE;
        r.flags |= SMTO_ABORTIFHUNG;
    }
    Outcome o = sendRequest(r);
    if (result) {
        *result = static_cast<DWORD_PTR>(o.result);
    }
    if (!o.ok) {
        SetLastError(o.error);
        return 0;
    }
    return 1;
}

// The buffer works both ways: the handler reads it through InSendMessageData, and its changes come
// back, up to size bytes.
BOOL SendMessageWithData(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* data,
                         std::size_t size, UINT timeout, DWORD_PTR* result) {
    if (hwnd == HWND_BROADCAST || (size > 0 && data == nullptr) || size > wire::kMaxPayload) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Request r{hwnd, msg, wParam, lParam, SMTO_NORMAL, timeout, data, size, true};
    Outcome o = sendOne(r);
    if (result) {
        *result = static_cast<DWORD_PTR>(o.result);
    }
    if (!o.ok) {
        SetLastError(o.error);
        return FALSE;
    }
    return TRUE;
}

// Valid only while the handler runs. Empty when no context is pushed.
std::span<std::byte> InSendMessageData() {
    return t_context ? t_context->data : std::span<std::byte>();
}

BOOL InSendMessageSender(MessageSender* sender) {
    if (!t_context || !sender) {
        return FALSE;
    }
    *sender = t_context->sender;
    return TRUE;
}

namespace orvia::window {

// The same serving loop as in sendOtherThread, ended by the descriptor or the deadline. Sent
// messages are delivered before the deadline is looked at, so even a call with no time left serves
// them once.
bool waitReadableServingSent(int fd, DWORD milliseconds) {
    auto me = currentQueue();
    base::Deadline deadline(milliseconds);
    ++me->sendDepth;
    bool readable = false;
    for (;;) {
        me->deliverSent();
        if (deadline.expired()) {
            break;
        }
        if (me->waitWake(deadline.remaining(), fd)) {
            readable = true;
            break;
        }
    }
    --me->sendDepth;
    return readable;
}

} // namespace orvia::window

// sendDepth alone is not enough, since it is also raised while this thread waits for its own send
// or for a descriptor.
BOOL InSendMessage() {
    return currentQueue()->sendDepth > 0 && t_context != nullptr;
}
