// The paper (or document) size whose map entry lies within one millimetre of the measured
// width and length, tried as measured and then turned.
#pragma once

#include "status/probes/netprobe/member.h"
#include "status/statapi/statapi_types.h"

#include <cstddef>

namespace orvia::netprobe {

// Width and length in the device's size unit; true and the map's text in out on a match.
// Units other than 3 and 4 measure 0 mm.
bool findPaperSize(const STATAPI_MODULE* module, const char* map, double width, double length,
                   LONG unit, char* out, std::size_t size);

// An entry's measured width and length (trays, document feeders), each valid only when the
// device answered it.
template <class Entry>
void readMeasure(const Answers& a, const char* widthName, const char* lengthName, Entry& e) {
    LONG value = 0;
    if (a.number(widthName, value)) {
        e.widthValid = 1;
        e.width = value;
    }
    if (a.number(lengthName, value)) {
        e.lengthValid = 1;
        e.length = value;
    }
}

// With both sides measured in a known unit: names the paper through map unless named already,
// then turns the measure into the unit's scale (the search needs the device's own figures).
template <class Entry, std::size_t N>
void nameAndScaleMeasure(const STATAPI_MODULE* module, const char* map, Entry& e, BYTE& named,
                         char (&text)[N]) {
    if (!e.sizeUnit.valid || !e.widthValid || !e.lengthValid) {
        return;
    }
    if (!named && findPaperSize(module, map, e.width, e.length, e.sizeUnit.value, text, N)) {
        named = 1;
    }
    e.width = ScaleByUnit(e.width, static_cast<int>(e.sizeUnit.value));
    e.length = ScaleByUnit(e.length, static_cast<int>(e.sizeUnit.value));
}

} // namespace orvia::netprobe
