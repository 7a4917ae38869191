// Output units with punch positions, staple positions and output bins
// (item 27), and the output trays (item 34).
#include "driver/devmode/paper_fields.h"
#include "driver/devmode/paper_items.h"

#include <vector>

namespace orvia::devmode::paper {
namespace {

// ---------------------------------------------------------------------------------------
// Item 27: output units with punch positions, staple positions and output bins.

struct OutputUnit {
    // File offset of the unit's first slot. The offsets kept in this struct are absolute positions
    // in the image, so a field can be read after the walker has moved on.
    std::uint64_t start{0};
    std::uint32_t headSlots{0};
    // The single slot stored just before each sub-element count. The walk keeps it because info
    // type 3 reports it next to the ids.
    std::uint32_t punchSlot{0}, stapleSlot{0}, binSlot{0};
    // Start offset of each entry. Entries of one list share a width, kept in punchSlots and
    // stapleSlots, so a reader can tell whether a field exists in this version.
    std::vector<std::uint64_t> punches, staples;
    std::uint32_t punchSlots{0}, stapleSlots{0};
    // Bins vary in length because two counted arrays follow the lead slots. For that reason the
    // walk records where each part starts: arr1 and arr2 point at the count slot, not at the first
    // entry, and three points at the three slots that close the bin.
    struct Bin {
        std::uint64_t start{0};
        std::uint32_t leadSlots{0};
        std::uint64_t arr1{0}, arr2{0}, three{0};
    };
    std::vector<Bin> bins;
};

// Width of a punch entry in 32-bit slots. The thresholds are tested from newest to oldest, so
// 0x0123 fails the first test and gets 8. A wrong width would shift every later read of the unit,
// since nothing in the data marks where an entry ends.
std::uint32_t punchSlots(std::uint32_t v) {
    return v >= 0x0125 ? 18 : v >= 0x0121 ? 8 : v >= 0x011F ? 7 : 6;
}
// Width of a staple entry in slots. It changes at 0x0125 and again at 0x0129, where the 23 slots
// make room for the second text at +52 and the values at +84 and +88.
std::uint32_t stapleSlots(std::uint32_t v) {
    return v >= 0x0129 ? 23 : v >= 0x0125 ? 15 : 5;
}
// Number of slots before a bin's first counted array. The result also serves as the layout tag:
// binValue and item27 compare leadSlots with 21, 11 and 4 instead of testing the version again.
std::uint32_t binLeadSlots(std::uint32_t v) {
    return v >= 0x0125 ? 21 : v >= 0x011D ? 11 : 4;
}

// Walks one unit; the sub-element lists are bounded by what the file can hold.
bool walkOutputUnit(Walker& w, std::uint32_t v, OutputUnit& u) {
    // The order of the steps below is the order of the data: head, punch slot and list, staple
    // slot and list, bin slot and list. On success the walker stands on the next unit. On false it
    // may stand anywhere, and the unit is only partly filled.
    u.start = w.pos();
    u.headSlots = v >= 0x0125 ? 19 : 8;
    w.skip(u.headSlots);
    u.punchSlot = w.u32();
    std::uint32_t n = w.u32();
    u.punchSlots = punchSlots(v);
    // Checked before the loop so that a damaged count cannot grow the vector beyond what the image
    // holds. The 4ull makes the product 64-bit: 72 bytes times any 32-bit n does not wrap.
    if (!w.has(4ull * u.punchSlots * n))
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        u.punches.push_back(w.pos());
        w.skip(u.punchSlots);
    }
    u.stapleSlot = w.u32();
    n = w.u32();
    u.stapleSlots = stapleSlots(v);
    if (!w.has(4ull * u.stapleSlots * n))
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        u.staples.push_back(w.pos());
        w.skip(u.stapleSlots);
    }
    u.binSlot = w.u32();
    n = w.u32();
    // Smallest size of n bins: the lead plus five slots, which are the two array counts and the
    // three closing slots. With a 21-slot lead that is 26 slots, or 104 bytes, per bin.
    if (!w.has(4ull * (binLeadSlots(v) + 5) * n))
        return false;
    // The check above covers empty arrays only, so real array contents can still run past the end.
    // Testing failed() on each round stops the loop at the first such bin.
    for (std::uint32_t i = 0; i < n && !w.failed(); ++i) {
        OutputUnit::Bin b;
        b.start = w.pos();
        b.leadSlots = binLeadSlots(v);
        w.skip(b.leadSlots);
        b.arr1 = w.pos();
        // Moves over the count and its four-slot entries. A count of 2 moves 4 + 2 * 16 = 36
        // bytes.
        w.skipArray(4);
        b.arr2 = w.pos();
        w.skipArray(4);
        b.three = w.pos();
        w.skip(3);
        u.bins.push_back(b);
    }
    return !w.failed();
}

