/*
 * Turns the counts of a device information block into empty tables, and later resolves the codes
 * stored in a group's entry to names and numbers. EnsureDialTables must succeed, and the entries
 * be filled, before GroupMembers has anything to return. The counts are kept from the block that
 * built each table, so index limits follow the tables and not a later block.
 */
#include "fax/app/dial_tables.h"

#include <new>

namespace orvia::faxapp {
namespace {

int DialInt16At(const BYTE* block, int offset) {
    // The bytes FF FF read as -1, which EnsureDialTables refuses for the counts it sizes tables
    // by.
    return std::int16_t(std::uint16_t(block[offset] | block[offset + 1] << 8));
}

} // namespace

DialCounts DialCountsOf(const BYTE block[128]) {
    return {DialInt16At(block, 46), DialInt16At(block, 48), DialInt16At(block, 52),
            DialInt16At(block, 54), DialInt16At(block, 58)};
}

BOOL FaxDialTables::EnsureDialTables(const BYTE block[128]) {
    const DialCounts c = DialCountsOf(block);
    // The counts come from the device.
    if (c.oneTouch < 0 || c.groups < 0 || c.members < 0 || c.speedDial < 0 ||
        c.groups > c.oneTouch || long(c.groups) * c.members > kMaxMemberPlaces)
        return FALSE;
    try {
        if (!m_dial) {
            // Built aside and moved in only when complete, so running out of memory here leaves
            // m_dial unbuilt and a later call can try again.
            std::vector<DIALENTRY> dial(std::size_t(c.oneTouch));
            for (int g = 0; g < c.groups; ++g) {
                dial[std::size_t(g)].members.assign(std::size_t(c.members), 0);
                dial[std::size_t(g)].memberNames.assign(std::size_t(c.members), std::string());
            }
            m_dial = std::move(dial);
            m_counts.oneTouch = c.oneTouch;
            m_counts.groups = c.groups;
            m_counts.members = c.members;
            m_counts.numberLength = c.numberLength;
        }
        if (!m_directory) {
            m_directory.emplace(std::size_t(c.speedDial));
            m_counts.speedDial = c.speedDial;
        }
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

void FaxDialTables::FreeDialTables() {
    m_dial.reset();
    m_directory.reset();
    m_counts = {};
}

std::vector<GroupMember> FaxDialTables::GroupMembers(int group) const {
    std::vector<GroupMember> out;
    if (!m_dial || !m_directory || group < 0 || group >= m_counts.groups)
        return out;
    const int O = m_counts.oneTouch, S = m_counts.speedDial, M = m_counts.members;
    const DIALENTRY& entry = (*m_dial)[std::size_t(group)];
    // The manual texts that any group refers to are kept in the last group's memberNames.
    const DIALENTRY& manual = (*m_dial)[std::size_t(m_counts.groups - 1)];
    for (int k = 0; k < M && std::size_t(k) < entry.members.size(); ++k) {
        const int code = std::uint16_t(entry.members[std::size_t(k)]);
        if (code < 256 || code >= 256 + O + S + M)
            break; // 0 ends the list; so does a code that names nothing
        const int index = code - 256;
        // With O = 8, S = 20 and M = 10, codes 256 to 263 are one-touch entries, 264 to 283
        // directory entries and 284 to 293 manual numbers; code 285 gives m = 1.
        if (index < O) {
            const DIALENTRY& e = (*m_dial)[std::size_t(index)];
            out.push_back({e.name, e.number, false});
        } else if (index < O + S) {
            const DIRENTRY& e = (*m_directory)[std::size_t(index - O)];
            out.push_back({e.name, e.number, false});
        } else {
            const std::size_t m = std::size_t(index - O - S);
            out.push_back({{}, m < manual.memberNames.size() ? manual.memberNames[m] : "", true});
        }
    }
    return out;
}

} // namespace orvia::faxapp
