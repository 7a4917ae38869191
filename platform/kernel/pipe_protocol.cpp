// Checks of the pipe handshake records received from another process.
#include "platform/kernel/pipe_protocol.h"

#include <cstring>

namespace orvia::kernel {

// Decodes the fixed-size records of the pipe handshake. Each parser takes a buffer only if its
// length equals the struct's size, copies it out so that the source needs no alignment, and then
// checks the magic and the kind or status.
std::optional<PipeRequest> parsePipeRequest(const void* data, std::size_t size) {
    PipeRequest request;
    if (size != sizeof request) {
        return std::nullopt;
    }
    std::memcpy(&request, data, sizeof request);
    if (request.magic != kPipeMagic || (request.kind != std::uint8_t(PipeRequestKind::Connect) &&
                                        request.kind != std::uint8_t(PipeRequestKind::Probe))) {
        return std::nullopt;
    }
    return request;
}

std::optional<PipeReply> parsePipeReply(const void* data, std::size_t size) {
    PipeReply reply;
    if (size != sizeof reply) {
        return std::nullopt;
    }
    std::memcpy(&reply, data, sizeof reply);
    // Status values run from 0 to 2 without gaps, so one upper bound is enough: 2 passes and 3 is
    // refused.
    if (reply.magic != kPipeMagic || reply.status > std::uint8_t(PipeReplyStatus::Free)) {
        return std::nullopt;
    }
    return reply;
}

} // namespace orvia::kernel
