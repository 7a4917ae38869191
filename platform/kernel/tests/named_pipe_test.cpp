// Named pipes: message and byte modes, instances and busy clients, transactions, peeking,
// disconnects, the peer from the kernel, and a connect completed through an event.
#include "child_process.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/named_pipe.h"
#include "platform/kernel/sync_objects.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace orvia::kernel;
using namespace orvia::kernel::testing;

namespace {

// Tests both ends of named pipes, with clients in the helper process, in threads or on the same
// thread as the server end. messagePipe creates the usual server end, writeText and readAll move
// single messages, and serveEcho plays a server that answers until its client goes away. An
// instance passes through a fixed cycle: a client opens it, data flows, the client closes, and the
// server disconnects before the next client can get in. Server threads are joined before the pipe
// is closed or their results are read.
constexpr const char* kService = "\\\\.\\pipe\\ArventaStartLMService";
// The read mode given here applies to the server end only; a client starts in byte mode and must
// switch by itself.
constexpr DWORD kMessagePipe = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT;

// The single instance allowed by default lets a test make the pipe busy with one client. The 2000
// is the pipe's default time-out in milliseconds.
HANDLE messagePipe(const char* name, DWORD instances = 1) {
    return CreateNamedPipe(name, PIPE_ACCESS_DUPLEX, kMessagePipe, instances, 0, 0, 2000, nullptr);
}

// Makes one read of at most `size` bytes. ERROR_MORE_DATA counts as success and gives the first
// part of the message; other failures come back as text with the error number, so a failed
// comparison shows the cause.
std::string readAll(HANDLE h, DWORD size) {
    std::string data(size, '\0');
    DWORD read = 0;
    if (!ReadFile(h, data.data(), size, &read, nullptr) &&
        GetLastError() != DWORD(ERROR_MORE_DATA)) {
        return "<error " + std::to_string(GetLastError()) + ">";
    }
    data.resize(read);
    return data;
}

bool writeText(HANDLE h, const std::string& text) {
    DWORD written = 0;
    // A short write counts as a failure too.
    return WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size();
}

// Serves `clients` clients one after another on one instance: answers each message with
// "re:" + message until the client goes, as the service's pipe server does.
void serveEcho(HANDLE pipe, int clients, std::vector<DWORD>* clientPids = nullptr) {
    for (int c = 0; c < clients; ++c) {
        // A client may open the pipe before this call. It then returns FALSE with
        // ERROR_PIPE_CONNECTED, which is as good as a connection.
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != DWORD(ERROR_PIPE_CONNECTED)) {
            ADD_FAILURE() << "connect failed: " << GetLastError();
            return;
        }
        ULONG pid = 0;
        // The pid is taken while the client is connected, and only when the caller passed a list.
        if (clientPids && GetNamedPipeClientProcessId(pipe, &pid)) {
            clientPids->push_back(pid);
        }
        for (;;) {
            char buffer[256];
            DWORD read = 0;
            if (!ReadFile(pipe, buffer, sizeof buffer, &read, nullptr)) {
                break; // the client went away
            }
            std::string answer = "re:" + std::string(buffer, read);
            writeText(pipe, answer);
        }
        // The instance stays tied to the departed client until this call, so the next round could
        // not accept anyone without it.
        DisconnectNamedPipe(pipe);
    }
}

} // namespace

TEST(NamedPipe, ClientProcessesAreServedInTurnAndIdentified) {
    HANDLE pipe = messagePipe(kService);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    // Filled by the server thread and read only after the join, so it needs no lock.
    std::vector<DWORD> pids;
    // Three connections must really come, two from the first helper and one from the second; with
    // fewer, the join below would not return.
    std::thread server([&] { serveEcho(pipe, 3, &pids); });
    pid_t a = startChild({"pipe-call", kService, "Printer One", "Printer Two"});
    // Waiting here before the second helper starts fixes the order of the pids.
    EXPECT_EQ(waitChild(a), 0);
    pid_t b = startChild({"pipe-call", kService, "Printer Three"});
    EXPECT_EQ(waitChild(b), 0);
    server.join();
    // The first child connects once per call.
    ASSERT_EQ(pids.size(), 3u);
    EXPECT_EQ(pids[0], DWORD(a));
    EXPECT_EQ(pids[1], DWORD(a));
    EXPECT_EQ(pids[2], DWORD(b));
    CloseHandle(pipe);
}

