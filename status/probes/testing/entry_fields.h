// Expected entry bytes for the status modules' tests: fields at offsets, every other byte zero.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <vector>

namespace probetest {

struct Field {
    std::size_t offset;
    std::vector<BYTE> bytes;
};
Field u8(std::size_t offset, int value);
Field i32(std::size_t offset, long long value);
Field f64(std::size_t offset, double value);
Field text(std::size_t offset, const std::string& value);
Field raw(std::size_t offset, const std::vector<BYTE>& value);
using Entry = std::vector<Field>;

// The entry's bytes as the fields give them.
std::vector<BYTE> bytesOf(const Entry& entry, std::size_t size);
// "" when equal, else the first differing offsets.
std::string differences(const BYTE* got, const std::vector<BYTE>& want);

} // namespace probetest
