// The setting constraint engine: for one model and one devmode, which value of each print
// setting is allowed now and which other settings are the reason when one is not.
// Settings 1..44 are items with value atoms; conditions 204..242 are values computed from the
// devmode that key the rules. Evaluate corrects a devmode until no setting holds a prohibited
// value.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/model_binding.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace orvia::panel {

class CUserPaper;

using KinsokuDevmode = DRVDEVMODEW; // the 1280-byte driver devmode

// One entry of an item's value list, in atom order; `next` is null in the last.
struct KINSOKUVALUE {
    std::uint16_t value;
    std::uint32_t param1;     // string id of the value's name
    std::uint32_t param2;     // icon id
    std::uint32_t prohibited; // 1 while the value has reasons
    KINSOKUVALUE* next;
};

inline constexpr std::uint16_t kConditionOptions = 204;
inline constexpr std::uint16_t kUserPaper = 456;
inline constexpr std::uint16_t kUserLongPaper = 457;

class CValidRule {
public:
    // A value is allowed under the rule when allow-all is set or the value is listed.
    bool Allows(std::uint32_t value) const;
    void Allow(std::uint32_t value) { allowed.push_back(value); }
    void SetPreferred(std::uint32_t value) {
        preferred = value;
        flags |= 1;
    }

    std::uint16_t condition = 0;
    std::uint32_t conditionValue = 0; // 0 in feature rules
    std::uint32_t preferred = 0;
    std::vector<std::uint32_t> allowed;
    std::uint32_t allowAll = 0;
    std::uint32_t flags = 0; // bit 0: the preferred value is valid
};

class CKinsokuAtom {
public:
    bool HasReason(std::uint16_t condition) const;

    std::uint16_t feature = 0;
    std::uint32_t value = 0;
    std::uint32_t param1 = 0;
    std::uint32_t param2 = 0;
    std::vector<std::uint16_t> reasons; // allowed exactly when empty
};

class CKinsokuItem {
public:
    explicit CKinsokuItem(std::uint16_t id) : m_id(id) {}
    std::uint16_t Id() const { return m_id; }

    // Replaces the parameters of existing atoms of the value (returns their number) or appends
    // one (returns its index). The value list becomes stale either way.
    int SetAtom(std::uint32_t value, std::uint32_t param1 = 0, std::uint32_t param2 = 0);
    void RemoveAtomsOf(std::uint32_t value);
    const std::vector<std::unique_ptr<CKinsokuAtom>>& Atoms() const { return m_atoms; }
    CKinsokuAtom* FindAtom(std::uint32_t value) const;

    void SetDefault(std::uint32_t value) {
        m_default = value;
        m_flags |= 1;
    }
    bool HasDefault() const { return m_flags & 1; }
    std::uint32_t Default() const { return m_default; }

    CValidRule* GetFeatureRule(std::uint16_t condition);
    CValidRule* GetValueRule(std::uint16_t condition, std::uint32_t value);
    CValidRule* FindValueRule(std::uint16_t condition, std::uint32_t value) const;
    CValidRule* FindFeatureRule(std::uint16_t condition) const;
    bool HasRulesOf(std::uint16_t condition) const;
    int AddAllowedValues(std::uint16_t condition, std::uint32_t value, const std::uint16_t* values,
                         std::size_t count);
    // Every value not among the codes (each normalised to 1..4) is allowed under (key, value).
    bool AddExclusions(std::uint16_t keyFeature, std::uint32_t keyValue, const std::int16_t* codes,
                       std::int16_t count);
    // Deletes the condition's value rules and its last feature rule and drops it from every
    // reason list; the number of rules deleted.
    int RemoveRulesOf(std::uint16_t condition);
    void Clear();

    // The value list in atom order (null without atoms), prohibited marks refreshed.
    KINSOKUVALUE* GetValueList();

    int ApplyRule(std::uint16_t condition, std::uint32_t conditionValue);
    int IsProhibited(std::uint32_t value) const;
    int CheckRule(std::uint32_t value, std::uint16_t condition, std::uint32_t conditionValue) const;
    int GetAtomReasons(std::uint32_t value, std::uint16_t* buffer, int capacity) const;
    std::uint32_t GetPreferredValue(std::uint16_t condition = 0,
                                    std::uint32_t conditionValue = 0) const;
    int IsBlockedByOptions(std::uint32_t value) const;

private:
    // The rule in force for the condition's value: the value rule, else the feature rule;
    // `blocked` when the item has rules of the condition but neither of these.
    const CValidRule* ruleInForce(std::uint16_t condition, std::uint32_t value,
                                  bool& blocked) const;

    std::uint16_t m_id;
    std::uint32_t m_default = 0;
    std::vector<std::unique_ptr<CKinsokuAtom>> m_atoms;
    std::map<std::pair<std::uint16_t, std::uint32_t>, std::unique_ptr<CValidRule>> m_valueRules;
    std::vector<std::unique_ptr<CValidRule>> m_featureRules;
    std::vector<KINSOKUVALUE> m_valueList;
    bool m_stale = false;
    std::uint32_t m_flags = 0;
};

class CKinsokuList {
public:
    static constexpr int kSlots = 84;
    // Passes of one evaluation before it gives up on rules that keep undoing each other.
    static constexpr int kMaxPasses = 32;

