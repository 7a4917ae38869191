/*
 * Converts between an overlay file's bytes and its header and metafile data. buildOverlay lays the
 * metafile directly behind the fixed header, and parseOverlay accepts a file only after
 * IsOverlayFile and a bounds check of the data range. The header is copied as raw memory both
 * ways, so its packed layout is the file format.
 */
#include "driver/emfplay/overlay_file.h"

#include "platform/base/system.h"

#include <cstring>

namespace orvia::emfplay {

bool IsOverlayFile(std::span<const BYTE> data) {
    // Twelve bytes are the least that hold the version at offset 8.
    if (data.size() < 12 || std::memcmp(data.data(), "WKTD", 4) != 0) {
        return false;
    }
    DWORD version;
    std::memcpy(&version, data.data() + 8, 4);
    return version == kOverlayVersion;
}

std::optional<OverlayContents> parseOverlay(std::span<const BYTE> file) {
    if (file.size() < kOverlayHeaderSize || !IsOverlayFile(file)) {
        return std::nullopt;
    }
    OverlayContents c;
    std::memcpy(&c.header, file.data(), kOverlayHeaderSize);
    const std::uint64_t offset = c.header.dwDataOffset;
    const std::uint64_t size = c.header.dwDataSize;
    // Checking the offset first keeps the subtraction from wrapping: a 300-byte file with offset
    // 288 allows at most 12 data bytes.
    if (size == 0 || offset > file.size() || size > file.size() - offset) {
        return std::nullopt;
    }
    // A view into the caller's buffer, which must outlive the result.
    c.emf = file.subspan(std::size_t(offset), std::size_t(size));
    return c;
}

std::vector<BYTE> buildOverlay(DWORD osVersion, WORD paperSize, WORD paperWidth, WORD paperLength,
                               WORD orientation, std::span<const BYTE> emf) {
    OverlayHeader h{};
    std::memcpy(h.signature, "WKTD", 4);
    h.dwDataOffset = kOverlayHeaderSize;
    h.dwVersion = kOverlayVersion;
    h.dwOne = 1;
    h.dwOsVersion = osVersion;
    h.wPaperSize = paperSize;
    h.wPaperWidth = paperWidth;
    h.wPaperLength = paperLength;
    h.wOrientation = orientation;
    h.dwDataSize = DWORD(emf.size());
    std::vector<BYTE> out(kOverlayHeaderSize + emf.size());
    std::memcpy(out.data(), &h, kOverlayHeaderSize);
    if (!emf.empty()) {
        std::memcpy(out.data() + kOverlayHeaderSize, emf.data(), emf.size());
    }
    return out;
}

DWORD osVersionCode() {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionEx(&v)) {
        return 0;
    }
    if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        // Version 5.1 of the NT family gives 0x80050001.
        return 0x80000000u | (v.dwMajorVersion << 16) | (v.dwMinorVersion & 0xFFFF);
    }
    if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        return (v.dwMajorVersion << 16) | (v.dwMinorVersion & 0xFFFF);
    }
    return 0;
}

} // namespace orvia::emfplay
