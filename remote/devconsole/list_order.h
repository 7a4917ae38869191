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

} // namespace orvia::devconsole
