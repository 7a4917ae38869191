// Items, atoms and rules of the constraint engine: how a rule of a condition turns into reasons
// on the values of one setting.
#include "driver/ui/panel/core/kinsoku.h"

#include "driver/ui/panel/core/paper_model.h"

#include <algorithm>

namespace orvia::panel {

// With allowAll unset, an empty list permits nothing.
bool CValidRule::Allows(std::uint32_t value) const {
    return allowAll || std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

bool CKinsokuAtom::HasReason(std::uint16_t condition) const {
    return std::find(reasons.begin(), reasons.end(), condition) != reasons.end();
}

// Updates every atom that has the value, or appends a new one. The result depends on the path: the
// number of atoms updated, or the index of the new atom, which is 0 for the first.
int CKinsokuItem::SetAtom(std::uint32_t value, std::uint32_t param1, std::uint32_t param2) {
    m_stale = true;
    int found = 0;
    for (auto& a : m_atoms)
        if (a->value == value) {
            a->param1 = param1;
            a->param2 = param2;
            ++found;
        }
    if (found)
        return found;
    auto atom = std::make_unique<CKinsokuAtom>();
    atom->feature = m_id;
    atom->value = value;
    atom->param1 = param1;
    atom->param2 = param2;
    m_atoms.push_back(std::move(atom));
    return int(m_atoms.size() - 1);
}

// The cached value list is marked stale only if an atom was really removed.
void CKinsokuItem::RemoveAtomsOf(std::uint32_t value) {
    auto before = m_atoms.size();
    std::erase_if(m_atoms, [&](const auto& a) { return a->value == value; });
    if (m_atoms.size() != before)
        m_stale = true;
}

// Returns the first match, still owned by the item; the pointer ends with the atom.
CKinsokuAtom* CKinsokuItem::FindAtom(std::uint32_t value) const {
    for (auto& a : m_atoms)
        if (a->value == value)
            return a.get();
    return nullptr;
}

CValidRule* CKinsokuItem::FindFeatureRule(std::uint16_t condition) const {
    for (auto& r : m_featureRules)
        if (r->condition == condition)
            return r.get();
    return nullptr;
}

CValidRule* CKinsokuItem::FindValueRule(std::uint16_t condition, std::uint32_t value) const {
    auto it = m_valueRules.find({condition, value});
    return it == m_valueRules.end() ? nullptr : it->second.get();
}

// Finds or creates. Creating has an effect of its own: HasRulesOf becomes true for the condition,
// so ApplyRule starts to judge the atoms by it.
CValidRule* CKinsokuItem::GetFeatureRule(std::uint16_t condition) {
    if (CValidRule* r = FindFeatureRule(condition))
        return r;
    auto r = std::make_unique<CValidRule>();
    r->condition = condition;
    m_featureRules.push_back(std::move(r));
    return m_featureRules.back().get();
}

CValidRule* CKinsokuItem::GetValueRule(std::uint16_t condition, std::uint32_t value) {
    // Indexing inserts an empty slot for a new key, which is filled at once so that no null rule
    // stays in the map.
    auto& slot = m_valueRules[{condition, value}];
    if (!slot) {
        slot = std::make_unique<CValidRule>();
        slot->condition = condition;
        slot->conditionValue = value;
    }
    return slot.get();
}

bool CKinsokuItem::HasRulesOf(std::uint16_t condition) const {
    // Keys are ordered by condition and then by value, so the search from value 0 lands on the
    // condition's first rule if it has one.
    auto it = m_valueRules.lower_bound({condition, 0});
    if (it != m_valueRules.end() && it->first.first == condition)
        return true;
    return FindFeatureRule(condition) != nullptr;
}

// The rule is created even when values is null or count is 0, so an empty list is a real rule that
// adds no allowed value.
int CKinsokuItem::AddAllowedValues(std::uint16_t condition, std::uint32_t value,
                                   const std::uint16_t* values, std::size_t count) {
    CValidRule* r = GetValueRule(condition, value);
    for (std::size_t i = 0; values && i < count; ++i)
        r->Allow(values[i]);
    return 1;
}

// Turns a list of exclusions into allowed values, using the atoms present now. With atoms 1, 2 and
// 3 and one code that normalises to 2, the rule allows 1 and 3. Atoms must therefore be added
// first: one added later is not in the rule.
bool CKinsokuItem::AddExclusions(std::uint16_t keyFeature, std::uint32_t keyValue,
                                 const std::int16_t* codes, std::int16_t count) {
    if (!codes)
        return false;
    if (count < 1)
        return true;
    for (auto& a : m_atoms) {
        bool excluded = false;
        for (int i = 0; i < count && !excluded; ++i)
            excluded = std::uint32_t(NormalizeCode1To4(codes[i])) == a->value;
        if (!excluded)
            GetValueRule(keyFeature, keyValue)->Allow(a->value);
    }
    return true;
}

int CKinsokuItem::RemoveRulesOf(std::uint16_t condition) {
    int removed = 0;
    for (auto it = m_valueRules.lower_bound({condition, 0});
         it != m_valueRules.end() && it->first.first == condition;) {
        it = m_valueRules.erase(it);
        ++removed;
    }
    for (auto it = m_featureRules.rbegin(); it != m_featureRules.rend(); ++it)
        if ((*it)->condition == condition) {
            // Erase needs a forward iterator; the base of the next reverse iterator points at the
            // same element. The loop must stop here, since the erase invalidates its iterators.
            m_featureRules.erase(std::next(it).base());
            ++removed;
            break;
        }
    // The reasons must go along with the rules. ApplyRule returns early for a condition without
    // rules, so a leftover reason would block its atom for good.
    for (auto& a : m_atoms)
        std::erase(a->reasons, condition);
    return removed;
}

void CKinsokuItem::Clear() {
    m_valueList.clear();
    m_atoms.clear();
    m_valueRules.clear();
    m_featureRules.clear();
    m_stale = true;
}

// Rebuilds the linked array when atoms have changed and refreshes the prohibited flags on every
// call. The array belongs to the item, and a later rebuild may move it. Returns null when there
// are no atoms.
KINSOKUVALUE* CKinsokuItem::GetValueList() {
    if (m_stale) {
        // Sized in full before linking, since growing the vector later would break the next
        // pointers.
        m_valueList.assign(m_atoms.size(), KINSOKUVALUE{});
        for (std::size_t i = 0; i < m_atoms.size(); ++i) {
            auto& v = m_valueList[i];
            v.value = std::uint16_t(m_atoms[i]->value);
            v.param1 = m_atoms[i]->param1;
            v.param2 = m_atoms[i]->param2;
            v.next = i + 1 < m_atoms.size() ? &m_valueList[i + 1] : nullptr;
        }
        m_stale = false;
    }
    // ApplyRule alters reasons without marking the list stale, so the flags cannot be cached with
    // the rest.
    for (std::size_t i = 0; i < m_valueList.size() && i < m_atoms.size(); ++i)
        m_valueList[i].prohibited = m_atoms[i]->reasons.empty() ? 0 : 1;
    return m_valueList.empty() ? nullptr : m_valueList.data();
}

// A rule for the exact condition value wins over the rule for the condition as a whole. If neither
// exists but other values of the condition have rules, blocked is set and null is returned.
const CValidRule* CKinsokuItem::ruleInForce(std::uint16_t condition, std::uint32_t value,
                                            bool& blocked) const {
    blocked = false;
    if (const CValidRule* r = FindValueRule(condition, value))
        return r;
    if (const CValidRule* r = FindFeatureRule(condition))
        return r;
    blocked = HasRulesOf(condition);
    return nullptr;
}

// Each condition adds or withdraws its own reason, at most once per atom, so several conditions
// can block a value independently. Suppose value 3 of a condition allows only atom 0: atom 1 gains
// the reason, and loses it when a later value allows both. The result is 1 if any atom changed.
int CKinsokuItem::ApplyRule(std::uint16_t condition, std::uint32_t value) {
    if (!HasRulesOf(condition))
        return 0;
    bool blocked = false;
    const CValidRule* rule = ruleInForce(condition, value, blocked);
    int changed = 0;
    for (auto& a : m_atoms) {
        // A null rule allows nothing: a condition value without a rule blocks every atom once the
        // condition has rules for other values.
        const bool allowed = rule && rule->Allows(a->value);
        const bool listed = a->HasReason(condition);
        if (allowed && listed) {
            std::erase(a->reasons, condition);
            changed = 1;
        } else if (!allowed && !listed) {
            a->reasons.push_back(condition);
            changed = 1;
        }
    }
    return changed;
}

// A value is free only if an atom has it and that atom has no reasons, so a value without an atom
// is prohibited as well.
int CKinsokuItem::IsProhibited(std::uint32_t value) const {
    for (auto& a : m_atoms)
        if (a->value == value && a->reasons.empty())
            return 0;
    return 1;
}

// Asks the same question as ApplyRule for one value, without touching the reasons: 1 means the
// rule would prohibit it.
int CKinsokuItem::CheckRule(std::uint32_t value, std::uint16_t condition,
                            std::uint32_t conditionValue) const {
    if (!HasRulesOf(condition))
        return 0;
    bool blocked = false;
    const CValidRule* rule = ruleInForce(condition, conditionValue, blocked);
    if (!rule)
        return 1;
    return rule->Allows(value) ? 0 : 1;
}

// Without a usable buffer the result is the full count; with one, the number copied. An unknown
// value gives 0, just like a free one.
int CKinsokuItem::GetAtomReasons(std::uint32_t value, std::uint16_t* buffer, int capacity) const {
    const CKinsokuAtom* a = FindAtom(value);
    if (!a)
        return 0;
    const int count = int(a->reasons.size());
    if (!buffer || capacity <= 0)
        return count;
    const int n = std::min(count, capacity);
    std::copy_n(a->reasons.begin(), n, buffer);
    return n;
}

// Picks a candidate, the preference of the exact value rule or else the default, and returns it if
// it is free. Otherwise the first free atom is used: with default 2 blocked and atoms 1 and 3
// free, the result is 1.
std::uint32_t CKinsokuItem::GetPreferredValue(std::uint16_t condition,
                                              std::uint32_t conditionValue) const {
    bool hasCandidate = false;
    std::uint32_t candidate = 0;
    if (condition != 0) {
        if (const CValidRule* r = FindValueRule(condition, conditionValue); r && (r->flags & 1)) {
            candidate = r->preferred;
            hasCandidate = true;
        }
    }
    if (!hasCandidate && HasDefault()) {
        candidate = m_default;
        hasCandidate = true;
    }
    const CKinsokuAtom* firstAllowed = nullptr;
    for (auto& a : m_atoms) {
        if (!a->reasons.empty())
            continue;
        if (hasCandidate && a->value == candidate)
            return candidate;
        if (!firstAllowed)
            firstAllowed = a.get();
    }
    // With no free atom the candidate comes back although it is prohibited, or 0 if there was
    // none, so a caller that must not store a prohibited value has to test it.
    return firstAllowed ? firstAllowed->value : candidate;
}

int CKinsokuItem::IsBlockedByOptions(std::uint32_t value) const {
    const CKinsokuAtom* a = FindAtom(value);
    return a && a->HasReason(kConditionOptions);
}

// Takes exactly one bit; zero or a combination gives -1. The mapping does not follow bit order: 4
// and 8 give 4 and 5, while 16 and 32 give 2 and 3.
int SortBitToValue(std::uint32_t bit) {
    switch (bit) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 4;
    case 8:
        return 5;
    case 16:
        return 2;
    case 32:
        return 3;
    default:
        return -1;
    }
}

} // namespace orvia::panel
