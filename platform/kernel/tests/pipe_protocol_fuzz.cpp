// Fuzz target: the named-pipe handshake records that arrive from another process.
#include "platform/kernel/pipe_protocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto request = orvia::kernel::parsePipeRequest(data, size);
    auto reply = orvia::kernel::parsePipeReply(data, size);
    if (request && request->magic != orvia::kernel::kPipeMagic) {
        __builtin_trap();
    }
    if (reply && reply->status > 2) {
        __builtin_trap();
    }
    return 0;
}
