/*
 * Maps a destination code to its settings tab and its hand-off action, and packs a tab's settings
 * into a scan request.
 */
#include "scan/capturer/scan_request.h"

#include "scan/pagesend/psh_info.h"

TYPE_PAGESEND SettingsTabOf(int destination) {
    switch (destination) {
    case SCANTO_FILE:
        return PAGESEND_FILE;
    case SCANTO_OCR:
        return PAGESEND_OCR;
    case SCANTO_EMAIL:
        return PAGESEND_EMAIL;
    case SCANTO_CUSTOM:
        return PAGESEND_CUSTOM;
    default:
        // Takes in SCANTO_VIEWER too, whereas ActionOf names it so that an unknown code gives no
        // action.
        return PAGESEND_VIEWER;
    }
}

std::uint32_t ActionOf(int destination) {
    switch (destination) {
    case SCANTO_FILE:
        return ACTION_FOLDER;
    case SCANTO_VIEWER:
        return ACTION_VIEWER;
    case SCANTO_OCR:
        return ACTION_OCR;
    case SCANTO_EMAIL:
        return ACTION_EMAIL;
    case SCANTO_CUSTOM:
        return ACTION_CUSTOM;
    default:
        return ACTION_NONE;
    }
}

SCAN_REQUEST RequestFromSettings(const tagSCANSETTINGS& s, int destination) {
    // Zeroes the unused bytes as well. The casts below keep only the low bits, so a resolution of
    // 300 needs its 16 bit fields.
    SCAN_REQUEST r{};
    r.scanMode = std::uint8_t(s.ScanMode);
    r.brightness = std::uint8_t(s.Brightness);
    r.contrast = std::uint8_t(s.Contrast);
    r.paperSize = std::uint8_t(s.PaperSize);
    r.xResolution = std::uint16_t(s.Resolution);
    r.yResolution = std::uint16_t(s.Resolution);
    r.destination = std::uint8_t(destination);
    r.fileType = std::uint8_t(s.FileType);
    return r;
}
