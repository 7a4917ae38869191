// Decoding of bilevel images coded by ITU-T T.4 (MH, MR) and T.6 (MMR) into 1-bit rows (bit 1
// black, leftmost pixel in the most significant bit). Rows the data never reach, and the ends
// of lines an EOL cuts short, are left as they are: callers hand in cleared rows.
#pragma once

#include "imaging/codecs/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvia::codecs::fax {

enum class Coding {
    Uncompressed, // (width + 7) / 8 bytes a line, copied as they stand
    MhNoEol,      // TIFF compression 2: MH without EOL, every line from a byte boundary
    MhEol,        // TIFF compression 3 one-dimensional, and fax type 1: MH with EOL codes
    Mr,           // T.4 two-dimensional (fax type 2, TIFF compression 3 with 2-D coding)
    Mmr,          // T.6: TIFF compression 4, fax type 3
};

struct Rows {
    std::uint8_t* top;   // the first line's row
    std::ptrdiff_t step; // bytes from one line's row to the next (negative for bottom-up DIBs)
    std::uint32_t width; // pixels a line
    std::uint32_t lines; // lines to decode at most
};

enum class Status { Ok, Damaged };

struct Result {
    Status status;
    std::uint32_t linesDone;
    // Ok, but damage or the end of the data stopped the page before its lines were done
    // (the codings that end such pages quietly); not set for RTC, EOFB or the line count.
    bool cutShort{false};
    // With cutShort on a T.6 page: the line that ran past the width did so in a horizontal-mode
    // pair (some callers fail that overshoot and keep the others).
    bool pastWidthInPair{false};
    // The decoding fault that ended the page ("White Encode Error" ...), for diagnosis; nullptr
    // when none did. Each call's own, whatever other threads decode.
    const char* fault{nullptr};
};

// msbFirst: each byte from its most significant bit (TIFF FillOrder 1), else from its least.
Result decode(ByteSource& input, Coding coding, bool msbFirst, const Rows& rows);

} // namespace orvia::codecs::fax
