// Publishing this process's top-level windows, and finding and enumerating the top-level
// windows of every process of the same user and sysroot.
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/timing.h"
#include "platform/window/published.h"
#include "platform/window/queue.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_table.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <unistd.h>

using namespace orvia::window;

namespace {

// Publishes this process's top-level windows as a per-process file and answers questions about
// windows of other processes by reading theirs. publishWindows writes a snapshot of the window
// table, and the published... functions look one window up in its owner's record. Searches and
// enumeration merge the live local table with the other processes' records into one list, newest
// first. g_publishLock serialises writing and withdrawing. It is taken before the window table's
// lock, so publishWindows must not be called with the table lock held.
std::mutex g_publishLock;
std::atomic<bool> g_inputIdle{false};
// The pid that last published. A forked child inherits the parent's value, so comparing it with
// getpid() tells whether this very process wrote the files.
std::atomic<pid_t> g_publishedBy{0};
bool g_withdrawn = false; // guarded by g_publishLock

void removeOwnFiles() {
    if (g_publishedBy == getpid()) { // not in a forked child
        unlink(publishedFile(getpid()).c_str());
        unlink(socketFile(getpid()).c_str());
    }
}

// `published`: what other processes may see, without the windows still being created.
PublishedProcess localRecord(bool published) {
    PublishedProcess p;
    p.pid = getpid();
    p.inputIdle = g_inputIdle;
    auto& table = WindowTable::instance();
    std::lock_guard g(table.lock());
    for (HWND h : table.topLevel()) {
        Window* w = table.find(h);
        if (published && !w->created) {
            continue;
        }
        // Positional initialisation: the order must match PublishedWindow's fields. The empty
        // braces are the props, filled in just below.
        PublishedWindow record{reinterpret_cast<std::uint64_t>(h),
                               w->threadId,
                               w->createdNs,
                               (w->style & WS_VISIBLE) != 0,
                               w->className,
                               w->text,
                               {},
                               (w->style & WS_MINIMIZE) != 0,
                               (w->style & WS_MAXIMIZE) != 0};
        for (const auto& [name, value] : w->props) {
            record.props.emplace_back(name, reinterpret_cast<std::uint64_t>(value));
        }
        p.windows.push_back(std::move(record));
    }
    return p;
}

// All top-level windows of this user and sysroot, newest first.
std::vector<PublishedWindow> allTopLevel() {
    // Own windows come from the live table, so they are current and include those still being
    // created.
    std::vector<PublishedWindow> all = localRecord(false).windows;
    for (auto& p : readOtherProcesses()) {
        for (auto& w : p.windows) {
            all.push_back(std::move(w));
        }
    }
    // Equal times keep their order, local windows first: local 50, other 70 and other 50 come out
    // as other 70, local 50, other 50.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.createdNs > b.createdNs; });
    return all;
}

// A null class or title matches every window, so two nulls accept the first one offered.
bool matches(const PublishedWindow& w, LPCSTR className, LPCSTR title) {
    return (!className || equalNoCase(w.className, className)) &&
           (!title || equalNoCase(w.title, title));
}

} // namespace

namespace orvia::window {

// Final for the process: nothing clears the flag, so a later publishWindows returns at once and
// cannot bring the file back. The lock lets a publish in progress finish before the file is
// removed.
void withdrawWindows() {
    std::lock_guard g(g_publishLock);
    g_withdrawn = true;
    if (g_publishedBy == getpid()) {
        unlink(publishedFile(getpid()).c_str());
    }
}

void publishWindows() {
    std::lock_guard g(g_publishLock);
    if (g_withdrawn) {
        return;
    }
    // The exchange gives 0 on the first publish and the parent's pid in a child forked after one,
    // and both register the clean-up. Later calls get their own pid back and skip it.
    if (g_publishedBy.exchange(getpid()) != getpid()) {
        std::atexit(removeOwnFiles);
    }
    std::string text = formatPublished(localRecord(true));
    auto path = publishedFile(getpid());
    auto tmp = path;
    tmp += ".tmp";
    // A leftover file of this name would make the O_EXCL open below fail.
    unlink(tmp.c_str());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    // A short write counts as failure: the partial file is dropped and the record published before
    // stays in place.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (ok) {
        // The rename swaps the file in one step, so a reader sees the old record or the new one,
        // never half of one.
        rename(tmp.c_str(), path.c_str());
    } else {
        unlink(tmp.c_str());
    }
}

namespace {
// Gives nothing for this process's own windows; callers look those up in the window table.
std::optional<PublishedWindow> publishedRecord(HWND hwnd) {
    pid_t pid = windowProcess(hwnd);
    if (pid <= 0 || pid == getpid()) {
        return std::nullopt;
    }
    if (auto p = readProcess(pid)) {
        for (auto& w : p->windows) {
            if (w.hwnd == reinterpret_cast<std::uint64_t>(hwnd)) {
                return std::move(w);
            }
        }
    }
    return std::nullopt;
}
} // namespace

