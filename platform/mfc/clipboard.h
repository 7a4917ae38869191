// The clipboard of the window layer's programs: text and packed DIBs in and out as global-memory
// blocks, on the clipboard of Qt's application (in-process under the offscreen platform).
#pragma once

#include "platform/base/types.h"
#include "platform/window/window.h"

inline constexpr UINT CF_TEXT = 1;         // UTF-8 here, the "ANSI" code page
inline constexpr UINT CF_UNICODETEXT = 13; // UTF-16, NUL-terminated
inline constexpr UINT CF_DIB = 8;          // a packed DIB; on the desktop's clipboard as image/bmp

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// The clipboard's block of that format, owned by the clipboard: valid until it is closed.
HANDLE GetClipboardData(UINT format);
// The clipboard takes the block (GlobalAlloc) and frees it.
HANDLE SetClipboardData(UINT format, HANDLE data);
