// Mailslots: message order and boundaries, the sender from the kernel, the info queries,
// read time-outs and names.
#include "child_process.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/mailslot.h"
#include "platform/kernel/sync_objects.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace orvia::kernel;
using namespace orvia::kernel::testing;

namespace {

// Tests mailslots with the reading end in this process and the writing end either in the helper
// process or in a second handle here. Messages are sent with WriteFile and taken with ReadFile,
// directly or through readMessage, which asks for the size first. Delivery may lag behind the
// write, so the tests poll the message count or give the slot a read time-out before they expect a
// message. The slots have different names, and each test closes its own at the end.
constexpr const char* kSlot = "\\\\.\\mailslot\\Arventa\\tvk\\dicf\\DICFOLMTOLPDMAILSLOT";

std::string readMessage(HANDLE slot) {
    DWORD next = 0;
    EXPECT_TRUE(GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr));
    if (next == MAILSLOT_NO_MESSAGE) {
        return "<none>";
    }
    std::string message(next, '\0');
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(slot, message.data(), next, &read, nullptr));
    // Cuts the text to what was really read, so a short read shows up in the comparison.
    message.resize(read);
    return message;
}

} // namespace

TEST(Mailslot, DeliversMessagesInOrderAndNamesTheSender) {
    HANDLE slot = CreateMailslot(kSlot, 0, MAILSLOT_WAIT_FOREVER, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    pid_t child = startChild({"mailslot-send", kSlot, "first", "", "third message"});
    ASSERT_EQ(waitChild(child), 0);

    // The maximum starts at 1 because 0 is the expected answer; a query that wrote nothing would
    // be noticed.
    DWORD maxSize = 1, next = 0, count = 0, timeout = 0;
    ASSERT_TRUE(GetMailslotInfo(slot, &maxSize, &next, &count, &timeout));
    // Polls up to 100 times with 10 ms between, about a second in all.
    for (int i = 0; i < 100 && count < 3; ++i) { // the receiver thread may still be busy
        Sleep(10);
        GetMailslotInfo(slot, &maxSize, &next, &count, &timeout);
    }
    EXPECT_EQ(maxSize, 0u);
    EXPECT_EQ(count, 3u);
    // The size belongs to the oldest message, "first", and not to the last one sent.
    EXPECT_EQ(next, 5u);
    EXPECT_EQ(timeout, MAILSLOT_WAIT_FOREVER);

    EXPECT_EQ(readMessage(slot), "first");
    DWORD pid = 0, uid = 1;
    // Asked after the read, this names the sender of the message just taken, even though that
    // process has already ended.
    EXPECT_TRUE(GetMailslotSender(slot, &pid, &uid));
    EXPECT_EQ(pid, DWORD(child));
    EXPECT_EQ(uid, DWORD(getuid()));
    EXPECT_EQ(readMessage(slot), "");
    EXPECT_EQ(readMessage(slot), "third message");
    EXPECT_EQ(readMessage(slot), "<none>");
    CloseHandle(slot);
}

TEST(Mailslot, HoldsMoreMessagesThanTheSocketQueue) {
    HANDLE slot = CreateMailslot("\\\\.\\mailslot\\many", 0, 5000, nullptr);
    HANDLE client = CreateFile("\\\\.\\MAILSLOT\\Many", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr); // names ignore case
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    // All 300 messages are written before the first is read, on the same thread. A write that
    // waited for the reader would therefore hang the test.
    for (int i = 0; i < 300; ++i) {
        std::string text = std::to_string(i);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(client, text.data(), DWORD(text.size()), &written, nullptr)) << i;
        EXPECT_EQ(written, text.size());
    }
    for (int i = 0; i < 300; ++i) {
        char buffer[16];
        DWORD read = 0;
        // The slot's 5000 ms time-out turns a lost message into a failed read instead of an
        // endless wait.
        ASSERT_TRUE(ReadFile(slot, buffer, sizeof buffer, &read, nullptr));
        EXPECT_EQ(std::string(buffer, read), std::to_string(i));
    }
    CloseHandle(client);
    CloseHandle(slot);
}

