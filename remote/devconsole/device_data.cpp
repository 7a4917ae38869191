// CDeviceData: the device's tables as devconsole holds them.
#include "remote/devconsole/device_data.h"

#include <algorithm>
#include <cstring>

using namespace orvia::devconsole;

namespace {

// The record's limits. Its other counts and lengths are signed 16-bit fields, which bound what
// they make us allocate (a journal of 32,767 lines is 3.9 MB).
constexpr int kMaxKeys = 22, kMaxLists = 3, kMaxMembers = 20, kMaxDirectory = 300, kMaxGroups = 99,
              kUsedGroups = 8;

// Brings a count from the record into 0..most: with a limit of 22, -5 becomes 0 and 30 becomes 22.
// ValidateSysRecord checks only the upper limits, so negative counts do get this far.
int clampCount(int value, int most) {
    return std::clamp(value, 0, most);
}

} // namespace

// Stores the low byte first, the order in which ValidateSysRecord reads the record: 8 is written
// as 08 00.
void CDeviceData::setField(int at, int value) {
    m_sys[size_t(at)] = BYTE(value);
    m_sys[size_t(at) + 1] = BYTE(value >> 8);
}

// Writes the cap back into the record, so this getter changes m_sys: a record with 12 groups holds
// 8 after the first call.
int CDeviceData::GetGroupCount() {
    if (field(sys::kGroupCount) > kUsedGroups)
        setField(sys::kGroupCount, kUsedGroups);
    return field(sys::kGroupCount);
}

int CDeviceData::GetGroupItemCount(int group) {
    if (group < 0 || group >= GetGroupCount())
        return 0;
    // The item counts are consecutive 16-bit fields, so group 3 is found 6 bytes after the first.
    return field(sys::kGroupItems + 2 * group);
}

std::string CDeviceData::GetDeviceTitle() const {
    const char* text = reinterpret_cast<const char*>(m_sys.data());
    // The title ends at the first zero or where the code type field begins, so a title that fills
    // its space needs no terminator.
    std::string title(text, strnlen(text, sys::kCodeType));
    // Removes blanks inside the title as well as the padding: "AB 12 " becomes "AB12".
    title.erase(std::remove(title.begin(), title.end(), ' '), title.end());
    return title;
}

// The pointer leads into the table and is stale once AllocateData(TRUE) has rebuilt it.
ONETOUCHKEY* CDeviceData::GetOneTouchKey(int i) {
    return i >= 0 && size_t(i) < m_oneTouch.size() ? &m_oneTouch[size_t(i)] : nullptr;
}

BOOL CDeviceData::SetOneTouchKey(int i, const std::string& name, const std::string& number) {
    ONETOUCHKEY* key = GetOneTouchKey(i);
    if (!key)
        return FALSE;
    key->name = name;
    key->number = number;
    // Setting a key through here also resets its changed mark, so a mark set earlier is lost.
    key->changed = 0;
    return TRUE;
}

// The broadcast lists are the first keys of the one-touch table, so the list number is also the
// key index. The bytes hold one 16-bit member each, low byte first: 2C 01 gives 300.
BOOL CDeviceData::SetBroadcastMembers(int list, const BYTE* bytes, int length) {
    const int b = GetBroadcastCount(), m = GetMemberCount();
    if (b <= 0 || b > kMaxLists || m <= 0 || m > kMaxMembers || list < 0 || list >= b ||
        size_t(list) >= m_oneTouch.size() || !bytes)
        return FALSE;
    auto& members = m_oneTouch[size_t(list)].members;
    // Limited by the bytes given, the record's member count and the space allocated, which may
    // come from an earlier record. A length of 7 sets 3 members and ignores the odd byte; members
    // after those keep their values.
    const int n = std::min({length, 2 * m, int(2 * members.size())}) / 2;
    for (int i = 0; i < n; ++i)
        members[size_t(i)] = std::int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return TRUE;
}

// Manual numbers belong to the last broadcast list: with three lists they are kept at key index 2.
BOOL CDeviceData::SetManualNumber(int slot, const std::string& number) {
    const int b = GetBroadcastCount();
    if (b <= 0 || size_t(b) > m_oneTouch.size())
        return FALSE;
    auto& manual = m_oneTouch[size_t(b) - 1].manual;
    if (slot < 0 || size_t(slot) >= manual.size())
        return FALSE;
    manual[size_t(slot)] = number;
    return TRUE;
}

BOOL CDeviceData::HasManualMembers() const {
    const int b = GetBroadcastCount();
    if (b <= 0 || size_t(b) > m_oneTouch.size())
        return FALSE;
    const auto& members = m_oneTouch[size_t(b) - 1].members;
    // Only the first member of the last list decides; a nonzero value there means manual members.
    return !members.empty() && members[0] != 0;
}

