// The readers LoadDIBObject and GetTotalPage hand a file to, besides BMP, PCX, DCX and JPEG.
#pragma once

#include "imaging/pictlib/dib.h"
#include "imaging/shim/cfile.h"

namespace orvia::pictlib {

// One page of a fax document file (".WKT"); none with the code stored.
BITMAPINFOHEADER* WktReadPage(orvia::imaging_shim::CFile& file, int page, RESOLUTION& resolution);
// Pages of a fax document file; 0 with the code stored when it cannot be read.
DWORD WktGetPageCount(orvia::imaging_shim::CFile& file);

} // namespace orvia::pictlib