// A bin slot by its offset in the 0x0125 layout; older bins keep their values
// earlier.
std::uint32_t binValue(const ModelImage& img, const OutputUnit::Bin& b, std::uint32_t off) {
    // The 21-slot lead is the 0x0125 layout itself, so the offset applies unchanged.
    if (b.leadSlots == 21)
        return slotAt(img, b.start + off);
    if (b.leadSlots == 11) {
        // id, four values and six more: the eight values of 0x0125 at +52..+80 sit
        // at +12..+40.
        static constexpr std::uint32_t kOld[][2] = {{52, 12}, {56, 16}, {60, 20}, {64, 24},
                                                    {68, 28}, {72, 32}, {76, 36}, {80, 40}};
        // Offset 68, for example, is read at +28. The mapped offsets end at +40, the last of the
        // 11 slots. Offsets not in the table are read in place when they lie below 44 and give 0
        // otherwise, so a read never runs into the array that follows the lead.
        for (auto& m : kOld)
            if (m[0] == off)
                return slotAt(img, b.start + m[1]);
        return off < 44 ? slotAt(img, b.start + off) : 0;
    }
    // Four slots are 16 bytes; anything beyond belongs to the first array and is answered with 0.
    return off < 16 ? slotAt(img, b.start + off) : 0;
}

// An entry slot, or 0 when the entry of this version is shorter.
std::uint32_t entryValue(const ModelImage& img, std::uint64_t entry, std::uint32_t slots,
                         std::uint32_t off) {
    // Offset 52 is slot 13: it is read from an 18-slot entry but gives 0 for an 8-slot one, where
    // the same position would already lie in a later entry.
    return off / 4 < slots ? slotAt(img, entry + off) : 0;
}

// Writes one record per four-slot entry of a bin's array, using a walker of its own so that the
// walk over the units is not disturbed. `arr` must point at the count slot.
void binEntries(const ModelImage& img, std::uint64_t arr, std::uint32_t unitId, std::uint32_t binId,
                SubRecords& recs) {
    Walker w(img, arr);
    std::uint32_t n = w.u32();
    for (std::uint32_t i = 0; i < n && w.has(16); ++i) {
        if (Rec* r = recs.next(24, true))
            r->fill<MDOUTPUTENTRY>([&](MDOUTPUTENTRY& x) {
                x.wUnitId = WORD(unitId), x.wId = WORD(binId), x.wValue0 = WORD(w.peek(0));
                for (std::uint32_t k = 0; k < 3; ++k)
                    x.dwValues[k] = w.peek(1 + k);
            });
        // Outside the if, so the walk goes on to the next entry even when next() gives no record
        // to fill.
        w.skip(4);
    }
}

// The item 34 info type 3 record, shared with item 27 info type 6 (which adds
// the unit id).
void trayRecord3(const ModelImage& img, MDOUTPUTTRAYINFO& t, std::uint32_t id, std::uint32_t kind,
                 std::uint32_t flags, std::uint64_t three, std::uint32_t v52, std::uint32_t v68,
                 std::uint64_t arrA, std::uint64_t arrB) {
    // The unit id is left to the caller, because a tray of item 34 has none. The callers also pass
    // the values for 52 and 68 ready-made, as bins and trays find them in different ways.
    t.wId = WORD(id), t.wKind = WORD(kind), t.dwFlags = flags;
    for (std::uint32_t i = 0; i < 3; ++i)
        t.dwFinal[i] = slotAt(img, three + 4 * i);
    t.wValue52 = WORD(v52), t.wValue68 = WORD(v68);
    arrayAt(img, arrA, t.wCountA, t.wArrayA, 4);
    arrayAt(img, arrB, t.wCountB, t.wArrayB, 4);
}

} // namespace

