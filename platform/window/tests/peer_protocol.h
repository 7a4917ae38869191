// Messages between the cross-process tests and their helper program.
#pragma once

#include "platform/window/message_ids.h"

namespace orvia::window::peer {
inline constexpr const char* kClass = "OrviaPeerTest";
inline constexpr UINT kArithmetic = WM_USER + 1;     // returns wParam * 2 + lParam
inline constexpr UINT kInline = WM_USER + 2;         // reverses its data area, returns its size
inline constexpr UINT kHang = WM_USER + 3;           // sleeps wParam ms
inline constexpr UINT kRecord = WM_USER + 4;         // records wParam
inline constexpr UINT kCheckOrder = WM_USER + 5;     // records so far if in order 0,1,2..., else -1
inline constexpr UINT kSenderPid = WM_USER + 6;      // the sender's pid as the kernel reports it
inline constexpr UINT kAskBack = WM_USER + 7;        // sends kAnswer to window wParam, adds 1
inline constexpr UINT kAnswer = WM_USER + 8;         // handled by the test's window: returns 41
inline constexpr UINT kExit = WM_USER + 9;           // the helper exits inside the handler
inline constexpr UINT kBroadcastSeen = WM_USER + 10; // posted back: lParam = helper pid
inline constexpr UINT kRegister = WM_USER + 11;      // RegisterWindowMessage(inline data name)
// A thread message the helper's thread never accepted from other processes: were it delivered,
// the helper would record it as kRecord does.
inline constexpr UINT kLocalOnly = WM_USER + 12;
inline constexpr UINT kMark = WM_USER + 13; // SetProp(kMarkName, wParam); 0 removes it
inline constexpr const char* kMarkName = "OrviaPeerMark";
inline constexpr ULONG_PTR kMarkValue = 0x2A;
inline constexpr UINT kForeground = WM_USER + 14; // 1 when the helper's window is in front
inline constexpr const char* kBroadcastName = "Orvia.Test.PeerBroadcast";
// The helper checks a WM_COPYDATA with this tag and these bytes and returns 1 if they match.
inline constexpr ULONG_PTR kCopyTag = 0x5EED;
inline constexpr const char* kCopyText = "copied \x01\x02\x03 bytes";
} // namespace orvia::window::peer
