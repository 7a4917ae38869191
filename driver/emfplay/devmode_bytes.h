// A page's devmode as the player keeps it: the narrow public part (156 bytes) followed by the
// driver's private part, 1,060 bytes (current form) or 908 bytes (older form). Readers admit
// nothing else, so every private offset the player reads lies inside the bytes.
#pragma once

#include "driver/include/drvdevmode.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvia::emfplay {

using DevmodeBytes = std::vector<BYTE>;
using Devmode = std::shared_ptr<DevmodeBytes>;

inline constexpr std::size_t kPublicSize = sizeof(DEVMODEA);
static_assert(kPublicSize == 156);

// True when `size` bytes at `data` hold a devmode the player can use: a 156-byte public part and
// a private part of one of the two forms, all inside the bytes.
inline bool isPlayerDevmode(const BYTE* data, std::size_t size) {
    if (!data || size < kPublicSize) {
        return false;
    }
    DEVMODEA pub;
    std::memcpy(&pub, data, kPublicSize);
    return pub.dmSize == kPublicSize &&
           (pub.dmDriverExtra == DRVPRIVATE_SIZE || pub.dmDriverExtra == DRVPRIVATE908_SIZE) &&
           size >= kPublicSize + pub.dmDriverExtra;
}

// A copy of the devmode's own bytes (public and private part, nothing after them).
inline Devmode copyDevmode(const BYTE* data) {
    DEVMODEA pub;
    std::memcpy(&pub, data, kPublicSize);
    return std::make_shared<DevmodeBytes>(data, data + kPublicSize + pub.dmDriverExtra);
}

inline DEVMODEA& pubOf(DevmodeBytes& d) {
    return *reinterpret_cast<DEVMODEA*>(d.data());
}
inline const DEVMODEA& pubOf(const DevmodeBytes& d) {
    return *reinterpret_cast<const DEVMODEA*>(d.data());
}
inline bool isCurrentForm(const DevmodeBytes& d) {
    return pubOf(d).dmDriverExtra == DRVPRIVATE_SIZE;
}
inline WORD priv16(const DevmodeBytes& d, std::size_t offset) {
    WORD v;
    std::memcpy(&v, d.data() + kPublicSize + offset, 2);
    return v;
}
inline DWORD priv32(const DevmodeBytes& d, std::size_t offset) {
    DWORD v;
    std::memcpy(&v, d.data() + kPublicSize + offset, 4);
    return v;
}
inline void setPriv16(DevmodeBytes& d, std::size_t offset, WORD v) {
    std::memcpy(d.data() + kPublicSize + offset, &v, 2);
}
inline void setPriv32(DevmodeBytes& d, std::size_t offset, DWORD v) {
    std::memcpy(d.data() + kPublicSize + offset, &v, 4);
}
inline const BYTE* privAt(const DevmodeBytes& d, std::size_t offset) {
    return d.data() + kPublicSize + offset;
}
inline BYTE* privAt(DevmodeBytes& d, std::size_t offset) {
    return d.data() + kPublicSize + offset;
}
// A text field of the private part, up to its first zero or `width` bytes.
inline std::string privText(const DevmodeBytes& d, std::size_t offset, std::size_t width) {
    const char* p = reinterpret_cast<const char*>(privAt(d, offset));
    return std::string(p, strnlen(p, width));
}

// Private offsets the player reads.
namespace priv {
inline constexpr std::size_t kCaps1 = 12;
inline constexpr std::size_t kCaps2 = 16;
inline constexpr std::size_t kSidesPerCopy = 32;
inline constexpr std::size_t kJobFlags = 40;
inline constexpr std::size_t kOutPaper = 56;
inline constexpr std::size_t kOutPaperWidth = 58;
inline constexpr std::size_t kOutPaperLength = 60;
inline constexpr std::size_t kReverse = 82;
inline constexpr std::size_t kMetafileSpooling = 86;
inline constexpr std::size_t kCopyMode = 90;
inline constexpr std::size_t kSortMethod = 100;
inline constexpr std::size_t kCoverFlags = 102;
inline constexpr std::size_t kFrontCoverPrinted = 104;
inline constexpr std::size_t kFrontCoverSource = 106;
inline constexpr std::size_t kBackCoverPrinted = 108;
inline constexpr std::size_t kBackCoverSource = 110;
inline constexpr std::size_t kFrontCoverMedia = 112;
inline constexpr std::size_t kBackCoverMedia = 116;
inline constexpr std::size_t kLayout = 256;
inline constexpr std::size_t kLayoutDpi = 258;
inline constexpr std::size_t kNupPages = 260;
inline constexpr std::size_t kNupOrder = 262;
inline constexpr std::size_t kNupFrame = 264;
inline constexpr std::size_t kBookletType = 268;
inline constexpr std::size_t kSignature = 270;
inline constexpr std::size_t kGutter = 272;
inline constexpr std::size_t kZoom = 274;
inline constexpr std::size_t kZoomAnchor = 276;
inline constexpr std::size_t kFit = 278;
inline constexpr std::size_t kPosterCols = 280;
inline constexpr std::size_t kPosterRows = 282;
inline constexpr std::size_t kPosterOverlap = 284;
inline constexpr std::size_t kNupTurn = 286;
inline constexpr std::size_t kBookletTurn = 288;
inline constexpr std::size_t kQuality = 360;
inline constexpr std::size_t kGraphicsMode = 372;
inline constexpr std::size_t kHalftone = 374;
inline constexpr std::size_t kOverlayFlags = 384;
inline constexpr std::size_t kOverlayPages = 388;
inline constexpr std::size_t kOverlayInFront = 390;
inline constexpr std::size_t kMakeOverlay = 392;
inline constexpr std::size_t kPrintOverlay = 456;
inline constexpr std::size_t kWatermarkFlags = 520;
inline constexpr std::size_t kWatermark = 528;
inline constexpr std::size_t kNameWidth = 64;
} // namespace priv

// Layout bits (private 256).
inline constexpr DWORD kLayoutNup = 1;
inline constexpr DWORD kLayoutBooklet = 2;
inline constexpr DWORD kLayoutPoster = 4;
inline constexpr DWORD kLayoutFit = 8;
inline constexpr DWORD kLayoutZoom = 16;

} // namespace orvia::emfplay
