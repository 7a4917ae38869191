// The T.4 code tables, written as the recommendation lists them, and the decoding lookups
// built from them once. Building checks that no two codes share a prefix.
#include "imaging/codecs/fax/fax_tables.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace orvia::codecs::fax {
namespace {

// Turns code words written as text into the prefix lookups the decoder indexes with its next bits.
// The position in a text table gives the run: the index itself for terminating codes, 64 times
// index plus one for make-up codes, so reordering a table changes what is decoded. Tables parses
// the strings once, on first use, and spreads each code over the lookup slots that begin with it;
// the accessors at the end hand out that one shared instance.
constexpr std::string_view kWhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
};

// Entry i stands for a run of 64 * (i + 1), from 64 to 1728. A white run of 200 is "010111" (192)
// followed by the terminating code "10011" (8). An exact multiple of 64 still needs the
// terminating code for 0, since readRun goes on adding until it meets a run below 64.
constexpr std::string_view kWhiteMakeUp[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011",
};

constexpr std::string_view kBlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111",
};

// The 13-bit codes here are the longest of all, so kBlackLookupBits must be at least 13; with
// fewer, the shift in place() would be negative.
constexpr std::string_view kBlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101",
};

// Make-up codes 1792 to 2560, the same for both colours.
constexpr std::string_view kSharedMakeUp[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111",
};

// Leading zeros vanish from the value, so the length has to travel with it: "000111" and "0111"
// both give bits 7 and differ only in length, 6 against 4.
constexpr Code codeOf(std::string_view text, int run) {
    std::uint16_t bits = 0;
    for (char c : text)
        bits = static_cast<std::uint16_t>(bits << 1 | (c == '1'));
    return Code{bits, static_cast<std::uint8_t>(text.size()), static_cast<std::uint16_t>(run)};
}

// The code sets are built from the addresses of this object's own arrays, so a copied Tables would
// still refer to the arrays of the original.
struct Tables {
    std::array<Code, 64> whiteTerminating{};
    std::array<Code, 40> whiteMakeUp{};
    std::array<Code, 64> blackTerminating{};
    std::array<Code, 40> blackMakeUp{};
    RunCodeSet white{};
    RunCodeSet black{};
    std::array<RunEntry, 1 << kWhiteLookupBits> whiteLookup{};
    std::array<RunEntry, 1 << kBlackLookupBits> blackLookup{};
    std::array<ModeEntry, 1 << kModeLookupBits> modeLookup{};

    // Every index that begins with the code gets the entry; `taken` says which already have one.
    template <class Entry, std::size_t N>
    static void place(std::array<Entry, N>& table, std::array<bool, N>& taken, int bits,
                      const Code& code, Entry entry) {
        // The bits after the code are free, which gives 1 << shift consecutive slots. In a 13-bit
        // table the code "11" has shift 11 and fills 6144 to 8191.
        const int shift = bits - code.length;
        for (int i = code.bits << shift; i < (code.bits + 1) << shift; ++i) {
            if (taken[i])
                std::abort(); // two codes share a prefix: the table text is wrong
            taken[i] = true;
            table[i] = entry;
        }
    }

    // The EOL entry is spread as an 11-bit code but stores length 0. That is how readRun tells it
    // from a run: it consumes nothing and leaves the zeros to readEolRest. Empty slots have length
    // 0 too and differ only in the run part.
    template <std::size_t N>
    static void placeRuns(std::array<RunEntry, N>& table, int bits,
                          const std::array<Code, 64>& terminating,
                          const std::array<Code, 40>& makeUp) {
        std::array<bool, N> taken{};
        // The low four bits hold the length, at most 13, and the run sits above them. The largest
        // run, 2560 with 12 bits, packs to 40972, which still fits 16 unsigned bits.
        auto entry = [](const Code& c) { return RunEntry(c.run << 4 | c.length); };
        for (const Code& c : terminating)
            place(table, taken, bits, c, entry(c));
        for (const Code& c : makeUp)
            place(table, taken, bits, c, entry(c));
        // Eleven zero bits begin an EOL, however many more zeros (fill) come before its 1.
        place(table, taken, bits, Code{0, 11, 0}, RunEntry(kEolRun << 4));
        // What is left stays 0: no code.
    }

