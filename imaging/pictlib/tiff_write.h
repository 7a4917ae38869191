// The TIFF side of CDIB's storing.
#pragma once

#include "imaging/pictlib/dib.h"
#include "platform/mfc/file.h"

namespace orvia::pictlib {

// Writes a new TIFF file when the file is empty, else appends the image as its last page.
BOOL WriteTIFFPage(CFile& file, const BITMAPINFOHEADER* dib, const RESOLUTION& resolution,
                   const void* document, DWORD documentLength, int compressMode);

} // namespace orvia::pictlib
