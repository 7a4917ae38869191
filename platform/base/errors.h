// Win32 error codes and the thread's last error.
#pragma once

#include "platform/base/types.h"

// The codes are signed LONG while GetLastError and errorFromErrno return the unsigned DWORD. All
// the values are positive, so they convert unchanged, but an expression that mixes the two types
// may need a DWORD cast.
inline constexpr LONG ERROR_SUCCESS = 0;
// The same value as ERROR_SUCCESS, so a test against either name gives the same answer.
inline constexpr LONG NO_ERROR = 0;
inline constexpr LONG ERROR_INVALID_FUNCTION = 1;
// What errorFromErrno gives for ENOENT. ERROR_PATH_NOT_FOUND is its answer for ENOTDIR, where a
// part of the path that should be a folder isn't one.
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
// The code for ENOMEM; ERROR_OUTOFMEMORY is a separate value that errorFromErrno doesn't produce.
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_BAD_FORMAT = 11;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_OUTOFMEMORY = 14;
// MoveFileEx answers with this when a rename would cross file systems and copying isn't allowed or
// the source is a folder.
inline constexpr LONG ERROR_NOT_SAME_DEVICE = 17;
inline constexpr LONG ERROR_NO_MORE_FILES = 18;
inline constexpr LONG ERROR_BAD_LENGTH = 24;
inline constexpr LONG ERROR_WRITE_FAULT = 29;
inline constexpr LONG ERROR_READ_FAULT = 30;
// The catch-all of errorFromErrno: an errno value without a case of its own ends up here.
inline constexpr LONG ERROR_GEN_FAILURE = 31;
// Comes from EBUSY, and also from a copy whose source and target are the same file.
inline constexpr LONG ERROR_SHARING_VIOLATION = 32;
inline constexpr LONG ERROR_HANDLE_EOF = 38;
inline constexpr LONG ERROR_NOT_SUPPORTED = 50;
// Differs from ERROR_ALREADY_EXISTS (183): CopyFile reports 80 for a target it may not overwrite,
// while CreateDirectory and MoveFileEx's own target check report 183. Callers that handle both
// kinds of operation have to test for both.
inline constexpr LONG ERROR_FILE_EXISTS = 80;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BROKEN_PIPE = 109;
// GetTempFileName uses this when the finished name and its terminator don't fit in MAX_PATH bytes.
inline constexpr LONG ERROR_BUFFER_OVERFLOW = 111;
inline constexpr LONG ERROR_DISK_FULL = 112;
inline constexpr LONG ERROR_BAD_DRIVER_LEVEL = 119;
inline constexpr LONG ERROR_SEM_TIMEOUT = 121;
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_INVALID_NAME = 123;
inline constexpr LONG ERROR_MOD_NOT_FOUND = 126;
inline constexpr LONG ERROR_PROC_NOT_FOUND = 127;
inline constexpr LONG ERROR_NEGATIVE_SEEK = 131;
inline constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
inline constexpr LONG ERROR_NOT_LOCKED = 158;
inline constexpr LONG ERROR_BAD_PATHNAME = 161;
inline constexpr LONG ERROR_ALREADY_EXISTS = 183;
inline constexpr LONG ERROR_BAD_EXE_FORMAT = 193;
inline constexpr LONG ERROR_ENVVAR_NOT_FOUND = 203;
inline constexpr LONG ERROR_BAD_PIPE = 230;
inline constexpr LONG ERROR_PIPE_BUSY = 231;
inline constexpr LONG ERROR_NO_DATA = 232;
inline constexpr LONG ERROR_PIPE_NOT_CONNECTED = 233;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG WAIT_TIMEOUT_ERROR = 258; // the error code; WAIT_TIMEOUT is the wait result
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_DIRECTORY = 267;
inline constexpr LONG ERROR_NOT_OWNER = 288;
inline constexpr LONG ERROR_TOO_MANY_POSTS = 298;
inline constexpr LONG ERROR_PARTIAL_COPY = 299;
inline constexpr LONG ERROR_PIPE_CONNECTED = 535;
inline constexpr LONG ERROR_PIPE_LISTENING = 536;
// The list isn't strictly in numerical order (487 follows 536, and 1797 follows 1801), so look for
// an existing value in the whole list before adding one.
inline constexpr LONG ERROR_INVALID_ADDRESS = 487;
inline constexpr LONG ERROR_OPERATION_ABORTED = 995;
inline constexpr LONG ERROR_IO_INCOMPLETE = 996;
inline constexpr LONG ERROR_IO_PENDING = 997;
inline constexpr LONG ERROR_NOACCESS = 998;
inline constexpr LONG ERROR_INVALID_FLAGS = 1004;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_BADKEY = 1010;
inline constexpr LONG ERROR_CANTOPEN = 1011;
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018;
inline constexpr LONG ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr LONG ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr LONG ERROR_DLL_INIT_FAILED = 1114;
inline constexpr LONG ERROR_DEVICE_NOT_CONNECTED = 1167;
inline constexpr LONG ERROR_NOT_FOUND = 1168;
inline constexpr LONG ERROR_CANCELLED = 1223;
inline constexpr LONG ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr LONG ERROR_INVALID_MENU_HANDLE = 1401;
inline constexpr LONG ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr LONG ERROR_CLASS_DOES_NOT_EXIST = 1411;
// The code for ETIMEDOUT. ERROR_SEM_TIMEOUT (121) and WAIT_TIMEOUT_ERROR (258) are different
// values, so a test for one doesn't catch the others.
inline constexpr LONG ERROR_TIMEOUT = 1460;
inline constexpr LONG ERROR_INVALID_PRINTER_NAME = 1801;
inline constexpr LONG ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
inline constexpr LONG ERROR_INVALID_PRINTER_STATE = 1906;

DWORD GetLastError();
void SetLastError(DWORD error);

namespace orvia::base {
// The Win32 error that best describes a POSIX errno value.
DWORD errorFromErrno(int err);
} // namespace orvia::base
