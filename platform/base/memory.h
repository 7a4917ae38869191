// Global and local memory handles, as the suite passes blocks between modules (pictlib hands
// images around as global memory). A fixed block's handle is its address; a moveable block has
// a handle of its own that GlobalLock turns into the address, with a lock count. Local memory
// is the same heap under the other names.
#pragma once

#include "platform/base/types.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_NOCOMPACT = 0x0010;
inline constexpr UINT GMEM_NODISCARD = 0x0020;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_DISCARDABLE = 0x0100;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_MOVEABLE = 0x0002;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LMEM_MODIFY = 0x0080;
inline constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// NULL with ERROR_NOT_ENOUGH_MEMORY when the block cannot be had. A moveable block of 0 bytes
// is a handle without memory (GlobalLock gives NULL) until GlobalReAlloc gives it some.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address; a moveable block's lock count goes up.
LPVOID GlobalLock(HGLOBAL memory);
// TRUE while the block stays locked; FALSE with NO_ERROR when the count reaches 0, or with
// ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL memory);
// NULL on success (and for NULL); the handle itself, with ERROR_INVALID_HANDLE, on failure.
HGLOBAL GlobalFree(HGLOBAL memory);
// The size asked for; 0 with ERROR_INVALID_HANDLE for a handle that is not a block.
SIZE_T GlobalSize(HGLOBAL memory);
// Resizes the block (new bytes zeroed with GMEM_ZEROINIT). A fixed block grows only with
// GMEM_MOVEABLE, which may move it (the result is the new address); a moveable block keeps its
// handle and moves unless it is locked. Size 0 discards a moveable block's memory.
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
// The handle of the block at this address (from GlobalLock).
HGLOBAL GlobalHandle(LPCVOID address);

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
LPVOID LocalLock(HLOCAL memory);
BOOL LocalUnlock(HLOCAL memory);
HLOCAL LocalFree(HLOCAL memory);
SIZE_T LocalSize(HLOCAL memory);
HLOCAL LocalReAlloc(HLOCAL memory, SIZE_T bytes, UINT flags);
HLOCAL LocalHandle(LPCVOID address);
