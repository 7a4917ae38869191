// Fuzz target: bytes from a device's socket, as the handle side reads them, cut into frames
// and Results.
#include "platform/usb/usbsim_protocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvia::usb::sim;
    FrameReader reader;
    // Fed in two pieces, so a frame cut between reads is exercised too.
    std::size_t half = size / 2;
    reader.feed(data, half);
    for (int pass = 0; pass < 2; ++pass) {
        while (auto frame = reader.next()) {
            if (auto result = parseResult(*frame)) {
                volatile std::size_t n = result->data.size();
                (void)n;
            }
        }
        reader.feed(data + half, size - half);
    }
    return 0;
}