TEST(NamedPipe, MessagesKeepTheirBoundariesAndOrder) {
    HANDLE pipe = messagePipe("\\\\.\\pipe\\order");
    HANDLE client = CreateFile("\\\\.\\pipe\\order", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    // The client is already connected, so FALSE with ERROR_PIPE_CONNECTED is the expected result.
    EXPECT_FALSE(ConnectNamedPipe(pipe, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PIPE_CONNECTED));
    for (const char* text : {"one", "", "three"}) {
        EXPECT_TRUE(writeText(client, text));
    }
    EXPECT_EQ(readAll(pipe, 100), "one");
    // The empty message is delivered as a read of zero bytes and is not skipped.
    EXPECT_EQ(readAll(pipe, 100), "");
    // A small buffer gets a message in pieces, each but the last with ERROR_MORE_DATA.
    char piece[2];
    DWORD read = 0;
    EXPECT_FALSE(ReadFile(pipe, piece, 2, &read, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(std::string(piece, read), "th");
    EXPECT_FALSE(ReadFile(pipe, piece, 2, &read, nullptr));
    EXPECT_EQ(std::string(piece, read), "re");
    // The five bytes of "three" come as 2 + 2 + 1; only the read that reaches the end of the
    // message succeeds.
    EXPECT_TRUE(ReadFile(pipe, piece, 2, &read, nullptr));
    EXPECT_EQ(std::string(piece, read), "e");

    DWORD pid = 0, uid = 1;
    EXPECT_TRUE(GetNamedPipePeerCredentials(client, &pid, &uid));
    // Both ends belong to this process, so the peer's pid is our own.
    EXPECT_EQ(pid, DWORD(getpid()));
    EXPECT_EQ(uid, DWORD(getuid()));
    ULONG serverPid = 0;
    EXPECT_TRUE(GetNamedPipeServerProcessId(client, &serverPid));
    EXPECT_EQ(serverPid, ULONG(getpid()));
    CloseHandle(client);
    CloseHandle(pipe);
}

TEST(NamedPipe, ClientReadsBytesUntilItAsksForMessages) {
    HANDLE pipe = messagePipe("\\\\.\\pipe\\modes");
    HANDLE client = CreateFile("\\\\.\\pipe\\modes", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(writeText(pipe, "ab"));
    EXPECT_TRUE(writeText(pipe, "cd"));
    EXPECT_TRUE(writeText(pipe, "ef"));
    DWORD total = 0, left = 0;
    char peeked[8];
    DWORD got = 0;
    // Peeking takes nothing out, so it can be repeated until all six bytes have arrived.
    for (int i = 0; i < 100 && total < 6; ++i) {
        EXPECT_TRUE(PeekNamedPipe(client, peeked, sizeof peeked, &got, &total, &left));
    }
    EXPECT_EQ(total, 6u);
    EXPECT_EQ(std::string(peeked, got), "ab"); // a peek stops at the message's end
    // Counts what is left of the peeked message, not of the pipe: "ab" was seen whole, although
    // four more bytes are waiting.
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(readAll(client, 3), "abc"); // byte mode runs across messages
    DWORD mode = PIPE_READMODE_MESSAGE;
    EXPECT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
    // The byte read took "ab" and the "c" of "cd". After the switch the remaining "d" still ends
    // at its own message boundary and does not run into "ef".
    EXPECT_EQ(readAll(client, 8), "d");
    EXPECT_EQ(readAll(client, 8), "ef");
    CloseHandle(client);
    CloseHandle(pipe);
}

TEST(NamedPipe, BytePipeCarriesAStream) {
    // Inbound means that data flows from client to server only, which the refused write at the end
    // checks.
    HANDLE pipe = CreateNamedPipe("\\\\.\\pipe\\bytes", PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 0,
                                  0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    HANDLE client =
        CreateFile("\\\\.\\pipe\\bytes", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string big(300000, 'x');
    // A different last byte shows whether the end of the stream arrived, and in its place.
    big[299999] = 'y';
    // The writer needs its own thread because a write larger than the pipe can hold waits until
    // the reader makes room.
    std::thread writer([&] { EXPECT_TRUE(writeText(client, big)); });
    std::string received;
    while (received.size() < big.size()) {
        std::string part = readAll(pipe, 70000);
        // The data consists of x and y only, so a leading '<' can only be the error text from
        // readAll.
        if (part.empty() || part[0] == '<') {
            // Records the failure and leaves the loop instead of returning, because the writer
            // thread must still be joined before it is destroyed.
            ADD_FAILURE() << "read gave " << part;
            break;
        }
        received += part;
    }
    writer.join();
    EXPECT_EQ(received, big);
    DWORD mode = PIPE_READMODE_MESSAGE;
    // Messages cannot be read from a pipe that was created with the byte type.
    EXPECT_FALSE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
    EXPECT_FALSE(writeText(pipe, "inbound only"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(client);
    CloseHandle(pipe);
}

TEST(NamedPipe, BusyInstanceMakesClientsWait) {
    const char* name = "\\\\.\\pipe\\single";
    HANDLE pipe = messagePipe(name);
    EXPECT_EQ(messagePipe(name), INVALID_HANDLE_VALUE); // one instance only
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PIPE_BUSY));
    HANDLE first =
        CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // The only instance belongs to the first client from the moment it was opened, even though the
    // server never called ConnectNamedPipe.
    EXPECT_EQ(CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PIPE_BUSY));

    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(WaitNamedPipe(name, 100));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SEM_TIMEOUT));
    EXPECT_GE(GetTickCount64() - start, 100u);

    // Atomic because the waiter thread sets it.
    std::atomic<bool> waited{false};
    std::thread waiter([&] { waited = WaitNamedPipe(name, NMPWAIT_WAIT_FOREVER); });
    CloseHandle(first);
    // Closing the client is not enough to free the instance; the server's disconnect lets the
    // waiter and then the second client through.
    DisconnectNamedPipe(pipe);
    waiter.join();
    EXPECT_TRUE(waited);
    HANDLE second =
        CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
    CloseHandle(pipe);
    EXPECT_FALSE(WaitNamedPipe(name, 100));
    // With no instance left the wait reports a missing name, not a time-out.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(NamedPipe, InstancesServeClientsAtTheSameTime) {
    const char* name = "\\\\.\\pipe\\pair";
    HANDLE one = messagePipe(name, 2);
    // The second creation succeeds because both calls allow two instances.
    HANDLE two = messagePipe(name, 2);
    ASSERT_NE(two, INVALID_HANDLE_VALUE);
    HANDLE a =
        CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE b =
        CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(writeText(b, "to two"));
    EXPECT_TRUE(writeText(a, "to one"));
    // Clients get the instances in the order these were created. The reads run in the opposite
    // order to the writes, so neither connection waits for the other.
    EXPECT_EQ(readAll(one, 32), "to one");
    EXPECT_EQ(readAll(two, 32), "to two");
    for (HANDLE h : {a, b, one, two}) {
        CloseHandle(h);
    }
}

TEST(NamedPipe, TransactAndBrokenPipe) {
    const char* name = "\\\\.\\pipe\\transact";
    HANDLE pipe = messagePipe(name);
    std::thread server([&] { serveEcho(pipe, 1); });
    HANDLE client =
        CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    char answer[16];
    DWORD read = 0;
    char request[] = "status";
    // The length 6 leaves out the terminating zero of "status".
    EXPECT_FALSE(TransactNamedPipe(client, request, 6, answer, sizeof answer, &read, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_PIPE)); // still in byte read mode
    DWORD mode = PIPE_READMODE_MESSAGE;
    ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
    EXPECT_TRUE(TransactNamedPipe(client, request, 6, answer, sizeof answer, &read, nullptr));
    EXPECT_EQ(std::string(answer, read), "re:status");
    // The answer "re:status" has nine bytes and the buffer takes four, so "re:s" is returned and
    // the other five wait for the next read.
    EXPECT_FALSE(TransactNamedPipe(client, request, 6, answer, 4, &read, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(std::string(answer, read), "re:s");
    EXPECT_EQ(readAll(client, 16), "tatus");
    // Closing the client ends the read loop in serveEcho, so the join can return.
    CloseHandle(client);
    server.join();

    // The server side sees the client's departure as a broken pipe; after a disconnect it
    // is listening again.
    HANDLE again =
        CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    CloseHandle(again);
    char buffer[4];
    EXPECT_FALSE(ReadFile(pipe, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BROKEN_PIPE));
    // Writing to a departed client gives ERROR_NO_DATA, where reading gave ERROR_BROKEN_PIPE.
    EXPECT_FALSE(writeText(pipe, "gone"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_DATA));
    DisconnectNamedPipe(pipe);
    EXPECT_FALSE(ReadFile(pipe, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PIPE_LISTENING));
    CloseHandle(pipe);
}

TEST(NamedPipe, OverlappedConnectSignalsItsEvent) {
    const char* name = "\\\\.\\pipe\\overlapped";
    HANDLE pipe = CreateNamedPipe(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, kMessagePipe, 1,
                                  0, 0, 2000, nullptr);
    // The event starts signaled on purpose: the time-out seen below proves that ConnectNamedPipe
    // reset it.
    HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    // No client is there yet, so the call returns at once with ERROR_IO_PENDING, and `overlapped`
    // must stay alive until the event is set.
    EXPECT_FALSE(ConnectNamedPipe(pipe, &overlapped));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    HANDLE client =
        CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    // Opening the client completes the pending connect, which sets the event.
    EXPECT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(overlapped.Internal, 0u);
    EXPECT_TRUE(writeText(client, "name"));
    EXPECT_EQ(readAll(pipe, 256), "name");
    CloseHandle(client);
    CloseHandle(pipe);
    CloseHandle(event);
}

TEST(NamedPipe, BadNamesAndModesAreRefused) {
    EXPECT_EQ(CreateFile("\\\\.\\pipe\\nobody", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CreateNamedPipe("\\\\.\\pipe\\", PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    // Reading by message needs a pipe of the message type, so this pair of flags is refused.
    EXPECT_EQ(CreateNamedPipe("\\\\.\\pipe\\x", PIPE_ACCESS_DUPLEX,
                              PIPE_TYPE_BYTE | PIPE_READMODE_MESSAGE, 1, 0, 0, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // At least one instance must be allowed.
    EXPECT_EQ(CreateNamedPipe("\\\\.\\pipe\\x", PIPE_ACCESS_DUPLEX, 0, 0, 0, 0, 0, nullptr),
              INVALID_HANDLE_VALUE);
    HANDLE first =
        CreateNamedPipe("\\\\.\\pipe\\first", PIPE_ACCESS_DUPLEX, 0, 2, 0, 0, 0, nullptr);
    // Two instances are allowed and only one exists, so it is the first-instance flag alone that
    // makes this fail, with access denied rather than a busy pipe.
    EXPECT_EQ(CreateNamedPipe("\\\\.\\pipe\\first",
                              PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE, 0, 2, 0, 0, 0,
                              nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(first);
}
