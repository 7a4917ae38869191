/*
 * Plays both ends of the transfer worker for tests: the fax device, answering from scripted
 * queues, and the window side, whose user-interface thread is the test's own. A worker request is
 * queued and blocks its thread until the test's thread serves it through PumpMessages, usually
 * from serveUntil. An accepted send leaves a pending result, which a later wait of the worker
 * turns into a record in the shared mapping and a notice. Device script and host state each have a
 * mutex of their own, and callbacks differ in whether they run under it.
 */
#include "fax/engine/tests/transfer_fixture.h"

#include <cstring>

#include "fax/engine/fax_document.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/tests/fax_page_support.h"
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"

namespace orvia::faxengine::test {

#ifndef SERVE_SECONDS
#define SERVE_SECONDS 60
#endif
constexpr int kServeSeconds = SERVE_SECONDS;
// A worker that keeps asking is not hung, however long a loaded machine makes its way to the
// condition; one that goes round without reaching it is ended after this.
constexpr int kServeAllSeconds = 6 * SERVE_SECONDS;

DevmanApi ScriptedFaxDevice::api() {
    DevmanApi a;
    a.open = [this](const char* name) {
        std::lock_guard g(lock);
        // With no printer scripted every name opens, even null; otherwise only the exact name
        // does.
        if (!printer.empty() && (!name || printer != name))
            return INVALID_HANDLE_VALUE;
        return reinterpret_cast<HANDLE>(intptr_t(5));
    };
    a.close = [](HANDLE) { return LONG(0); };
    // The system item: code type 13 and a character table where code n is U+00n.
    a.readDBItem = [](HANDLE, DWORD item, BYTE* buffer, DWORD length) {
        std::memset(buffer, 0, length);
        if (item == 0xE023 && length >= 145 + 512) {
            buffer[7 + 26] = 13;
            // Entries are two bytes, low byte first; the high bytes stay zero from the memset.
            // Code 65 goes to offset 275.
            for (int n = 0; n < 256; ++n)
                buffer[145 + 2 * n] = BYTE(n);
        }
        return LONG(0);
    };
    a.getDeviceStatus = [this](HANDLE, DWORD, BYTE* answer) {
        std::lock_guard g(lock);
        const std::uint32_t v = deviceStillSending ? 0x40000 : 0;
        std::memcpy(answer, &v, 4);
        return LONG(0);
    };
    a.setFaxDest = [this](HANDLE, TELPLACEINFO* places, DWORD count, DWORD) {
        std::lock_guard g(lock);
        for (DWORD i = 0; i < count; ++i)
            numbers.emplace_back(places[i].number, strnlen(places[i].number, 64));
        return BOOL(TRUE);
    };
    a.sendPcFax = [this](HANDLE, BYTE* block, DWORD length) {
        // Runs before the lock and before the block is recorded, so a test may block here for good
        // and the send leaves no trace.
        if (onSend)
            onSend();
        LONG r = sendLink;
        {
            std::lock_guard g(lock);
            sent.emplace_back(block, block + length);
            // A refused send is still recorded in `sent`, but only result 0 earns a pending
            // result. With `sendLinks` {5} and `sendLink` 0, the first send returns 5 and the next
            // is accepted.
            if (!sendLinks.empty()) {
                r = sendLinks.front();
                sendLinks.pop_front();
            }
            if (r == 0)
                ++pendingResults;
        }
        // Called with the lock released and the result already pending, because deliverSendResult
        // takes the same mutex through takeResult.
        if (afterSend)
            afterSend();
        return r;
    };
    a.recvPcFax = [this](HANDLE, BYTE* buffer, DWORD length) {
        std::lock_guard g(lock);
        if (waiting.empty())
            return LONG(8);
        const std::vector<BYTE>& doc = waiting.front();
        std::memcpy(buffer, doc.data(), std::min<size_t>(doc.size(), length));
        const DWORD n = DWORD(doc.size());
        // The full document size follows the receive area, so the buffer must reach four bytes
        // past kReceiveCapacity. It is the full size even if `length` cut the copy short.
        std::memcpy(buffer + kReceiveCapacity, &n, 4);
        taken = true;
        return LONG(0);
    };
    // The device forgets a document only once it is told it was stored.
    a.recvPcFaxDone = [this](HANDLE, BOOL stored) {
        std::lock_guard g(lock);
        if (!taken)
            return LONG(8);
        taken = false;
        answers.push_back(stored != FALSE);
        // The callback runs under the device's lock: it may change `waiting` directly but must not
        // lock again. A document it appends is behind the answered one, which is the one popped
        // below.
        if (onAnswer)
            onAnswer(stored != FALSE);
        if (stored && !waiting.empty())
            waiting.pop_front();
        return LONG(0);
    };
    a.manualRecvRequest = [](HANDLE) { return LONG(0); };
    a.getDevInfo = [this](HANDLE, BYTE* answer, DWORD length, BYTE, BYTE) {
        std::lock_guard g(lock);
        std::memset(answer, 0, length);
        std::memcpy(answer, &maxEver, 4);
        std::memcpy(answer + 4, &maxNow, 4);
        std::memcpy(answer + 8, &capabilities, 4);
        return infoResult;
    };
    return a;
}

// Returns -2 when no accepted send is pending, which differs from a scripted -1: that one uses up
// its send but brings no notice.
int ScriptedFaxDevice::takeResult() {
    std::lock_guard g(lock);
    if (pendingResults == 0)
        return -2;
    --pendingResults;
    int r = resultByte;
    if (!resultBytes.empty()) {
        r = resultBytes.front();
        resultBytes.pop_front();
    }
    return r;
}

TestTransferHost::TestTransferHost(ScriptedFaxDevice& d, TransferSettings s)
    : settings(std::move(s)), device(&deviceHost, d.api()), script(d) {
    // Asked afresh on each call, so a name changed by setDeviceName takes effect while the worker
    // runs.
    deviceHost.deviceName = [this] { return LoadSettings().deviceName; };
    m_mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 14,
                                  "ArventaPcFaxSendResultR7Q");
    m_view = m_mapping ? MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 14) : nullptr;
}

