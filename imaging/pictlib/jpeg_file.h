// JPEG files through libjpeg: the reader behind LoadDIBObject and the writer behind
// StoreJPEGFile. libjpeg's fatal errors become the library's error values; nothing of
// libjpeg's error handling escapes these two calls.
#pragma once

#include "imaging/pictlib/dib.h"
#include "platform/gdi/bitmap.h"

namespace orvia::pictlib {

// A new 8- or 24-bit packed DIB, or none with the last error set. resolution is the caller's
// default on entry and the file's density on return when it has one.
BITMAPINFOHEADER* JpegReadFile(LPCSTR path, RESOLUTION& resolution);

// Writes an 8- or 24-bit image; 1 when written, 0 with the last error set. The file appears
// complete or not at all: the data go to a temporary file that replaces the target at the end.
BOOL JpegWriteFile(LPCSTR path, const BITMAPINFOHEADER* dib, const RESOLUTION& resolution);

} // namespace orvia::pictlib
