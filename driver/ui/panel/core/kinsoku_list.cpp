// The constraint list: which features a devmode enables, the dependencies of settings on
// conditions, and the queries the pages ask.
#include "driver/ui/panel/core/kinsoku.h"

#include <algorithm>
#include <cstring>

namespace orvia::panel {

namespace {

// A linear search is used because the lists are plain vectors. AddDependent and AddCorrected call
// it before their push_back, which keeps each id in a list once.
bool has(const std::vector<std::uint16_t>& v, std::uint16_t id) {
    return std::find(v.begin(), v.end(), id) != v.end();
}

} // namespace

// A null devmode leaves m_devmode zeroed, so computeEnabled then turns on only setting 32 and
// conditions 204 and 239. The devmode is copied, while spec and userPapers are kept as bare
// pointers and must stay valid for as long as the list uses them.
CKinsokuList::CKinsokuList(const SpecBinding* spec, const CUserPaper* userPapers,
                           const KinsokuDevmode* devmode)
    : m_spec(spec), m_userPapers(userPapers) {
    std::memset(&m_devmode, 0, sizeof m_devmode);
    if (devmode)
        std::memcpy(&m_devmode, devmode, sizeof m_devmode);
    m_metric = (m_devmode.priv.wUnits & 2) != 0;
    // The flags must be in place before GetItem or AddDependent is called, since both refuse to
    // register an id that is not enabled.
    computeEnabled(m_devmode);
    InitOrder();
}

// Packs two separate id ranges into one array: ids of the first range are their own slots, and the
// second range follows directly after. With a first range ending at 44 and a second starting at
// 204, id 204 gives 44 - 204 + 204 + 1 = 45 and id 242 gives 83. An id outside both ranges gives
// -1, which must not be used as an index.
int CKinsokuList::slotOf(std::uint16_t id) const {
    if (id >= m_bounds[0] && id <= m_bounds[1])
        return id;
    if (id >= m_bounds[2] && id <= m_bounds[3])
        return m_bounds[1] - m_bounds[2] + id + 1;
    return -1;
}

// Works in two stages: settings 1 to 44 are read from the devmode first, because most conditions
// in the second stage are combinations of those results.
void CKinsokuList::computeEnabled(const KinsokuDevmode& dm) {
    m_enabled.assign(kSlots, 0);
    const std::uint32_t fields = dm.dm.dmFields;
    const std::uint32_t A = dm.priv.dwCaps1, B = dm.priv.dwCaps2, C = dm.priv.dwCaps3,
                        D = dm.priv.dwOptionCaps;
    auto bit = [](std::uint32_t w, int b) { return ((w >> b) & 1) != 0; };
    bool s[45] = {};
    s[1] = fields & DM_PAPERSIZE;
    s[2] = fields & DM_MEDIATYPE;
    s[3] = fields & DM_DEFAULTSOURCE;
    s[4] = bit(A, 17);
    s[5] = bit(A, 18);
    s[6] = bit(A, 16);
    s[7] = bit(D, 1);
    s[8] = fields & DM_COLLATE;
    s[9] = bit(A, 20);
    s[10] = bit(B, 2);
    s[11] = bit(B, 3);
    s[12] = bit(B, 0);
    s[13] = bit(B, 1);
    s[14] = bit(B, 4);
    s[15] = bit(A, 12);
    s[16] = bit(A, 0);
    // Bit 22 drives 17, 18, 27 and 28 together, and bit 23 drives 19, 20, 29 and 30, so the
    // members of a group cannot be enabled separately.
    s[17] = s[18] = bit(A, 22);
    s[19] = s[20] = bit(A, 23);
    s[21] = bit(A, 9);
    s[22] = fields & DM_DUPLEX;
    s[23] = bit(A, 15);
    s[24] = bit(A, 4) || bit(A, 5);
    s[25] = bit(A, 4);
    s[26] = bit(A, 5);
    s[27] = s[28] = bit(A, 22);
    s[29] = s[30] = bit(A, 23);
    s[31] = bit(A, 14);
    s[32] = true;
    s[33] = bit(B, 16);
    s[34] = bit(B, 11);
    s[35] = bit(B, 14);
    s[36] = bit(B, 16);
    s[37] = bit(B, 19);
    s[38] = bit(B, 18);
    s[39] = s[10];
    s[40] = bit(C, 4);
    s[41] = bit(B, 10);
    s[42] = bit(B, 28);
    s[43] = bit(A, 10);
    s[44] = bit(B, 29);
    for (int i = 1; i <= 44; ++i)
        m_enabled[i] = s[i];
    // Read by position: entry i belongs to id 204 + i. Inserting or dropping an entry in the
    // middle would shift every later condition, and the table length must match the 39 of the loop
    // below.
    const bool c[] = {
        true,                         // 204
        s[1],                         // 205
        s[1] && s[4],                 // 206
        s[1] && s[4],                 // 207
        s[2],                         // 208
        s[3],                         // 209
        (fields & DM_COPIES) != 0,    // 210
        s[8],                         // 211
        s[9],                         // 212
        s[10],                        // 213
        s[10] && s[21],               // 214
        s[14],                        // 215
        s[11],                        // 216
        s[12],                        // 217
        s[13],                        // 218
        s[5],                         // 219
        s[6],                         // 220
        s[4],                         // 221
        s[6],                         // 222
        s[18],                        // 223
        s[20],                        // 224
        s[22],                        // 225
        s[33],                        // 226
        s[25],                        // 227
        s[26],                        // 228
        s[15],                        // 229
        s[27],                        // 230
        s[29],                        // 231
        s[28],                        // 232
        s[30],                        // 233
        s[21] && (A & 0xC00000) != 0, // 234
        s[21] && s[22],               // 235
        s[6],                         // 236
        s[5],                         // 237
        bit(A, 14),                   // 238
        s[32],                        // 239
        bit(B, 5) && s[1],            // 240
        (A & 0x37000000) != 0,        // 241
        s[2] && s[4],                 // 242
    };
    for (int i = 0; i < 39; ++i)
        m_enabled[slotOf(std::uint16_t(204 + i))] = c[i];
}

// Ids are in ascending order with two exceptions: 44 comes before 43, and 242 comes straight after
// 208. Both lists are reset first, so a repeated call does not duplicate entries.
void CKinsokuList::InitOrder() {
    m_reviseOrder.clear();
    for (std::uint16_t i = 1; i <= 42; ++i)
        m_reviseOrder.push_back(i);
    m_reviseOrder.push_back(44);
    m_reviseOrder.push_back(43);
    m_conditionOrder = {204, 205, 206, 207, 208, 242};
    for (std::uint16_t i = 209; i <= 241; ++i)
        m_conditionOrder.push_back(i);
}

// Slot 0 counts as invalid, as does the -1 that slotOf gives for an unknown id.
int CKinsokuList::IsValidFeatureId(std::uint16_t id) const {
    const int slot = slotOf(id);
    return slot > 0 && slot < kSlots ? m_enabled[slot] : 0;
}

// Creates the item on first request, but only for an enabled id, so callers must be ready for
// null. The list owns the item, and the pointer becomes invalid once RemoveItem is called for that
// id.
CKinsokuItem* CKinsokuList::GetItem(std::uint16_t id) {
    if (CKinsokuItem* item = LookupItem(id))
        return item;
    if (!IsValidFeatureId(id))
        return nullptr;
    auto& slot = m_items[id];
    slot = std::make_unique<CKinsokuItem>(id);
    return slot.get();
}

CKinsokuItem* CKinsokuList::LookupItem(std::uint16_t id) const {
    auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.get();
}

// Only the item and its rules go. The id stays in the dependents lists, where NotifyDependents
// passes over a setting that has no item.
void CKinsokuList::RemoveItem(std::uint16_t id) {
    m_items.erase(id);
}

// Returns 1 for a pair that was already registered too; 0 means that one of the ids is not
// enabled. The setting does not need an item yet.
int CKinsokuList::AddDependent(std::uint16_t condition, std::uint16_t setting) {
    if (!IsValidFeatureId(condition) || !IsValidFeatureId(setting))
        return 0;
    auto& list = m_dependents[condition];
    if (!has(list, setting))
        list.push_back(setting);
    return 1;
}

void CKinsokuList::RemoveDependent(std::uint16_t condition, std::uint16_t setting) {
    auto it = m_dependents.find(condition);
    if (it != m_dependents.end())
        std::erase(it->second, setting);
}

void CKinsokuList::RemoveDependents(std::uint16_t condition) {
    m_dependents.erase(condition);
}

int CKinsokuList::IsDependent(std::uint16_t condition, std::uint16_t setting) const {
    auto it = m_dependents.find(condition);
    return it != m_dependents.end() && has(it->second, setting);
}

int CKinsokuList::IsDependentOfAny(std::uint16_t setting) const {
    for (auto& [c, list] : m_dependents)
        if (has(list, setting))
            return 1;
    return 0;
}

// The setting comes first here, whereas IsDependent takes the condition first. Null means either
// that the pair is not registered or that the setting has no item.
CKinsokuItem* CKinsokuList::GetDependentItem(std::uint16_t setting, std::uint16_t condition) const {
    return IsDependent(condition, setting) ? LookupItem(setting) : nullptr;
}

// A setting without an item carries no rules, so nothing is prohibited for it.
int CKinsokuList::IsValueProhibited(std::uint16_t feature, std::uint32_t value) const {
    const CKinsokuItem* item = LookupItem(feature);
    return item ? item->IsProhibited(value) : 0;
}

// Without an item the result is 0 and the buffer is left untouched.
int CKinsokuList::GetReasons(std::uint16_t feature, std::uint32_t value, std::uint16_t* buffer,
                             int capacity) const {
    const CKinsokuItem* item = LookupItem(feature);
    return item ? item->GetAtomReasons(value, buffer, capacity) : 0;
}

int CKinsokuList::CheckRule(std::uint16_t feature, std::uint32_t value, std::uint16_t condition,
                            std::uint32_t conditionValue) const {
    const CKinsokuItem* item = LookupItem(feature);
    return item ? item->CheckRule(value, condition, conditionValue) : 0;
}

// Hands the new value of a condition to each dependent setting that has an item. The loop runs
// over the stored vector itself, so ApplyRule must not lead to a change of this condition's list.
void CKinsokuList::NotifyDependents(std::uint16_t condition, std::uint32_t value) {
    auto it = m_dependents.find(condition);
    if (it == m_dependents.end())
        return;
    for (std::uint16_t setting : it->second)
        if (CKinsokuItem* item = LookupItem(setting))
            item->ApplyRule(condition, value);
}

bool CKinsokuList::WasChanged(std::uint16_t condition) const {
    return has(m_changed, condition);
}

bool CKinsokuList::IsCorrected(std::uint16_t setting) const {
    return has(m_corrected, setting);
}

void CKinsokuList::AddCorrected(std::uint16_t setting) {
    if (!has(m_corrected, setting))
        m_corrected.push_back(setting);
}

} // namespace orvia::panel
