// The device's own fonts: the list the model names, the user's substitution table (fontmap.DAT)
// that maps TrueType faces to them, and text printed in them.
#pragma once

#include "driver/rendercore/pdev.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::rendercore {

inline constexpr std::size_t kFontMapHeader = 20;
inline constexpr DWORD kFontMapSignature = 0x4D46; // "FM"

// The substitution file's entries; empty when it is missing, malformed or has none.
std::vector<FONTMAPENTRY> parseFontMap(const std::vector<BYTE>& file);
// Loads the device font list and the user's substitution table into the PDEV.
void loadDeviceFonts(PDEV& p);

// The Windows-1252 byte of a character (the character itself when it has none).
unsigned mapToCodePage1252(unsigned ch);
// 1 Latin (code page 1252), 2 Cyrillic (1251), 4 symbol; bits of the string's classes.
int stringCharsetClass(const std::u16string& text, BYTE winCharSet);
int symbolSetClass(WORD symbolSet);
// The device font for a face and the string's class: through the substitution table (which
// drops the class test), else by the face name itself.
std::optional<DeviceFontEntry> findDeviceFont(const PDEV& p, const std::string& faceName,
                                              int charsetClass);

} // namespace orvia::rendercore
