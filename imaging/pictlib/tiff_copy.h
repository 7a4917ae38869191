// Copying one TIFF page whole (its directory, strips and every value the directory points to)
// to the end of a little-endian file. The page editors use it, and so does the fax engine's
// page appending.
#pragma once

#include "imaging/pictlib/tiff_format.h"
#include "platform/mfc/file.h"

#include <cstdint>

namespace orvia::pictlib::tiff {

// Copies the page whose directory lies at `at` in the reader's file to the end of
// `output` and writes the new directory's offset into the 4-byte field at `link`; link then
// names the new directory's next-offset field (0). Everything is read before anything is
// written. false with the code stored (2007 cut short, 2001 tags missing, 2002 compression,
// 2003 damaged); file exceptions pass through.
bool CopyTIFFDirectory(Reader& reader, DWORD at, CFile& output, std::uint64_t& link);

} // namespace orvia::pictlib::tiff
