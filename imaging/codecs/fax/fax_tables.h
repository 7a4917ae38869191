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

inline constexpr int kLookupBits = 13;

// What the next kLookupBits bits (first bit most significant) begin with.
struct RunEntry {
    std::uint8_t length; // 0: no code
    std::int16_t run;    // -1 invalid; -2 EOL prefix (11 zero bits)
};
struct ModeEntry {
    std::uint8_t length;
    Mode mode;
};

const RunEntry* whiteLookup(); // 1 << kLookupBits entries
const RunEntry* blackLookup();
const ModeEntry* modeLookup();

// Mode codes for the encoder.
Code modeCode(Mode mode);
inline constexpr Code kEolCode{0x001, 12, 0};

} // namespace orvia::codecs::fax
