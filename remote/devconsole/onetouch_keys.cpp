/*
 * Works on one-touch keys, which hold either a name and number or a list of broadcast members.
 * Members are int16 codes: 0 is empty, and from 256 on come the K one-touch keys, then the D
 * directory entries, then up to M typed numbers, which are looked up in the last broadcast key.
 * MemberTexts and BroadcastSlots resolve these codes, while BroadcastCandidates and
 * StoreBroadcastSlots produce them, so all four must agree on the layout. For editing, a key's
 * members are read into slots, checked against new numbers and stored back. The data belongs to
 * the caller's CDeviceData and is changed in place.
 */
#include "remote/devconsole/onetouch_keys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace orvia::devconsole {

namespace {

int signOfKeys(long long v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// 0 when both have members or neither has; else the key with members comes first.
int membersFirst(const ONETOUCHKEY& x, const ONETOUCHKEY& y) {
    // Any nonzero first code counts as having members here, whereas InBroadcastUse asks for at
    // least 256.
    const bool mx = !x.members.empty() && x.members[0] != 0;
    const bool my = !y.members.empty() && y.members[0] != 0;
    return mx == my ? 0 : mx ? -1 : 1;
}

// Both empty or both set: 0 (the caller compares further); else the empty one last.
int emptyLast(const std::string& x, const std::string& y) {
    // Equal emptiness covers both cases that the caller has to compare further.
    if (x.empty() == y.empty())
        return 0;
    return x.empty() ? 1 : -1;
}

// The manual number at index i of the last broadcast key; nullptr when there is none.
const std::string* manualNumber(CDeviceData& data, int i) {
    const int last = data.GetBroadcastCount() - 1;
    auto& keys = data.GetOneTouchKeys();
    // The counts and the list sizes are separate values, so each index is checked against the list
    // itself. The pointer returned points into the device data and is valid only while that manual
    // list stays unchanged.
    if (last < 0 || size_t(last) >= keys.size() || i < 0 ||
        size_t(i) >= keys[size_t(last)].manual.size())
        return nullptr;
    return &keys[size_t(last)].manual[size_t(i)];
}

} // namespace

bool InBroadcastUse(const ONETOUCHKEY& key) {
    // Codes below 256 name no entry, so a list that starts with one is not in broadcast use.
    return !key.members.empty() && key.members[0] >= 256;
}

bool HoldsNoMembers(const ONETOUCHKEY& key) {
    // Without a member list the key holds nothing, whatever its typed numbers are. Otherwise both
    // the first code and the first typed number must be empty.
    if (key.members.empty())
        return true;
    return key.members[0] == 0 && (key.manual.empty() || key.manual[0].empty());
}

std::vector<std::string> BroadcastLabels(int broadcastCount, const std::string& link,
                                         const std::string& manual) {
    std::vector<std::string> labels;
    for (int k = 0; k < broadcastCount; ++k) {
        // Tested first, so a single broadcast key gets the manual label. Three keys give "<link
        // 1>", "<link 2>" and "<manual>"; two give "<link>" and "<manual>".
        if (k == broadcastCount - 1)
            labels.push_back("<" + manual + ">");
        else if (broadcastCount <= 2)
            labels.push_back("<" + link + ">");
        else
            labels.push_back("<" + link + " " + std::to_string(k + 1) + ">");
    }
    return labels;
}

// An out-of-range k gives an empty text. The invalid counter is only incremented, so the caller
// must set it to its starting value.
std::string MemberTexts(CDeviceData& data, int k, bool cut, int* invalid) {
    auto& keys = data.GetOneTouchKeys();
    const auto& directory = data.GetDirectory();
    const int K = data.GetOneTouchCount(), D = data.GetDirectoryCount(), M = data.GetMemberCount();
    std::string out;
    if (k < 0 || size_t(k) >= keys.size())
        return out;
    for (std::int16_t member : keys[size_t(k)].members) {
        const int code = member;
        if (code == 0)
            break;
        const std::string* text = nullptr;
        // With K = 20 and D = 100, code 280 gives at = 24, which is directory entry 4. Codes below
        // 256 turn negative and match no range.
        const int at = code - 256;
        // The range decides what kind of entry a code names, and the size check guards the access
        // if a list is shorter than its count.
        if (at >= 0 && at < K && size_t(at) < keys.size())
            text = &keys[size_t(at)].name;
        else if (at >= K && at < K + D && size_t(at - K) < directory.size())
            text = &directory[size_t(at - K)].name;
        else if (at >= K + D && at < K + D + M)
            text = manualNumber(data, at - K - D);
        if (!text) {
            // The counter is optional; a null pointer still shows the "<>".
            if (invalid)
                ++*invalid;
            out += "<>";
        } else if (cut && text->size() >= 260) {
            // 256 characters and the three dots make 259, so a cut text is never longer than the
            // longest one shown whole.
            out += "<" + text->substr(0, 256) + "...>";
        } else {
            out += "<" + *text + ">";
        }
    }
    return out;
}

int CompareOneTouch(const std::vector<ONETOUCHKEY>& keys, int a, int b, int sortKey) {
    const ONETOUCHKEY& x = keys[size_t(a)];
    const ONETOUCHKEY& y = keys[size_t(b)];
    int r = 0;
    // Keys 2 and 3 order by name, 4 and 5 by number; other keys leave the index order.
    if (sortKey == 2 || sortKey == 3) {
        r = membersFirst(x, y);
        // Two keys with members are not compared by name and fall through to the index; names
        // count only when neither has members.
        if (r == 0 && !(!x.members.empty() && x.members[0] != 0)) {
            // Without names, keys that have a number come before wholly empty ones.
            if (x.name.empty() && y.name.empty())
                r = emptyLast(x.number, y.number);
            else if (x.name.empty() != y.name.empty())
                r = x.name.empty() ? 1 : -1;
            else
                r = signOfKeys(std::strcmp(x.name.c_str(), y.name.c_str()));
        }
    } else if (sortKey == 4 || sortKey == 5) {
        r = membersFirst(x, y);
        if (r == 0 && !(!x.members.empty() && x.members[0] != 0)) {
            r = emptyLast(x.number, y.number);
            if (r == 0)
                r = signOfKeys(std::strcmp(x.number.c_str(), y.number.c_str()));
        }
    }
    if (r == 0)
        r = signOfKeys(a - b);
    // The negation covers the grouping too: under an odd key, empty keys move to the front and
    // keys with members to the end.
    return sortKey % 2 ? -r : r;
}

void ClearOneTouchKey(CDeviceData& data, int k) {
    auto& keys = data.GetOneTouchKeys();
    if (k < 0 || size_t(k) >= keys.size())
        return;
    ONETOUCHKEY& key = keys[size_t(k)];
    // A broadcast key keeps its name and number and loses only members and typed numbers. No other
    // list is searched in that case.
    if (InBroadcastUse(key)) {
        std::fill(key.members.begin(), key.members.end(), std::int16_t(0));
        std::fill(key.manual.begin(), key.manual.end(), std::string());
    } else {
        key.name.clear();
        key.number.clear();
        // The code other lists use for this key; it must be removed from them, or they would go on
        // naming an emptied key.
        const int code = 256 + k;
        for (ONETOUCHKEY& list : keys) {
            auto& members = list.members;
            auto at = std::find(members.begin(), members.end(), std::int16_t(code));
            // A list without the code is neither altered nor marked as changed.
            if (at == members.end())
                continue;
            // Later members move up one place so that no 0 appears in mid-list, where it would end
            // the list early; the last slot is then freed.
            std::move(at + 1, members.end(), at);
            members.back() = 0;
            list.changed = 1;
        }
    }
    key.changed = 1;
}

std::vector<BroadcastEntry> BroadcastCandidates(CDeviceData& data) {
    std::vector<BroadcastEntry> out;
    const auto& keys = data.GetOneTouchKeys();
    const int K = data.GetOneTouchCount();
    // The code comes from the position, and keys without a number are included as well.
    for (size_t k = 0; k < keys.size(); ++k)
        out.push_back({std::uint16_t(256 + k), keys[k].name, keys[k].number});
    const auto& directory = data.GetDirectory();
    for (size_t d = 0; d < directory.size(); ++d)
        out.push_back({std::uint16_t(256 + K + int(d)), directory[d].name, directory[d].number});
    return out;
}

std::vector<BroadcastEntry> BroadcastSlots(CDeviceData& data, int k,
                                           const std::string& manualName) {
    const auto& keys = data.GetOneTouchKeys();
    const auto& directory = data.GetDirectory();
    const int K = data.GetOneTouchCount(), D = data.GetDirectoryCount(), M = data.GetMemberCount();
    // A negative member count is treated as 0. A bad k returns the same number of slots, all
    // empty.
    std::vector<BroadcastEntry> slots(size_t(std::max(M, 0)));
    if (k < 0 || size_t(k) >= keys.size())
        return slots;
    const auto& members = keys[size_t(k)].members;
    // Slot u mirrors member u, and a 0 does not stop the loop as it does in MemberTexts, so empty
    // slots can lie between occupied ones.
    for (size_t u = 0; u < slots.size() && u < members.size(); ++u) {
        const int at = int(members[u]) - 256;
        BroadcastEntry& slot = slots[u];
        if (at < 0 || at >= K + D + M)
            continue;
        if (at < K && size_t(at) < keys.size()) {
            slot = {std::uint16_t(members[u]), keys[size_t(at)].name, keys[size_t(at)].number};
        } else if (at >= K && at < K + D && size_t(at - K) < directory.size()) {
            slot = {std::uint16_t(members[u]), directory[size_t(at - K)].name,
                    directory[size_t(at - K)].number};
        } else if (at >= K + D) {
            const std::string* number = manualNumber(data, at - K - D);
            // All typed numbers share the first typed code here, and the text tells them apart.
            // With K = 20 and D = 100, member 378 is read from manual index 2 but its slot carries
            // 376; StoreBroadcastSlots assigns codes by position again.
            slot = {std::uint16_t(256 + K + D), manualName, number ? *number : std::string()};
        }
        // A member whose entry has lost its number is dropped.
        if (slot.number.empty())
            slot = {};
    }
    return slots;
}

bool NumberAmongMembers(const std::vector<BroadcastEntry>& slots, const std::string& number) {
    for (const BroadcastEntry& slot : slots) {
        if (slot.code == 0)
            break;
        // The texts must match exactly, so "12 3" and "123" count as different numbers.
        if (slot.number == number)
            return true;
    }
    return false;
}

void StoreBroadcastSlots(CDeviceData& data, int k, const std::vector<BroadcastEntry>& slots) {
    auto& keys = data.GetOneTouchKeys();
    if (k < 0 || size_t(k) >= keys.size())
        return;
    const int typed = 256 + data.GetOneTouchCount() + data.GetDirectoryCount();
    ONETOUCHKEY& key = keys[size_t(k)];
    // The capacity is the key's existing member list, which is not resized; slots beyond it are
    // not stored.
    const size_t M = key.members.size();
    // Gives every member position a typed-number text, so manual[i] is valid wherever members[i]
    // is.
    key.manual.resize(M);
    size_t i = 0;
    for (const BroadcastEntry& slot : slots) {
        if (i >= M)
            break;
        // The index does not advance, so the next occupied slot closes the gap: codes 276, 0, 256
        // are stored as 276, 256.
        if (slot.code == 0) {
            key.manual[i].clear();
        } else if (slot.code < typed) {
            key.members[i] = std::int16_t(slot.code);
            key.manual[i++].clear();
        } else {
            // The code follows the position being written: with typed = 376, a typed number stored
            // at i = 1 gets 377, and its text goes to the same index.
            key.members[i] = std::int16_t(typed + int(i));
            key.manual[i++] = slot.number;
        }
    }
    // Clears what remains of the previous list, so old members do not reappear after a shorter
    // one.
    for (; i < M; ++i) {
        key.members[i] = 0;
        key.manual[i].clear();
    }
}

int CompareBroadcastEntries(const std::vector<BroadcastEntry>& entries, int a, int b, int sortKey) {
    const BroadcastEntry& x = entries[size_t(a)];
    const BroadcastEntry& y = entries[size_t(b)];
    int r = 0;
    // Uses the directory page's key layout, not that of CompareOneTouch, so odd keys ascend here.
    if (sortKey == 1 || sortKey == 2)
        r = signOfKeys(strcasecmp(x.name.c_str(), y.name.c_str()));
    else if (sortKey == 3 || sortKey == 4)
        r = signOfKeys(strcasecmp(x.number.c_str(), y.number.c_str()));
    // Equal names or numbers fall back to the position, and an even key reverses that order as
    // well.
    if (r == 0)
        r = signOfKeys(a - b);
    return sortKey % 2 ? r : -r;
}

} // namespace orvia::devconsole
