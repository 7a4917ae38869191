/*
 * Edits a working copy of the address entries, leaving the settings it was built from unchanged.
 * Ranges and single addresses take the same entry form and go through one private add, which
 * refuses duplicates and guards the running total; a deletion recounts that total from what is
 * left. The free functions keep no state: they turn entries into list lines and back, correct the
 * time-out text and estimate the search's length.
 */
#include "launcher/sitecfg/setting_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvia::launcher::sitecfg {

int AddressCount(const ADDRESS_ENTRY& e) {
    return e.kind == kEntryRange ? int(addressNumber(e.end) - addressNumber(e.start) + 1) : 1;
}

AddressEntries::AddressEntries(const SEARCH_SETTINGS& settings) {
    for (WORD i = 0; settings.entries && i < settings.entryCount; ++i) {
        m_entries.push_back(settings.entries[i]);
    }
    m_total = settings.totalAddresses;
}

AddResult AddressEntries::AddRange(const BYTE start[4], const BYTE end[4]) {
    const std::uint32_t s = addressNumber(start), e = addressNumber(end);
    // The order test is needed because a start one above the end would wrap to a width of 0 and
    // pass. The 64-bit width keeps the full address space from wrapping to 0 as well. Last octets
    // 1 to 255 fit; 0 to 255 is 256 and too wide.
    if (s > e || std::uint64_t(e) - s + 1 > 255) {
        return AddResult::TooWide;
    }
    ADDRESS_ENTRY candidate{};
    std::memcpy(candidate.start, start, 4);
    std::memcpy(candidate.end, end, 4);
    candidate.kind = kEntryRange;
    return add(candidate, int(e - s + 1));
}

AddResult AddressEntries::AddSingle(const BYTE address[4]) {
    ADDRESS_ENTRY candidate{};
    std::memcpy(candidate.start, address, 4);
    std::memcpy(candidate.end, address, 4);
    candidate.kind = kEntrySingle;
    return add(candidate, 1);
}

AddResult AddressEntries::add(const ADDRESS_ENTRY& c, int count) {
    if (m_total > 255) {
        return AddResult::TotalTooLarge;
    }
    for (const ADDRESS_ENTRY& e : m_entries) {
        // Only an entry of the same kind with the same ends is a duplicate. A single address
        // inside a listed range is accepted and counted again.
        if (e.kind == c.kind && std::memcmp(e.start, c.start, 4) == 0 &&
            (c.kind == kEntrySingle || std::memcmp(e.end, c.end, 4) == 0)) {
            return AddResult::SameAddress;
        }
    }
    if (m_total + count >= 256) {
        return AddResult::TotalTooLarge;
    }
    m_entries.push_back(c);
    m_total += count;
    return AddResult::Added;
}

void AddressEntries::Delete(std::vector<int> indices) {
    // Highest index first, so each erase leaves the remaining indices valid. Repeats are removed,
    // or the second would delete the line that moved up.
    std::sort(indices.rbegin(), indices.rend());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (int i : indices) {
        if (i >= 0 && std::size_t(i) < m_entries.size()) {
            m_entries.erase(m_entries.begin() + i);
        }
    }
    m_total = 0;
    for (const ADDRESS_ENTRY& e : m_entries) {
        m_total += AddressCount(e);
    }
}

std::vector<std::string> AddressEntries::Lines() const {
    std::vector<std::string> lines;
    for (const ADDRESS_ENTRY& e : m_entries) {
        lines.push_back(EntryLine(e));
    }
    return lines;
}

std::string EntryLine(const ADDRESS_ENTRY& e) {
    char text[64];
    if (e.kind == kEntryRange) {
        std::snprintf(text, sizeof text, "%3d.%3d.%3d.%3d - %3d.%3d.%3d.%3d", e.start[0],
                      e.start[1], e.start[2], e.start[3], e.end[0], e.end[1], e.end[2], e.end[3]);
    } else {
        std::snprintf(text, sizeof text, "%3d.%3d.%3d.%3d", e.start[0], e.start[1], e.start[2],
                      e.start[3]);
    }
    return text;
}

ADDRESS_ENTRY EntryFromLine(const std::string& line) {
    ADDRESS_ENTRY e{};
    const std::size_t dash = line.find('-');
    auto read = [](const std::string& part, BYTE out[4]) {
        const char* p = part.c_str();
        for (int i = 0; i < 4 && p; ++i) {
            // atoi skips the padding EntryLine writes and stops at the dot, so "  7" reads as 7.
            // Octets missing from the text stay 0.
            out[i] = BYTE(std::atoi(p));
            p = std::strchr(p, '.');
            p = p ? p + 1 : nullptr;
        }
    };
    read(line.substr(0, dash), e.start);
    if (dash != std::string::npos) {
        read(line.substr(dash + 1), e.end);
        e.kind = kEntryRange;
    } else {
        std::memcpy(e.end, e.start, 4);
    }
    return e;
}

std::optional<std::string> TimeOutFieldChanged(const std::string& text,
                                               std::optional<int>& stored) {
    // Cleared first, so a corrected field stores nothing: "0" shows "1" and "75" shows "60". "07"
    // stores 7 and shows "7"; "12" is stored and left as typed.
    stored.reset();
    const int value = std::atoi(text.c_str());
    if (value <= 0) {
        return std::string("1");
    }
    if (value > 60) {
        return std::string("60");
    }
    stored = value;
    const std::string shown = std::to_string(value);
    return shown == text ? std::nullopt : std::optional<std::string>(shown);
}

int ExpectedTicks(const SEARCH_SETTINGS& s) {
    // With a time-out of 3 and 100 listed addresses, 100 * 8 / 250 is 3 in whole numbers, so 2 * 3
    // * (3 + 4) = 42 ticks, or 21 seconds. Without the list it is 6.
    const int ticks =
        s.useAddressList ? 2 * s.timeOut * (s.totalAddresses * 8 / 250 + 4) : 2 * s.timeOut;
    return std::max(ticks, 1);
}

} // namespace orvia::launcher::sitecfg
