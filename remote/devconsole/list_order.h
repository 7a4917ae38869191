// The journal and caller-ID pages' order and the caller-ID Register step: the sort key a
// column click gives, how two entries compare under it, the usable part of a received number,
// and where a registered name and number go (the first free one-touch key or directory entry).
#pragma once

#include "remote/devconsole/device_data.h"

#include <string>
#include <vector>

namespace orvia::devconsole {

// 2 x column, or 2 x column + 1 (descending) when the current key is even.
int NextSortKey(int current, int column);

// < 0, 0, > 0 for entries a and b (indexes) under the sort key; equal entries by index, an odd
// key descending.
int CompareJournal(const std::vector<JOURNALENTRY>& entries, int a, int b, int sortKey);
int CompareCallerIds(const std::vector<CALLERIDENTRY>& entries, int a, int b, int sortKey);

// The leading run of characters from "0123456789 -*#PF"; empty when it holds no digit.
std::string UsableNumber(const std::string& number);

// A text without its trailing spaces.
std::string WithoutTrailingSpaces(const std::string& text);

// Register targets.
inline constexpr int kRegisterOneTouch = 1, kRegisterDirectory = 2;

// Writes the name and number into the first free slot of the target: a one-touch key without
// broadcast members and without a number (its name is replaced), or a directory entry without
// name and number. The slot is marked changed. False when the target has no free slot.
bool RegisterCaller(CDeviceData& data, int target, const std::string& name,
                    const std::string& number);

// The directory page's order: a column click gives 2 x column + 2 after an odd key, else
// 2 x column + 1; keys 1 and 2 compare names, 3 and 4 numbers, ignoring case; odd keys ascend.
int NextDirectorySortKey(int current, int column);
int CompareDirectory(const std::vector<DIRECTORYENTRY>& entries, int a, int b, int sortKey);

// The first entry without name and number; -1 when every entry holds one.
int FirstEmptyEntry(const std::vector<DIRECTORYENTRY>& entries);

// A deleted directory entry leaves every broadcast list it was a member of: the first slot
// naming it is removed, the slots after it move up, the last becomes 0, the key is changed.
void RemoveDirectoryMember(CDeviceData& data, int entry);

} // namespace orvia::devconsole
