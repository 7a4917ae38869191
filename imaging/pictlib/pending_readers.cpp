// Readers that are not built yet: TIFF pages and fax document files are refused as an
// unsupported format until their codecs are in place.
#include "imaging/pictlib/format_readers.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/tiff_pages.h"

namespace orvia::pictlib {

BITMAPINFOHEADER* ReadTIFFPage(orvia::imaging_shim::CFile&, int, RESOLUTION&, void*&, DWORD&) {
    setLastImageError(kErrorCompression);
    return nullptr;
}

BITMAPINFOHEADER* WktReadPage(orvia::imaging_shim::CFile&, int, RESOLUTION&) {
    setLastImageError(kErrorFormat);
    return nullptr;
}

DWORD WktGetPageCount(orvia::imaging_shim::CFile&) {
    setLastImageError(kErrorFormat);
    return 0;
}

} // namespace orvia::pictlib

#include "imaging/pictlib/tiff_write.h"

namespace orvia::pictlib {

BOOL WriteTIFFPage(orvia::imaging_shim::CFile&, const BITMAPINFOHEADER*, const RESOLUTION&,
                   const void*, DWORD, int) {
    setLastImageError(kErrorCompression);
    return FALSE;
}

} // namespace orvia::pictlib
