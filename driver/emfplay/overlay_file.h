// The overlay file (".POL" in the work folder): a 288-byte header and the page's metafile.
// All numbers little-endian.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvia::emfplay {

#pragma pack(push, 1)
struct OverlayHeader {
    char signature[4];  // 0: "WKTD"
    DWORD dwDataOffset; // 4: 288
    DWORD dwVersion;    // 8: 2
    DWORD dwOne;        // 12: 1
    DWORD dwOsVersion;  // 16: the OS version code of the maker
    WORD wPaperSize;    // 20
    WORD wPaperWidth;   // 22
    WORD wPaperLength;  // 24
    WORD wOrientation;  // 26
    BYTE reserved[256]; // 28
    DWORD dwDataSize;   // 284
};
#pragma pack(pop)
static_assert(sizeof(OverlayHeader) == 288);
static_assert(offsetof(OverlayHeader, dwOsVersion) == 16 &&
              offsetof(OverlayHeader, wPaperSize) == 20 &&
              offsetof(OverlayHeader, wOrientation) == 26 &&
              offsetof(OverlayHeader, dwDataSize) == 284);

inline constexpr DWORD kOverlayVersion = 2;
inline constexpr DWORD kOverlayHeaderSize = sizeof(OverlayHeader);

// The signature and version test of a file's first bytes.
bool IsOverlayFile(std::span<const BYTE> data);

// The header and the metafile bytes of an overlay file, checked: the signature and version, and
// the data offset and size inside the file. Nullopt otherwise.
struct OverlayContents {
    OverlayHeader header;
    std::span<const BYTE> emf;
};
std::optional<OverlayContents> parseOverlay(std::span<const BYTE> file);

// A whole overlay file for a page's metafile bytes.
std::vector<BYTE> buildOverlay(DWORD osVersion, WORD paperSize, WORD paperWidth, WORD paperLength,
                               WORD orientation, std::span<const BYTE> emf);

// The OS version code written into overlay files: a platform of the NT family with bit 31 set.
DWORD osVersionCode();

} // namespace orvia::emfplay
