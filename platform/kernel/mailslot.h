// Mailslots: one reader (the process that created the mailslot) receives whole messages
// written by any number of clients, in the order they were written. A Unix datagram socket
// under <sysroot>/run/mailslot carries them; the kernel tells the reader who sent each one.
// Clients open "\\.\mailslot\name" with CreateFile and write to it with WriteFile; the
// mailslot's own handle is read with ReadFile.
#pragma once

#include "platform/base/types.h"

inline constexpr DWORD MAILSLOT_WAIT_FOREVER = 0xFFFFFFFF;
inline constexpr DWORD MAILSLOT_NO_MESSAGE = 0xFFFFFFFF;

// `maxMessageSize` 0 takes messages of any size; larger messages are dropped. Reads wait up
// to `readTimeout` ms (0: never, MAILSLOT_WAIT_FOREVER) and then fail with
// ERROR_SEM_TIMEOUT. A name that a live mailslot holds fails with ERROR_ALREADY_EXISTS.
HANDLE CreateMailslot(LPCSTR name, DWORD maxMessageSize, DWORD readTimeout,
                      LPSECURITY_ATTRIBUTES attributes);
// Any out pointer may be null. `nextSize` is MAILSLOT_NO_MESSAGE when none is waiting.
BOOL GetMailslotInfo(HANDLE mailslot, LPDWORD maxMessageSize, LPDWORD nextSize,
                     LPDWORD messageCount, LPDWORD readTimeout);
BOOL SetMailslotInfo(HANDLE mailslot, DWORD readTimeout);

namespace orvia::kernel {

// The client side: a handle to write messages to an existing mailslot (ERROR_FILE_NOT_FOUND
// when no process has it).
HANDLE openMailslotClient(const char* name);

// The sender of the message that the last successful read on this mailslot returned.
BOOL GetMailslotSender(HANDLE mailslot, DWORD* processId, DWORD* userId);

} // namespace orvia::kernel
