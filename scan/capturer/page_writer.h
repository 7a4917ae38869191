// Writes one scanned page, a packed DIB as the TWAIN source delivers it, as an uncompressed
// one-strip TIFF page file: 1-bit, 8-bit grey and 24-bit RGB images, rows top first without
// padding. The photometric reading follows the DIB's colour table, so a page with white at
// entry 0 stays the right way round and a colour-mapped 8-bit page is written as RGB.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <string>

// False when the DIB is of another kind or cut short, or the file exists already or cannot be
// written whole (a file begun is then removed).
bool WriteTiffPage(const std::string& path, const void* dib, std::size_t dibSize, DWORD xDpi,
                   DWORD yDpi);
