// The paper (or document) size whose map entry lies within one millimetre of the measured
// width and length, tried as measured and then turned.
#pragma once

#include "status/statapi/statapi_types.h"

#include <cstddef>

namespace orvia::netprobe {

// Width and length in the device's size unit; true and the map's text in out on a match.
// Units other than 3 and 4 measure 0 mm.
bool findPaperSize(const STATAPI_MODULE* module, const char* map, double width, double length,
                   LONG unit, char* out, std::size_t size);

} // namespace orvia::netprobe
