// The records a named-pipe client and the pipe's accept thread exchange when a client
// connects or asks whether an instance is free. After a connect, every packet carries one
// header byte before its data, so that an empty message differs from the end of the stream.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvia::kernel {

inline constexpr std::uint32_t kPipeMagic = 0x5050564F; // "OVPP"
inline constexpr std::uint8_t kPipeDataPacket = 'D';

enum class PipeRequestKind : std::uint8_t { Connect = 'C', Probe = 'P' };

struct PipeRequest {
    std::uint32_t magic;
    std::uint8_t kind;
    std::uint8_t reserved[3];
};
static_assert(sizeof(PipeRequest) == 8 && offsetof(PipeRequest, kind) == 4);

enum class PipeReplyStatus : std::uint8_t { Busy = 0, Connected = 1, Free = 2 };

struct PipeReply {
    std::uint32_t magic;
    std::uint8_t status;
    std::uint8_t reserved[3];
    std::uint32_t pipeMode;       // the server's PIPE_TYPE_* bits
    std::uint32_t defaultTimeout; // ms, for WaitNamedPipe(NMPWAIT_USE_DEFAULT_WAIT)
};
static_assert(sizeof(PipeReply) == 16 && offsetof(PipeReply, pipeMode) == 8 &&
              offsetof(PipeReply, defaultTimeout) == 12);

// Decoders of what arrives from the other process; nullopt for anything malformed.
std::optional<PipeRequest> parsePipeRequest(const void* data, std::size_t size);
std::optional<PipeReply> parsePipeReply(const void* data, std::size_t size);

} // namespace orvia::kernel
