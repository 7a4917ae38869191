// The module's bitmaps: the panel (101) and the device with one and with two lower paper trays
// (120, 121), drawn when the module loads into 8-bit bottom-up BMP files that its resource
// bundle carries.
#pragma once

#include "platform/mfc/resources.h"

#include <span>

namespace orvia::devpicture {

inline constexpr UINT kPanelBitmap = 101;
inline constexpr UINT kDeviceBitmap = 120;
inline constexpr UINT kDeviceWithTrayBitmap = 121;

std::span<const BitmapResource> pictureBitmaps();

} // namespace orvia::devpicture