DWORD item27(const Query& q) {
    const std::uint32_t v = q.version();
    // First format version that offers each info type, indexed by type; entry 0 is a filler, as
    // type 0 is rejected. Readers below depend on these limits. Type 11, for instance, reads head
    // slots that exist from 0x0125 on, and type 15 needs the 23-slot staple entry of 0x0129.
    static constexpr std::uint32_t kFrom[] = {0,      0x0101, 0x0101, 0x011B, 0x011B, 0x011B,
                                              0x011B, 0x011B, 0x011B, 0x011D, 0x011F, 0x0125,
                                              0x0125, 0x0125, 0x0125, 0x0129};
    // Record size in bytes for each info type, in the same order as kFrom. Both tables need an
    // entry when a type is added, along with the upper limit in the test below.
    static constexpr std::uint32_t kSize[] = {0,  24, 16, 88, 24, 24, 192, 24,
                                              24, 32, 32, 48, 48, 48, 48,  80};
    // The comma sets the count to 0 before the code is returned, so an error exit does not leave
    // an old count behind.
    if (q.infoType < 1 || q.infoType > 15 || v < kFrom[q.infoType])
        return q.setCount(0), kNoPaperType;
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    const ModelImage& img = q.image;
    // These two types give one record per unit and use the shared element loop. The other types,
    // most of which yield records per sub-element, are handled further down.
    if (q.infoType == 1 || q.infoType == 3) {
        return answerElements(
            q, head, n, kSize[q.infoType], true, KeyMatch::SignExtended,
            [](const Query& q, Walker& w, Rec* r) {
                OutputUnit u;
                // The walk comes before the test of r: units differ in length, so the walker has
                // to pass this one even when no record is wanted.
                if (!walkOutputUnit(w, q.version(), u))
                    return false;
                if (!r)
                    return true;
                const ModelImage& img = q.image;
                auto s = [&](std::uint32_t off) { return slotAt(img, u.start + off); };
                // The ids of at most four sub-elements and their number.
                auto ids = [&](const std::vector<std::uint64_t>& list, WORD& count, WORD(&out)[4]) {
                    // Four is the size of the id arrays in the record. The count is the clipped
                    // number, so a unit with six bins reports 4.
                    std::uint32_t kept = list.size() < 4 ? list.size() : 4;
                    count = WORD(kept);
                    for (std::uint32_t i = 0; i < kept; ++i)
                        out[i] = WORD(slotAt(img, list[i]));
                };
                // ids() takes a list of start offsets, which punches and staples already are; for
                // bins the list has to be drawn from the structs.
                std::vector<std::uint64_t> binStarts;
                for (auto& b : u.bins)
                    binStarts.push_back(b.start);
                if (q.infoType == 1) {
                    r->fill<MDOUTPUTUNIT>([&](MDOUTPUTUNIT& o) {
                        o.wId = WORD(s(0)), o.wKind = WORD(s(4));
                        o.dwValue24 = s(24), o.dwValue28 = s(28);
                        ids(binStarts, o.wBins, o.wBinIds);
                    });
                } else {
                    r->fill<MDOUTPUTUNITINFO>([&](MDOUTPUTUNITINFO& o) {
                        o.wId = WORD(s(0)), o.wKind = WORD(s(4));
                        textAt(img, o.szName, 16, u.start + 8, 16);
                        o.dwValue24 = s(24), o.dwValue28 = s(28);
                        o.wPunchSlot = WORD(u.punchSlot);
                        o.wStapleSlot = WORD(u.stapleSlot);
                        o.wBinSlot = WORD(u.binSlot);
                        ids(u.punches, o.wPunches, o.wPunchIds);
                        ids(u.staples, o.wStaples, o.wStapleIds);
                        ids(binStarts, o.wBins, o.wBinIds);
                    });
                }
                return true;
            });
    }
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
    // A cheap limit on n before any unit is walked: each unit takes at least one slot. The cast is
    // sound because n is positive here.
    if (!head.has(4ull * std::uint32_t(n)))
        return q.setCount(0), ERROR_INVALID_DATA;
    SubRecords recs(q);
    const std::uint32_t size = kSize[q.infoType];
    // Records that name only some fields: 4, 5, 10, 12, 13, 15.
    const bool clear = !(q.infoType == 4 || q.infoType == 5 || q.infoType == 10 ||
                         q.infoType == 12 || q.infoType == 13 || q.infoType == 15);
    for (std::int32_t i = 0; i < n; ++i) {
        OutputUnit u;
        // A unit that cannot be walked voids the whole answer, including records already made for
        // earlier units. With a key, units behind the match are not walked, so damage there goes
        // unnoticed.
        if (!walkOutputUnit(head, v, u))
            return q.setCount(0), ERROR_INVALID_DATA;
        std::uint32_t unitId = slotAt(img, u.start);
        // Key 0 selects every unit. The test follows the walk, since a skipped unit must still be
        // passed to reach the next one.
        if (q.key != 0 && !keyMatches(q.key, unitId, KeyMatch::SignExtended, 0))
            continue;
        // Remembered so that the end of the loop can tell whether this unit added records.
        std::uint32_t before = recs.records();
        switch (q.infoType) {
        case 11:
            if (Rec* r = recs.next(size, clear)) {
                auto s = [&](std::uint32_t off) { return slotAt(img, u.start + off); };
                r->fill<MDOUTPUTUNITTEXT>([&](MDOUTPUTUNITTEXT& o) {
                    o.wId = WORD(s(0)), o.wKind = WORD(s(4));
                    o.dwValue24 = s(24), o.dwValue32 = s(32);
                    o.wValue36 = WORD(s(36)), o.wValue40 = WORD(s(40));
                    // The text at +44 with length 32 ends at byte 76, exactly the end of the
                    // 19-slot head.
                    textAt(img, o.szText, u.start + 44, 32);
                });
            }
            break;
        case 4:
        case 10:
        case 12:
            for (std::uint64_t e : u.punches)
                if (Rec* r = recs.next(size, clear)) {
                    auto s = [&](std::uint32_t off) {
                        return entryValue(img, e, u.punchSlots, off);
                    };
                    // Fills the fields that the three punch records share; auto lets it take each
                    // record type. Within this block the name hides the walker `head`.
                    auto head = [&](auto& p) {
                        p.wUnitId = WORD(unitId), p.wId = WORD(s(0)), p.wValue4 = WORD(s(4));
                        p.dwValue8 = s(8);
                    };
                    if (q.infoType == 4) {
                        r->fill<MDPOSITIONINFO>([&](MDPOSITIONINFO& p) {
                            head(p);
                            for (std::uint32_t k = 0; k < 3; ++k)
                                p.dwValues[k] = s(52 + 4 * k);
                        });
                    } else if (q.infoType == 10) {
                        r->fill<MDPUNCHVALUES>([&](MDPUNCHVALUES& p) {
                            head(p);
                            for (std::uint32_t k = 0; k < 5; ++k)
                                p.dwValues[k] = s(52 + 4 * k);
                        });
                    } else {
                        r->fill<MDPOSITIONNAME>([&](MDPOSITIONNAME& p) {
                            head(p);
                            p.wValue12 = WORD(s(12)), p.wValue16 = WORD(s(16));
                            // The text covers +20 to +51, so the entry must have at least 52
                            // bytes, or 13 slots.
                            if (u.punchSlots * 4 >= 52)
                                textAt(img, p.szName, e + 20, 32);
                        });
                    }
                }
            break;
        case 5:
        case 13:
        case 15:
            for (std::uint64_t e : u.staples)
                if (Rec* r = recs.next(size, clear)) {
                    auto s = [&](std::uint32_t off) {
                        return entryValue(img, e, u.stapleSlots, off);
                    };
                    auto head = [&](auto& p) {
                        p.wUnitId = WORD(unitId), p.wId = WORD(s(0)), p.wValue4 = WORD(s(4));
                        p.dwValue8 = s(8);
                    };
                    auto named = [&](MDPOSITIONNAME& p) {
                        head(p);
                        p.wValue12 = WORD(s(12)), p.wValue16 = WORD(s(16));
                        if (u.stapleSlots * 4 >= 52)
                            textAt(img, p.szName, e + 20, 32);
                    };
                    if (q.infoType == 5) {
                        r->fill<MDPOSITIONINFO>([&](MDPOSITIONINFO& p) {
                            head(p);
                            // These are slots 21 and 22, present in the 23-slot entry. A 15-slot
                            // entry gives 0 for both through entryValue.
                            p.dwValues[0] = s(84), p.dwValues[1] = s(88);
                        });
                    } else if (q.infoType == 13) {
                        r->fill<MDPOSITIONNAME>(named);
                    } else {
                        r->fill<MDPOSITIONNAME2>([&](MDPOSITIONNAME2& p) {
                            // The 80-byte record starts with the same 48-byte part that type 13
                            // returns, so the same lambda fills it.
                            named(p.first);
                            // The second text follows the first directly and covers +52 to +83,
                            // hence the 84 bytes.
                            if (u.stapleSlots * 4 >= 84)
                                textAt(img, p.szName2, e + 52, 32);
                        });
                    }
                }
            break;
        case 2:
        case 6:
        case 9:
        case 14:
            for (const auto& b : u.bins) {
                Rec* r = recs.next(size, clear);
                if (!r)
                    continue;
                auto s = [&](std::uint32_t off) { return binValue(img, b, off); };
                std::uint32_t binId = slotAt(img, b.start);
                if (q.infoType == 2) {
                    r->fill<MDOUTPUTBIN>([&](MDOUTPUTBIN& o) {
                        o.wId = WORD(binId), o.wValue4 = WORD(s(4));
                        // The second and third of the bin's closing slots. They lie behind two
                        // arrays of varying length, so their position comes from the walk and not
                        // from a fixed offset.
                        o.dwFinal2 = slotAt(img, b.three + 4),
                        o.dwFinal3 = slotAt(img, b.three + 8);
                    });
                } else if (q.infoType == 6) {
                    // A 4-slot lead holds neither value. With 11 slots, binValue takes them from
                    // +12 and +28.
                    std::uint32_t v52 = b.leadSlots == 4 ? 0 : s(52);
                    std::uint32_t v68 = b.leadSlots == 4 ? 0 : s(68);
                    r->fill<MDOUTPUTTRAYINFO>([&](MDOUTPUTTRAYINFO& t) {
                        trayRecord3(img, t, binId, s(4), s(8), b.three, v52, v68, b.arr1, b.arr2);
                        t.wUnitId = WORD(unitId), t.wZero = 0;
                    });
                } else if (q.infoType == 9) {
                    r->fill<MDOUTPUTVALUES>([&](MDOUTPUTVALUES& o) {
                        o.wUnitId = WORD(unitId), o.wId = WORD(binId);
                        o.wValue52 = WORD(s(52)), o.wValue68 = WORD(s(68));
                        o.dwValue56 = s(56), o.dwValue60 = s(60), o.dwValue64 = s(64);
                        o.dwValue72 = s(72), o.dwValue76 = s(76), o.dwValue80 = s(80);
                    });
                } else {
                    r->fill<MDOUTPUTNAME>([&](MDOUTPUTNAME& o) {
                        o.wUnitId = WORD(unitId), o.wId = WORD(binId), o.wValue4 = WORD(s(4));
                        o.dwValue8 = s(8), o.wValue12 = WORD(s(12)), o.wValue16 = WORD(s(16));
                        // The name sits at +20 to +51 of the 21-slot lead; in a shorter layout
                        // those bytes would be other data.
                        if (b.leadSlots == 21)
                            textAt(img, o.szName, b.start + 20, 32);
                    });
                }
            }
            break;
        case 7:
        case 8:
            for (const auto& b : u.bins)
                binEntries(img, q.infoType == 7 ? b.arr1 : b.arr2, unitId, slotAt(img, b.start),
                           recs);
            break;
        }
        // A keyed query ends at the first matching unit that gave records. A matching unit without
        // suitable sub-elements does not end it, so a later unit with the same id can still
        // answer.
        if (q.key != 0 && recs.records() > before)
            break;
    }
    return recs.finishOr(ERROR_NOT_FOUND);
}
namespace {

// ---------------------------------------------------------------------------------------
// Item 34: output trays.

struct OutputTray {
    std::uint64_t start{0};
    std::uint32_t leadSlots{0};
    // Stays 0 below version 0x012B, where trays have no such text.
    std::uint64_t shortName{0};
    std::uint64_t arrA{0}, arrB{0}, three{0};
};

// Returns no result: a read past the end is remembered by the walker, and the caller has to check
// failed() before using t.
void walkOutputTray(Walker& w, std::uint32_t v, OutputTray& t) {
    t.start = w.pos();
    t.leadSlots = v >= 0x0125 ? 21 : v >= 0x011D ? 11 : 3;
    w.skip(t.leadSlots);
    // From 0x012B four more slots stand between the lead and the arrays. Without this step both
    // arrays and the closing slots would be read 16 bytes too early.
    if (v >= 0x012B) {
        t.shortName = w.pos();
        w.skip(4);
    }
    t.arrA = w.pos();
    w.skipArray(4);
    t.arrB = w.pos();
    w.skipArray(4);
    t.three = w.pos();
    w.skip(3);
}

// A tray value by its 0x0125 offset; older trays keep the eight values at el+12
// to el+40.
std::uint32_t trayValue(const ModelImage& img, const OutputTray& t, std::uint32_t off) {
    if (t.leadSlots == 21)
        return slotAt(img, t.start + off);
    // The subtraction does what the table in binValue does for bins: 52 becomes 12 and 80 becomes
    // 40, the last slot of the lead. Callers must not ask for more than 80, since 84 would land on
    // the slot after the lead.
    if (t.leadSlots == 11 && off >= 52)
        return slotAt(img, t.start + off - 40);
    // Covers the 3-slot lead and the low offsets of the 11-slot one. With three slots, offset 8 is
    // read and offset 12 gives 0.
    return off / 4 < t.leadSlots ? slotAt(img, t.start + off) : 0;
}

} // namespace

