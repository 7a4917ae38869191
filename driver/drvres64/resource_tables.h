// The driver user interface's resources, built when the module loads from the data the module
// carries (strings.txt, dialogs.txt) and from the drawings of its pictures (art.cpp).
#pragma once

#include "platform/mfc/resources.h"

#include <span>
#include <string_view>

namespace orvia::drvres {

// Parsed from the module's text data; the tables live as long as the module.
std::span<const StringResource> stringTable();
std::span<const DialogResource> dialogTable();
// Bitmaps, icons (bitmaps of the icon's id, as the platform loads icons) and the cursor.
std::span<const BitmapResource> pictureTable();

// The parsers, for the tables above and for tests.
std::string unescape(std::string_view text);

} // namespace orvia::drvres
