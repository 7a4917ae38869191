// Feeds arbitrary bytes to the device code conversion: the first 512 bytes are the device's
// code table (as read from the device), the rest is converted both ways.
#include "common/ConvChar.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<unsigned short, 256> table{};
    std::size_t tableBytes = size < 512 ? size : 512;
    if (tableBytes > 0) {
        std::memcpy(table.data(), data, tableBytes);
    }
    std::vector<unsigned char> text(data + tableBytes, data + size);
    CConvChar conv(table.data());
    std::vector<unsigned char> codes(text.size() + 1);
    conv.MBCStoWKTCS(text.data(), unsigned(text.size()), codes.data());
    std::vector<unsigned char> back(3 * text.size() + 1);
    conv.WKTCStoMBCS(text.data(), unsigned(text.size()), back.data());
    // A buffer shorter than that is never written past.
    std::vector<unsigned char> cut(text.size() / 2 + 1);
    conv.WKTCStoMBCS(text.data(), unsigned(text.size()), cut.data(), cut.size());
    return 0;
}
