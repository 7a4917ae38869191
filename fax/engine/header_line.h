// Fitting a text into a width in the DC's font, one character at a time.
#pragma once

#include "platform/gdi/handles.h"

#include <string>

namespace orvia::faxengine {

// Appends the characters of text (its first 255 bytes) to fitted while their printed widths
// fit into remaining, taking each from it. The first character that does not fit ends the
// walk: the fitted text's last two bytes become blanks and remaining becomes 0. Double-byte
// characters stay whole when the language text reads "JPN".
void FitTextToWidth(HDC dc, int& remaining, const char* text, std::string& fitted);

} // namespace orvia::faxengine
