// Named pipes: a server process creates instances of "\\.\pipe\name"; each instance serves
// one client at a time over a Unix seqpacket socket under <sysroot>/run/pipe. Message pipes
// keep each write as one message; byte pipes deliver a stream. All instances of a name live
// in the process that created the first one. Clients connect with CreateFile; both ends know the
// other's process from the kernel (SO_PEERCRED), and processes of another user are refused.
//
// I/O is synchronous (see stream_object.h for OVERLAPPED). ConnectNamedPipe also takes an
// OVERLAPPED with an event: it then returns FALSE with ERROR_IO_PENDING, and when a client connects
// sets Internal to 0 and signals the event (Internal stays STATUS_PENDING, 0x103, until then).
#pragma once

#include "platform/base/files.h"
#include "platform/base/types.h"

inline constexpr DWORD PIPE_ACCESS_INBOUND = 0x00000001;
inline constexpr DWORD PIPE_ACCESS_OUTBOUND = 0x00000002;
inline constexpr DWORD PIPE_ACCESS_DUPLEX = 0x00000003;
inline constexpr DWORD FILE_FLAG_FIRST_PIPE_INSTANCE = 0x00080000;
inline constexpr DWORD PIPE_TYPE_BYTE = 0x00000000;
inline constexpr DWORD PIPE_TYPE_MESSAGE = 0x00000004;
inline constexpr DWORD PIPE_READMODE_BYTE = 0x00000000;
inline constexpr DWORD PIPE_READMODE_MESSAGE = 0x00000002;
inline constexpr DWORD PIPE_WAIT = 0x00000000;
inline constexpr DWORD PIPE_NOWAIT = 0x00000001;
inline constexpr DWORD PIPE_UNLIMITED_INSTANCES = 255;
inline constexpr DWORD NMPWAIT_USE_DEFAULT_WAIT = 0x00000000;
inline constexpr DWORD NMPWAIT_NOWAIT = 0x00000001;
inline constexpr DWORD NMPWAIT_WAIT_FOREVER = 0xFFFFFFFF;

// One more instance of the pipe (INVALID_HANDLE_VALUE on failure): ERROR_PIPE_BUSY when
// all `maxInstances` exist, ERROR_ACCESS_DENIED when another process serves the name or
// FILE_FLAG_FIRST_PIPE_INSTANCE finds it served. PIPE_NOWAIT is not offered.
HANDLE CreateNamedPipe(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances,
                       DWORD outBufferSize, DWORD inBufferSize, DWORD defaultTimeOut,
                       LPSECURITY_ATTRIBUTES attributes);
// Waits for a client on this instance. FALSE with ERROR_PIPE_CONNECTED when one connected
// between CreateNamedPipe (or the last disconnect) and this call.
BOOL ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped);
// Drops the client; unread data is lost; the instance can connect the next client.
BOOL DisconnectNamedPipe(HANDLE pipe);
// Waits until an instance of the pipe is free: ERROR_FILE_NOT_FOUND when no pipe of that
// name exists, ERROR_SEM_TIMEOUT when none became free in time.
BOOL WaitNamedPipe(LPCSTR name, DWORD timeOut);
// Only the read mode (PIPE_READMODE_*) can change; the other arguments must be null.
BOOL SetNamedPipeHandleState(HANDLE pipe, LPDWORD mode, LPDWORD maxCollectionCount,
                             LPDWORD collectDataTimeout);
// Writes one message and reads the answer, on a message pipe in message read mode with no
// unread data (ERROR_BAD_PIPE, ERROR_PIPE_BUSY otherwise).
BOOL TransactNamedPipe(HANDLE pipe, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                       DWORD outBufferSize, LPDWORD bytesRead, LPOVERLAPPED overlapped);
// Connect (waiting for a free instance up to `timeOut`), transact one message, close.
BOOL CallNamedPipe(LPCSTR name, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                   DWORD outBufferSize, LPDWORD bytesRead, DWORD timeOut);
// Looks at waiting data without taking it. Any out pointer may be null.
BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead,
                   LPDWORD totalBytesAvail, LPDWORD bytesLeftThisMessage);
BOOL GetNamedPipeClientProcessId(HANDLE pipe, ULONG* clientProcessId);
BOOL GetNamedPipeServerProcessId(HANDLE pipe, ULONG* serverProcessId);

namespace orvia::kernel {

// The client side of CreateFile for "\\.\pipe\name": ERROR_FILE_NOT_FOUND when no such
// pipe exists, ERROR_PIPE_BUSY when every instance has a client. The handle reads in byte
// mode until SetNamedPipeHandleState says otherwise.
HANDLE openPipeClient(const char* name, DWORD desiredAccess);

// The process and user at the other end of a connected pipe handle (either side).
BOOL GetNamedPipePeerCredentials(HANDLE pipe, DWORD* processId, DWORD* userId);

} // namespace orvia::kernel
