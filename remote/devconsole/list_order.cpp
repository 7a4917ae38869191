/*
 * Orders the journal, caller-ID and directory lists and places or removes entries in the device
 * data. A sort key packs a column and a direction into one int: the Next functions derive it from
 * the key in force, and the Compare functions take it apart again. There are two schemes, in which
 * odd keys mean opposite directions, so a directory key must not be passed to the journal or
 * caller-ID comparison. Comparisons end with the entry index, so two different rows never compare
 * equal. No state is kept here; edits go straight into the caller's CDeviceData and mark the
 * touched entry as changed.
 */
#include "remote/devconsole/list_order.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace orvia::devconsole {

namespace {

// Reduces a difference to -1, 0 or 1. The long long parameter keeps a time difference from being
// cut to int, and the small result can be negated without overflow.
int sign(long long v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

int text(const std::string& a, const std::string& b) {
    // Compares byte by byte, so numbers held as text sort as text: "10" comes before "9".
    return sign(std::strcmp(a.c_str(), b.c_str()));
}

int textIgnoringCase(const std::string& a, const std::string& b) {
    return sign(strcasecmp(a.c_str(), b.c_str()));
}

// Equal results fall back to the entry order; an odd key turns the order round.
int finish(int result, int a, int b, int sortKey) {
    // The tie-break is turned round too: equal entries 2 and 5 give -1 under an even key and 1
    // under an odd one.
    if (result == 0) {
        result = sign(a - b);
    }
    return sortKey % 2 ? -result : result;
}

} // namespace

int NextSortKey(int current, int column) {
    // Only the direction of the current key matters, not its column. With column 3, key 6 gives 7
    // and key 7 gives 6, but key 4 from another column also gives 7.
    return current % 2 ? 2 * column : 2 * column + 1;
}

// Both indexes must lie within entries; they are not checked.
int CompareJournal(const std::vector<JOURNALENTRY>& entries, int a, int b, int sortKey) {
    const JOURNALENTRY& x = entries[size_t(a)];
    const JOURNALENTRY& y = entries[size_t(b)];
    int r = 0;
    // Halving drops the direction, so keys 4 and 5 both reach case 2. Column 0 and unknown columns
    // leave r at 0 and sort by index.
    switch (sortKey / 2) {
    case 1:
        r = textIgnoringCase(x.other, y.other);
        break;
    case 2:
        r = sign(static_cast<long long>(x.start) - static_cast<long long>(y.start));
        break;
    case 3:
        r = text(x.usage, y.usage);
        break;
    case 4:
        r = text(x.mode, y.mode);
        break;
    case 5:
        r = text(x.pages, y.pages);
        break;
    case 6:
        r = text(x.result, y.result);
        break;
    case 7:
        r = text(x.code, y.code);
        break;
    default:
        break;
    }
    return finish(r, a, b, sortKey);
}

int CompareCallerIds(const std::vector<CALLERIDENTRY>& entries, int a, int b, int sortKey) {
    const CALLERIDENTRY& x = entries[size_t(a)];
    const CALLERIDENTRY& y = entries[size_t(b)];
    int r = 0;
    // The same key layout as the journal, but with the caller-ID columns: the date is column 3
    // here, not 2.
    switch (sortKey / 2) {
    case 1:
        r = textIgnoringCase(x.name, y.name);
        break;
    case 2:
        r = text(x.number, y.number);
        break;
    case 3:
        r = sign(static_cast<long long>(x.date) - static_cast<long long>(y.date));
        break;
    case 4:
        r = text(x.answer, y.answer);
        break;
    case 5:
        r = text(x.status, y.status);
        break;
    default:
        break;
    }
    return finish(r, a, b, sortKey);
}

std::string UsableNumber(const std::string& number) {
    // When every character is allowed, end is npos and substr takes the whole text. "Private"
    // leaves just "P", which has no digit and so becomes empty.
    const std::size_t end = number.find_first_not_of("0123456789 -*#PF");
    std::string usable = number.substr(0, end);
    return usable.find_first_of("0123456789") == std::string::npos ? std::string() : usable;
}

std::string WithoutTrailingSpaces(const std::string& text) {
    // Only blanks are cut, not tabs; a text of blanks alone becomes empty.
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

bool RegisterCaller(CDeviceData& data, int target, const std::string& name,
                    const std::string& number) {
    // Any target other than kRegisterOneTouch goes to the directory.
    if (target == kRegisterOneTouch) {
        for (ONETOUCHKEY& key : data.GetOneTouchKeys()) {
            // A nonzero first member marks a broadcast key, which is passed over even though its
            // number may be empty.
            const bool broadcast = !key.members.empty() && key.members[0] != 0;
            if (!broadcast && key.number.empty()) {
                key.name = name;
                key.number = number;
                key.changed = 1;
                return true;
            }
        }
        return false;
    }
    for (DIRECTORYENTRY& entry : data.GetDirectory()) {
        // Stricter than for one-touch keys: an entry that has a name but no number is not free.
        if (entry.name.empty() && entry.number.empty()) {
            entry.name = name;
            entry.number = number;
            entry.changed = 1;
            return true;
        }
    }
    return false;
}

int NextDirectorySortKey(int current, int column) {
    // Columns count from 0 here: column 0 uses keys 1 and 2, column 1 keys 3 and 4. A click after
    // an even key ascends, after an odd key descends.
    return current % 2 ? 2 * column + 2 : 2 * column + 1;
}

int CompareDirectory(const std::vector<DIRECTORYENTRY>& entries, int a, int b, int sortKey) {
    const DIRECTORYENTRY& x = entries[size_t(a)];
    const DIRECTORYENTRY& y = entries[size_t(b)];
    int r = 0;
    if (sortKey == 1 || sortKey == 2) {
        r = textIgnoringCase(x.name, y.name);
    } else if (sortKey == 3 || sortKey == 4) {
        r = textIgnoringCase(x.number, y.number);
    }
    if (r == 0) {
        r = sign(a - b);
    }
    // The opposite of finish: here it is the even key that reverses the order, tie-break included.
    return sortKey % 2 ? r : -r;
}

int FirstEmptyEntry(const std::vector<DIRECTORYENTRY>& entries) {
    for (size_t d = 0; d < entries.size(); ++d) {
        if (entries[d].name.empty() && entries[d].number.empty()) {
            return int(d);
        }
    }
    return -1;
}

void RemoveDirectoryMember(CDeviceData& data, int entry) {
    // Directory codes follow the one-touch codes, which start at 256. With 20 one-touch keys,
    // entry 3 has code 279.
    const int code = 256 + data.GetOneTouchCount() + entry;
    for (ONETOUCHKEY& key : data.GetOneTouchKeys()) {
        auto& members = key.members;
        for (size_t slot = 0; slot < members.size(); ++slot) {
            if (members[slot] == code) {
                // Closing the gap matters because a 0 ends a member list: {a, code, b, 0} becomes
                // {a, b, 0, 0}. The move leaves the last value in place, so it is cleared
                // separately.
                std::move(members.begin() + std::ptrdiff_t(slot) + 1, members.end(),
                          members.begin() + std::ptrdiff_t(slot));
                members.back() = 0;
                key.changed = 1;
                break;
            }
        }
    }
}

} // namespace orvia::devconsole
