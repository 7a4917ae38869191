// Pages in the formats other than TIFF that the holder opens: BMP, PCX and DCX. The format code
// is the image library's; these entries give the fax engine's error cells their codes.
#pragma once

#include "imaging/pictlib/dib.h"
#include "platform/gdi/bitmap.h"
#include "platform/mfc/file.h"

#include <cstdint>

namespace orvia::faxengine {

// The DIB of a BMP file: two-colour images with white first, run-length data expanded, the
// resolution from pixels per metre. None with the code in the image cell. May throw
// CFileException.
BITMAPINFOHEADER* LoadBMPImage(CFile& file, RESOLUTION& resolution);
// Page (from 1) of a DCX file; none with the code in the PCX/DCX cell.
BITMAPINFOHEADER* DcxReadPage(CFile& file, int page, RESOLUTION& resolution);
// The PCX image at offset, length bytes long (0: to the end of the file).
BITMAPINFOHEADER* PcxReadImageAt(CFile& file, std::uint64_t offset, std::uint64_t length,
                                 RESOLUTION& resolution);

} // namespace orvia::faxengine
