// Bookkeeping of how many bytes a decoder of the printer fetches at each line end, and where
// that makes the printer read badly: two double fetches in a row, a line end inside a run of
// 0xFF bytes, an image ending in the double-fetch state. Records cover this image only.
#include "driver/codecs/bicodec/jbig_encoder.h"

#include "driver/codecs/bicodec/jbig_format.h"

namespace orvia::bicodec {

void JbigEncoder::recordLineEnd(DWORD pixelsLeft, int fetched, bool doubleFetch, DWORD line) {
    if (pixelsLeft == 2) {
        s_.lastButTwo = fetched ? 1 : 0;
    } else if (pixelsLeft == 1) {
        s_.p[line] = fetched ? s_.fetchCount : kNoRecord;
        s_.q[line] = fetched && s_.lastButTwo ? s_.fetchCount : kNoRecord;
    } else if (pixelsLeft == 0) {
        const BYTE bit = static_cast<BYTE>(1u << (line & 7));
        if (doubleFetch)
            s_.lineEndsDouble[line >> 3] |= bit;
        else
            s_.lineEndsDouble[line >> 3] &= static_cast<BYTE>(~bit);
    }
}

// Is there a line end of this stripe at which a decoder has fetched into the pending run?
// Fetch counts grow line by line, so the scan stops at the first count at or below the mark.
bool JbigEncoder::runCheckHits() const {
    const LONG written = s_.writtenCount;
    const LONG runEnd = written + static_cast<LONG>(s_.scNoted);
    for (DWORD line = block_.rowsCoded + 1; line-- > s_.stripeFirstLine;) {
        const LONG q = s_.q[line];
        if (q == kNoRecord)
            continue;
        if (q <= written)
            return false;
        if (q < runEnd)
            return true;
    }
    return false;
}

bool JbigEncoder::lineEndsDouble(DWORD line) const {
    return (s_.lineEndsDouble[line >> 3] >> (line & 7)) & 1u;
}

DWORD JbigEncoder::firstDoubleFetchLine() const {
    for (DWORD line = 0; line < block_.rowsCoded; ++line) {
        if (lineEndsDouble(line))
            return line;
    }
    return block_.rowsCoded;
}

} // namespace orvia::bicodec
