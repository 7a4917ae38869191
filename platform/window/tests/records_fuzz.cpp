// Feeds arbitrary bytes to the readers of window-socket frames and published window lists.
#include "platform/window/published.h"
#include "platform/window/wire.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvia::window::wire::FrameReader reader;
    reader.append(std::span(reinterpret_cast<const std::byte*>(data), size));
    while (auto f = reader.next()) {
        (void)f->payload.size();
    }
    orvia::window::parsePublished(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