std::optional<std::string> publishedTitle(HWND hwnd) {
    auto w = publishedRecord(hwnd);
    return w ? std::optional<std::string>(w->title) : std::nullopt;
}

std::optional<std::string> publishedClass(HWND hwnd) {
    auto w = publishedRecord(hwnd);
    return w ? std::optional<std::string>(w->className) : std::nullopt;
}

std::optional<PublishedWindow> publishedWindow(HWND hwnd) {
    return publishedRecord(hwnd);
}

// Three outcomes: nothing when the window has no record, a null handle when it has one without
// this property, else the value. Names are compared exactly, so the caller passes upper case.
std::optional<HANDLE> publishedProp(HWND hwnd, const std::string& upperName) {
    auto w = publishedRecord(hwnd);
    if (!w) {
        return std::nullopt;
    }
    for (const auto& [name, value] : w->props) {
        if (name == upperName) {
            return reinterpret_cast<HANDLE>(value);
        }
    }
    return HANDLE{};
}

std::optional<bool> publishedVisible(HWND hwnd) {
    auto w = publishedRecord(hwnd);
    return w ? std::optional<bool>(w->visible) : std::nullopt;
}

void markInputIdle() {
    // Only the first call publishes. The flag is set before that, because localRecord reads it
    // into the record.
    if (!g_inputIdle.exchange(true)) {
        publishWindows();
    }
}

} // namespace orvia::window

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    {
        auto& table = WindowTable::instance();
        std::lock_guard g(table.lock());
        if (Window* w = table.find(hwnd)) {
            if (processId) {
                *processId = static_cast<DWORD>(getpid());
            }
            return w->threadId;
        }
    }
    pid_t pid = windowProcess(hwnd);
    // An own pid here means that the table no longer has the window, so there is no record worth
    // reading.
    if (pid != getpid()) {
        if (auto p = readProcess(pid)) {
            for (const auto& w : p->windows) {
                if (w.hwnd == reinterpret_cast<std::uint64_t>(hwnd)) {
                    if (processId) {
                        *processId = static_cast<DWORD>(pid);
                    }
                    return w.threadId;
                }
            }
        }
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    return FindWindowEx(nullptr, nullptr, className, windowName);
}

HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    if (parent == HWND_MESSAGE) {
        return nullptr;
    }
    if (parent != nullptr) {
        HWND child = childAfter ? GetWindow(childAfter, GW_HWNDNEXT) : GetWindow(parent, GW_CHILD);
        for (; child; child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[256];
            GetClassName(child, cls, sizeof cls);
            // One more than the length, for the terminator, which the resize below cuts off again:
            // "Save" takes 5 bytes and ends as 4.
            std::string title(GetWindowTextLength(child) + 1, '\0');
            GetWindowText(child, title.data(), static_cast<int>(title.size()));
            title.resize(std::strlen(title.c_str()));
            if (matches(PublishedWindow{0, 0, 0, false, cls, title, {}}, className, windowName)) {
                return child;
            }
        }
        return nullptr;
    }
    // Skips everything up to and including childAfter: with A, B, C and childAfter B, only C is
    // tested. If childAfter is not in the list, nothing is found.
    bool passed = childAfter == nullptr;
    for (const auto& w : allTopLevel()) {
        if (!passed) {
            passed = w.hwnd == reinterpret_cast<std::uint64_t>(childAfter);
            continue;
        }
        if (matches(w, className, windowName)) {
            return reinterpret_cast<HWND>(w.hwnd);
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    // Walks a snapshot with no lock held, so proc may create or destroy windows. It can therefore
    // be given a window that has gone since.
    for (const auto& w : allTopLevel()) {
        if (!proc(reinterpret_cast<HWND>(w.hwnd), lParam)) {
            return FALSE;
        }
    }
    return TRUE;
}

DWORD orvia::window::waitForInputIdle(pid_t processId, DWORD milliseconds) {
    orvia::base::Deadline deadline(milliseconds);
    orvia::base::PollBackoff backoff;
    for (;;) {
        if (processId == getpid()) {
            return 0;
        }
        // The record is read before the deadline is checked, so a timeout of 0 still gets one
        // look.
        auto p = readProcess(processId);
        if (p && p->inputIdle) {
            return 0;
        }
        if (processState(processId) != ProcessState::Running) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (deadline.expired()) {
            return WAIT_TIMEOUT;
        }
        backoff.pause();
    }
}

DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds) {
    DWORD pid = GetProcessId(process);
    if (pid == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return orvia::window::waitForInputIdle(static_cast<pid_t>(pid), milliseconds);
}
