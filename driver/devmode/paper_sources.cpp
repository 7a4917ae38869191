// Media types (item 22), paper sources (item 24) and the option units with
// their input trays (item 26), which share one element layout.
#include "driver/devmode/paper_fields.h"
#include "driver/devmode/paper_items.h"

namespace orvia::devmode::paper {
namespace {

// ---------------------------------------------------------------------------------------
// Items 22 and 24, and the input trays of item 26, which share one element
// layout.

enum class SourceKind { Media, Source, Tray };

// Positions and raw slots of one element, filled by walkSource without building a record. The
// position fields are file offsets; arrC, three and names keep 0 when the version or kind has no
// such block, and sourceNames tests for that 0.
struct SourceElement {
    std::uint64_t start{0};
    std::uint32_t lead[9]{};
    std::uint32_t leadCount{0};
    std::uint32_t slot32{0};
    std::uint64_t arrA{0};
    std::uint32_t afterA{0};
    std::uint64_t arrB{0};
    std::uint64_t text{0};
    std::uint32_t textSlots{0};
    std::uint64_t arrC{0};
    std::uint64_t three{0};
    std::uint64_t names{0};
};

// Reads one element in file order and leaves the walker at the start of the next one. The blocks
// have no length prefix, so a wrong version test for one of them shifts everything read after it.
void walkSource(Walker& w, std::uint32_t v, SourceKind kind, SourceElement& e) {
    e.start = w.pos();
    // Trays gained a ninth leading slot, the unit state, in version 0x0125. Media types and paper
    // sources have eight in every version.
    e.leadCount = kind == SourceKind::Tray && v >= 0x0125 ? 9 : 8;
    for (std::uint32_t i = 0; i < e.leadCount; ++i)
        e.lead[i] = w.u32();
    e.slot32 = w.u32();
    e.arrA = w.pos();
    w.skipArray();
    e.afterA = w.u32();
    e.arrB = w.pos();
    w.skipArray();
    // Eighteen slots hold two names and ten hold one. Only media types grow to eighteen, so a
    // 0x010B media element still has ten and a 0x010C one has eighteen.
    if (kind == SourceKind::Media)
        e.textSlots = v >= 0x010C ? 18 : v >= 0x0109 ? 10 : 0;
    else
        e.textSlots = v >= 0x0109 ? 10 : 0;
    // The position is stored even when the block is absent, so textSlots, not text, tells whether
    // there is a text to read.
    e.text = w.pos();
    w.skip(e.textSlots);
    if (v >= 0x011A) {
        e.arrC = w.pos();
        w.skipArray();
    }
    if (v >= 0x0122) {
        e.three = w.pos();
        w.skip(3);
    }
    if (kind != SourceKind::Media && v >= 0x0123) {
        e.names = w.pos();
        // Sixteen 4-byte slots, which sourceNames reads as two 32-byte texts at offsets 0 and 32.
        w.skip(16);
    }
}

// The leading slots as item 24 has them: a tray's unit state (its third slot)
// is skipped.
std::uint32_t leadSlot(const SourceElement& e, std::uint32_t index) {
    // With nine slots, index 2 reads lead[3] and index 7 reads lead[8], while 0 and 1 stay in
    // place. Callers can thus use the same indexes for trays and paper sources.
    if (e.leadCount == 9 && index >= 2)
        ++index;
    return e.lead[index];
}

// Info type 3 of items 22 (MDMEDIAINFO), 24 and 26 (MDSOURCEINFO).
template <class R> void sourceRecord3(const ModelImage& img, const SourceElement& e, Rec& r) {
    // The same filler serves both record types because they share these field names. The callers
    // ask for zeroed records, so array entries that arrayAt does not fill read as 0.
    r.fill<R>([&](R& m) {
        m.wId = WORD(leadSlot(e, 0));
        m.wValue4 = WORD(leadSlot(e, 1));
        m.dwValue8 = leadSlot(e, 2);
        m.dwValue12 = leadSlot(e, 3);
        m.dwValue16 = leadSlot(e, 4);
        m.dwValue20 = leadSlot(e, 5);
        m.dwValue28 = leadSlot(e, 7);
        m.dwValue24 = leadSlot(e, 6);
        m.wValue32 = WORD(e.slot32);
        arrayAt(img, e.arrA, m.wCountA, m.wArrayA);
        m.wSlotAfterA = WORD(e.afterA);
        arrayAt(img, e.arrB, m.wCountB, m.wArrayB);
    });
}

// The text block of a source element: one name (36-byte records) or two (68
// bytes).
void sourceText(const ModelImage& img, const SourceElement& e, Rec& r, bool second) {
    if (!e.textSlots)
        return;
    if (second)
        nameBlock<MDNAMEINFO2>(img, e.text, e.textSlots == 18, r);
    else
        nameBlock<MDNAMEINFO>(img, e.text, false, r);
}

void sourceArrayC(const ModelImage& img, const SourceElement& e, Rec& r) {
    exclusions(img, leadSlot(e, 0), e.arrC, r);
}

void sourceThree(const ModelImage& img, const SourceElement& e, Rec& r) {
    // Besides the element id, the grouping record needs two slots from the middle of the element,
    // which is why walkSource keeps slot32 and afterA.
    grouping(img, leadSlot(e, 0), e.slot32, e.afterA, e.three, r);
}

void sourceNames(const ModelImage& img, const SourceElement& e, Rec& r) {
    r.fill<MDSOURCENAMES>([&](MDSOURCENAMES& n) {
        n.wId = WORD(leadSlot(e, 0));
        if (e.names) {
            textAt(img, n.szName, e.names, 32);
            textAt(img, n.szName2, e.names + 32, 32);
        }
    });
}

// One element of item 22 (media types) or 24 (paper sources): both answer the
// same records, under info types that differ from 5 on.
template <SourceKind Kind> bool sourceElement(const Query& q, Walker& w, Rec* r) {
    // The element is walked before the test for a null record, because answerElements also calls
    // this only to step over elements. A failed walk still returns true; the caller checks the
    // walker itself.
    SourceElement e;
    walkSource(w, q.version(), Kind, e);
    if (!r || w.failed())
        return true;
    constexpr bool media = Kind == SourceKind::Media;
    switch (q.infoType) {
    case 1:
        r->fill<MDIDVALUE>(
            [&](MDIDVALUE& p) { p.wId = WORD(e.lead[0]), p.wValue = WORD(e.lead[1]); });
        break;
    case 3:
        if constexpr (media)
            sourceRecord3<MDMEDIAINFO>(q.image, e, *r);
        else
            sourceRecord3<MDSOURCEINFO>(q.image, e, *r);
        break;
    case 4:
        sourceText(q.image, e, *r, false);
        break;
    case 5:
        // From here on the media numbering runs one ahead, because its type 5 is the two-name
        // text. Array C is therefore type 5 for paper sources and type 6 for media types, and the
        // later records shift likewise.
        media ? sourceText(q.image, e, *r, true) : sourceArrayC(q.image, e, *r);
        break;
    case 6:
        media ? sourceArrayC(q.image, e, *r) : sourceThree(q.image, e, *r);
        break;
    case 7:
        media ? sourceThree(q.image, e, *r) : sourceNames(q.image, e, *r);
        break;
    }
    return true;
}

} // namespace

// Answers items 22 and 24. Types 2 and 8 describe the list as a whole and ignore the key; the
// other types go element by element through answerElements.
DWORD mediaOrSource(const Query& q) {
    const bool media = q.item == 22;
    const std::uint32_t v = q.version();
    // Lowest version and record size per info type.
    static constexpr std::uint32_t kMediaFrom[] = {0,      0x0101, 0x0101, 0x0101, 0x0109,
                                                   0x0109, 0x011A, 0x0122, 0x012A};
    static constexpr std::uint32_t kMediaSize[] = {0, 4, 2, 208, 36, 68, 16, 20, 4};
    static constexpr std::uint32_t kSourceFrom[] = {0,      0x0101, 0x0101, 0x0101,
                                                    0x0109, 0x011A, 0x0122, 0x0123};
    static constexpr std::uint32_t kSourceSize[] = {0, 4, 2, 200, 36, 16, 20, 72};
    const int last = media ? 8 : 7;
    // The range test must come first, since infoType indexes the tables and the source tables end
    // at 7. For example, type 5 needs version 0x0109 for item 22 but 0x011A for item 24.
    if (q.infoType < 1 || q.infoType > last || v < (media ? kMediaFrom : kSourceFrom)[q.infoType])
        return q.setCount(0), kNoPaperType;
    // The item starts with the element count and the default value. After these two reads head
    // stands at the first element, where every later walk begins.
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    std::uint32_t def = head.u32();
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (media && q.infoType == 8) {
        // The flag word after the last element; an empty list keeps it at it+8.
        Walker w = head;
        // Each element takes at least one 4-byte slot, so a count the file cannot hold is refused
        // before the loop. The product is 64-bit because 4 * 0x7FFFFFFF does not fit in 32 bits.
        if (n > 0 && !w.has(4ull * std::uint32_t(n)))
            return q.setCount(0), ERROR_INVALID_DATA;
        // Elements vary in length, so the only way to reach the flag word is to walk them all.
        // This happens before the size question is answered, so a damaged list fails that question
        // too.
        for (std::int32_t i = 0; i < n && !w.failed(); ++i) {
            SourceElement e;
            walkSource(w, v, SourceKind::Media, e);
        }
        std::uint32_t flags = w.u32();
        if (w.failed())
            return q.setCount(0), ERROR_INVALID_DATA;
        return answerSingle(q, 4, true, [&](Rec& r) {
            r.fill<MDDWORDVALUE>([&](MDDWORDVALUE& f) { f.dwValue = flags; });
            return true;
        });
    }
    // This test comes after type 8, which has an answer even for an empty list.
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
    if (q.infoType == 2)
        return answerSingle(q, 2, true, [&](Rec& r) {
            r.fill<MDWORDVALUE>([&](MDWORDVALUE& d) { d.wValue = WORD(def); });
            return true;
        });
    std::uint32_t size = (media ? kMediaSize : kSourceSize)[q.infoType];
    ElementFn fn = media ? &sourceElement<SourceKind::Media> : &sourceElement<SourceKind::Source>;
    // Records are cleared first because some fillers leave fields untouched. The key is compared
    // with the full 32-bit id.
    return answerElements(q, head, n, size, true, KeyMatch::SignExtended, fn);
}
namespace {

// ---------------------------------------------------------------------------------------
// Item 26: option units with their input trays.

struct UnitHead {
    std::uint64_t start{0};
    std::uint32_t id{0}, kind{0}, v8{0}, v12{0};
    std::uint64_t name{0}; // 0 before the unit had a name
    std::uint64_t arrX{0};
    std::uint32_t trays{0};
    std::uint64_t firstTray{0};
};

// Leaves the walker at the unit's first tray. The trays follow directly, and the next unit starts
// only after the last of them.
void walkUnitHead(Walker& w, std::uint32_t v, UnitHead& u) {
    u.start = w.pos();
    u.id = w.u32();
    u.kind = w.u32();
    u.v8 = w.u32();
    u.v12 = w.u32();
    if (v >= 0x012B) {
        u.name = w.pos();
        w.skip(4);
    }
    u.arrX = w.pos();
    w.skipArray();
    u.trays = w.u32();
    u.firstTray = w.pos();
}

} // namespace

// Types 1, 2 and 9 give one record per unit through answerElements. Types 3 to 8 give one record
// per tray, so their number is known only after walking, and SubRecords does the counting.
DWORD item26(const Query& q) {
    const std::uint32_t v = q.version();
    // Type 8 starts at 0x0125, when trays gained their state slot, and type 9 at 0x012B, when
    // units gained a name. These limits must stay in step with walkSource and walkUnitHead.
    static constexpr std::uint32_t kFrom[] = {0,      0x0101, 0x0101, 0x0101, 0x0109,
                                              0x011A, 0x0122, 0x0123, 0x0125, 0x012B};
    static constexpr std::uint32_t kSize[] = {0, 4, 32, 200, 36, 16, 20, 72, 8, 40};
    if (q.infoType < 1 || q.infoType > 9 || v < kFrom[q.infoType])
        return q.setCount(0), kNoPaperType;
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (q.infoType == 1 || q.infoType == 2 || q.infoType == 9) {
        return answerElements(q, head, n, kSize[q.infoType], true, KeyMatch::SignExtended,
                              [](const Query& q, Walker& w, Rec* r) {
                                  UnitHead u;
                                  walkUnitHead(w, q.version(), u);
                                  // A tray count that the rest of the file cannot hold ends the
                                  // walk here, and answerElements turns the false into
                                  // ERROR_INVALID_DATA.
                                  if (w.failed() || !w.has(4ull * u.trays))
                                      return false;
                                  std::vector<std::uint32_t> trayIds;
                                  // All trays are walked even though only some ids are kept,
                                  // because the walker must end at the next unit.
                                  for (std::uint32_t t = 0; t < u.trays && !w.failed(); ++t) {
                                      SourceElement e;
                                      walkSource(w, q.version(), SourceKind::Tray, e);
                                      // Only the first four tray ids are kept, and wTrays below is
                                      // the number kept: a unit with six trays reports 4.
                                      if (t < 4)
                                          trayIds.push_back(e.lead[0]);
                                  }
                                  if (!r)
                                      return true;
                                  switch (q.infoType) {
                                  case 1:
                                      r->fill<MDIDVALUE>([&](MDIDVALUE& p) {
                                          p.wId = WORD(u.id), p.wValue = WORD(u.kind);
                                      });
                                      break;
                                  case 2:
                                      r->fill<MDOPTIONUNIT>([&](MDOPTIONUNIT& p) {
                                          p.wId = WORD(u.id), p.wKind = WORD(u.kind);
                                          p.dwValue8 = u.v8;
                                          p.wValue12 = WORD(u.v12);
                                          arrayAt(q.image, u.arrX, p.wCountX, p.wArrayX);
                                          p.wTrays = WORD(trayIds.size());
                                          for (size_t t = 0; t < trayIds.size(); ++t)
                                              p.wTrayIds[t] = WORD(trayIds[t]);
                                      });
                                      break;
                                  case 9:
                                      r->fill<MDKINDNAME>([&](MDKINDNAME& p) {
                                          p.wId = WORD(u.id), p.wKind = WORD(u.kind);
                                          p.dwValue8 = u.v8;
                                          textAt(q.image, p.szName, u.name, 16);
                                      });
                                      break;
                                  }
                                  return true;
                              });
    }
    // One record per tray of every matching unit.
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
    if (!head.has(4ull * std::uint32_t(n)))
        return q.setCount(0), ERROR_INVALID_DATA;
    SubRecords recs(q);
    // Only types 3 and 8 get zeroed records. In the others, bytes that the filler does not write
    // keep what the caller's buffer held.
    const bool clear = q.infoType == 3 || q.infoType == 8;
    for (std::int32_t i = 0; i < n && !head.failed(); ++i) {
        UnitHead u;
        walkUnitHead(head, v, u);
        // Key 0 takes the trays of every unit. The position argument is 0 because SignExtended
        // does not look at it.
        bool match = q.key == 0 || keyMatches(q.key, u.id, KeyMatch::SignExtended, 0);
        std::uint32_t before = recs.records();
        for (std::uint32_t t = 0; t < u.trays && !head.failed(); ++t) {
            SourceElement e;
            walkSource(head, v, SourceKind::Tray, e);
            // Trays of units that do not match are still walked, since the next unit can be
            // reached no other way.
            if (!match || head.failed())
                continue;
            Rec* r = recs.next(kSize[q.infoType], clear);
            // No place means the caller only measures or the buffer is full. The record has
            // already been counted, so the loop goes on to find the full size.
            if (!r)
                continue;
            switch (q.infoType) {
            case 3:
                sourceRecord3<MDSOURCEINFO>(q.image, e, *r);
                break;
            case 4:
                sourceText(q.image, e, *r, false);
                break;
            case 5:
                sourceArrayC(q.image, e, *r);
                break;
            case 6:
                sourceThree(q.image, e, *r);
                break;
            case 7:
                sourceNames(q.image, e, *r);
                break;
            case 8:
                r->fill<MDTRAYSTATE>([&](MDTRAYSTATE& t) {
                    t.wTrayId = WORD(e.lead[0]), t.wUnitId = WORD(u.id);
                    // Reads the raw third slot, because leadSlot would step over the state.
                    t.dwState = e.leadCount == 9 ? e.lead[2] : 0;
                });
                break;
            }
        }
        // With a key, the search ends at the first matching unit that has trays. A matching unit
        // without trays does not end it, so a later unit with the same id can still answer.
        if (match && q.key != 0 && recs.records() > before)
            break;
    }
    // Damage found midway overrides the records already written: the count becomes 0 whatever the
    // buffer holds.
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    return recs.finishOr(ERROR_NOT_FOUND);
}

} // namespace orvia::devmode::paper
