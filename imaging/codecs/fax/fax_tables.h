// The code tables of ITU-T T.4 and T.6: run-length codes of white and black runs (terminating
// 0 to 63, make-up 64 to 1728, and the make-up 1792 to 2560 both colours share), the mode codes
// of two-dimensional coding, and lookup tables for decoding them a code at a time.
#pragma once

#include <cstdint>

namespace orvia::codecs::fax {

struct Code {
    std::uint16_t bits; // the code, right-aligned, first bit most significant
    std::uint8_t length;
    std::uint16_t run;
};

// Run codes of one colour: terminating codes (index = run) then make-up codes.
struct RunCodeSet {
    const Code* terminating; // 64 entries, run 0..63
    const Code* makeUp;      // make-up 64..2560 by (run / 64 - 1), 40 entries
};

const RunCodeSet& whiteCodes();
const RunCodeSet& blackCodes();

enum class Mode : std::uint8_t {
    Pass,
    Horizontal,
    V0,
    VR1,
    VR2,
    VR3,
    VL1,
    VL2,
    VL3,
    Extension,
    Eol,
    Invalid
};

// Lookups of what the next bits begin with, first bit most significant: white run codes are at
// most 12 bits, black ones 13 and mode codes 7 (beyond those, only EOL's zeros).
inline constexpr int kWhiteLookupBits = 12;
inline constexpr int kBlackLookupBits = 13;
inline constexpr int kModeLookupBits = 7;

// A run entry in 16 bits, small enough that both colours' lookups stay in the first-level cache:
// the run above the code's length. Length 0 means no code: run 0 invalid, kEolRun the 11 zero
// bits that begin an EOL.
using RunEntry = std::uint16_t;
inline constexpr int kEolRun = 4095;
constexpr int runLength(RunEntry e) {
    return e & 15;
}
constexpr int runOf(RunEntry e) {
    return e >> 4;
}

struct ModeEntry {
    std::uint8_t length;
    Mode mode; // Eol: seven zero bits, an EOL if four more follow, else invalid
};

const RunEntry* whiteLookup(); // 1 << kWhiteLookupBits entries
const RunEntry* blackLookup(); // 1 << kBlackLookupBits entries
const ModeEntry* modeLookup(); // 1 << kModeLookupBits entries

// Mode codes for the encoder.
Code modeCode(Mode mode);
inline constexpr Code kEolCode{0x001, 12, 0};

} // namespace orvia::codecs::fax
