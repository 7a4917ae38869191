/*
 * Maintains a list of single addresses and ranges as text, and expands such entries into separate
 * addresses. Both ways of adding check that something was typed, then pass through addRow(), which
 * refuses duplicates and keeps the total within kMaxAddresses. Counting and stepping use host
 * order, where neighbouring addresses differ by 1; searchAddresses() returns network order.
 */
#include "monitor/statlist/address_list.h"

#include "monitor/statwatch/device_args.h"

#include <arpa/inet.h>
#include <strings.h>

namespace orvia::monitor::statlist {

std::string dottedText(const std::array<BYTE, 4>& o) {
    return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." +
           std::to_string(o[3]);
}

std::string dottedText(DWORD networkOrder) {
    // Network order stores the first octet at the lowest address, so reading the bytes in memory
    // order needs no swap.
    const auto* b = reinterpret_cast<const BYTE*>(&networkOrder);
    return dottedText({b[0], b[1], b[2], b[3]});
}

std::uint32_t hostOrder(const std::string& dotted) {
    return ntohl(statwatch::parseAddress(dotted));
}

std::uint32_t IpRow::addressCount() const {
    if (end.empty()) {
        return 1;
    }
    return hostOrder(end) - hostOrder(start) + 1u;
}

IpRow rowFromEntry(const std::string& entry) {
    const auto comma = entry.find(',');
    if (comma == std::string::npos) {
        return {entry, ""};
    }
    return {entry.substr(0, comma), entry.substr(comma + 1)};
}

namespace {

std::uint64_t listedAddresses(const std::vector<IpRow>& rows) {
    // Summed in 64 bits, so adding up 32-bit row counts does not wrap.
    std::uint64_t total = 0;
    for (const IpRow& r : rows) {
        total += r.addressCount();
    }
    return total;
}

AddResult addRow(std::vector<IpRow>& rows, IpRow row, std::uint32_t count) {
    const std::string text = row.entryText();
    for (const IpRow& r : rows) {
        // Compares the entries' text, so only an identical address or range is a duplicate;
        // overlapping ranges are separate rows and each counts in full.
        if (strcasecmp(r.entryText().c_str(), text.c_str()) == 0) {
            return AddResult::AlreadyListed;
        }
    }
    // Filling the list to exactly kMaxAddresses is allowed. The duplicate test comes first, so a
    // repeated row is reported as such even when the list is full.
    if (count + listedAddresses(rows) >= kMaxAddresses + 1) {
        return AddResult::TooManyInAll;
    }
    rows.push_back(std::move(row));
    return AddResult::Added;
}

} // namespace

AddResult addRange(std::vector<IpRow>& rows, const TypedAddress& start, const TypedAddress& end) {
    if (start.typedOctets == 0 || end.typedOctets == 0) {
        return AddResult::NothingTyped;
    }
    IpRow row{dottedText(start.octets), dottedText(end.octets)};
    const std::uint32_t n = row.addressCount();
    // Zero and oversized counts are also what a reversed range wraps to, for instance 4294967295
    // for .5 to .3.
    if (n == 0 || n > kMaxAddresses) {
        return AddResult::RangeTooLarge;
    }
    return addRow(rows, std::move(row), n);
}

AddResult addSingle(std::vector<IpRow>& rows, const TypedAddress& address) {
    if (address.typedOctets == 0) {
        return AddResult::NothingTyped;
    }
    return addRow(rows, IpRow{dottedText(address.octets), ""}, 1);
}

std::vector<DWORD> searchAddresses(const std::vector<std::string>& entries) {
    std::vector<DWORD> out;
    for (const std::string& entry : entries) {
        if (out.size() >= kMaxAddresses) {
            break;
        }
        const IpRow row = rowFromEntry(entry);
        const std::uint32_t s = hostOrder(row.start);
        const std::uint32_t n = row.end.empty() ? 1u : hostOrder(row.end) - s + 1u;
        // The limit is tested for each address, so a range that crosses it is cut short there.
        for (std::uint32_t i = 0; i < n && out.size() < kMaxAddresses; ++i) {
            out.push_back(htonl(s + i));
        }
    }
    return out;
}

} // namespace orvia::monitor::statlist