TestTransferHost::~TestTransferHost() {
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_mapping)
        CloseHandle(m_mapping);
}

LRESULT TestTransferHost::SendRequest(WPARAM wParam, void* record) {
    if (beforeRequest)
        beforeRequest(RequestOperation(wParam));
    // The request lives on the worker's stack and the queue holds only its address, so this must
    // not return before `done`. There is no timeout: some thread has to pump.
    Request r{wParam, record};
    std::unique_lock g(lock);
    m_requests.push_back(&r);
    m_served.notify_all();
    // One condition variable signals both new requests and finished ones, hence the predicate.
    m_served.wait(g, [&] { return r.done; });
    return r.result;
}

void TestTransferHost::PumpMessages() {
    std::unique_lock g(lock);
    if (m_requests.empty()) {
        m_served.wait_for(g, std::chrono::milliseconds(5));
        if (m_requests.empty())
            return;
    }
    Request* r = m_requests.front();
    m_requests.pop_front();
    // The handler runs unlocked because host methods such as PostLogChanged take this mutex.
    g.unlock();
    r->result =
        transfer->HandleRequest(RequestOperation(r->wParam), RequestKey(r->wParam), r->record);
    g.lock();
    // Once the lock is released after this, the worker may return and the request is gone; it must
    // not be touched again.
    r->done = true;
    ++m_servedCount;
    m_served.notify_all();
}

bool TestTransferHost::serveUntil(const std::function<bool()>& condition) {
    using Clock = std::chrono::steady_clock;
    const auto last = Clock::now() + std::chrono::seconds(kServeAllSeconds);
    // Each served request moves `end` on, but `last` stays fixed. By default, a worker asking
    // every 50 s is served for 360 s, a silent one for 60 s.
    auto end = Clock::now() + std::chrono::seconds(kServeSeconds);
    long served = servedCount();
    while (Clock::now() < end && Clock::now() < last) {
        if (condition())
            return true;
        PumpMessages();
        if (const long now = servedCount(); now != served) {
            served = now;
            end = Clock::now() + std::chrono::seconds(kServeSeconds);
        }
    }
    return condition();
}

long TestTransferHost::servedCount() {
    std::lock_guard g(lock);
    return m_servedCount;
}

void TestTransferHost::PostLogChanged(WPARAM wParam, LPARAM lParam) {
    std::lock_guard g(lock);
    notices.emplace_back(wParam, lParam);
}

void TestTransferHost::SetCurrentJob(long key) {
    // Only key 0 is counted; tests use the counter to tell that the worker has polled the outbox
    // again.
    if (key == 0)
        ++fetches;
}

void TestTransferHost::ShowMessage(const std::string& text) {
    std::lock_guard g(lock);
    messages.push_back(text);
}

void TestTransferHost::ReportDatabaseError(int context, long number, const std::string& text) {
    std::lock_guard g(lock);
    messages.push_back("database " + std::to_string(context) + " " + std::to_string(number) + " " +
                       text);
}

void TestTransferHost::ChangeUnreadCount(int delta) {
    std::lock_guard g(lock);
    unread = std::max(0, unread + delta);
}

void TestTransferHost::ShowReceivedDocument(const std::string& viewer, const std::string& path) {
    std::lock_guard g(lock);
    shown.push_back(viewer + " " + path);
}

LOGDATETIME TestTransferHost::Now() {
    std::lock_guard g(lock);
    return m_now;
}

void TestTransferHost::setNow(const LOGDATETIME& t) {
    std::lock_guard g(lock);
    m_now = t;
}

std::chrono::milliseconds TestTransferHost::Wait(unsigned ms) {
    // The result is delivered on the waiting thread, before the shortened wait is returned: 500 ms
    // becomes 5, and 50 ms becomes 1 rather than 0.
    if (ms == 500 && transfer && transfer->IsWaitingForResult())
        deliverSendResult();
    return std::chrono::milliseconds(std::max(1u, ms / 100));
}

void TestTransferHost::deliverSendResult() {
    const int code = script.takeResult();
    if (code < -1 || !m_view)
        return;
    if (code == -1)
        return; // the device never reports this one
    BYTE record[14] = {};
    const std::uint16_t year = 2026;
    std::memcpy(record, &year, 2);
    record[2] = 12, record[3] = 18, record[4] = 10, record[5] = 30, record[6] = 5;
    record[8] = 75; // 1:15
    std::memcpy(record + 10, &script.resultPages, 2);
    record[12] = BYTE(code);
    // The record has to be in the mapping before the notice announces it.
    std::memcpy(m_view, record, 14);
    transfer->OnFaxNoticeSendResult();
}

bool storeFaxDocument(const std::filesystem::path& path, int pages, const char* text,
                      unsigned seed) {
    BYTE area[44] = {};
    // At most 43 characters are copied, so the area keeps a terminating zero.
    std::strncpy(reinterpret_cast<char*>(area), text, 43);
    std::vector<Bilevel> images;
    // Each page gets its own seed: seed 10 with three pages uses 10, 11 and 12.
    for (int p = 0; p < pages; ++p)
        images.push_back(faxLikePage(1728, 60, seed + unsigned(p)));
    return storeFaxPages(path, images, area, 200);
}

} // namespace orvia::faxengine::test
