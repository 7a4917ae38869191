// The support-contacts request: what the driver's pages hand to urlhop64's UrlJumpDialog, the
// path of the model's support-contacts file and the loaded module itself. Fixed layout, 280
// bytes, little-endian.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
struct URLJUMPREQUEST {
    std::uint32_t size = 280;
    std::uint32_t mode = 0; // 1 from the Device page, 2 from the Support page
    char path[260] = {};    // ANSI, NUL-terminated, zero-filled
    std::uint32_t zero = 0;
    HMODULE module = nullptr;
};
#pragma pack(pop)
static_assert(sizeof(URLJUMPREQUEST) == 280);
static_assert(offsetof(URLJUMPREQUEST, mode) == 4 && offsetof(URLJUMPREQUEST, path) == 8 &&
              offsetof(URLJUMPREQUEST, zero) == 268 && offsetof(URLJUMPREQUEST, module) == 272);

inline constexpr std::uint32_t kUrlJumpEdit = 1, kUrlJumpContacts = 2;

// UrlJumpDialog(owner, request): 1 when the contacts were shown and closed, 0 when the request
// was refused or the file could not be read (after saying why).
using UrlJumpDialogFn = int (*)(HWND owner, URLJUMPREQUEST* request);
