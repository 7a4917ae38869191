// Input: bytes 0-1 the row length (11 bits) and how rows are finished (bits 11-12), byte 2 the
// rows; the rest is an LZW strip. The rows are exactly as large as that, so any write outside
// them is caught.
#include "imaging/codecs/lzw/lzw.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvia::codecs::lzw;
    if (size < 3)
        return 0;
    const std::size_t rowBytes = 1 + ((data[0] | data[1] << 8) % 2048);
    const std::uint32_t rows = 1 + data[2];
    std::vector<std::uint8_t> out(rowBytes * rows);
    orvia::codecs::MemorySource source(data + 3, size - 3);
    const auto finish = static_cast<RowFinish>((data[1] >> 3) & 3);
    decode(source, out.data() + rowBytes * (rows - 1), -std::ptrdiff_t(rowBytes), rowBytes, rows,
           finish);
    return 0;
}
