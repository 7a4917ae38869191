// The instance block and its mutex, on the kernel layer's named objects.
#include "fax/telesend/instance.h"

#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <cstring>

namespace orvia::telesend {
namespace {

// Two minutes.
constexpr DWORD kMutexWaitMs = 120000;
// A first instance that does not answer the activation in this time is taken as busy.
constexpr UINT kActivateTimeoutMs = 30000;
// Both poll counts are in steps of one second, as the callers sleep 1000 ms between looks.
constexpr int kBusyPolls = 10;
constexpr int kReadyPolls = 99;

// The block stores the handle as two 32-bit halves, which are joined here: high 1 and low 2 give
// 0x100000002.
HWND windowOf(const PCFAXINSTANCEINFO& block) {
    return reinterpret_cast<HWND>(std::uintptr_t(block.windowHigh) << 32 | block.window);
}

// Reads at most one byte less than the array, so a path without a terminator cannot run past the
// block.
std::string boundedPath(const PCFAXINSTANCEINFO& block) {
    return std::string(block.path, strnlen(block.path, sizeof block.path - 1));
}

bool acquired(DWORD wait) {
    // An abandoned mutex also belongs to the waiter: its last owner ended without releasing it.
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

// The mutex held and the block mapped for `work`; false when a step fails.
template <class Work> bool withInstanceBlock(HANDLE mutex, Work work) {
    if (!acquired(WaitForSingleObject(mutex, kMutexWaitMs)))
        return false;
    bool done = false;
    if (HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kInstanceBlockName)) {
        if (auto* block = static_cast<PCFAXINSTANCEINFO*>(
                MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(PCFAXINSTANCEINFO)))) {
            // An early return inside work still counts as done; only a failed wait, open or
            // mapping gives false.
            work(*block);
            UnmapViewOfFile(block);
            done = true;
        }
        CloseHandle(mapping);
    }
    // Reached on each path after a successful wait, whether or not the block could be mapped.
    ReleaseMutex(mutex);
    return done;
}

} // namespace

// Takes at most one quote from each end, independently of the other. A lone quote is gone after
// the first step, hence the second test for empty.
std::string StripQuotes(std::string text) {
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    return text;
}

// Create may have stopped halfway, so each part is released only if it exists, the view before its
// mapping.
FirstInstance::~FirstInstance() {
    if (m_block)
        UnmapViewOfFile(m_block);
    if (m_mapping)
        CloseHandle(m_mapping);
    if (m_mutex)
        CloseHandle(m_mutex);
}

bool FirstInstance::OtherInstanceRuns() {
    HANDLE mutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName);
    if (!mutex)
        return false;
    // The existence of the mutex is the whole answer; keeping the handle would keep the mutex
    // alive after the first instance ends.
    CloseHandle(mutex);
    return true;
}

bool FirstInstance::Create() {
    // Created without being owned, so that a later instance can take it. On a failure below, the
    // destructor releases what was made so far.
    m_mutex = CreateMutex(nullptr, FALSE, kInstanceMutexName);
    if (!m_mutex)
        return false;
    m_mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(PCFAXINSTANCEINFO), kInstanceBlockName);
    if (!m_mapping)
        return false;
    m_block = static_cast<PCFAXINSTANCEINFO*>(
        MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(PCFAXINSTANCEINFO)));
    if (!m_block)
        return false;
    m_block->state = kInstanceCreated;
    m_block->window = 0;
    m_block->windowHigh = 0;
    m_block->handOver = 0;
    m_block->busy = 0;
    return true;
}

void FirstInstance::Publish(HWND frame) {
    if (!m_block)
        return;
    auto value = reinterpret_cast<std::uintptr_t>(frame);
    m_block->window = std::uint32_t(value);
    m_block->windowHigh = std::uint32_t(value >> 32);
    // Written last, because a waiting instance reads the window as soon as it sees this state.
    m_block->state = kInstanceReady;
}

std::string FirstInstance::TakeCommand() {
    if (!m_block)
        return {};
    // Copied before the busy bit is cleared, since a waiting instance may overwrite the path once
    // the bit is gone. No mutex is taken here: the other side may hold it while it waits for this
    // very bit.
    std::string path = boundedPath(*m_block);
    m_block->busy &= ~kBusyHandOver;
    return path;
}

HandOverResult HandOverToFirstInstance(const std::string& commandLine, const InstanceSleep& sleep) {
    HANDLE mutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName);
    if (!mutex)
        return HandOverResult::NoFirstInstance;
    HandOverResult result = HandOverResult::NoFirstInstance;
    bool done = withInstanceBlock(mutex, [&](PCFAXINSTANCEINFO& block) {
        if (HWND first = windowOf(block); first && IsWindow(first)) {
            DWORD_PTR answer = 0;
            SendMessageTimeout(first, WM_PCFAX_INSTANCE_ACTIVATE, 0, 0, SMTO_NORMAL,
                               kActivateTimeoutMs, &answer);
        }
        // Gives an earlier command up to ten seconds to be taken, then goes on even if the bit is
        // still set.
        for (int i = 0; i < kBusyPolls && (block.busy & kBusyHandOver); ++i)
            sleep(1000);
        // A command as long as the array is refused too, which leaves room for the terminator.
        if (commandLine.size() >= sizeof block.path) {
            result = HandOverResult::TooLong;
            return;
        }
        block.busy |= kBusyHandOver;
        std::memset(block.path, 0, sizeof block.path);
        std::memcpy(block.path, commandLine.data(), commandLine.size());
        if (commandLine.empty()) {
            result = HandOverResult::Activated;
            return;
        }
        // The first instance may still be starting: it creates the block before it has a window to
        // publish. The wait ends after 99 polls.
        int polls = 0;
        while (block.state != kInstanceReady && polls++ < kReadyPolls)
            sleep(1000);
        if (block.state != kInstanceReady) {
            result = HandOverResult::NotReady;
            return;
        }
        result = HandOverResult::Posted;
        if (HWND first = windowOf(block); first && IsWindow(first)) {
            block.handOver = 1;
            // Posted rather than sent, so this process does not wait for the command to be carried
            // out.
            PostMessage(first, WM_PCFAX_INSTANCE_COMMAND, 1, 0);
        }
    });
    CloseHandle(mutex);
    return done ? result : HandOverResult::NoFirstInstance;
}

// Leaves a command number and path in the block without posting a message. The result 1 means that
// the mutex does not exist.
int HandToViewer(int command, const std::string& path) {
    HANDLE mutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName);
    if (!mutex)
        return 1;
    withInstanceBlock(mutex, [&](PCFAXINSTANCEINFO& block) {
        if (path.size() >= sizeof block.path)
            return;
        block.viewerCommand = command;
        // Clearing the array first removes the tail of a longer earlier path and leaves the new
        // one terminated.
        std::memset(block.path, 0, sizeof block.path);
        std::memcpy(block.path, path.data(), path.size());
    });
    CloseHandle(mutex);
    return 0;
}

} // namespace orvia::telesend
