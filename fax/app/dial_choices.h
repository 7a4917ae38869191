// The destination chooser's entries: the device's groups, one-touch entries and speed-dial
// entries in one list, each with its destination code, its sort by name or number, and the
// character rules of the filtering edits.
#pragma once

#include "fax/app/dial_tables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::faxapp {

struct DESTCHOICE {
    std::int32_t code{0}; // 1..G a group, 256 + i one-touch i, 256 + O + j speed-dial j
    std::string name;
    std::string number;
};

// Groups (code g + 1), then one-touch entries, then speed-dial entries. A group with members
// is named "<Broadcast n>" ("<All destinations>" for the last, the device's manual list) and
// its number lists the members' texts in angle brackets; memberCounts gets one count per group.
std::vector<DESTCHOICE> BuildDestChoices(const FaxDialTables& tables, const TextLoader& texts,
                                         std::vector<int>* memberCounts);
// The first entry with a number; -1 when none has one.
int FirstChoosable(const std::vector<DESTCHOICE>& choices);

// Sort keys: 0 none, 1/2 name up/down, 3/4 number up/down. A click on column c flips the
// direction whatever was sorted before.
int NextSortKey(int previousKey, int column);
// <0, 0, >0 for entries a and b (at indexes ia, ib) under the key; equal texts go by their
// index (rising keys keep the device's order, falling keys reverse it).
int CompareChoices(const DESTCHOICE& a, int ia, const DESTCHOICE& b, int ib, int key);

// Filter kinds of the filtering edit: 0 passes everything, 3 digits, 5 fax-number characters;
// control characters always pass.
inline constexpr int kFilterNone = 0, kFilterDigits = 3, kFilterFaxNumber = 5;
bool FilterPasses(int kind, unsigned ch);

} // namespace orvia::faxapp