    Tables() {
        for (int i = 0; i < 64; ++i) {
            whiteTerminating[i] = codeOf(kWhiteTerminating[i], i);
            blackTerminating[i] = codeOf(kBlackTerminating[i], i);
        }
        for (int i = 0; i < 27; ++i) {
            whiteMakeUp[i] = codeOf(kWhiteMakeUp[i], 64 * (i + 1));
            blackMakeUp[i] = codeOf(kBlackMakeUp[i], 64 * (i + 1));
        }
        // The shared codes continue the same progression, 64 * 28 = 1792 at index 27 up to 2560 at
        // index 39, so run / 64 - 1 finds a make-up code anywhere in the array.
        for (int i = 0; i < 13; ++i) {
            whiteMakeUp[27 + i] = codeOf(kSharedMakeUp[i], 1792 + 64 * i);
            blackMakeUp[27 + i] = codeOf(kSharedMakeUp[i], 1792 + 64 * i);
        }
        white = RunCodeSet{whiteTerminating.data(), whiteMakeUp.data()};
        black = RunCodeSet{blackTerminating.data(), blackMakeUp.data()};
        placeRuns(whiteLookup, kWhiteLookupBits, whiteTerminating, whiteMakeUp);
        placeRuns(blackLookup, kBlackLookupBits, blackTerminating, blackMakeUp);
        // The ten mode codes and the seven zeros together cover every index, so unlike the run
        // lookups this table has no empty slot.
        std::array<bool, 1 << kModeLookupBits> taken{};
        for (Mode m : {Mode::Pass, Mode::Horizontal, Mode::V0, Mode::VR1, Mode::VR2, Mode::VR3,
                       Mode::VL1, Mode::VL2, Mode::VL3, Mode::Extension})
            place(modeLookup, taken, kModeLookupBits, modeCode(m),
                  ModeEntry{modeCode(m).length, m});
        // Seven zeros only suggest an EOL; readMode checks for eleven before it accepts one.
        place(modeLookup, taken, kModeLookupBits, Code{0, 7, 0}, ModeEntry{7, Mode::Eol});
    }
};

// The local static is built by the first caller, and threads arriving meanwhile wait for it. A
// clash between codes therefore aborts at first use, not at program start.
const Tables& tables() {
    static const Tables instance;
    return instance;
}

} // namespace

const RunCodeSet& whiteCodes() {
    return tables().white;
}
const RunCodeSet& blackCodes() {
    return tables().black;
}
const RunEntry* whiteLookup() {
    return tables().whiteLookup.data();
}
const RunEntry* blackLookup() {
    return tables().blackLookup.data();
}
const ModeEntry* modeLookup() {
    return tables().modeLookup.data();
}

// The Tables constructor calls this while the shared instance is still being built, so it must not
// go through tables(): re-entering that initialization is undefined behaviour.
Code modeCode(Mode mode) {
    switch (mode) {
    case Mode::Pass:
        return codeOf("0001", 0);
    case Mode::Horizontal:
        return codeOf("001", 0);
    case Mode::V0:
        return codeOf("1", 0);
    case Mode::VR1:
        return codeOf("011", 0);
    case Mode::VR2:
        return codeOf("000011", 0);
    case Mode::VR3:
        return codeOf("0000011", 0);
    case Mode::VL1:
        return codeOf("010", 0);
    case Mode::VL2:
        return codeOf("000010", 0);
    case Mode::VL3:
        return codeOf("0000010", 0);
    case Mode::Extension:
        return codeOf("0000001", 0);
    // Mode::Eol and Mode::Invalid end up here; the constructor asks for neither.
    default:
        return kEolCode;
    }
}

} // namespace orvia::codecs::fax
