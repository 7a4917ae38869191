// The values, defaults and dependencies of a new constraint list, the rules by condition that
// follow from the model's paper, media, source, layout and finishing records, and the user
// papers as values of the paper size.
#include "driver/ui/panel/core/kinsoku_build.h"

#include "driver/ui/panel/core/kinsoku_records.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/user_paper.h"

namespace orvia::panel {

namespace {

// Sizes in bytes of one entry, given to SpecEntries as its last argument. The offsets read below
// count from the start of such an entry.
constexpr std::size_t kPaperRecord = 160, kMediaRecord = 208, kSourceRecord = 200;
constexpr std::size_t kLimitRecord = 140, kExclusion = 16;

// Atom order is the order of the value list, so the callers choose which value comes first apart
// from the default: values2(i, 2, 0, 0) lists 2 before 0 but defaults to 0.
void values2(CKinsokuItem* item, std::uint32_t a, std::uint32_t b, std::uint32_t def) {
    item->SetAtom(a);
    item->SetAtom(b);
    item->SetDefault(def);
}

// The sort values of a capability mask, bit 0 first.
template <class Fn> void forSortBits(std::uint32_t mask, Fn fn) {
    // Bits with no sort value (negative result) are skipped. The results follow bit order, not
    // numeric order: mask 21 (bits 1, 4 and 16) yields 0, 4, 2.
    for (int b = 0; b < 32; ++b)
        if (mask & (1u << b))
            if (int v = SortBitToValue(1u << b); v >= 0)
                fn(std::uint32_t(v));
}

// (c, v) {values}: a value rule with exactly these allowed values appended.
void allow(CKinsokuItem* item, std::uint16_t c, std::uint32_t v,
           std::initializer_list<std::uint32_t> values) {
    // Callers pass the result of GetDependentItem straight in. A null item means there is no
    // setting to key, so no rule is written.
    if (!item)
        return;
    // Allow appends to the rule already stored for (c, v), so repeated calls widen it instead of
    // replacing it. The duplex builders rely on this to collect ids one at a time.
    CValidRule* r = item->GetValueRule(c, v);
    for (auto x : values)
        r->Allow(x);
}
// The flag outranks the list: once it is set, values listed for the same (c, v) before or after no
// longer narrow anything.
void allowAll(CKinsokuItem* item, std::uint16_t c, std::uint32_t v) {
    if (item)
        item->GetValueRule(c, v)->allowAll = 1;
}
// The feature rule is the fallback for condition values that have no value rule. An item with
// rules for some values of c and no feature rule is blocked at the remaining values, so builders
// that mean to restrict a few cases must also call this.
void featureAll(CKinsokuItem* item, std::uint16_t c) {
    if (item)
        item->GetFeatureRule(c)->allowAll = 1;
}
// Each listed setting allows only `value` while condition c is v, and anything otherwise.
void restrictUnder(CKinsokuList* list, std::uint16_t c, std::uint32_t v, std::uint32_t value,
                   std::initializer_list<std::uint16_t> settings) {
    // For example, with c 213, v 2 and value 0, setting 20 may only be 0 while condition 213 is 2.
    // At any other value of 213 the feature rule applies and leaves it free.
    for (std::uint16_t s : settings)
        if (auto* i = list->GetDependentItem(s, c)) {
            allow(i, c, v, {value});
            featureAll(i, c);
        }
}
void allowList(CKinsokuItem* item, std::uint16_t c, std::uint32_t v,
               const std::vector<std::uint16_t>& values) {
    if (item)
        item->AddAllowedValues(c, v, values.data(), values.size());
}

// The exclusion entries {u16 key, u16 count, codes from +8} (or {u16 count, ..., codes} when
// `keyed` is false) applied to setting 34 under condition `c`.
void exclusions(const SpecBinding* spec, CKinsokuItem* quality, int item, int type, std::uint16_t c,
                bool keyed, std::uint32_t fixedKey = 0) {
    if (!quality)
        return;
    SpecEntries e(spec, item, 0, type, kExclusion);
    for (std::size_t i = 0; i < e.count(); ++i) {
        // The count is read as signed, so a negative one yields no codes. The loop also stops at
        // the end of the 16-byte entry: codes start at offset 8, which leaves room for four, so a
        // stored count of 6 still reads four.
        const std::int16_t n = std::int16_t(keyed ? e.u16(i, 2) : e.u16(i, 0));
        std::vector<std::int16_t> codes;
        for (int k = 0; k < n && 8 + 2 * k + 2 <= int(kExclusion); ++k)
            codes.push_back(std::int16_t(e.u16(i, 8 + 2 * k)));
        // An exclusion is turned round into a list of allowed values under the key, and the count
        // passed on is the number of codes actually read. In entries without a key the count sits
        // at offset 0 and the caller supplies the key.
        quality->AddExclusions(c, keyed ? e.u16(i, 0) : fixedKey, codes.data(),
                               std::int16_t(codes.size()));
    }
}

// The rules that a paper, media, source or limit record gives under its condition for one
// value: pages per sheet, duplex, booklet, sort and duplex type.
struct RecordFlags {
    std::uint8_t duplex; // bit 0 automatic, bit 1 manual
    std::uint32_t sortMask;
    std::uint8_t layout; // bit 1 booklet possible, bit 3 pages per sheet not possible
};

// Shared by the paper, limit, media and source builders, which pass their own offsets but the same
// bit meanings. Each of the five settings is handled separately and left alone when it does not
// depend on c.
void layoutRules(CKinsokuList* list, std::uint16_t c, std::uint32_t v, const RecordFlags& f) {
    if (auto* i = list->GetDependentItem(11, c))
        (f.layout & 8) ? allow(i, c, v, {0}) : allowAll(i, c, v);
    // Either duplex bit frees setting 22. With neither set it is held at 1, the simplex value.
    if (auto* i = list->GetDependentItem(22, c))
        (f.duplex & 3) ? allowAll(i, c, v) : allow(i, c, v, {1});
    if (auto* i = list->GetDependentItem(10, c))
        (f.layout & 2) ? allowAll(i, c, v) : allow(i, c, v, {0});
    if (auto* i = list->GetDependentItem(9, c)) {
        // The rule is created before the bits are read, so that a zero mask leaves an empty rule,
        // which prohibits every sort value under v. Without it the lookup would fall through to
        // the feature rule. A mask of 18 (bits 2 and 16) allows values 1 and 2.
        i->GetValueRule(c, v);
        forSortBits(f.sortMask, [&](std::uint32_t s) { i->GetValueRule(c, v)->Allow(s); });
    }
    if (auto* i = list->GetDependentItem(21, c)) {
        // As with sort, the rule must exist even when no bit is set: duplex 0 prohibits both
        // types, 1 allows type 0, 2 allows type 1 and 3 allows both.
        i->GetValueRule(c, v);
        if (f.duplex & 1)
            i->GetValueRule(c, v)->Allow(0);
        if (f.duplex & 2)
            i->GetValueRule(c, v)->Allow(1);
    }
}

void BuildPaperSizeRules(const SpecBinding* spec, CKinsokuList* list) {
    constexpr std::uint16_t c = 205;
    SpecEntries papers(spec, 20, 0, 4, kPaperRecord);
    for (std::size_t i = 0; i < papers.count(); ++i) {
        const std::uint32_t v = papers.u16(i, 0);
        const auto media = papers.list(i, 82, 88), sources = papers.list(i, 86, 120);
        // These three settings take their values from the same media records, so one list of ids
        // serves them all. The source settings 3, 28 and 30 below work the same way.
        for (std::uint16_t s : {2, 27, 29})
            allowList(list->GetDependentItem(s, c), c, v, media);
        for (std::uint16_t s : {3, 28, 30})
            allowList(list->GetDependentItem(s, c), c, v, sources);
        layoutRules(list, c, v, {papers.u8(i, 56), papers.u32(i, 60), papers.u8(i, 76)});
    }
    // This feature rule stays empty on purpose of the lookup: a paper without a value rule of its
    // own gets no sort value at all, in contrast to featureAll.
    if (auto* sort = list->GetDependentItem(9, c))
        sort->GetFeatureRule(c);
    if (auto* quality = list->GetDependentItem(34, c)) {
        // Papers that no exclusion entry names fall back on this rule and leave setting 34
        // unrestricted.
        featureAll(quality, c);
        exclusions(spec, quality, 20, 9, c, true);
    }
}

// Writes the rules for one of the two custom paper ids under the paper size condition: 456 reads
// item 21 and 457 reads item 75. There is one limit record per id, so the id itself is the rule
// key and is not read from the record.
void BuildCustomPaperRules(const SpecBinding* spec, CKinsokuList* list, std::uint16_t v) {
    constexpr std::uint16_t c = 205;
    const int item = v == kUserPaper ? 21 : 75;
    SpecEntries lim(spec, item, 0, 1, kLimitRecord);
    // Without a limit record v gets no rules. Settings 2 and 3 are given no feature rule for 205
    // by these builders, so once other papers have given them rules, v is blocked there.
    if (!lim.present())
        return;
    const auto media = lim.list(0, 62, 68), sources = lim.list(0, 66, 100);
    allowList(list->GetDependentItem(2, c), c, v, media);
    // Settings 27 and 29 follow setting 2 here: they get the list only if 2 itself depends on the
    // paper size, besides their own dependency. Settings 28 and 30 follow setting 3 likewise.
    if (list->IsDependent(c, 2))
        for (std::uint16_t s : {27, 29})
            allowList(list->GetDependentItem(s, c), c, v, media);
    allowList(list->GetDependentItem(3, c), c, v, sources);
    if (list->IsDependent(c, 3))
        for (std::uint16_t s : {28, 30})
            allowList(list->GetDependentItem(s, c), c, v, sources);
    // Every offset used in a limit record is 20 lower than its counterpart in a paper record: 36
    // for 56, 40 for 60, 56 for 76. A change to one layout has to be checked against the other.
    layoutRules(list, c, v, {lim.u8(0, 36), lim.u32(0, 40), lim.u8(0, 56)});
    if (auto* sort = list->GetDependentItem(9, c))
        sort->GetFeatureRule(c);
    // No allow-all rule is added here, because BuildPaperSizeRules has already set it for the same
    // setting and condition. These entries carry no key, so v is passed as the key.
    if (auto* quality = list->GetDependentItem(34, c))
        exclusions(spec, quality, item, 4, c, false, v);
}

void BuildMediaTypeRules(const SpecBinding* spec, CKinsokuList* list) {
    constexpr std::uint16_t c = 208;
    SpecEntries media(spec, 22, 0, 3, kMediaRecord);
    for (std::size_t i = 0; i < media.count(); ++i) {
        const std::uint32_t v = media.u16(i, 0);
        const auto papers = media.list(i, 34, 40), sources = media.list(i, 38, 168);
        allowList(list->GetDependentItem(1, c), c, v, papers);
        allowList(list->GetDependentItem(3, c), c, v, sources);
        // Conditions 230 and 231 are keyed by the media id plus 65536, so media 5 gives 65541.
        // Other values of the condition, such as a plain id without the high word, meet the
        // allow-all feature rule. Setting that flag again for each record changes nothing.
        if (auto* front = list->GetDependentItem(28, 230)) {
            featureAll(front, 230);
            allowList(front, 230, 65536 + v, sources);
        }
        if (auto* back = list->GetDependentItem(30, 231)) {
            featureAll(back, 231);
            allowList(back, 231, 65536 + v, sources);
        }
        layoutRules(list, c, v, {media.u8(i, 4), media.u32(i, 8), media.u8(i, 24)});
    }
    if (auto* sort = list->GetDependentItem(9, c))
        sort->GetFeatureRule(c);
    if (auto* quality = list->GetDependentItem(34, c)) {
        featureAll(quality, c);
        exclusions(spec, quality, 22, 6, c, true);
    }
}

void BuildPaperSourceRules(const SpecBinding* spec, CKinsokuList* list) {
    constexpr std::uint16_t c = 209;
    // Both items use the same record layout and key their rules by id under the same condition. If
    // an id occurs in both, the values given through allow are added to one rule.
    for (int item : {24, 26}) {
        SpecEntries src(spec, item, 0, 3, kSourceRecord);
        for (std::size_t i = 0; i < src.count(); ++i) {
            const std::uint32_t v = src.u16(i, 0);
            const auto papers = src.list(i, 34, 40), media = src.list(i, 38, 168);
            allowList(list->GetDependentItem(1, c), c, v, papers);
            allowList(list->GetDependentItem(2, c), c, v, media);
            // Here the key is the plain source id, without the 65536 used for 230 and 231, and
            // there is no feature rule. Once these settings have rules, a condition value that
            // matches no source is blocked.
            allowList(list->GetDependentItem(27, 232), 232, v, media);
            allowList(list->GetDependentItem(29, 233), 233, v, media);
            // One byte serves several settings. Bit 0 frees setting 7, bits 1 and 3 go to
            // layoutRules, and bit 2 decides in BuildKinsokuValues whether settings 28 and 30
            // offer the source. Flags of 11 free settings 7 and 10 but hold 11 at 0.
            const std::uint8_t flags = src.u8(i, 24);
            layoutRules(list, c, v, {src.u8(i, 4), src.u32(i, 8), flags});
            if (auto* rev = list->GetDependentItem(7, c))
                (flags & 1) ? allowAll(rev, c, v) : allow(rev, c, v, {0});
        }
    }
    if (auto* sort = list->GetDependentItem(9, c))
        sort->GetFeatureRule(c);
    if (auto* quality = list->GetDependentItem(34, c)) {
        featureAll(quality, c);
        // The entries of both items go under the same condition and follow the allow-all rule, so
        // a source that neither item names keeps setting 34 free.
        exclusions(spec, quality, 24, 5, c, true);
        exclusions(spec, quality, 26, 5, c, true);
    }
}

void BuildBookletRules(const SpecBinding* spec, CKinsokuList* list) {
    constexpr std::uint16_t c = 213;
    SpecEntries b(spec, 29, 0, 1, 16);
    if (b.present()) {
        if (auto* i = list->GetDependentItem(22, c)) {
            // While the condition is 2, setting 22 is fixed to a single duplex value, and bit 0 of
            // the word at offset 8 picks which: 3 when set, 2 when clear.
            allow(i, c, 2, {(b.u32(0, 8) & 1) ? 3u : 2u});
            featureAll(i, c);
        }
        if (auto* i = list->GetDependentItem(15, c)) {
            // With bit 3 clear no value rule is written, so the feature rule below leaves setting
            // 15 free under booklet too.
            if (b.u32(0, 0) & 8)
                allow(i, c, 2, {0});
            featureAll(i, c);
        }
        if (auto* i = list->GetDependentItem(9, c)) {
            // Creating the value rule first matters even more here, because the feature rule
            // allows everything: with a zero mask and no value rule, booklet would leave all sort
            // values open.
            i->GetValueRule(c, 2);
            forSortBits(b.u32(0, 4), [&](std::uint32_t s) { i->GetValueRule(c, 2)->Allow(s); });
            featureAll(i, c);
        }
    }
    // These restrictions stand outside the record check, so they apply even when the model has no
    // booklet record.
    restrictUnder(list, c, 2, 0, {20, 43, 16, 31, 40});
    restrictUnder(list, c, 2, 1, {8});
}

void BuildPosterRules(const SpecBinding* spec, CKinsokuList* list) {
    constexpr std::uint16_t c = 215;
    restrictUnder(list, c, 4, 1, {22});
    SpecEntries r(spec, 67, 0, 1, 4);
    if (r.present())
        if (auto* i = list->GetDependentItem(15, c)) {
            // Bit 2 withholds value 1 of setting 15 while the condition is 4. Without a record
            // setting 15 gets no rule for this condition, whereas the restrictions around this
            // block are written regardless.
            if (r.u8(0, 0) & 4)
                allow(i, c, 4, {0});
            featureAll(i, c);
        }
    restrictUnder(list, c, 4, 0, {18, 20, 43, 16, 37, 38, 31});
    restrictUnder(list, c, 4, 1, {8});
}

void BuildPagesPerSheetRules(const SpecBinding* spec, CKinsokuList* list) {
    constexpr std::uint16_t c = 216;
    SpecEntries n(spec, 28, 0, 1, 4);
    if (n.present())
        if (auto* i = list->GetDependentItem(15, c)) {
            // Same pattern as in the poster rules, keyed by condition value 1: bit 2 holds setting
            // 15 at 0, otherwise the feature rule leaves it free.
            if (n.u8(0, 0) & 4)
                allow(i, c, 1, {0});
            featureAll(i, c);
        }
    restrictUnder(list, c, 1, 0, {16, 31});
}

// Media and source ids under duplex conditions: every id for simplex, and for the duplex
// values the ids whose duplex flags allow it.
template <class Fn> void forMediaAndSources(const SpecBinding* spec, bool sources, Fn fn) {
    // Calls fn with the id and the duplex byte of each record. That byte is at offset 4 in both
    // layouts and is the one layoutRules receives, with bit 0 for automatic and bit 1 for manual.
    // Sources are spread over two items, media are in one.
    if (!sources) {
        SpecEntries m(spec, 22, 0, 3, kMediaRecord);
        for (std::size_t i = 0; i < m.count(); ++i)
            fn(m.u16(i, 0), m.u8(i, 4));
        return;
    }
    for (int item : {24, 26}) {
        SpecEntries s(spec, item, 0, 3, kSourceRecord);
        for (std::size_t i = 0; i < s.count(); ++i)
            fn(s.u16(i, 0), s.u8(i, 4));
    }
}

void BuildDuplexRules(const SpecBinding* spec, CKinsokuList* list) {
    constexpr std::uint16_t c = 225;
    if (auto* i = list->GetDependentItem(15, c)) {
        SpecEntries d(spec, 25, 0, 3, 6);
        for (std::size_t k = 0; k < d.count(); ++k) {
            const std::uint32_t v = d.u16(k, 0);
            // A duplex value with neither bit set keeps this empty rule, so both values of setting
            // 15 are prohibited under it.
            i->GetValueRule(c, v);
            if (d.u8(k, 4) & 1)
                i->GetValueRule(c, v)->Allow(0);
            if (d.u8(k, 4) & 2)
                i->GetValueRule(c, v)->Allow(1);
        }
    }
    restrictUnder(list, c, 1, 0, {43});
    // No feature rule is given, so a condition value outside 1 to 3 blocks setting 19. Setting 8
    // below is the opposite: free by default and held at 1 under 2 and 3.
    if (auto* i = list->GetDependentItem(19, c)) {
        allow(i, c, 1, {0, 1});
        allow(i, c, 3, {0});
        allow(i, c, 2, {0});
    }
    if (auto* i = list->GetDependentItem(8, c)) {
        featureAll(i, c);
        allow(i, c, 2, {1});
        allow(i, c, 3, {1});
    }
    if (auto* i = list->GetDependentItem(31, c)) {
        // The feature rule is the strict one here: setting 31 is held at 0 unless the condition is
        // 1, where the value rule also admits 1.
        i->GetFeatureRule(c)->Allow(0);
        allow(i, c, 1, {0, 1});
    }
    if (auto* i = list->GetDependentItem(40, c)) {
        allow(i, c, 1, {0});
        allow(i, c, 2, {0, 1});
        allow(i, c, 3, {0, 1});
    }
    for (bool sources : {false, true}) {
        CKinsokuItem* a = list->GetDependentItem(sources ? 28 : 27, c);
        CKinsokuItem* b = list->GetDependentItem(sources ? 30 : 29, c);
        if (!a && !b)
            continue;
        // Lists grow by one id per call. An id with duplex byte 0 is listed under 1 only, one with
        // byte 2 under 1, 2 and 3. If no id qualifies for duplex, values 2 and 3 have no rule and
        // are blocked, since the rules for 1 exist and there is no feature rule.
        forMediaAndSources(spec, sources, [&](std::uint16_t id, std::uint8_t duplex) {
            for (CKinsokuItem* i : {a, b}) {
                if (!i)
                    continue;
                allow(i, c, 1, {id});
                if (duplex & 3) {
                    allow(i, c, 2, {id});
                    allow(i, c, 3, {id});
                }
            }
        });
    }
}

void BuildCollateRules(const SpecBinding* spec, CKinsokuList* list) {
    SpecEntries r(spec, 38, 0, 1, 8);
    // The restriction needs bit 3 of the record: then setting 23 is held at 0 while condition 211
    // is 0. Otherwise condition 211 adds no rule to it.
    if (r.present() && (r.u8(0, 0) & 8))
        if (auto* i = list->GetDependentItem(23, 211)) {
            featureAll(i, 211);
            allow(i, 211, 0, {0});
        }
}

void BuildCoverCopiesRules(const SpecBinding* spec, CKinsokuList* list) {
    SpecEntries r(spec, 57, 0, 2, 20);
    if (!r.present())
        return;
    // The two words are tested for the same bit but key different conditions, 223 at value 1 and
    // 224 at value 2. Each can hold setting 23 at 0 independently of the other.
    if (r.u32(0, 8) & 0x200)
        if (auto* i = list->GetDependentItem(23, 223)) {
            featureAll(i, 223);
            allow(i, 223, 1, {0});
        }
    if (r.u32(0, 16) & 0x200)
        if (auto* i = list->GetDependentItem(23, 224)) {
            featureAll(i, 224);
            allow(i, 224, 2, {0});
        }
}

void BuildGraphicsModeRules(const SpecBinding* spec, CKinsokuList* list) {
    constexpr std::uint16_t c = 226;
    SpecEntries g(spec, 77, 0, 1, 12);
    if (!g.present())
        return;
    // The byte at offset 4 governs condition value 0 and the one at offset 8 governs value 1. In
    // both, a set bit withholds a value.
    const std::uint8_t vector = g.u8(0, 4), raster = g.u8(0, 8);
    if (auto* i = list->GetDependentItem(36, c)) {
        if (!(raster & 2))
            allow(i, c, 1, {1});
        if (!(vector & 2))
            allow(i, c, 0, {1});
    }
    // Value 0 is listed for both modes, and 1 joins the same rule when bit 2 is clear. With vector
    // 4 and raster 0, condition value 0 allows {0} and value 1 allows {0, 1}.
    if (auto* i = list->GetDependentItem(35, c)) {
        allow(i, c, 1, {0});
        if (!(raster & 4))
            allow(i, c, 1, {1});
        allow(i, c, 0, {0});
        if (!(vector & 4))
            allow(i, c, 0, {1});
    }
}

void BuildHalftoneRules(const SpecBinding* spec, CKinsokuList* list) {
    constexpr std::uint16_t c = 239;
    SpecEntries h(spec, 47, 0, 4, 8);
    CKinsokuItem* black = list->GetDependentItem(41, c);
    CKinsokuItem* contrast = list->GetDependentItem(42, c);
    CKinsokuItem* fine = list->GetDependentItem(44, c);
    if (h.present()) {
        // Setting 42 gets no such fallback: as soon as one id allows it, an id with bit 17 set has
        // no rule and is blocked for it. Settings 41 and 44 stay free for ids without a record.
        featureAll(black, c);
        featureAll(fine, c);
    }
    for (std::size_t k = 0; k < h.count(); ++k) {
        const std::uint32_t id = h.u16(k, 0), flags = h.u32(k, 4);
        if (black) {
            allow(black, c, id, {1});
            // Set bits withhold values. With only bit 18 set, setting 41 allows just 1, while 42
            // still allows 1 and 44 allows both 1 and 0.
            if (!(flags & (1u << 18)))
                allow(black, c, id, {0});
        }
        if (contrast && !(flags & (1u << 17)))
            allow(contrast, c, id, {1});
        if (fine) {
            allow(fine, c, id, {1});
            if (!(flags & (1u << 20)))
                allow(fine, c, id, {0});
        }
    }
}

void BuildColorModeRules(const SpecBinding* spec, CKinsokuList* list) {
    constexpr std::uint16_t c = 240;
    SpecEntries r(spec, 66, 0, 1, 4);
    auto* i = list->GetDependentItem(41, c);
    if (!r.present() || !i)
        return;
    // Condition value 1 leaves setting 41 free, while 2 and 3 allow 0, joined by 1 when bit 1 is
    // set. There is no feature rule, so other values are blocked. The halftone condition 239
    // restricts the same setting separately.
    allowAll(i, c, 1);
    allow(i, c, 2, {0});
    allow(i, c, 3, {0});
    if (r.u8(0, 0) & 2) {
        allow(i, c, 2, {1});
        allow(i, c, 3, {1});
    }
}

// These rules invert the usual pattern: condition value 0 is the free case, and the feature rule
// pins the setting for every other value, 23 to 0 and 8 to 1. They read no model record, so only
// the dependencies decide whether they apply.
void BuildJobTypeRules(CKinsokuList* list) {
    constexpr std::uint16_t c = 241;
    if (auto* i = list->GetDependentItem(23, c)) {
        allowAll(i, c, 0);
        i->GetFeatureRule(c)->Allow(0);
    }
    if (auto* i = list->GetDependentItem(8, c)) {
        allowAll(i, c, 0);
        i->GetFeatureRule(c)->Allow(1);
    }
}

void BuildSortRules(CKinsokuList* list) {
    constexpr std::uint16_t c = 212;
    for (std::uint16_t s : {18, 20})
        if (auto* i = list->GetDependentItem(s, c)) {
            // Setting 18 or 20 must be 0 under condition values 4 and 5. The feature rule keeps
            // both of its values open under the rest.
            allow(i, c, 4, {0});
            allow(i, c, 5, {0});
            featureAll(i, c);
        }
}

// A feature rule of all plus one value rule {allowed}, the shape of several small builders.
void featureAllExcept(CKinsokuList* list, std::uint16_t s, std::uint16_t c, std::uint32_t v,
                      std::initializer_list<std::uint32_t> allowed) {
    if (auto* i = list->GetDependentItem(s, c)) {
        featureAll(i, c);
        allow(i, c, v, allowed);
    }
}

} // namespace

void BuildKinsokuDependencies(const SpecBinding* spec, CKinsokuList* list) {
    if (!list)
        return;
    // Each pair is {condition, setting}, and the rule builders skip a setting for which
    // GetDependentItem finds nothing, so this has to run before them. Mind the argument order:
    // AddDependent and IsDependent take the condition first, GetDependentItem takes the setting
    // first. Both are 16-bit, so a swap compiles.
    SpecEntries pairs(spec, 95, 0, 1, 4);
    for (std::size_t i = 0; i < pairs.count(); ++i)
        list->AddDependent(pairs.u16(i, 0), pairs.u16(i, 2));
}

// Without `full`, papers over the model's limit and value 1 of setting 23 are left out. Everything
// else is built the same in both cases.
void BuildKinsokuValues(const SpecBinding* spec, CKinsokuList* list, bool full) {
    if (!list)
        return;
    if (auto* i = list->GetItem(1)) {
        SpecEntries p(spec, 20, 0, 3, 4);
        for (std::size_t k = 0; k < p.count(); ++k)
            if (full || !IsPaperSizeOverLimit(spec, p.u16(k, 0)))
                i->SetAtom(p.u16(k, 0), p.u16(k, 2));
        // The record holds two default papers: offset 2 is used for metric, offset 0 otherwise.
        SpecEntries d(spec, 20, 0, 1, 4);
        if (d.present())
            i->SetDefault(d.u16(0, list->Metric() ? 2 : 0));
    }
    SpecEntries media(spec, 22, 0, 3, kMediaRecord);
    SpecEntries mediaDefault(spec, 22, 0, 2, 2);
    // Setting 2 offers every media record, while 27 and 29 take only those with bit 2 set at
    // offset 24.
    for (std::uint16_t s : {2, 27, 29})
        if (auto* i = list->GetItem(s)) {
            for (std::size_t k = 0; k < media.count(); ++k)
                if (s == 2 || (media.u8(k, 24) & 4))
                    i->SetAtom(media.u16(k, 0), media.u16(k, 2));
            if (mediaDefault.present())
                i->SetDefault(mediaDefault.u16(0, 0));
        }
    SpecEntries sources(spec, 24, 0, 3, kSourceRecord);
    SpecEntries trays(spec, 26, 0, 3, kSourceRecord);
    SpecEntries sourceDefault(spec, 24, 0, 2, 2);
    for (std::uint16_t s : {3, 28, 30})
        if (auto* i = list->GetItem(s)) {
            // The ids of item 24 come before those of item 26 in the value list. The default is
            // taken from item 24 alone.
            for (const SpecEntries* e : {&sources, &trays})
                for (std::size_t k = 0; k < e->count(); ++k)
                    if (s == 3 || (e->u8(k, 24) & 4))
                        i->SetAtom(e->u16(k, 0), e->u16(k, 2));
            if (sourceDefault.present())
                i->SetDefault(sourceDefault.u16(0, 0));
        }
    if (auto* i = list->GetItem(22)) {
        SpecEntries d(spec, 25, 0, 2, 72);
        for (std::size_t k = 0; k < d.count(); ++k)
            i->SetAtom(d.u16(k, 0), d.u16(k, 2));
        i->SetDefault(1);
    }
    // Settings 10 to 14 do not use 1 as their common nonzero value. It is 2, 1, 8, 16 and 4 in
    // that order, so rules and callers must use the setting's own number. Each lists it before the
    // default 0.
    if (auto* i = list->GetItem(10))
        values2(i, 2, 0, 0);
    if (auto* i = list->GetItem(11))
        values2(i, 1, 0, 0);
    if (auto* i = list->GetItem(14))
        values2(i, 4, 0, 0);
    if (auto* i = list->GetItem(12))
        values2(i, 8, 0, 0);
    if (auto* i = list->GetItem(13))
        values2(i, 16, 0, 0);
    if (auto* i = list->GetItem(15)) {
        SpecEntries r(spec, 50, 0, 2, 8);
        values2(i, 1, 0, r.present() ? r.u32(0, 4) : 0);
    }
    if (auto* i = list->GetItem(9)) {
        SpecEntries r(spec, 64, 0, 2, 8);
        // Without this record setting 9 is left with neither values nor a default.
        if (r.present()) {
            forSortBits(r.u32(0, 0), [&](std::uint32_t v) { i->SetAtom(v); });
            i->SetDefault(r.u32(0, 4));
        }
    }
    if (auto* i = list->GetItem(7))
        values2(i, 0, 1, 0);
    if (auto* i = list->GetItem(21)) {
        i->SetAtom(0, 4105);
        i->SetAtom(1, 4106);
        i->SetDefault(0);
    }
    if (auto* i = list->GetItem(8))
        values2(i, 1, 0, 1);
    if (auto* i = list->GetItem(16))
        values2(i, 0, 1, 0);
    if (auto* i = list->GetItem(18))
        values2(i, 0, 1, 0);
    if (auto* i = list->GetItem(20))
        values2(i, 0, 2, 0);
    for (std::uint16_t s : {17, 19})
        if (auto* i = list->GetItem(s)) {
            i->SetAtom(0, 6051);
            i->SetAtom(1, 6050);
            i->SetDefault(0);
        }
    if (auto* i = list->GetItem(23)) {
        i->SetAtom(0, 6001);
        if (full)
            i->SetAtom(1, 6002);
        i->SetDefault(0);
    }
    if (auto* i = list->GetItem(31)) {
        SpecEntries r(spec, 56, 0, 1, 8);
        // The default is the reverse of the bit: 0 when the record exists and its bit 0 is set, 1
        // when the bit is clear or there is no record.
        values2(i, 0, 1, r.present() && (r.u8(0, 4) & 1) ? 0 : 1);
    }
    if (auto* i = list->GetItem(32)) {
        SpecEntries h(spec, 47, 0, 5, 8);
        for (std::size_t k = 0; k < h.count(); ++k) {
            const std::uint16_t id = h.u16(k, 0);
            const std::uint32_t icon = id == 1   ? 2173
                                       : id == 2 ? 2155
                                       : id == 3 ? 2156
                                       : id == 6 ? 2174
                                       : id == 8 ? 2172
                                                 : 2157;
            i->SetAtom(id, GetHalftoneStringId(spec, id), icon);
        }
        // A separate record names the default. Failing that the first listed id is used, and with
        // no entries at all the default stays unset.
        SpecEntries d(spec, 47, 0, 6, 2);
        if (d.present())
            i->SetDefault(d.u16(0, 0));
        else if (h.present())
            i->SetDefault(h.u16(0, 0));
    }
    if (auto* i = list->GetItem(33)) {
        SpecEntries g(spec, 77, 0, 1, 4);
        const std::uint8_t modes = g.present() ? g.u8(0, 0) : 0;
        if (modes & 1)
            i->SetAtom(0, 3285, 2166);
        if (modes & 2)
            i->SetAtom(1, 3286, 2167);
        i->SetDefault(0);
    }
    if (auto* i = list->GetItem(34)) {
        SpecEntries q(spec, 42, 0, 1, 32);
        for (std::size_t k = 0; k < q.count(); ++k) {
            // Codes are normalised to 1 to 4 before they become atoms, the same range
            // AddExclusions uses, so exclusion rules and values refer to the same numbers.
            const int code = NormalizeCode1To4(q.u16(k, 0));
            const std::uint32_t icon = code == 2 ? 2151 : code == 3 ? 2152 : 2150;
            i->SetAtom(std::uint32_t(code), q.u16(k, 2), icon);
        }
        SpecEntries d(spec, 42, 0, 2, 2);
        i->SetDefault(d.present() ? d.u16(0, 0) : 2);
    }
    for (std::uint16_t s : {35, 37, 38, 40, 41, 43, 44})
        if (auto* i = list->GetItem(s))
            values2(i, 0, 1, 0);
    // These settings have the single value 1 and no default, so a rule can only permit or bar that
    // value.
    for (std::uint16_t s : {36, 42})
        if (auto* i = list->GetItem(s))
            i->SetAtom(1);
    if (auto* i = list->GetItem(39)) {
        const std::pair<std::uint32_t, std::uint32_t> units[] = {
            {0, 4555}, {1, 4556}, {2, 4557}, {4, 4558}, {8, 4559}};
        for (auto [v, text] : units)
            i->SetAtom(v, text);
    }
}

// Fills the values first and then adds the rules condition by condition. It returns 0 only for a
// null list; a model without some records still gives 1, because each builder skips what is
// absent.
int BuildKinsokuRules(const SpecBinding* spec, CKinsokuList* list, bool full) {
    if (!list)
        return 0;
    BuildKinsokuValues(spec, list, full);
    BuildPaperSizeRules(spec, list);
    BuildCustomPaperRules(spec, list, kUserPaper);
    BuildCustomPaperRules(spec, list, kUserLongPaper);
    BuildMediaTypeRules(spec, list);
    BuildPaperSourceRules(spec, list);
    BuildBookletRules(spec, list);
    BuildPosterRules(spec, list);
    BuildPagesPerSheetRules(spec, list);
    BuildDuplexRules(spec, list);
    featureAllExcept(list, 18, 214, 131073, {0});
    BuildCollateRules(spec, list);
    BuildCoverCopiesRules(spec, list);
    BuildGraphicsModeRules(spec, list);
    for (std::uint16_t s : {18, 20})
        featureAllExcept(list, s, 229, 1, {0});
    if (auto* i = list->GetDependentItem(22, 234)) {
        featureAll(i, 234);
        // These are high words 1, 2 and 3 with low word 1 (65537 is 65536 + 1). Setting 22 is held
        // at 1 under them and free otherwise.
        for (std::uint32_t v : {65537u, 131073u, 196609u})
            allow(i, 234, v, {1});
    }
    for (std::uint16_t s : {27, 29, 28, 30}) {
        auto* i = list->GetDependentItem(s, 235);
        if (!i)
            continue;
        // The keys pair a high word of 1 to 3 with a low word of 0 or 1. High word 1 takes every
        // id. Under 2 and 3, bit 0 of the duplex byte admits the id for low word 0 and bit 1 for
        // low word 1. An id with byte 1 is thus listed under 65536, 65537, 131072 and 196608.
        forMediaAndSources(spec, s == 28 || s == 30, [&](std::uint16_t id, std::uint8_t d) {
            allow(i, 235, 65536, {id});
            allow(i, 235, 65537, {id});
            if (d & 1) {
                allow(i, 235, 131072, {id});
                allow(i, 235, 196608, {id});
            }
            if (d & 2) {
                allow(i, 235, 131073, {id});
                allow(i, 235, 196609, {id});
            }
        });
    }
    featureAllExcept(list, 10, 238, 1, {0});
    BuildHalftoneRules(spec, list);
    BuildColorModeRules(spec, list);
    BuildJobTypeRules(list);
    BuildSortRules(list);
    return 1;
}

// Replaces the user papers among the values of setting 1, so it can be called again after they
// change. It fails when setting 1 has not been built yet.
bool RegisterUserPapers(const SpecBinding*, CKinsokuList* list, const CUserPaper* papers) {
    if (!list || !papers)
        return false;
    CKinsokuItem* item = list->LookupItem(1);
    if (!item)
        return false;
    // RemoveAtomsOf may delete several atoms at once, so the index is checked against the shrunken
    // list. With atoms 9, 500, 500, step 2 removes both 500s, step 1 is out of range and skipped,
    // and step 0 keeps 9.
    for (std::size_t k = item->Atoms().size(); k-- > 0;) {
        if (k >= item->Atoms().size())
            continue;
        const std::uint32_t v = item->Atoms()[k]->value;
        // The test covers all ids from 456 up, including any that BuildKinsokuValues took from the
        // model. Those stay only if the user papers list them again.
        if (v >= kUserPaper)
            item->RemoveAtomsOf(v);
    }
    for (std::size_t k = 0; k < papers->Count(); ++k)
        item->SetAtom(papers->At(k)->paperId);
    return true;
}

std::unique_ptr<CKinsokuList> BuildAllKinsoku(const FeatureContext& context,
                                              const CUserPaper* papers,
                                              const KinsokuDevmode* devmode) {
    // The list holds plain pointers to the binding and the user papers without owning them, so
    // both must outlive it.
    auto list = std::make_unique<CKinsokuList>(context.binding, papers, devmode);
    BuildKinsokuDependencies(context.binding, list.get());
    BuildKinsokuRules(context.binding, list.get(), true);
    // This has to follow the rule build, which creates setting 1 and its model papers; before that
    // the lookup would find no item to extend.
    if (papers)
        RegisterUserPapers(context.binding, list.get(), papers);
    // Options come last, so they act on a list that already has its dependencies, values, rules
    // and user papers.
    if (context.options)
        ApplyOptionsToKinsoku(context, list.get());
    return list;
}

} // namespace orvia::panel