    CKinsokuList(const SpecBinding* spec, const CUserPaper* userPapers,
                 const KinsokuDevmode* devmode);
    virtual ~CKinsokuList() = default;
    CKinsokuList(const CKinsokuList&) = delete;
    CKinsokuList& operator=(const CKinsokuList&) = delete;

    int IsValidFeatureId(std::uint16_t id) const;
    CKinsokuItem* GetItem(std::uint16_t id);
    CKinsokuItem* LookupItem(std::uint16_t id) const;
    void RemoveItem(std::uint16_t id);
    int AddDependent(std::uint16_t condition, std::uint16_t setting);
    void RemoveDependent(std::uint16_t condition, std::uint16_t setting);
    void RemoveDependents(std::uint16_t condition);
    int IsDependent(std::uint16_t condition, std::uint16_t setting) const;
    int IsDependentOfAny(std::uint16_t setting) const;
    CKinsokuItem* GetDependentItem(std::uint16_t setting, std::uint16_t condition) const;
    const std::map<std::uint16_t, std::unique_ptr<CKinsokuItem>>& Items() const { return m_items; }

    int Evaluate(KinsokuDevmode* devmode, int force);
    int IsValueProhibited(std::uint16_t feature, std::uint32_t value) const;
    int GetReasons(std::uint16_t feature, std::uint32_t value, std::uint16_t* buffer,
                   int capacity) const;
    int CheckRule(std::uint16_t feature, std::uint32_t value, std::uint16_t condition,
                  std::uint32_t conditionValue) const;
    int GetMaxScale(const KinsokuDevmode* devmode, std::uint16_t* horizontal,
                    std::uint16_t* vertical) const;
    void NotifyDependents(std::uint16_t condition, std::uint32_t value);

    std::int16_t GetEffectivePaperId(const KinsokuDevmode& dm) const;
    // Records of the model (or, for 456 and 457, built from the printable limits); false when
    // there is none.
    bool GetPaperRecord(const KinsokuDevmode& dm, std::uint8_t (&record)[160]) const;
    bool GetMediaRecord(std::uint32_t media, std::vector<std::uint8_t>& record) const;
    bool GetSourceRecord(std::uint32_t source, std::vector<std::uint8_t>& record) const;

    std::uint32_t ConditionValue(std::uint16_t condition, const KinsokuDevmode& dm) const;

    const SpecBinding* Spec() const { return m_spec; }
    const CUserPaper* UserPapers() const { return m_userPapers; }
    void SetUserPapers(const CUserPaper* papers) { m_userPapers = papers; }
    bool Metric() const { return m_metric; }
    const KinsokuDevmode& LastDevmode() const { return m_devmode; }
    const std::vector<std::uint16_t>& Corrected() const { return m_corrected; }
    const std::vector<std::uint16_t>& Affected() const { return m_affected; }
    const std::vector<std::uint16_t>& Changed() const { return m_changed; }
    int Passes() const { return m_passes; }

private:
    int slotOf(std::uint16_t id) const;
    void InitOrder();
    void computeEnabled(const KinsokuDevmode& dm);
    bool WasChanged(std::uint16_t condition) const;
    bool IsCorrected(std::uint16_t setting) const;
    void AddCorrected(std::uint16_t setting);
    void correct(std::uint16_t setting, KinsokuDevmode& dm);
    std::uint32_t ChoosePaperSize(CKinsokuItem* item, const KinsokuDevmode& dm);
    std::uint32_t ChooseMediaType(CKinsokuItem* item, const KinsokuDevmode& dm);
    std::uint32_t ChoosePaperSource(CKinsokuItem* item, const KinsokuDevmode& dm);
    void clampPoster(KinsokuDevmode& dm) const;
    bool modelListsPaper(std::int16_t id) const;
    std::uint32_t conditionValue(std::uint16_t c, const KinsokuDevmode& dm,
                                 std::int16_t paperId) const;

    std::uint16_t m_bounds[4] = {1, 44, 204, 242};
    KinsokuDevmode m_devmode{};
    std::map<std::uint16_t, std::unique_ptr<CKinsokuItem>> m_items;
    std::uint32_t m_evaluated = 0;
    std::map<std::uint16_t, std::vector<std::uint16_t>> m_dependents;
    bool m_metric = false;
    std::vector<std::uint16_t> m_corrected;
    std::vector<std::uint16_t> m_affected;
    std::vector<std::uint16_t> m_enabled;
    const SpecBinding* m_spec;
    const CUserPaper* m_userPapers;
    std::vector<std::uint16_t> m_changed;
    std::vector<std::uint16_t> m_reviseOrder;
    std::vector<std::uint16_t> m_conditionOrder;
    int m_passes = 0;
    // The model's paper ids (item 20), read once: the effective paper id asks for each pass.
    mutable std::vector<std::uint16_t> m_modelPapers;
    mutable bool m_modelPapersRead = false;
    mutable bool m_limitsRead = false;
    mutable bool m_hasLongPaper = false;
    mutable int m_maxLength = 0;
};

// Sort values of the capability bits: 1 -> 0, 2 -> 1, 4 -> 4, 8 -> 5, 16 -> 2, 32 -> 3.
int SortBitToValue(std::uint32_t bit);

} // namespace orvia::panel
