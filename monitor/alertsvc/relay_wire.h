// What travels between the trap relay and its clients: the control message a client sends over
// its TCP connection (TRAPRELAY_CTRL), the filter it registers, the datagram the relay forwards
// (TRAPRELAY_FORWARD), and the one part of a trap the relay reads, its enterprise identifier.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvia::monitor::relay {

inline constexpr std::uint16_t kDefaultPort = 2081;
// A trap is received into 1,536 bytes, of which 1,535 hold data: a longer one is dropped.
inline constexpr std::size_t kMaxTrapBytes = 1535;
inline constexpr std::size_t kForwardHeaderBytes = 8;
inline constexpr std::size_t kMaxForwardBytes = kMaxTrapBytes + kForwardHeaderBytes;
inline constexpr std::size_t kMaxFilterNumbers = 64;
inline constexpr std::size_t kMaxEnterpriseNumbers = 64;
inline constexpr std::size_t kMaxCommunityBytes = 128;

inline constexpr std::uint16_t kCmdClose = 1;    // TRAPRELAY_CMD_CLOSE
inline constexpr std::uint16_t kCmdRegister = 2; // TRAPRELAY_CMD_REGISTER

struct Enterprise {
    std::array<std::uint32_t, kMaxEnterpriseNumbers> numbers{};
    std::size_t count = 0;
};

// The enterprise identifier of an SNMPv1 Trap-PDU, or nothing when the datagram is not one or
// is malformed (every length checked against what encloses it).
std::optional<Enterprise> parseTrapEnterprise(const std::uint8_t* data, std::size_t size);

struct Filter {
    std::array<std::uint32_t, kMaxFilterNumbers> numbers{};
    std::size_t count = 0;
};

// The register command's data: every run of decimal digits is one number, up to 64; data that
// does not begin with a digit (or none) is the empty filter, which takes every trap.
Filter parseFilterText(const std::uint8_t* data, std::size_t size);

// True when the filter is empty or is a prefix of the enterprise identifier.
bool filterMatches(const Filter& filter, const Enterprise& enterprise);

// The forwarded datagram: length + 6 (big-endian), two zero bytes, the sender's IPv4 address in
// network order, then the trap unchanged. `senderAddress` is in network order.
std::vector<std::uint8_t> buildForward(std::uint32_t senderAddress, const std::uint8_t* trap,
                                       std::size_t size);

// A control message as a client writes it: L (big-endian), the command, the data.
std::vector<std::uint8_t> buildControl(std::uint16_t command,
                                       const std::vector<std::uint8_t>& data);

// Reassembles the control messages of one connection, whatever pieces the stream brings.
class ControlReader {
public:
    struct Message {
        std::uint16_t command = 0;
        std::vector<std::uint8_t> data;
    };
    // Appends received bytes; complete messages come out of next().
    void feed(const std::uint8_t* bytes, std::size_t size);
    // The next whole message with a command (L = 0 and L = 1 carry none and are skipped).
    std::optional<Message> next();

private:
    std::vector<std::uint8_t> m_pending;
    std::size_t m_consumed = 0;
};

} // namespace orvia::monitor::relay