// Empties the texts but keeps the slots, so SetManualNumber still works afterwards.
void CDeviceData::ClearManualNumbers() {
    const int b = GetBroadcastCount();
    if (b > 0 && size_t(b) <= m_oneTouch.size())
        for (std::string& n : m_oneTouch[size_t(b) - 1].manual)
            n.clear();
}

DIRECTORYENTRY* CDeviceData::GetDirectoryEntry(int d) {
    return d >= 0 && d < kMaxDirectory && size_t(d) < m_directory.size() ? &m_directory[size_t(d)]
                                                                         : nullptr;
}

BOOL CDeviceData::SetDirectoryEntry(int d, const std::string& name, const std::string& number) {
    DIRECTORYENTRY* e = GetDirectoryEntry(d);
    if (!e)
        return FALSE;
    e->name = name;
    e->number = number;
    e->changed = 0;
    return TRUE;
}

SETUPGROUP* CDeviceData::GetGroup(int g) {
    return g >= 0 && size_t(g) < m_groups.size() ? &m_groups[size_t(g)] : nullptr;
}

std::vector<SETUPITEM>* CDeviceData::GetGroupItems(int g) {
    SETUPGROUP* group = GetGroup(g);
    return group ? &group->items : nullptr;
}

SETUPITEM* CDeviceData::GetSetupItem(int g, int i) {
    auto* items = GetGroupItems(g);
    return items && i >= 0 && size_t(i) < items->size() ? &(*items)[size_t(i)] : nullptr;
}

// Searches the groups in order, so the first item wins if a number occurs twice.
SETUPITEM* CDeviceData::FindSetupItem(int number) {
    for (SETUPGROUP& g : m_groups)
        for (SETUPITEM& item : g.items)
            if (item.number == number)
                return &item;
    return nullptr;
}

// The length leaves out any terminator, and the text needs none. At most 63 bytes are accepted; a
// longer name is refused, not cut.
BOOL CDeviceData::SetGroupName(int g, const char* text, int length) {
    SETUPGROUP* group = GetGroup(g);
    if (!group || !text || length < 0 || length >= 64)
        return FALSE;
    group->name.assign(text, size_t(length));
    return TRUE;
}

// Takes over a record only when its counts are within the limits; otherwise the previous one
// stays. The caller must supply as many bytes as m_sys holds.
BOOL CDeviceData::ValidateSysRecord(const BYTE* record) {
    auto at = [&](int offset) {
        return int(std::int16_t(record[offset] | record[offset + 1] << 8));
    };
    // The null test has to come first, because at() reads through the pointer. The fields are
    // signed, so FF FF reads as -1 and passes; AllocateData treats such a count as 0.
    if (!record || at(sys::kOneTouch) > kMaxKeys || at(sys::kBroadcast) > kMaxLists ||
        at(sys::kMembers) > kMaxMembers || at(sys::kDirectory) > kMaxDirectory ||
        at(sys::kGroupCount) > kMaxGroups)
        return FALSE;
    std::memcpy(m_sys.data(), record, m_sys.size());
    return TRUE;
}

// Sizes the tables from the stored record, so ValidateSysRecord must have accepted one before.
// With `all` false only the setup block and the groups are rebuilt, and keys, directory, journal
// and caller IDs keep their contents. Rebuilt tables start empty, and pointers handed out into
// them become invalid.
BOOL CDeviceData::AllocateData(BOOL all) {
    const int k = clampCount(GetOneTouchCount(), kMaxKeys);
    const int b = clampCount(GetBroadcastCount(), kMaxLists);
    const int m = clampCount(GetMemberCount(), kMaxMembers);
    const int d = clampCount(GetDirectoryCount(), kMaxDirectory);
    if (all) {
        m_oneTouch.assign(size_t(k), ONETOUCHKEY{});
        // A list needs a key to live in: with 3 lists but 2 keys, only 2 get member tables.
        for (int i = 0; i < std::min(b, k); ++i) {
            m_oneTouch[size_t(i)].members.assign(size_t(m), 0);
            m_oneTouch[size_t(i)].manual.assign(size_t(m), std::string());
        }
        m_directory.assign(size_t(d), DIRECTORYENTRY{});
        // Without the lower bound of 0, a negative count would turn into a huge size_t.
        m_journal.assign(size_t(std::max(GetJournalCount(), 0)), JOURNALENTRY{});
        m_callerIds.assign(size_t(std::max(GetCallerIdCount(), 0)), CALLERIDENTRY{});
    }
    const int setupSize = GetSetupSize();
    m_setupBlock.assign(size_t(std::max(setupSize, 0)), ' ');
    const int groups = GetGroupCount();
    m_groups.assign(size_t(std::max(groups, 0)), SETUPGROUP{});
    for (int g = 0; g < groups; ++g)
        m_groups[size_t(g)].items.assign(size_t(std::max(GetGroupItemCount(g), 0)), SETUPITEM{});
    // Only the setup size decides the result; on FALSE the other tables have been rebuilt all the
    // same.
    return setupSize > 0 ? TRUE : FALSE;
}
