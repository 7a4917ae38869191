// Marker codes, header option bits and fixed contexts of the JBIG image format, and the
// "no record" value of the decoder fetch bookkeeping.
#pragma once

#include "platform/base/types.h"

namespace orvia::bicodec {

inline constexpr BYTE kMarkerEscape = 0xFF;
inline constexpr BYTE kSdnorm = 0x02;
inline constexpr BYTE kNewlen = 0x05;
inline constexpr BYTE kAtmove = 0x06;
inline constexpr BYTE kOptionLrlTwo = 0x40;
inline constexpr BYTE kOptionVlength = 0x20;
inline constexpr BYTE kOptionTpbon = 0x08;
// Contexts of the typical-prediction pseudo-pixel (shared with the ordinary context).
inline constexpr DWORD kTwoLineTypicalContext = 0x195;
inline constexpr DWORD kThreeLineTypicalContext = 0x0E5;
inline constexpr LONG kNoRecord = -1;

} // namespace orvia::bicodec
