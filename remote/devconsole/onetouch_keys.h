// The one-touch keys as the One-touch page and the Broadcast dialog edit them: broadcast labels,
// member texts, the page's order, a cleared key, and the dialog's candidates and member slots.
#pragma once

#include "remote/devconsole/device_data.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::devconsole {

// Members are shown in place of name and number: a member list whose first code is a link.
bool InBroadcastUse(const ONETOUCHKEY& key);
// Neither a first member nor a first typed number.
bool HoldsNoMembers(const ONETOUCHKEY& key);

// One label per broadcast key: "<link>" or "<link k>" (more than two keys) for all but the last,
// "<manual>" for the last.
std::vector<std::string> BroadcastLabels(int broadcastCount, const std::string& link,
                                         const std::string& manual);

// The members of key k as "<text>" pairs up to the first empty slot; a member text of 260
// characters or more is cut to 256 and "..." when cut is set. invalid counts the codes that
// name nothing (each shows as "<>").
std::string MemberTexts(CDeviceData& data, int k, bool cut, int* invalid);

// The page's column click gives NextSortKey (list_order.h).
// < 0, 0, > 0 for keys a and b under the sort key; equal keys by index, odd keys negated.
int CompareOneTouch(const std::vector<ONETOUCHKEY>& keys, int a, int b, int sortKey);

// Delete on key k: a broadcast key loses its members; any other key its name and number, and it
// leaves every broadcast list that held it (such a list's key is changed too, so that the
// device does not keep a member that no longer exists). Key k is changed.
void ClearOneTouchKey(CDeviceData& data, int k);

// A row of the Broadcast dialog: a candidate or a member slot. Code 0 is an empty slot.
struct BroadcastEntry {
    std::uint16_t code{0};
    std::string name;
    std::string number;
};

// Every one-touch key, then every directory entry, with its code.
std::vector<BroadcastEntry> BroadcastCandidates(CDeviceData& data);
// The member slots of key k; a typed number is named manualName; a slot whose code names nothing
// or whose number is empty is empty.
std::vector<BroadcastEntry> BroadcastSlots(CDeviceData& data, int k, const std::string& manualName);
// True when an occupied slot before the first empty one holds exactly this number.
bool NumberAmongMembers(const std::vector<BroadcastEntry>& slots, const std::string& number);
// The slots back into key k in slot order, empty ones skipped; typed numbers get the codes of the
// last broadcast key's manual numbers.
void StoreBroadcastSlots(CDeviceData& data, int k, const std::vector<BroadcastEntry>& slots);
// The dialog's order (a click gives NextDirectorySortKey, list_order.h): keys 1 and 2 compare
// names, 3 and 4 numbers, ignoring case; equal by position; odd keys ascend.
int CompareBroadcastEntries(const std::vector<BroadcastEntry>& entries, int a, int b, int sortKey);

} // namespace orvia::devconsole
