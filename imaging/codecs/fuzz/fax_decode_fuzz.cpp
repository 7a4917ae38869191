// Input: byte 0 the coding (mod 5), byte 1 the bit order, bytes 2-3 the width, byte 4 the
// lines; the rest is coded data. The rows are exactly as large as the width and lines say, so
// any write outside them is caught.
#include "imaging/codecs/fax/fax_decode.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvia::codecs::fax;
    if (size < 5)
        return 0;
    const Coding coding = static_cast<Coding>(data[0] % 5);
    const bool msbFirst = data[1] & 1;
    const std::uint32_t width = 1 + ((data[2] | data[3] << 8) % 4096);
    const std::uint32_t lines = 1 + data[4];
    const std::uint32_t stride = (width + 7) / 8;
    std::vector<std::uint8_t> rows(std::size_t(stride) * lines);
    orvia::codecs::MemorySource source(data + 5, size - 5);
    // Bottom-up like a DIB: the first line is the last row in memory.
    decode(source, coding, msbFirst,
           Rows{rows.data() + std::size_t(stride) * (lines - 1), -std::ptrdiff_t(stride), width,
                lines});
    return 0;
}
