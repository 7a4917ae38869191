/*
 * Flattens the device's dial tables into one list of choices, with codes that match the member
 * codes FaxDialTables::GroupMembers resolves, and holds the ordering and typing rules for that
 * list. The tables must be built first, or the list comes back empty. NextSortKey turns a column
 * click into a sort key, which CompareChoices then applies.
 */
#include "fax/app/dial_choices.h"

#include <cstring>
#include <strings.h>

namespace orvia::faxapp {
namespace {

constexpr unsigned kGroupName = 16020, kManualListName = 16021;

} // namespace

std::vector<DESTCHOICE> BuildDestChoices(const FaxDialTables& tables, const TextLoader& texts,
                                         std::vector<int>* memberCounts) {
    std::vector<DESTCHOICE> out;
    auto& t = const_cast<FaxDialTables&>(tables);
    const std::vector<DIALENTRY>* dial = t.DialEntries();
    const std::vector<DIRENTRY>* directory = t.Directory();
    if (!dial || !directory)
        return out;
    const DialCounts& c = tables.Counts();
    if (memberCounts)
        memberCounts->assign(std::size_t(c.groups), 0);
    // A group without members keeps its place with an empty name and number, so codes stay g + 1
    // and FirstChoosable passes over it.
    for (int g = 0; g < c.groups; ++g) {
        DESTCHOICE choice;
        choice.code = g + 1;
        const std::vector<GroupMember> members = tables.GroupMembers(g);
        if (!members.empty()) {
            choice.name = g + 1 < c.groups
                              ? "<" + texts(kGroupName) + " " + std::to_string(g + 1) + ">"
                              : "<" + texts(kManualListName) + ">";
            for (const GroupMember& m : members)
                choice.number += "<" + (m.manual ? m.number : m.name) + ">";
            if (memberCounts)
                (*memberCounts)[std::size_t(g)] = int(members.size());
        }
        out.push_back(std::move(choice));
    }
    for (int i = 0; i < c.oneTouch; ++i) {
        const DIALENTRY& e = (*dial)[std::size_t(i)];
        out.push_back({256 + i, e.name, e.number});
    }
    // With 8 one-touch entries, directory entry 0 gets 256 + 8 + 0 = 264.
    for (int j = 0; j < c.speedDial; ++j) {
        const DIRENTRY& e = (*directory)[std::size_t(j)];
        out.push_back({256 + c.oneTouch + j, e.name, e.number});
    }
    return out;
}

int FirstChoosable(const std::vector<DESTCHOICE>& choices) {
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (!choices[i].number.empty())
            return int(i);
    return -1;
}

int NextSortKey(int previousKey, int column) {
    // Column 0 gives 1 or 2 and column 1 gives 3 or 4; after key 3, a click on column 0 gives 2.
    return previousKey % 2 == 0 ? 2 * column + 1 : 2 * column + 2;
}

int CompareChoices(const DESTCHOICE& a, int ia, const DESTCHOICE& b, int ib, int key) {
    if (key < 1 || key > 4)
        return 0;
    const bool byName = key <= 2;
    int r = strcasecmp(byName ? a.name.c_str() : a.number.c_str(),
                       byName ? b.name.c_str() : b.number.c_str());
    if (r == 0)
        r = ia - ib;
    // The negation covers the index tie too: equal texts at 2 and 5 give -3 rising and 3 falling.
    return key % 2 == 0 ? -r : r;
}

bool FilterPasses(int kind, unsigned ch) {
    if (kind != kFilterDigits && kind != kFilterFaxNumber)
        return true;
    if (ch < 0x20 || ch == 0x7F)
        return true;
    if (ch >= '0' && ch <= '9')
        return true;
    // The bound keeps strchr from narrowing ch to a char: 0x123 would otherwise match '#', which
    // is 0x23.
    return kind == kFilterFaxNumber && ch < 0x80 && std::strchr(" -*#pPfF", int(ch)) != nullptr;
}

} // namespace orvia::faxapp
