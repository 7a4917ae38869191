// The readers LoadDIBObject and GetTotalPage hand a file to, besides BMP, PCX, DCX and JPEG.
#pragma once

#include "imaging/pictlib/dib.h"
#include "platform/mfc/file.h"

namespace orvia::pictlib {

// One page of a fax document file (".WKT"); none with the code stored.
BITMAPINFOHEADER* WktReadPage(CFile& file, int page, RESOLUTION& resolution);
// Pages of a fax document file; 0 with the code stored when it cannot be read.
DWORD WktGetPageCount(CFile& file);

} // namespace orvia::pictlib