TEST(Mailslot, ReadTimesOutAndSmallBufferKeepsTheMessage) {
    HANDLE slot = CreateMailslot("\\\\.\\mailslot\\timed", 0, 0, nullptr);
    char buffer[4];
    // Starts at 7 so that the check for 0 proves the failed read cleared it.
    DWORD read = 7;
    EXPECT_FALSE(ReadFile(slot, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SEM_TIMEOUT));
    EXPECT_EQ(read, 0u);

    // Replaces the time-out of 0, which made the first read fail at once, on the open slot.
    EXPECT_TRUE(SetMailslotInfo(slot, 100));
    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(ReadFile(slot, buffer, sizeof buffer, &read, nullptr));
    ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_GE(elapsed, 100u);
    // The upper bound is generous so that a loaded machine does not fail the test.
    EXPECT_LT(elapsed, 5000u);

    HANDLE client = CreateFile("\\\\.\\mailslot\\timed", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(client, "too long", 8, &written, nullptr));
    // A longer time-out leaves room for delivery, so that the next failure comes from the buffer
    // size and not from the clock.
    EXPECT_TRUE(SetMailslotInfo(slot, 5000));
    // Eight bytes do not fit into four. The message must stay queued whole, since the next read
    // with 16 bytes expects all of "too long".
    EXPECT_FALSE(ReadFile(slot, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    char larger[16];
    EXPECT_TRUE(ReadFile(slot, larger, sizeof larger, &read, nullptr));
    EXPECT_EQ(std::string(larger, read), "too long");
    CloseHandle(client);
    CloseHandle(slot);
}

TEST(Mailslot, DropsMessagesLargerThanItsMaximum) {
    HANDLE slot = CreateMailslot("\\\\.\\mailslot\\small", 4, 2000, nullptr);
    HANDLE client = CreateFile("\\\\.\\mailslot\\small", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    // The sender is not told: writing five bytes to a slot with a maximum of four succeeds, and
    // the message is dropped.
    EXPECT_TRUE(WriteFile(client, "12345", 5, &written, nullptr));
    EXPECT_TRUE(WriteFile(client, "1234", 4, &written, nullptr));
    char buffer[8];
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(slot, buffer, sizeof buffer, &read, nullptr));
    // The first message read is the four-byte one, so the limit itself is allowed and the longer
    // message was neither queued nor cut.
    EXPECT_EQ(std::string(buffer, read), "1234");
    CloseHandle(client);
    CloseHandle(slot);
}

TEST(Mailslot, NamesAreOwnedOnceAndFreedOnClose) {
    const char* name = "\\\\.\\mailslot\\once";
    HANDLE slot = CreateMailslot(name, 0, 0, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateMailslot(name, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    HANDLE client =
        CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD read = 0;
    // Asking for GENERIC_READ when opening the client does not make it readable.
    EXPECT_FALSE(ReadFile(client, nullptr, 0, &read, nullptr)); // a client only writes
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(slot);
    DWORD written = 0;
    // The client handle is still open, but its slot has been closed, so the write has nowhere to
    // go.
    EXPECT_FALSE(WriteFile(client, "late", 4, &written, nullptr));
    CloseHandle(client);
    EXPECT_EQ(CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    slot = CreateMailslot(name, 0, 0, nullptr);
    EXPECT_NE(slot, INVALID_HANDLE_VALUE);
    CloseHandle(slot);
    EXPECT_EQ(CreateMailslot("\\\\.\\mailslot\\", 0, 0, nullptr), INVALID_HANDLE_VALUE);
    // Only the local machine, written as a dot, is accepted as the server part of the name.
    EXPECT_EQ(CreateMailslot("\\\\server\\mailslot\\x", 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
}

TEST(Mailslot, OverlappedCallsCompleteAtOnceAndSignalTheirEvent) {
    HANDLE slot = CreateMailslot("\\\\.\\mailslot\\overlapped", 0, 1000, nullptr);
    HANDLE client = CreateFile("\\\\.\\mailslot\\overlapped", GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    // Manual reset keeps the event signaled after a successful wait, so it shows the state the
    // call left.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(client, "queued", 6, &written, &overlapped));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(overlapped.InternalHigh, 6u);
    // Without this reset the signal left by the write would satisfy the check after the read.
    ResetEvent(event);
    char buffer[16];
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(slot, buffer, sizeof buffer, &read, &overlapped));
    EXPECT_EQ(std::string(buffer, read), "queued");
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // Internal holds the status, 0 for success, as InternalHigh above holds the number of bytes
    // moved.
    EXPECT_EQ(overlapped.Internal, 0u);
    for (HANDLE h : {event, client, slot}) {
        CloseHandle(h);
    }
}
