// BMP files: the reader behind LoadDIBObject, the run-length expansion also used for
// compressed DIBs handed in from memory, and the writer behind StoreBMPFile.
#pragma once

#include "imaging/pictlib/dib.h"
#include "platform/gdi/bitmap.h"
#include "platform/mfc/file.h"

#include <cstddef>

namespace orvia::pictlib {

// Reads the DIB of a BMP file (from offset 14); a new packed DIB with a 40-byte header, or none
// with the code stored. Throws CFileException on a failing read or seek.
BITMAPINFOHEADER* LoadBMPImage(CFile& file, RESOLUTION& resolution);

// Expands length bytes of BI_RLE8 or BI_RLE4 data into the rows of target (header and colour
// table in place, rows cleared, block big enough for the plain rows). Never writes outside
// the image and never reads past length. 0 with 2001 for another compression.
BOOL DecodeRleDIB(BITMAPINFOHEADER* target, const BYTE* data, std::size_t length);

// Writes the held image as a BMP file; sets its resolution fields and, for two colours, puts
// black first. Throws CFileException on a failing write.
void WriteBMPFile(CFile& file, BITMAPINFOHEADER* dib, const RESOLUTION& resolution);

} // namespace orvia::pictlib
