// File mappings backed by the page file (INVALID_HANDLE_VALUE): shared memory that every
// process of the sysroot and user can map by name. A view keeps its mapping alive after the
// mapping's handle is closed, as on Windows.
#pragma once

#include "platform/base/types.h"

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD PAGE_WRITECOPY = 0x08;
inline constexpr DWORD SEC_COMMIT = 0x08000000;
inline constexpr DWORD FILE_MAP_COPY = 0x0001;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Only page-file backed mappings: `file` must be INVALID_HANDLE_VALUE (a file handle fails
// with ERROR_INVALID_HANDLE). A new mapping needs a nonzero size; an existing named one
// keeps its size and sets ERROR_ALREADY_EXISTS.
HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                         DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// The offset must be a multiple of the page size; 0 bytes maps to the end of the mapping.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T numberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID baseAddress);
BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T numberOfBytesToFlush);

namespace orvia::kernel {
// The length of the view that starts at `baseAddress` (what VirtualQuery's RegionSize tells a
// reader of a mapping whose layout it must check), or 0 when no view starts there.
SIZE_T mappedViewSize(LPCVOID baseAddress);
} // namespace orvia::kernel
