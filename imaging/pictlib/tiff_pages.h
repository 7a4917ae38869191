// The TIFF side of CDIB's loading and counting.
#pragma once

#include "imaging/pictlib/dib.h"
#include "platform/mfc/file.h"

namespace orvia::pictlib {

// Reads page (from 1) of a TIFF file; the page's ImageDescription replaces the document block
// (its length becomes 0 when the page has none). None with the code stored.
BITMAPINFOHEADER* ReadTIFFPage(CFile& file, int page, RESOLUTION& resolution, void*& document,
                               DWORD& documentLength);

// Walks the chain of image directories. A chain that comes back to a directory already seen,
// or runs past kMaxTiffPages, ends the walk there. pages follows the count, so that a file
// exception thrown during the walk leaves the pages counted so far.
DWORD CountTIFFPages(CFile& file, DWORD& pages);

inline constexpr DWORD kMaxTiffPages = 65535;

} // namespace orvia::pictlib
