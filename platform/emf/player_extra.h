// Records drawn through several functions of the graphics layer (see player_extra.cpp).
#pragma once

#include "platform/emf/records.h"

#include <QString>

#include <vector>

namespace orvia::emf {

void playTransparentBlt(HDC hdc, const EmrTransparentBlt& t, const BITMAPINFO* info,
                        const void* bits);
// Moves the clip region by a logical offset.
void offsetClip(HDC hdc, int dx, int dy);
// The characters of glyph indices of the DC's font.
QString charactersOfGlyphs(HDC hdc, const std::vector<char16_t>& glyphs);

} // namespace orvia::emf
