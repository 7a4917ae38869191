// The address list of the search: entries "a.b.c.d" or "start,end", how many addresses each
// holds, the rules by which the settings dialog adds one, and the addresses a search asks.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvia::monitor::statlist {

// At most this many addresses are listed, and asked in one search.
inline constexpr std::uint32_t kMaxAddresses = 255;

// "a.b.c.d" with each octet in decimal, first octet first.
std::string dottedText(const std::array<BYTE, 4>& octets);
std::string dottedText(DWORD networkOrder);
// The address in host order, for counting and comparing.
std::uint32_t hostOrder(const std::string& dotted);

struct IpRow {
    std::string start, end; // end empty for a single address
    std::string entryText() const { return end.empty() ? start : start + "," + end; }
    // end - start + 1 modulo 2^32 for a range, 1 for an address.
    std::uint32_t addressCount() const;
};
IpRow rowFromEntry(const std::string& entry);

enum class AddResult { Added, NothingTyped, RangeTooLarge, AlreadyListed, TooManyInAll };

// The Add button: a range (start and end fields) or one address; a field with no octet typed
// adds nothing. Rows are compared by their entry text, ignoring case.
struct TypedAddress {
    int typedOctets = 0; // 0 to 4
    std::array<BYTE, 4> octets{};
};
AddResult addRange(std::vector<IpRow>& rows, const TypedAddress& start, const TypedAddress& end);
AddResult addSingle(std::vector<IpRow>& rows, const TypedAddress& address);

// The addresses one search asks (network order), in list order, at most kMaxAddresses; a range
// whose end lies below its start asks upward from its start.
std::vector<DWORD> searchAddresses(const std::vector<std::string>& entries);

} // namespace orvia::monitor::statlist
