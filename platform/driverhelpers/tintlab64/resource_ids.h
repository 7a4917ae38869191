// The ids the colour adjustment module and its resource module share: the three dialogs, their
// controls and the texts of the rendering intents.
#pragma once

namespace orvia::tintlab {

inline constexpr unsigned kDeviceColourDialog = 100, kIcmDialog = 101, kGrayDialog = 102;

inline constexpr int kPicture = 1001;
inline constexpr int kBrightness = 1010, kBrightnessValue = 1011;
inline constexpr int kContrast = 1020, kContrastValue = 1021;
inline constexpr int kDefaults = 1030;
inline constexpr int kIntent = 1040;

// Texts of intents 1 to 4 are strings 201 to 204.
inline constexpr unsigned kIntentTexts = 200;

} // namespace orvia::tintlab
