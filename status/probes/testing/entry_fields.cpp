// Expected entry bytes and their comparison.
#include "status/probes/testing/entry_fields.h"

#include <cstring>

namespace probetest {

// Builds the expected bytes of an entry and compares them with the bytes a test got. Each maker
// turns one value into bytes at an offset, bytesOf lays those fields in order over a zeroed
// buffer, and differences reports where the two disagree.
Field u8(std::size_t offset, int value) {
    return {offset, {static_cast<BYTE>(value)}};
}

Field i32(std::size_t offset, long long value) {
    // Keeps the low 32 bits, so the shifts give little-endian order: -2 becomes FE FF FF FF.
    auto v = static_cast<std::uint32_t>(value);
    return {offset, {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}};
}

Field f64(std::size_t offset, double value) {
    std::vector<BYTE> bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return {offset, bytes};
}

Field text(std::size_t offset, const std::string& value) {
    // Adds no terminating NUL.
    return {offset, std::vector<BYTE>(value.begin(), value.end())};
}

Field raw(std::size_t offset, const std::vector<BYTE>& value) {
    return {offset, value};
}

std::vector<BYTE> bytesOf(const Entry& entry, std::size_t size) {
    std::vector<BYTE> out(size, 0);
    for (const Field& f : entry) {
        if (f.offset + f.bytes.size() <= size) {
            std::memcpy(out.data() + f.offset, f.bytes.data(), f.bytes.size());
        } else {
            out.assign(size, 0xEE); // a field outside the entry never matches
        }
    }
    return out;
}

std::string differences(const BYTE* got, const std::vector<BYTE>& want) {
    std::string out;
    int shown = 0;
    for (std::size_t i = 0; i < want.size() && shown < 12; ++i) {
        // got must hold at least want.size() bytes; its length is not known here.
        if (got[i] != want[i]) {
            out += " @" + std::to_string(i) + " got " + std::to_string(got[i]) + " want " +
                   std::to_string(want[i]) + ";";
            ++shown;
        }
    }
    return out;
}

} // namespace probetest
