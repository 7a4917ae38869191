// The fax device's dial entries and directory as the program keeps them between a read of the
// device's information block and the destination choice: tables sized from the block's counts,
// built once and freed together, and the members of a group resolved to names and numbers.
#pragma once

#include "fax/app/app_texts.h"
#include "fax/engine/fax_device.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvia::faxapp {

// The counts of the 128-byte information block (little-endian int16 at 46, 48, 52, 54, 58).
struct DialCounts {
    int oneTouch{0};     // dial entries
    int groups{0};       // broadcast groups, the first dial entries
    int members{0};      // members per group
    int speedDial{0};    // directory entries
    int numberLength{0}; // longest fax number the device takes
};
DialCounts DialCountsOf(const BYTE block[128]);

// One destination of a group: a manual number has no name.
struct GroupMember {
    std::string name;
    std::string number;
    bool manual{false};
};

class FaxDialTables {
public:
    // Builds the tables not built yet from the block's counts. Counts below 0, more groups than
    // dial entries, or more member places than kMaxMemberPlaces are refused (FALSE); a table
    // already built stays.
    BOOL EnsureDialTables(const BYTE block[128]);
    void FreeDialTables();

    // The tables, null while not built.
    std::vector<DIALENTRY>* DialEntries() { return m_dial ? &*m_dial : nullptr; }
    std::vector<DIRENTRY>* Directory() { return m_directory ? &*m_directory : nullptr; }
    // The counts the tables were built with.
    const DialCounts& Counts() const { return m_counts; }

    // Group g's members (g from 0) in order, up to the first code that is 0 or names no entry.
    std::vector<GroupMember> GroupMembers(int group) const;

    static constexpr long kMaxMemberPlaces = 1L << 20;

private:
    std::optional<std::vector<DIALENTRY>> m_dial;
    std::optional<std::vector<DIRENTRY>> m_directory;
    DialCounts m_counts;
};

} // namespace orvia::faxapp
