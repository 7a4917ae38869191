// The fax document file's private area: the 44 bytes at file offset 8 that are the first page's
// ImageDescription value. On disk they hold a short text; in a send block the dial digits, the
// byte sum and the flags; in a document the device hands over, the reception information.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvia::faxengine {

inline constexpr std::size_t kPrivateAreaOffset = 8;
inline constexpr std::size_t kPrivateAreaSize = 44;
// The header and the private area: the least a send block holds.
inline constexpr std::size_t kMinimumBlock = kPrivateAreaOffset + kPrivateAreaSize;

// The receive buffer: the document in its first bytes, its length in the last four.
inline constexpr std::size_t kReceiveCapacity = 8388608;
inline constexpr std::size_t kReceiveBufferSize = kReceiveCapacity + 4;

// Send block flags (offset 48 of the file).
inline constexpr std::uint32_t kSendCopyMade = 0x1;  // a copy the application made to send
inline constexpr std::uint32_t kSendGroup = 0x2;     // group destination: no digits
inline constexpr std::uint32_t kSendForwarded = 0x4; // forwarding of a received fax

#pragma pack(push, 1)
// The private area of a send block (file offsets 8 to 51).
struct SendBlockArea {
    char digits[32];          // 8: at most 32, NUL behind fewer
    std::uint32_t sum;        // 40: byte sum of the whole block
    std::uint32_t complement; // 44: 0xFFFFFFFF minus the sum
    std::uint32_t flags;      // 48
};
static_assert(sizeof(SendBlockArea) == kPrivateAreaSize);
static_assert(offsetof(SendBlockArea, sum) == 32 && offsetof(SendBlockArea, flags) == 40);

// The reception information of a document the device hands over (file offsets 8 to 43).
struct ReceivedDocumentInfo {
    std::uint16_t year;            // 8
    std::uint8_t month, day;       // 10, 11
    std::uint8_t hour, minute;     // 12, 13
    std::uint8_t second;           // 14
    std::uint8_t spare;            // 15
    std::uint16_t durationSeconds; // 16
    std::uint16_t pages;           // 18
    char sender[22];               // 20: the device's character set
    std::uint8_t result;           // 42
    std::uint8_t more;             // 43: another document waits
};
#pragma pack(pop)
static_assert(sizeof(ReceivedDocumentInfo) == 36);
static_assert(offsetof(ReceivedDocumentInfo, durationSeconds) == 8 &&
              offsetof(ReceivedDocumentInfo, sender) == 12 &&
              offsetof(ReceivedDocumentInfo, result) == 34);

} // namespace orvia::faxengine
