// The 24-byte scan request of one scan: from the user's scan settings of a destination, or the
// bytes 20 to 43 of a push-scan file that the device sent. The destination codes and what each
// becomes in the hand-off file.
#pragma once

#include "common/OrvCfgInfo.h"

#include <cstddef>
#include <cstdint>

struct SCAN_REQUEST {
    std::uint8_t scanMode; // 0 b/w, 1 b/w graphic, 2 grey, 3 colour
    std::uint8_t brightness;
    std::uint8_t contrast;
    std::uint8_t paperSize; // 0 A4, 1 Letter, 2 Legal
    std::uint16_t xResolution;
    std::uint16_t yResolution;
    std::uint8_t destination; // SCANTO_*
    std::uint8_t fileType;    // 0 TIFF, 1 PDF, 2 JPEG, 3 BMP
    std::uint8_t unused[14];
};
static_assert(sizeof(SCAN_REQUEST) == 24 && offsetof(SCAN_REQUEST, xResolution) == 4 &&
              offsetof(SCAN_REQUEST, yResolution) == 6 &&
              offsetof(SCAN_REQUEST, destination) == 8 && offsetof(SCAN_REQUEST, fileType) == 9);

enum : std::uint8_t {
    SCANTO_FILE = 1,
    SCANTO_VIEWER = 2,
    SCANTO_OCR = 3,
    SCANTO_EMAIL = 4,
    SCANTO_CUSTOM = 99,
};

// The settings tab of a destination (other codes: the Viewer's).
TYPE_PAGESEND SettingsTabOf(int destination);
// The hand-off file's action code of a destination (other codes: 0, no action).
std::uint32_t ActionOf(int destination);
// The request built from a tab's settings, with the destination code in byte 8.
SCAN_REQUEST RequestFromSettings(const tagSCANSETTINGS& settings, int destination);
