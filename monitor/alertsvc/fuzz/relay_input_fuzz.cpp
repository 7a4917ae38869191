// Fuzz target for what reaches the relay from outside: any datagram is read as a trap or
// refused without reading outside it, and any byte stream on a control connection comes out
// as whole messages, whatever pieces it arrives in.
#include "monitor/alertsvc/relay_wire.h"

#include <cstdint>
#include <vector>

using namespace orvia::monitor::relay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size); // a private copy: reads past it are caught
    if (auto enterprise = parseTrapEnterprise(bytes.data(), bytes.size())) {
        Filter filter = parseFilterText(bytes.data(), bytes.size());
        filterMatches(filter, *enterprise);
        if (bytes.size() <= kMaxTrapBytes) {
            buildForward(0x0100007F, bytes.data(), bytes.size());
        }
    }
    ControlReader reader;
    const std::size_t piece = size ? 1 + data[0] % 7 : 1;
    for (std::size_t at = 0; at < size; at += piece) {
        reader.feed(bytes.data() + at, std::min(piece, size - at));
        while (auto message = reader.next()) {
            parseFilterText(message->data.data(), message->data.size());
        }
    }
    return 0;
}
