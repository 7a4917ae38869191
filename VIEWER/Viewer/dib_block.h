// Checks a packed DIB that another program put on the clipboard before the image library reads
// it: the library trusts a block's header, so a short or lying block must stop here.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

#include <cstddef>

namespace orvia::viewer {

// True when the block of `size` bytes holds the whole DIB its header describes: a 40-byte or
// larger header, a bit depth the Viewer shows, sane dimensions, the colour table and the rows
// (or, for RLE, the coded bytes the header names).
bool IsWholePackedDIB(const void* block, std::size_t size);

} // namespace orvia::viewer
