// The hand-off file the scan application writes after a scan and the scan-to-action program
// reads: where to save, what to do with the result, how to tell the user. 544 bytes,
// little-endian, written whole; every byte not named is zero.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char kPshVersion[4] = "010";
inline constexpr std::uint32_t kPshFollowing = 536;

struct PSH_INFO {
    char version[4];          // "010"
    std::uint32_t following;  // 536
    char saveFolder[260];     // zero-terminated
    std::uint32_t action;     // ACTION_*
    char customApp[260];      // zero-terminated, action 99 only
    std::uint32_t fileType;   // FILETYPE_*
    std::uint32_t noticeMode; // 0 window, 1 blinking icon, 2 at once, other: nothing
    std::uint32_t viewerFlag; // 1 when the destination is the Viewer
};
static_assert(sizeof(PSH_INFO) == 544);
static_assert(offsetof(PSH_INFO, following) == 4 && offsetof(PSH_INFO, saveFolder) == 8 &&
              offsetof(PSH_INFO, action) == 268 && offsetof(PSH_INFO, customApp) == 272 &&
              offsetof(PSH_INFO, fileType) == 532 && offsetof(PSH_INFO, noticeMode) == 536 &&
              offsetof(PSH_INFO, viewerFlag) == 540);

enum : std::uint32_t {
    ACTION_NONE = 0,
    ACTION_VIEWER = 1,
    ACTION_OCR = 2,
    ACTION_FOLDER = 3,
    ACTION_EMAIL = 4,
    ACTION_DEFAULTAPP = 5,
    ACTION_CUSTOM = 99,
};

enum : std::uint32_t { FILETYPE_TIFF = 0, FILETYPE_PDF = 1, FILETYPE_JPEG = 2, FILETYPE_BMP = 3 };

// Results of ReadPshFile.
inline constexpr int kPshValid = 0;
inline constexpr int kPshCannotOpen = 1;
inline constexpr int kPshInvalid = 3;

// Reads and checks a hand-off file: 0 valid; 1 it cannot be opened (missing, a link, or not the
// user's own: the file names a program to run); 3 no path or buffer, a size other than 544
// bytes, a short read, another version or a text field without its terminating zero.
int ReadPshFile(const char* path, PSH_INFO* info);

// Writes the record whole (created or truncated, not through a link); false when it could not.
bool WritePshFile(const std::string& path, const PSH_INFO& info);
