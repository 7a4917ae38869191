// The player's message boxes and its one dialog, with texts and the dialog template from the
// player's localized resources (language files beside the module, else the built-in tables).
#pragma once

#include "platform/base/types.h"

using HWND = struct HWND__*;

#include <string>

namespace orvia::emfplay {

// Indexes of the player's message table.
enum PlayerMessage : int {
    kMsgNoMemory = 0,
    kMsgBadData = 1,
    kMsgNoOverlay = 2,
    kMsgNoWatermark = 3,
    kMsgOverlayNotMade = 4,
    kMsgOverlayExists = 5,
    kMsgPrintFailed = 6,
};

// String ids of the player's string table.
inline constexpr UINT IDS_OVERLAY_EXISTS_NAMED = 14;
inline constexpr UINT IDS_OVERLAY_CONTINUE = 15;
inline constexpr UINT IDS_OVERLAY_BAD_CHARS = 16;
inline constexpr UINT IDS_OVERLAY_BAD_CHARS_WARNING = 17;
inline constexpr UINT IDS_OVERLAY_NAME_EMPTY = 18;
inline constexpr UINT IDS_MAKE_OVERLAY = 11;
inline constexpr UINT IDS_PRINT_OVERLAY = 12;
inline constexpr UINT IDD_OVERLAY_NAME = 102;
inline constexpr int IDC_OVERLAY_NAME = 1000;

// The module the player's resources belong to.
HINSTANCE playerInstance();

// A text of the player's string table (the language cache's, else the built-in one), cut to
// `capacity` - 1 bytes as the message boxes' buffers are.
std::string loadPlayerString(UINT id, int capacity = 256);

// Shows message `index` of the table (no owner, system modal); the box's result.
int ShowPlayerMessage(HWND owner, int index);
// A question or warning from the string table: text `textId` with "%s" replaced by `arg`.
int ShowPlayerText(UINT textId, UINT captionId, UINT type, const std::string& arg = {});

// Rebuilds the compiled language cache when the language files changed since it was made.
void refreshLanguageCache();

// The overlay name dialog; IDOK with the new name (at most 63 characters) in `name`.
INT_PTR askOverlayName(std::string& name);

// True when the name holds none of the characters an overlay name may not contain.
bool isAcceptableOverlayName(const std::string& name);

} // namespace orvia::emfplay
