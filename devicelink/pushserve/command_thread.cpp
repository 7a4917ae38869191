/*
 * Runs a mailslot reader on a thread of its own. start() ends an earlier run before launching
 * run(), which creates, uses and closes both kernel objects itself; m_stop carries the request to
 * end. Messages are processed on that same thread, so stop() also waits for a message in progress.
 */
#include "devicelink/pushserve/command_thread.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/kernel/mailslot.h"
#include "platform/kernel/sync_objects.h"

#include <vector>

namespace orvia::push {

namespace {
constexpr DWORD kMaxCommand = 65536;
constexpr DWORD kReadSliceMs = 200;
} // namespace

int CommandThread::start() {
    stop();
    // Cleared only after the old thread is joined; left set, it would end the new one at once.
    m_stop = false;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return -1;
    }
    return 0;
}

void CommandThread::stop() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CommandThread::run() {
    // Reads wait a slice at a time, so the stop flag is seen promptly.
    HANDLE slot = CreateMailslot(m_mailslot.c_str(), kMaxCommand, kReadSliceMs, nullptr);
    if (slot == INVALID_HANDLE_VALUE) {
        return;
    }
    HANDLE ready = CreateMutex(nullptr, TRUE, m_readyMutex.c_str());
    std::vector<BYTE> buffer(kMaxCommand);
    while (!m_stop) {
        DWORD size = 0;
        if (!ReadFile(slot, buffer.data(), DWORD(buffer.size()), &size, nullptr)) {
            // An expired slice just leads back to the stop flag; other read errors end the thread.
            if (GetLastError() == ERROR_SEM_TIMEOUT) {
                continue;
            }
            break;
        }
        m_process(buffer.data(), size);
    }
    if (ready) {
        ReleaseMutex(ready);
        CloseHandle(ready);
    }
    CloseHandle(slot);
}

} // namespace orvia::push
