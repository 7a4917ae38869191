// Paper sizes by measure, within a millimetre, in both orientations.
#include "status/probes/netprobe/paper_search.h"

#include "status/probes/netprobe/member.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace orvia::netprobe {

namespace {

// Truncates and then clamps, because casting a double outside the integer range is undefined. In
// unit 3 a width of 85000 is 215.9 mm and becomes 215, so search tries 214 to 216.
long long wholeMillimetres(double value, LONG unit) {
    const double mm = std::trunc(ToMillimetres(value, static_cast<int>(unit)));
    return static_cast<long long>(std::clamp(mm, double(INT_MIN), double(INT_MAX)));
}

// Neighbours are tried from the smallest pair up and the first hit wins, even over an exact match
// later in the loop.
bool search(const STATAPI_MODULE* module, const char* map, long long w, long long h, char* out,
            std::size_t size) {
    for (long long i = w - 1; i <= w + 1; ++i) {
        for (long long j = h - 1; j <= h + 1; ++j) {
            if (mapText(module, map, decimal(i), decimal(j), "", out, size)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// The turned search runs after all nine pairs as measured have failed.
bool findPaperSize(const STATAPI_MODULE* module, const char* map, double width, double length,
                   LONG unit, char* out, std::size_t size) {
    const long long w = wholeMillimetres(width, unit);
    const long long h = wholeMillimetres(length, unit);
    return search(module, map, w, h, out, size) || search(module, map, h, w, out, size);
}

} // namespace orvia::netprobe
