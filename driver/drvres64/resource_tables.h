// The driver user interface's resources, built when the module loads from the data the module
// carries (strings.txt, dialogs.txt), from the drawings of its bitmaps (art.cpp) and the icon
// and cursor files of art/.
#pragma once

#include "platform/mfc/resources.h"

#include <span>
#include <string_view>

namespace orvia::drvres {

// Parsed from the module's text data; the tables live as long as the module.
std::span<const StringResource> stringTable();
std::span<const DialogResource> dialogTable();
std::span<const BitmapResource> pictureTable();
std::span<const IconResource> iconTable();
std::span<const CursorResource> cursorTable();

// The parsers, for the tables above and for tests.
std::string unescape(std::string_view text);

} // namespace orvia::drvres