DWORD item34(const Query& q) {
    const std::uint32_t v = q.version();
    static constexpr std::uint32_t kFrom[] = {0,      0x0101, 0x0101, 0x011B, 0x011B,
                                              0x011B, 0x011D, 0x0125, 0x012B};
    static constexpr std::uint32_t kSize[] = {0, 2, 16, 192, 24, 24, 32, 48, 40};
    if (q.infoType < 1 || q.infoType > 8 || v < kFrom[q.infoType])
        return q.setCount(0), kNoPaperType;
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    // The second slot of the item, ahead of the first tray. It must be read for every info type,
    // as it also brings the walker to the trays.
    std::uint32_t def = head.u32();
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
    // Comes after the test of n, so an item without trays does not report this value either.
    if (q.infoType == 1)
        return answerSingle(q, 2, true, [&](Rec& r) {
            r.fill<MDWORDVALUE>([&](MDWORDVALUE& d) { d.wValue = WORD(def); });
            return true;
        });
    // Types 4 and 5 return one record per array entry rather than one per tray, so they need a
    // loop of their own.
    if (q.infoType == 4 || q.infoType == 5) {
        if (!head.has(4ull * std::uint32_t(n)))
            return q.setCount(0), ERROR_INVALID_DATA;
        SubRecords recs(q);
        bool matched = false;
        for (std::int32_t i = 0; i < n && !head.failed(); ++i) {
            OutputTray t;
            walkOutputTray(head, v, t);
            std::uint32_t id = slotAt(q.image, t.start);
            // After a failed walk this continue leads to the loop condition, which ends the loop;
            // the test behind the loop then returns ERROR_INVALID_DATA.
            if (head.failed() || (q.key != 0 && !keyMatches(q.key, id, KeyMatch::SignExtended, 0)))
                continue;
            // Kept apart from the record count: a tray that matches the key but has an empty array
            // is not reported as an unknown key by the test below.
            matched = true;
            // A second walker reads the entries, because `head` already stands on the next tray.
            Walker a(q.image, q.infoType == 4 ? t.arrA : t.arrB);
            std::uint32_t m = a.u32();
            // Type 5 returns no more than the first 16 entries of the second array; type 4 has no
            // such limit.
            if (q.infoType == 5 && m > 16)
                m = 16;
            std::uint32_t before = recs.records();
            for (std::uint32_t j = 0; j < m && a.has(16); ++j) {
                if (Rec* r = recs.next(24, false))
                    r->fill<MDOUTPUTENTRY>([&](MDOUTPUTENTRY& x) {
                        x.wId = WORD(id), x.wValue0 = WORD(a.peek(0));
                        for (std::uint32_t k = 0; k < 3; ++k)
                            x.dwValues[k] = a.peek(1 + k);
                    });
                a.skip(4);
            }
            if (q.key != 0 && recs.records() > before)
                break;
        }
        if (head.failed())
            return q.setCount(0), ERROR_INVALID_DATA;
        if (q.key != 0 && !matched)
            return q.setCount(0), ERROR_NOT_FOUND;
        return recs.finishOr(q.out ? ERROR_NOT_FOUND : ERROR_SUCCESS);
    }
    return answerElements(
        q, head, n, kSize[q.infoType], true, KeyMatch::SignExtended,
        [](const Query& q, Walker& w, Rec* r) {
            OutputTray t;
            walkOutputTray(w, q.version(), t);
            // The walker has passed the tray by now, so true is returned without a record. A
            // failed walk stays marked in w, which belongs to the caller.
            if (!r || w.failed())
                return true;
            const ModelImage& img = q.image;
            auto s = [&](std::uint32_t off) { return trayValue(img, t, off); };
            std::uint32_t id = slotAt(img, t.start);
            switch (q.infoType) {
            case 2:
                r->fill<MDOUTPUTTRAY>([&](MDOUTPUTTRAY& o) {
                    o.wId = WORD(id), o.wValue4 = WORD(s(4)), o.dwFlags = s(8);
                    const bool final = q.version() >= 0x011B;
                    // From 0x011B the two values come from the closing slots behind the arrays.
                    // For older versions they are read straight from +12 and +16, as trayValue
                    // would give 0 there for a 3-slot lead.
                    o.dwFinal2 = slotAt(img, final ? t.three + 4 : t.start + 12);
                    o.dwFinal3 = slotAt(img, final ? t.three + 8 : t.start + 16);
                });
                break;
            case 3: {
                // For an 11-slot lead, 12 and 28 are the same slots that trayValue reaches for 52
                // and 68.
                std::uint32_t v52 = t.leadSlots == 21 ? s(52) : t.leadSlots == 11 ? s(12) : 0;
                std::uint32_t v68 = t.leadSlots == 21 ? s(68) : t.leadSlots == 11 ? s(28) : 0;
                r->fill<MDOUTPUTTRAYINFO>([&](MDOUTPUTTRAYINFO& o) {
                    trayRecord3(img, o, id, s(4), s(8), t.three, v52, v68, t.arrA, t.arrB);
                });
                break;
            }
            case 6:
                r->fill<MDOUTPUTVALUES>([&](MDOUTPUTVALUES& o) {
                    o.wId = WORD(id), o.wValue52 = WORD(s(52)), o.wValue68 = WORD(s(68));
                    o.dwValue56 = s(56), o.dwValue60 = s(60), o.dwValue64 = s(64);
                    o.dwValue72 = s(72), o.dwValue76 = s(76), o.dwValue80 = s(80);
                });
                break;
            case 7:
                r->fill<MDOUTPUTNAME>([&](MDOUTPUTNAME& o) {
                    o.wId = WORD(id), o.wValue4 = WORD(s(4)), o.dwValue8 = s(8);
                    o.wValue12 = WORD(s(12)), o.wValue16 = WORD(s(16));
                    // Type 7 is offered from 0x0125, so the lead has 21 slots and holds the text
                    // at +20 to +51.
                    textAt(img, o.szName, t.start + 20, 32);
                });
                break;
            case 8:
                r->fill<MDKINDNAME>([&](MDKINDNAME& o) {
                    o.wId = WORD(id), o.wKind = WORD(s(4)), o.dwValue8 = s(8);
                    // shortName is set here because type 8 and the extra slots in walkOutputTray
                    // share the limit 0x012B; the two must change together. The length 16 matches
                    // the four slots skipped there.
                    textAt(img, o.szName, t.shortName, 16);
                });
                break;
            }
            return true;
        });
}

} // namespace orvia::devmode::paper
