// The installed options in the constraint list (rules keyed by condition 204 and the finisher's
// own tables) and the devmode corrections that the installed options call for.
#include "driver/ui/panel/core/kinsoku_build.h"

#include "driver/ui/panel/core/kinsoku_records.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/paper_model.h"

namespace orvia::panel {

namespace {

constexpr std::uint16_t kOptions = kConditionOptions;

// One possible dependency of a finisher: it is registered when `bit` is set in the unit's
// capability word and `need` holds for the installed equipment.
struct DependencyRow {
    std::uint32_t bit;
    std::uint16_t condition, dependent;
    enum Need {
        None,
        Punch,
        Stapler,
        PunchAndStapler,
        PunchPos,
        PunchNoPos,
        StaplePos,
        StapleNoPos
    } need;
};

// Bits 0x4 and 0x10 appear twice on purpose: the position flags choose between 219 and 237 for the
// first and between 220 and 236 for the second, so only one row of each pair can apply.
// RebuildOutputUnitKinsoku also walks this table to undo earlier registrations, so a dependency
// added elsewhere would survive a rebuild.
constexpr DependencyRow kDependencies[] = {
    {0x1, 219, 6, DependencyRow::PunchAndStapler},   {0x2, 219, 9, DependencyRow::Punch},
    {0x4, 219, 4, DependencyRow::PunchNoPos},        {0x10, 220, 4, DependencyRow::StapleNoPos},
    {0x4, 237, 4, DependencyRow::PunchPos},          {0x10, 236, 4, DependencyRow::StaplePos},
    {0x8, 220, 9, DependencyRow::Stapler},           {0x20, 212, 4, DependencyRow::None},
    {0x100, 220, 5, DependencyRow::PunchAndStapler}, {0x200, 212, 5, DependencyRow::Punch},
    {0x400, 221, 5, DependencyRow::Punch},           {0x800, 212, 6, DependencyRow::Stapler},
    {0x1000, 221, 6, DependencyRow::Stapler},        {0x2000, 221, 9, DependencyRow::None},
    {0x4000, 220, 8, DependencyRow::Stapler},        {0x10000, 206, 5, DependencyRow::Punch},
    {0x20000, 206, 6, DependencyRow::Stapler},       {0x40000, 207, 9, DependencyRow::None},
    {0x80000, 207, 4, DependencyRow::None},          {0x100000, 242, 5, DependencyRow::Punch},
    {0x200000, 242, 6, DependencyRow::Stapler},      {0x400000, 242, 9, DependencyRow::None},
    {0x800000, 242, 4, DependencyRow::None},         {0x1000000, 213, 5, DependencyRow::Punch},
    {0x2000000, 213, 6, DependencyRow::Stapler},     {0x8000000, 222, 39, DependencyRow::Stapler},
    {0x10000000, 215, 5, DependencyRow::Punch},      {0x20000000, 215, 6, DependencyRow::Stapler},
    {0x40000000, 204, 6, DependencyRow::Stapler},    {0x80000000, 220, 22, DependencyRow::Stapler},
};

struct TrayRow {
    std::uint16_t code, text, icon;
};
// Supplies the icon for a tray code. BuildOutputTrayAtoms adds no atom for a code that has no row
// here, so a new tray needs a row to become selectable.
constexpr TrayRow kOutputTrays[] = {
    {0, 4850, 2340},   {1, 4851, 2341},    {2, 4854, 2341},    {257, 4852, 2342},
    {513, 4853, 2343}, {514, 4855, 2343},  {769, 4856, 2344},  {770, 4857, 2345},
    {771, 4858, 2343}, {1025, 4861, 2344}, {1026, 4862, 2345}, {1027, 4863, 2343},
};
struct PunchRow {
    std::uint16_t value, text, icon;
};
constexpr PunchRow kPunches[] = {
    {0, 4601, 2320}, {1, 4753, 2326}, {2, 4751, 2323}, {3, 4752, 2329}};

// Maps a bit number to a sort value. The middle pairs are swapped: bits 2 and 3 mean values 4 and
// 5, while bits 4 and 5 mean 2 and 3.
constexpr int kSixBits[6] = {0, 1, 4, 5, 2, 3};

// The punch nibble map: (key, holds) pairs of one nibble (`high` selects bits 4..7).
template <class Fn> void punchNibble(std::uint32_t bits, bool high, Fn fn) {
    // Bit 3 of the nibble works in reverse: value 0 is reported when it is clear. For bits 0x1A
    // the low nibble 0xA yields only 3, and the high nibble 0x1 yields 0 and 2.
    const std::uint32_t n = high ? (bits >> 4) & 0xF : bits & 0xF;
    if (!(n & 8))
        fn(0u);
    if (n & 1)
        fn(2u);
    if (n & 2)
        fn(3u);
    if (n & 4)
        fn(1u);
}
// The staple map: low part bits 0..7, high part bits 8..15.
template <class Fn> void stapleHalf(std::uint32_t bits, bool high, Fn fn) {
    // The top bit of each half is inverted as in the punch map: value 0 is reported while it is
    // clear. For bits 0x8121 the low half 0x21 yields 0, 1 and 6, and the high half yields only 1,
    // because bit 15 is set and bit 8 maps to 8 - 7.
    if (!high) {
        if (!(bits & 0x80))
            fn(0u);
        for (int b = 0; b < 6; ++b)
            if (bits & (1u << b))
                fn(std::uint32_t(b + 1));
    } else {
        if (!(bits & 0x8000))
            fn(0u);
        for (int b = 8; b <= 12; ++b)
            if (bits & (1u << b))
                fn(std::uint32_t(b - 7));
        if (bits & 0x2000)
            fn(6u);
    }
}

// The bits become keys of condition 212 and `value` is what each key allows. With bits 0x5, bits 0
// and 2 are set, so `value` is allowed under keys 0 and 4. A null item is skipped with 0, which
// lets callers pass lookup results unchecked.
int AddSortRules(CKinsokuItem* item, std::uint32_t value, std::uint32_t bits) {
    if (!item)
        return 0;
    for (int b = 0; b < 6; ++b)
        if (bits & (1u << b))
            item->GetValueRule(212, std::uint32_t(kSixBits[b]))->Allow(value);
    return 1;
}
// The reverse direction of AddSortRules: the key is fixed and the bits name the values it allows.
// Bits 0x5 allow values 0 and 4 under `key`.
int AllowSixBits(CKinsokuItem* item, std::uint16_t c, std::uint32_t key, std::uint32_t bits) {
    if (!item)
        return 0;
    for (int b = 0; b < 6; ++b)
        if (bits & (1u << b))
            item->GetValueRule(c, key)->Allow(std::uint32_t(kSixBits[b]));
    return 1;
}
// Both halves of a punch or staple map: `value` allowed under every key a half yields, or the
// yielded values allowed under one key per half.
struct PunchMap {
    template <class Fn> void operator()(std::uint32_t bits, bool high, Fn fn) const {
        punchNibble(bits, high, fn);
    }
};
struct StapleMap {
    template <class Fn> void operator()(std::uint32_t bits, bool high, Fn fn) const {
        stapleHalf(bits, high, fn);
    }
};
template <class Map>
int allowUnderEachKey(CKinsokuItem* item, std::uint16_t c, std::uint32_t value,
                      std::uint32_t bits) {
    if (!item)
        return 0;
    // Both halves feed the same condition, so `value` ends up allowed under the union of their
    // keys. A key reported by both halves is simply allowed twice.
    for (bool high : {false, true})
        Map{}(bits, high, [&](std::uint32_t k) { item->GetValueRule(c, k)->Allow(value); });
    return 1;
}
template <class Map>
int allowPerHalf(CKinsokuItem* item, std::uint16_t c, std::uint32_t keyA, std::uint32_t keyB,
                 std::uint32_t bits) {
    if (!item)
        return 0;
    // The low half goes to keyA and the high half to keyB. Callers that have no orientation in
    // their key pass the same key twice and so get the union of both halves.
    Map{}(bits, false, [&](std::uint32_t v) { item->GetValueRule(c, keyA)->Allow(v); });
    Map{}(bits, true, [&](std::uint32_t v) { item->GetValueRule(c, keyB)->Allow(v); });
    return 1;
}

int AddPunchRules(CKinsokuItem* item, std::uint32_t value, std::uint32_t bits) {
    return allowUnderEachKey<PunchMap>(item, 219, value, bits);
}
int AllowPunchPair(CKinsokuItem* item, std::uint16_t c, std::uint32_t keyA, std::uint32_t keyB,
                   std::uint32_t bits) {
    return allowPerHalf<PunchMap>(item, c, keyA, keyB, bits);
}
int AddStapleRules(CKinsokuItem* item, std::uint32_t value, std::uint32_t bits) {
    return allowUnderEachKey<StapleMap>(item, 220, value, bits);
}
int AllowStaplePair(CKinsokuItem* item, std::uint16_t c, std::uint32_t keyA, std::uint32_t keyB,
                    std::uint32_t bits) {
    return allowPerHalf<StapleMap>(item, c, keyA, keyB, bits);
}
int AddBookletRules(CKinsokuItem* item, std::uint32_t value, std::uint32_t bits) {
    if (!item)
        return 0;
    // Bit 13 stands for key 0 of condition 213 and bit 14 for key 2. The same word carries other
    // flags, which are ignored here.
    if (bits & (1u << 13))
        item->GetValueRule(213, 0)->Allow(value);
    if (bits & (1u << 14))
        item->GetValueRule(213, 2)->Allow(value);
    return 1;
}
// Allows `value` under composite keys for conditions 236 and 237; any other condition is accepted
// without adding a rule. The low half of the map serves orientation 1 and the high half
// orientation 2.
int AddPositionRules(CKinsokuItem* item, std::uint16_t c, std::uint32_t key, std::uint32_t bits,
                     std::uint32_t value) {
    if (!item)
        return 0;
    if (c != 236 && c != 237)
        return 1;
    for (std::uint32_t orientation : {1u, 2u}) {
        auto add = [&](std::uint32_t position) {
            // Orientation, position and key are packed into separate fields: orientation 2,
            // position 3 and key 9 give 0x02030009. The key must stay below 0x10000, or it would
            // run into the position field.
            item->GetValueRule(c, orientation * 0x1000000 + position * 0x10000 + key)->Allow(value);
        };
        if (c == 237)
            punchNibble(bits, orientation == 2, add);
        else
            stapleHalf(bits, orientation == 2, add);
    }
    return 1;
}

// The first unit with a nonzero `installed` wins, and further units are ignored. The result points
// at an entry of the option list, so it must not be kept across changes to that list.
const OPTIONENTRY* firstInstalledUnit(const CInstalledOptions* options) {
    if (!options)
        return nullptr;
    for (const auto& e : options->Entries())
        if (e.kind == kOptOutputUnit && e.installed)
            return &e;
    return nullptr;
}

// A bin counts unless the options list has an entry for it that is not installed.
bool binCounts(const CInstalledOptions* options, std::uint16_t bin) {
    // With no option list there is nothing to rule a bin out. Otherwise the first matching entry
    // decides, and a later duplicate is not looked at.
    if (!options)
        return true;
    for (const auto& e : options->Entries())
        if (e.kind == kOptOutputBin && e.id == bin)
            return e.installed != 0;
    return true;
}

// State shared by the rule builders for one finisher. `caps` and `position` stay 0 until
// BuildOutputUnitRules reads them from the spec, and with caps at 0 neither dependencies nor bin
// rules are made.
struct UnitContext {
    const SpecBinding* spec;
    const CInstalledOptions* options;
    const OPTIONENTRY* unit;
    std::uint32_t caps = 0;
    std::uint8_t position = 0;
    // `installed` is a bit mask rather than a plain flag: a unit can be present with a punch, a
    // stapler, both or neither.
    bool punch() const { return unit && (unit->installed & kPunchInstalled); }
    bool stapler() const { return unit && (unit->installed & kStaplerInstalled); }
};

bool rowApplies(const DependencyRow& row, const UnitContext& u) {
    switch (row.need) {
    case DependencyRow::None:
        return true;
    case DependencyRow::Punch:
        return u.punch();
    case DependencyRow::Stapler:
        return u.stapler();
    case DependencyRow::PunchAndStapler:
        return u.punch() && u.stapler();
    case DependencyRow::PunchPos:
        return u.punch() && (u.position & 0x10);
    case DependencyRow::PunchNoPos:
        return u.punch() && !(u.position & 0x10);
    case DependencyRow::StaplePos:
        return u.stapler() && (u.position & 0x20);
    case DependencyRow::StapleNoPos:
        return u.stapler() && !(u.position & 0x20);
    }
    // Reached only by a `need` outside the enumeration; such a row is not applied.
    return false;
}

// Adds the rules that one tray contributes for one paper key. The tests on `caps` use the same
// bits as kDependencies, so rules and dependencies have to be changed together. Items are looked
// up, not created, so settings without an item are passed over.
void ApplyBinRules(CKinsokuList* list, const UnitContext& u, std::uint32_t tray, std::uint32_t key,
                   std::uint32_t sort, std::uint32_t punch, std::uint32_t staple) {
    CKinsokuItem* i9 = list->LookupItem(9);
    CKinsokuItem* i5 = list->LookupItem(5);
    CKinsokuItem* i6 = list->LookupItem(6);
    CKinsokuItem* i4 = list->LookupItem(4);
    const std::uint32_t C = u.caps;
    if (i4) {
        if (C & 0x80000)
            i4->GetValueRule(207, key)->Allow(tray);
        if (C & 0x20)
            AddSortRules(i4, tray, sort);
        // The tray can depend on punching only if item 5 exists. Position flag 0x10 selects the
        // detailed keys of condition 237; without it the plain punch value under 219 is the key.
        // The staple branch below does the same with 0x20, 236 and 220.
        if ((C & 0x4) && i5)
            (u.position & 0x10) ? AddPositionRules(i4, 237, key, punch, tray)
                                : AddPunchRules(i4, tray, punch);
        if ((C & 0x10) && i6)
            (u.position & 0x20) ? AddPositionRules(i4, 236, key, staple, tray)
                                : AddStapleRules(i4, tray, staple);
    }
    if (i9) {
        if (C & 0x40000)
            AllowSixBits(i9, 207, key, sort);
        if (C & 0x2000)
            AllowSixBits(i9, 221, tray, sort);
    }
    if (i5) {
        // The orientation is added to the paper key at 0x10000: for key 9 the low nibble is stored
        // under 0x10009 and the high nibble under 0x20009. This differs from AddPositionRules,
        // where the orientation sits at 0x1000000.
        if (C & 0x10000)
            AllowPunchPair(i5, 206, key + 0x10000, key + 0x20000, punch);
        // A tray key has no orientation part, so both nibbles are merged under the tray itself.
        if (C & 0x400)
            AllowPunchPair(i5, 221, tray, tray, punch);
    }
    if (i6) {
        if (C & 0x20000)
            AllowStaplePair(i6, 206, key + 0x10000, key + 0x20000, staple);
        if (C & 0x1000)
            AllowStaplePair(i6, 221, tray, tray, staple);
    }
}

// Fills in the capability word, registers the dependencies, then adds rules from the bin, user
// paper, media, punch and staple records. The dependencies must come first, because the later
// steps use GetDependentItem to find out which combinations this unit supports.
void BuildOutputUnitRules(CKinsokuList* list, const FeatureContext& ctx, UnitContext& u) {
    const std::uint16_t id = u.unit->id;
    SpecEntries caps(u.spec, 27, id, 11, 12);
    // Without this record caps stays 0 and no dependency is registered, so the GetDependentItem
    // calls below return null and their rules are left out.
    if (caps.present()) {
        u.caps = caps.u32(0, 8);
        u.position = caps.u8(0, 4);
        for (const auto& row : kDependencies)
            if ((u.caps & row.bit) && rowApplies(row, u))
                list->AddDependent(row.condition, row.dependent);
    }
    SpecEntries bins(u.spec, 27, id, 7, 24);
    for (std::size_t k = 0; k < bins.count(); ++k) {
        const std::uint16_t bin = bins.u16(k, 4);
        if (binCounts(u.options, bin))
            ApplyBinRules(list, u, std::uint32_t(IndexToOutputTray(bin)), bins.u16(k, 6),
                          bins.u32(k, 16), bins.u32(k, 8), bins.u32(k, 12));
    }
    SpecEntries special(u.spec, 27, id, 9, 32);
    for (std::size_t k = 0; k < special.count(); ++k) {
        const std::uint16_t bin = special.u16(k, 2);
        if (!binCounts(u.options, bin))
            continue;
        const std::uint32_t tray = std::uint32_t(IndexToOutputTray(bin));
        // One record can describe two paper kinds, each with its own enabling word and its own set
        // of three maps: offsets 8 to 16 for kUserPaper and 20 to 28 for kUserLongPaper.
        if (special.u16(k, 4))
            ApplyBinRules(list, u, tray, kUserPaper, special.u32(k, 16), special.u32(k, 8),
                          special.u32(k, 12));
        if (special.u16(k, 6))
            ApplyBinRules(list, u, tray, kUserLongPaper, special.u32(k, 28), special.u32(k, 20),
                          special.u32(k, 24));
    }
    SpecEntries media(u.spec, 27, id, 8, 24);
    // Bit 0x800000 is also the one that makes setting 4 depend on condition 242. Each record pairs
    // a bin with one medium and adds that bin's tray to the values the medium allows.
    if (CKinsokuItem* i4 = list->LookupItem(4); i4 && (u.caps & 0x800000))
        for (std::size_t k = 0; k < media.count(); ++k)
            if (binCounts(u.options, media.u16(k, 4)))
                i4->GetValueRule(242, media.u16(k, 6))
                    ->Allow(std::uint32_t(IndexToOutputTray(media.u16(k, 4))));
    if (u.punch()) {
        SpecEntries p(u.spec, 27, id, 10, 32);
        // Each pointer is null unless its pair was registered above and the item exists. The
        // helpers accept null, so the loop needs no tests of its own.
        auto* p213 = list->GetDependentItem(5, 213);
        auto* p212 = list->GetDependentItem(5, 212);
        auto* p220 = list->GetDependentItem(5, 220);
        auto* s219 = list->GetDependentItem(9, 219);
        auto* st219 = list->GetDependentItem(6, 219);
        for (std::size_t k = 0; k < p.count(); ++k) {
            // The record's code is converted once, and the result is used both as a value of
            // setting 5 and as a key of condition 219.
            const std::uint32_t v = ShiftCode1To3(p.u16(k, 2));
            AddBookletRules(p213, v, p.u32(k, 28));
            AddSortRules(p212, v, p.u32(k, 24));
            AddStapleRules(p220, v, p.u32(k, 12));
            AllowSixBits(s219, 219, v, p.u32(k, 24));
            // The same key is given for both halves, so the staple values for either orientation
            // are merged under this punch value.
            AllowStaplePair(st219, 219, v, v, p.u32(k, 12));
        }
        // Condition 215 leaves punching open in its feature rule, while the rule for its value 4
        // allows only 0. The stapler block repeats this for setting 6.
        if (auto* i = list->GetDependentItem(5, 215)) {
            i->GetFeatureRule(215)->allowAll = 1;
            i->GetValueRule(215, 4)->Allow(0);
        }
    }
    if (u.stapler()) {
        SpecEntries s(u.spec, 27, id, 5, 24);
        auto* s213 = list->GetDependentItem(6, 213);
        auto* s212 = list->GetDependentItem(6, 212);
        auto* sort220 = list->GetDependentItem(9, 220);
        auto* unit222 = list->GetDependentItem(39, 222);
        for (std::size_t k = 0; k < s.count(); ++k) {
            const std::uint32_t v = ValidateCode1To6(s.u16(k, 2));
            // A holds the sort bits. B is a word of mixed flags: bits 0 to 3 and 12 serve setting
            // 39, 13 and 14 condition 213, 16 the duplex requirement, and 17 and 18 setting 22.
            const std::uint32_t A = s.u32(k, 12), B = s.u32(k, 16);
            AddBookletRules(s213, v, B);
            AddSortRules(s212, v, A);
            AllowSixBits(sort220, 220, v, A);
            if (unit222) {
                // The key joins the staple value in the upper 16 bits with 2 in the lower: staple
                // value 3 gives 0x30002.
                CValidRule* r = unit222->GetValueRule(222, v * 65536 + 2);
                // Bits 0 to 3 allow values 1, 2, 4 and 8, and bit 12 allows 0. For B = 0x1005 the
                // allowed values are 1, 4 and 0.
                const std::pair<std::uint32_t, std::uint32_t> units[] = {
                    {1u, 1}, {2u, 2}, {4u, 4}, {8u, 8}, {1u << 12, 0}};
                for (auto [bit, value] : units)
                    if (B & bit)
                        r->Allow(value);
            }
        }
        if (auto* i = list->GetDependentItem(6, 215)) {
            i->GetFeatureRule(215)->allowAll = 1;
            i->GetValueRule(215, 4)->Allow(0);
        }
        // The feature rule for 220 lists only value 1, while the rule for staple value 0 allows
        // everything, so setting 8 is left free when nothing is stapled.
        if (auto* i = list->GetDependentItem(8, 220)) {
            i->GetFeatureRule(220)->Allow(1);
            i->GetValueRule(220, 0)->allowAll = 1;
        }
        if (auto* i = list->GetDependentItem(6, kOptions)) {
            const bool duplex = IsDuplexUnitInstalled(ctx);
            // Bit 16 marks a staple value that needs a duplex unit. Values without the bit are
            // allowed whatever is installed.
            for (std::size_t k = 0; k < s.count(); ++k)
                if (!(s.u32(k, 16) & (1u << 16)) || duplex)
                    i->GetValueRule(kOptions, 0)->Allow(ValidateCode1To6(s.u16(k, 2)));
        }
        if (auto* i = list->GetDependentItem(22, 220))
            for (std::size_t k = 0; k < s.count(); ++k) {
                const std::uint32_t v = ValidateCode1To6(s.u16(k, 2)), B = s.u32(k, 16);
                CValidRule* r = i->GetValueRule(220, v);
                // With bit 17 set, this staple value allows only the duplex values 2 and 3, and
                // bit 18 decides which is preferred. For B = 0x60000 both bits are set, so 2 is
                // preferred; for 0x20000 it is 3.
                if (B & (1u << 17)) {
                    r->Allow(2);
                    r->Allow(3);
                    r->SetPreferred((B & (1u << 18)) ? 2 : 3);
                } else {
                    r->allowAll = 1;
                }
            }
    }
}

// Recreates item 4 with one atom for each bin that counts. If the unit has no bin records the
// function returns before creating the item, and ApplyBinRules then passes over setting 4.
void BuildOutputTrayAtoms(CKinsokuList* list, const UnitContext& u) {
    SpecEntries bins(u.spec, 27, u.unit->id, 6, 192);
    SpecEntries rec(u.spec, 27, u.unit->id, 3, 88);
    // The default tray comes from a different record than the bins and falls back to 0 when that
    // record is missing.
    const int defaultTray = rec.present() ? IndexToOutputTray(rec.u16(0, 56)) : 0;
    if (!bins.present())
        return;
    CKinsokuItem* item = list->GetItem(4);
    if (!item)
        return;
    for (std::size_t k = 0; k < bins.count(); ++k) {
        const std::uint16_t bin = bins.u16(k, 4);
        if (!binCounts(u.options, bin))
            continue;
        const int code = IndexToOutputTray(bin);
        for (const auto& row : kOutputTrays)
            if (row.code == code) {
                item->SetAtom(std::uint32_t(code), bins.u16(k, 6), row.icon);
                break;
            }
    }
    item->SetDefault(std::uint32_t(defaultTray));
}

void RebuildOutputUnitKinsoku(const FeatureContext& ctx, CKinsokuList* list) {
    // Items 4, 5 and 6 are discarded whole because their values come from the finisher. Other
    // dependents, such as 9 and 22, keep their items, so the next loop strips just the rules that
    // belong to finisher conditions.
    for (std::uint16_t s : {5, 6, 4})
        list->RemoveItem(s);
    for (const auto& row : kDependencies) {
        list->RemoveDependent(row.condition, row.dependent);
        if (CKinsokuItem* item = list->LookupItem(row.dependent))
            item->RemoveRulesOf(row.condition);
    }
    if (!firstInstalledUnit(ctx.options))
        InstallTrayOption(ctx, 99, false, false);
    // The unit is searched for again instead of reusing an earlier result, because
    // InstallTrayOption may just have changed the options. If there is still none, items 4, 5 and
    // 6 remain absent.
    UnitContext u{ctx.binding, ctx.options, firstInstalledUnit(ctx.options)};
    if (!u.unit)
        return;
    // Items 4, 5 and 6 have to be created before BuildOutputUnitRules runs. That function only
    // looks items up, so with the order reversed their rules would be dropped silently.
    BuildOutputTrayAtoms(list, u);
    if (u.stapler())
        if (CKinsokuItem* item = list->GetItem(6)) {
            SpecEntries s(u.spec, 27, u.unit->id, 5, 24);
            for (std::size_t k = 0; k < s.count(); ++k)
                item->SetAtom(ValidateCode1To6(s.u16(k, 2)), s.u16(k, 4), 0);
            item->SetDefault(0);
        }
    if (u.punch())
        if (CKinsokuItem* item = list->GetItem(5)) {
            SpecEntries p(u.spec, 27, u.unit->id, 10, 32);
            for (std::size_t k = 0; k < p.count(); ++k) {
                const std::uint32_t v = ShiftCode1To3(p.u16(k, 2));
                // Only punch values listed in kPunches become atoms; a code that converts to
                // anything else is skipped.
                for (const auto& row : kPunches)
                    if (row.value == v) {
                        item->SetAtom(row.value, p.u16(k, 4), row.icon);
                        break;
                    }
            }
            item->SetDefault(0);
        }
    BuildOutputUnitRules(list, ctx, u);
}

} // namespace

// Can be called again after each change of options: earlier rules of the options condition are
// stripped first, then rebuilt, and finally applied. The rules live under value 0 of that
// condition, which is the value passed to NotifyDependents at the end; a rule under another value
// would not match it.
int ApplyOptionsToKinsoku(const FeatureContext& ctx, CKinsokuList* list) {
    if (!list)
        return 0;
    list->RemoveDependents(kOptions);
    for (auto& [id, item] : list->Items())
        item->RemoveRulesOf(kOptions);
    const SpecBinding* spec = ctx.binding;
    // Sources: the standard ones and the option trays that are installed.
    if (IsOptionKindOffered(spec, kOptTray)) {
        SpecEntries standard(spec, 24, 0, 3, 200), trays(spec, 26, 0, 3, 200);
        // The four source settings get the same rule. A setting without an item is skipped before
        // AddDependent, so no dependency is left without a rule.
        for (std::uint16_t s : {3, 28, 30, 26}) {
            CKinsokuItem* item = list->LookupItem(s);
            if (!item)
                continue;
            list->AddDependent(kOptions, s);
            CValidRule* r = item->GetValueRule(kOptions, 0);
            // Standard sources are allowed without a test, while the sources of option trays must
            // pass IsPaperSourceAvailable.
            for (std::size_t k = 0; k < standard.count(); ++k)
                r->Allow(standard.u16(k, 0));
            for (std::size_t k = 0; k < trays.count(); ++k)
                if (IsPaperSourceAvailable(ctx, trays.u16(k, 0)))
                    r->Allow(trays.u16(k, 0));
        }
    }
    if (IsOptionKindOffered(spec, kOptDuplex)) {
        list->AddDependent(kOptions, 10);
        if (CKinsokuItem* item = list->LookupItem(10)) {
            // Either form of duplex is enough to free setting 10; with neither, only value 0
            // remains.
            if (IsDuplexAvailable(ctx) || IsDuplexOptionAvailable(ctx))
                item->GetValueRule(kOptions, 0)->allowAll = 1;
            else
                item->GetValueRule(kOptions, 0)->Allow(0);
        }
        list->AddDependent(kOptions, 22);
        if (CKinsokuItem* item = list->LookupItem(22)) {
            CValidRule* r = item->GetValueRule(kOptions, 0);
            // Value 1, single-sided in the Windows devmode, needs no equipment. The two
            // double-sided values 2 and 3 are added together.
            r->Allow(1);
            if (IsDuplexAvailable(ctx) || IsDuplexOptionAvailable(ctx)) {
                r->Allow(2);
                r->Allow(3);
            }
        }
        if (list->IsValidFeatureId(21)) {
            list->AddDependent(kOptions, 21);
            if (CKinsokuItem* item = list->LookupItem(21)) {
                CValidRule* r = item->GetValueRule(kOptions, 0);
                // Value 0 belongs to IsDuplexAvailable and value 1 to IsDuplexOptionAvailable.
                // ReviseDevmodeByOptions uses the same coding when it sets wDuplexType to 0 or 1,
                // and both depend on bit 9 of dwCaps1.
                if (IsDuplexAvailable(ctx))
                    r->Allow(0);
                if (IsDuplexOptionAvailable(ctx))
                    r->Allow(1);
            }
        }
    }
    if (CKinsokuItem* item = list->LookupItem(34)) {
        const std::uint32_t memory = GetInstalledMemory(ctx);
        SpecEntries q(spec, 42, 0, 1, 32);
        if (q.present()) {
            list->AddDependent(kOptions, 34);
            for (std::size_t k = 0; k < q.count(); ++k)
                if (q.u32(k, 28) <= memory)
                    item->GetValueRule(kOptions, 0)
                        ->Allow(std::uint32_t(NormalizeCode1To4(q.u16(k, 0))));
        }
    }
    if (CKinsokuItem* item = list->LookupItem(23)) {
        list->AddDependent(kOptions, 23);
        // Value 1 is allowed in every case; 0 is added only when collating is available, in line
        // with the 0 or 1 that ReviseDevmodeByOptions writes to wCopyMode.
        item->GetValueRule(kOptions, 0)->Allow(1);
        if (IsCollateAvailable(ctx))
            item->GetValueRule(kOptions, 0)->Allow(0);
    }
    // This rule belongs to condition 210, so the stripping of kOptions rules above does not touch
    // it. It is therefore assigned in both directions, which also withdraws an earlier permission.
    if (CKinsokuItem* item = list->LookupItem(17))
        item->GetFeatureRule(210)->allowAll = IsCollateAvailable(ctx) ? 1 : 0;
    RebuildOutputUnitKinsoku(ctx, list);
    // Comes last because rules added after the notification would not be applied until the next
    // one.
    list->NotifyDependents(kOptions, 0);
    return 1;
}

// Sets the option-dependent fields outright, whatever they held before. MergeDevmodeByOptions, in
// contrast, tries to keep a current choice that the equipment still supports.
int ReviseDevmodeByOptions(const FeatureContext& ctx, KinsokuDevmode* dm) {
    if (!ctx.options || !dm)
        return 0;
    auto& p = dm->priv;
    if (p.dwCaps1 & (1u << 9))
        p.wDuplexType = IsDuplexAvailable(ctx) ? 0 : 1;
    if (p.dwCaps1 & (1u << 15))
        p.wCopyMode = IsCollateAvailable(ctx) ? 0 : 1;
    bool anyCounter = false, counterInstalled = false;
    for (const auto& e : ctx.options->Entries())
        if (e.kind == kOptDeptCounter) {
            anyCounter = true;
            counterInstalled |= e.installed != 0;
        }
    // The flag is touched only if the option list knows a counter at all. One installed entry is
    // enough to set bit 0, and the other bits are preserved.
    if (anyCounter)
        p.bDeptFlags = BYTE(counterInstalled ? p.bDeptFlags | 1 : p.bDeptFlags & ~1);
    if (const OPTIONENTRY* unit = firstInstalledUnit(ctx.options)) {
        SpecEntries rec(ctx.binding, 27, unit->id, 3, 88);
        // Reads the same record and offset as BuildOutputTrayAtoms, so the devmode starts with the
        // tray that the list uses as its default.
        if (rec.present())
            p.wOutputTray = WORD(IndexToOutputTray(rec.u16(0, 56)));
    }
    return 1;
}

// Adjusts an existing devmode to the installed options, replacing a choice only where it is no
// longer available. Most blocks first test a capability or field bit, so that fields the devmode
// does not use stay as they are.
int MergeDevmodeByOptions(const FeatureContext& ctx, KinsokuDevmode* dm) {
    if (!dm || !ctx.options)
        return 0;
    auto& p = dm->priv;
    auto& d = dm->dm;
    int duplexUnits = 0;
    for (const auto& e : ctx.options->Entries())
        if (e.kind == kOptDuplex && e.installed)
            ++duplexUnits;
    if (p.dwCaps1 & (1u << 9)) {
        const bool automatic = IsDuplexAvailable(ctx);
        if (p.wDuplexType == 0 && !automatic)
            p.wDuplexType = 1;
        else if (p.wDuplexType != 0 && automatic && p.wAutoDuplex == 0 && duplexUnits > 0)
            p.wDuplexType = 0;
        p.wAutoDuplex = WORD(duplexUnits);
    }
    if ((d.dmFields & DM_DUPLEX) && !IsDuplexAvailable(ctx) && !IsDuplexOptionAvailable(ctx)) {
        // Value 1 is DMDUP_SIMPLEX. Bit 0 of the binding flags is cleared along with it, and the
        // other flags are kept.
        d.dmDuplex = 1;
        p.dwBindingFlags &= ~1u;
    }
    if ((p.dwCaps2 & 4) && (p.wLayout & 2) && !IsBookletAvailable(ctx)) {
        // Only bit 1 of the layout is dropped. ReviseFitToPaperLayout is called afterwards so that
        // it works on the layout without that bit.
        p.wLayout = WORD(p.wLayout & ~2);
        ReviseFitToPaperLayout(*dm);
    }
    if ((d.dmFields & DM_DEFAULTSOURCE) &&
        !IsPaperSourceAvailable(ctx, std::uint16_t(d.dmDefaultSource)))
        d.dmDefaultSource = 7;
    if ((p.dwCaps1 & (1u << 22)) && !IsPaperSourceAvailable(ctx, p.wFrontCoverSource))
        p.wFrontCoverSource = 7;
    if ((p.dwCaps1 & (1u << 23)) && !IsPaperSourceAvailable(ctx, p.wBackCoverSource))
        p.wBackCoverSource = 7;
    // Pairs each job type with its capability bit in dwCaps1 and its availability test; the order
    // of rows does not matter. The five bits 24, 25, 26, 28 and 29 together form the mask
    // 0x37000000 that enables condition 241 in the constraint list.
    struct JobType {
        WORD type;
        int bit;
        bool (*test)(const FeatureContext&);
    } jobs[] = {{2, 25, IsMailboxAvailable},
                {3, 26, IsSecureMailboxAvailable},
                {1, 24, IsCheckThenPrintAvailable},
                {4, 28, IsMemoryPrintAvailable},
                {5, 29, IsConfidentialPrintAvailable}};
    for (const auto& j : jobs)
        if (p.wJobType == j.type && (p.dwCaps1 & (1u << j.bit)) && !j.test(ctx))
            p.wJobType = 0;
    bool anyCounter = false, counterInstalled = false;
    for (const auto& e : ctx.options->Entries())
        if (e.kind == kOptDeptCounter) {
            anyCounter = true;
            counterInstalled |= e.installed != 0;
        }
    if (anyCounter)
        p.bDeptFlags = BYTE(counterInstalled ? p.bDeptFlags | 1 : p.bDeptFlags & ~1);
    SpecEntries collate(ctx.binding, 38, 0, 1, 8);
    // A missing record is treated like one with bit 2 clear: both let the copy mode and dwOption35
    // be updated. The copy mode is only ever moved to 0 here, when collating is available.
    if (!collate.present() || !(collate.u8(0, 0) & 4)) {
        if (IsCollateAvailable(ctx) && p.wCopyMode != 0)
            p.wCopyMode = 0;
        p.dwOption35 = GetTotalOptionValue35(ctx);
    }
    const OPTIONENTRY* unit = firstInstalledUnit(ctx.options);
    // A punch choice survives if the unit has a punch and one of its records converts to the same
    // value. Codes are converted before the comparison because the devmode stores the converted
    // form. Staple and tray are checked the same way below, and each falls back to 0.
    if (p.wPunch) {
        bool keep = false;
        if (unit && (unit->installed & kPunchInstalled)) {
            SpecEntries e(ctx.binding, 27, unit->id, 4, 24);
            for (std::size_t k = 0; k < e.count() && !keep; ++k)
                keep = ShiftCode1To3(e.u16(k, 2)) == p.wPunch;
        }
        if (!keep)
            p.wPunch = 0;
    }
    if (p.wStaple) {
        bool keep = false;
        if (unit && (unit->installed & kStaplerInstalled)) {
            SpecEntries e(ctx.binding, 27, unit->id, 5, 24);
            for (std::size_t k = 0; k < e.count() && !keep; ++k)
                keep = ValidateCode1To6(e.u16(k, 2)) == p.wStaple;
        }
        if (!keep)
            p.wStaple = 0;
    }
    if (p.wOutputTray) {
        bool keep = false;
        if (unit) {
            // This is the same bin record that BuildOutputTrayAtoms builds the tray atoms from,
            // compared after the same conversion.
            SpecEntries e(ctx.binding, 27, unit->id, 6, 192);
            for (std::size_t k = 0; k < e.count() && !keep; ++k)
                keep = IndexToOutputTray(e.u16(k, 4)) == p.wOutputTray;
        }
        if (!keep)
            p.wOutputTray = 0;
    }
    int trays = 0;
    for (const auto& e : ctx.options->Entries())
        if (e.kind == kOptTray && e.installed)
            ++trays;
    p.wReserved768 = WORD(trays);
    // 99 takes the place of a unit id when no output unit is installed; RebuildOutputUnitKinsoku
    // passes the same number to InstallTrayOption in that case.
    p.wFinisherUnit = unit ? unit->id : 99;
    if (p.dwCaps2 & (1u << 27))
        p.wChangeTray = ctx.options->ChangePaperTray();
    return 1;
}

} // namespace orvia::panel
