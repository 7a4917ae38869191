// Paper sizes (item 20) and the custom and long paper limits (items 21, 75).
#include "driver/devmode/paper_fields.h"
#include "driver/devmode/paper_items.h"

namespace orvia::devmode::paper {
namespace {

// ---------------------------------------------------------------------------------------
// Item 20: paper sizes.

struct PaperElement {
    // Positions within the model image. Those of the optional parts stay 0 when the version lacks
    // them, while start, arrA and arrB are set by each walk.
    std::uint64_t start{0};
    std::uint64_t arrA{0};
    std::uint32_t afterA{0};
    std::uint64_t arrB{0};
    std::uint64_t text{0}; // 0 when the version has no text block
    // Length of the text block in 4-byte slots: 18 with a second name, 10 with one name, 0 without
    // a block.
    std::uint32_t textSlots{0};
    std::uint64_t pairs{0};
    std::uint64_t arrD{0};
    std::uint64_t three{0};
};

// Steps over one element in file order and notes where its parts begin, leaving w just past the
// element. The arrays vary in length, so no later part can be found without walking the earlier
// ones, and a step moved or left out shifts everything after it.
void walkPaper(Walker& w, std::uint32_t v, PaperElement& e) {
    e.start = w.pos();
    // The fixed part is 22 slots of 4 bytes, 88 bytes in all, so the highest offset read from it
    // is 84.
    w.skip(22);
    e.arrA = w.pos();
    w.skipArray();
    e.afterA = w.u32();
    e.arrB = w.pos();
    w.skipArray();
    // A block holds two values and a 32-byte name, 8 + 32 = 40 bytes or 10 slots. From 0x0110 a
    // second 32-byte name makes it 72 bytes or 18 slots.
    e.textSlots = v >= 0x0110 ? 18 : v >= 0x0109 ? 10 : 0;
    if (e.textSlots) {
        e.text = w.pos();
        w.skip(e.textSlots);
    }
    if (v >= 0x010B) {
        e.pairs = w.pos();
        // Each entry here is a pair, two slots wide, so the count has to be taken twice to reach
        // the next part.
        w.skipArray(2);
    }
    if (v >= 0x011A) {
        e.arrD = w.pos();
        w.skipArray();
    }
    if (v >= 0x0122) {
        e.three = w.pos();
        w.skip(3);
    }
}

// Fills the full paper record from a walked element. Offsets passed to s are bytes from the
// element's start, and dpi comes from the item's head because the element doesn't carry it.
void paperRecord(const ModelImage& image, const PaperElement& e, std::int32_t dpi, Rec& r) {
    auto s = [&](std::uint32_t off) { return slotAt(image, e.start + off); };
    // Keeps the low 16 bits of a slot as a signed value, so a margin stored as a negative number
    // stays negative.
    auto i16 = [](std::int32_t v) { return static_cast<std::int16_t>(v); };
    // Converts dots to 0.1 mm, with 254 such units to the inch. For example, 4960 dots less two
    // margins of 120 leave 4720, and 4720 * 254 / 600 gives 1998, the fraction being dropped. The
    // product is formed in 32 bits because it would overflow 16, and a resolution of 0 yields 0
    // instead of a division by zero.
    auto perDpi = [&](std::int16_t v) -> std::int16_t {
        return dpi == 0 ? 0 : i16(static_cast<std::int32_t>(v) * 254 / dpi);
    };
    r.fill<MDPAPERINFO>([&](MDPAPERINFO& p) {
        p.wId = WORD(s(0));
        p.wKind = WORD(s(4));
        p.dwFlags = s(8);
        p.sWidth = i16(s(12));
        p.sLength = i16(s(16));
        p.sWidthDots = i16(s(20));
        p.sLengthDots = i16(s(24));
        p.sMarginX = i16(s(28));
        p.sMarginY = i16(s(32));
        p.sValue28 = i16(s(36));
        p.sValue30 = i16(s(40));
        // The printable area: the paper less a margin on each side, in dots and in
        // 0.1 mm.
        p.sPrintWidthDots = i16(p.sWidthDots - 2 * p.sMarginX);
        p.sPrintLengthDots = i16(p.sLengthDots - 2 * p.sMarginY);
        // Derived from the dot value just stored, so the dot fields must be assigned before these.
        p.sPrintWidth = perDpi(p.sPrintWidthDots);
        p.sPrintLength = perDpi(p.sPrintLengthDots);
        // Landscape: width and length change places, with margins of their own.
        p.sLandWidth = i16(s(16));
        p.sLandLength = i16(s(12));
        p.sLandWidthDots = i16(s(24));
        p.sLandLengthDots = i16(s(20));
        p.sLandMarginX = i16(s(44));
        p.sLandMarginY = i16(s(48));
        p.sLandValue52 = i16(s(52));
        p.sLandValue54 = i16(s(56));
        p.sLandPrintWidthDots = i16(p.sLandWidthDots - 2 * p.sLandMarginX);
        p.sLandPrintLengthDots = i16(p.sLandLengthDots - 2 * p.sLandMarginY);
        p.sLandPrintWidth = perDpi(p.sLandPrintWidthDots);
        p.sLandPrintLength = perDpi(p.sLandPrintLengthDots);
        // The model keeps the fourth and fifth values the other way round.
        const std::uint32_t values[] = {s(60), s(64), s(68), s(76), s(72), s(80)};
        // The fourth value comes from offset 76 and the fifth from 72; the list above is already
        // in record order.
        std::copy(std::begin(values), std::end(values), p.dwValues56);
        p.wValue80 = WORD(s(84));
        p.wSlotAfterA = WORD(e.afterA);
        arrayAt(image, e.arrA, p.wCountA, p.wArrayA);
        arrayAt(image, e.arrB, p.wCountB, p.wArrayB);
    });
}

} // namespace

DWORD item20(const Query& q) {
    const std::uint32_t v = q.version();
    // Lowest model version for each info type, with index 0 unused. The entries from type 6 on
    // match the versions at which walkPaper finds the part that type reads, so the two must change
    // together.
    static constexpr std::uint32_t kFrom[] = {0,      0x0101, 0x0101, 0x0101, 0x0101, 0x0101,
                                              0x0109, 0x010B, 0x0110, 0x011A, 0x0122};
    // Record size in bytes for each info type, indexed like kFrom.
    static constexpr std::uint32_t kSize[] = {0, 4, 2, 4, 160, 4, 36, 264, 68, 16, 20};
    // The range test comes first because infoType indexes kFrom. The comma operator sets the count
    // to 0 before the status is returned.
    if (q.infoType < 1 || q.infoType > 10 || v < kFrom[q.infoType])
        return q.setCount(0), kNoPaperType;
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    // Declarators are evaluated from left to right, so the head is read as flags, metric, inch,
    // dpi. Swapping two names would swap their values. Afterwards head stands at the first
    // element.
    std::uint32_t flags = head.u32(), metric = head.u32(), inch = head.u32(), dpi = head.u32();
    // One test covers all five reads, and it precedes any use of n.
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    // The count is taken as signed, so a stored 0xFFFFFFFF is -1 and is answered like an empty
    // list.
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
    // Types 1, 2 and 5 need the head alone and return here; the others go on to the elements.
    switch (q.infoType) {
    case 1:
        return answerSingle(q, 4, true, [&](Rec& r) {
            r.fill<MDPAPERDEFAULTS>([&](MDPAPERDEFAULTS& d) {
                d.wInchDefault = WORD(inch), d.wMetricDefault = WORD(metric);
            });
            return true;
        });
    case 2:
        return answerSingle(q, 2, true, [&](Rec& r) {
            r.fill<MDWORDVALUE>([&](MDWORDVALUE& d) { d.wValue = WORD(dpi); });
            return true;
        });
    case 5:
        return answerSingle(q, 4, true, [&](Rec& r) {
            r.fill<MDDWORDVALUE>([&](MDDWORDVALUE& f) { f.dwValue = flags; });
            return true;
        });
    default:
        break;
    }
    // The callback walks each element it is given and builds a record only when asked for one. It
    // captures nothing, so all it needs comes from q, w and r.
    return answerElements(q, head, n, kSize[q.infoType], true, KeyMatch::SignExtended,
                          [](const Query& q, Walker& w, Rec* r) {
                              PaperElement e;
                              walkPaper(w, q.version(), e);
                              // The walk has to come before this test: w must move past the
                              // element even when no record is wanted. After a failed walk the
                              // noted positions aren't used.
                              if (!r || w.failed())
                                  return true;
                              const ModelImage& img = q.image;
                              auto s = [&](std::uint32_t off) {
                                  return slotAt(img, e.start + off);
                              };
                              switch (q.infoType) {
                              case 3:
                                  r->fill<MDIDVALUE>([&](MDIDVALUE& p) {
                                      p.wId = WORD(s(0)), p.wValue = WORD(s(4));
                                  });
                                  break;
                              case 4:
                                  // The resolution is the fifth slot of the item's head, at offset
                                  // 16, and is read again here because the lambda has no captures.
                                  paperRecord(img, e, std::int32_t(slotAt(img, q.it + 16)), *r);
                                  break;
                              case 6:
                                  nameBlock<MDNAMEINFO>(img, e.text, false, *r);
                                  break;
                              case 8:
                                  // Type 8 starts at version 0x0110, the same version that widens
                                  // the block to 18 slots, so the second name is present.
                                  nameBlock<MDNAMEINFO2>(img, e.text, e.textSlots == 18, *r);
                                  break;
                              case 7: {
                                  // A walker of its own reads the pairs, leaving w at the end of
                                  // the element for the next one.
                                  Walker p(img, e.pairs);
                                  std::uint32_t m = p.u32();
                                  // The record has room for 64 pairs, and further ones are
                                  // dropped. A count of 70 keeps 64.
                                  std::uint32_t kept = m < 64 ? m : 64;
                                  // Each pair takes 8 bytes, so 64 kept pairs need 512 bytes. The
                                  // test must come before the peeks below.
                                  if (!p.has(8ull * kept))
                                      return false;
                                  r->fill<MDPAPERPAIRS>([&](MDPAPERPAIRS& pp) {
                                      pp.wId = WORD(s(0)), pp.wCount = WORD(kept);
                                      for (std::uint32_t i = 0; i < kept; ++i) {
                                          // The two halves lie side by side in the model but in
                                          // separate arrays in the record: pair 3 is read from
                                          // slots 6 and 7 after the count.
                                          pp.wFirst[i] = WORD(p.peek(2 * i));
                                          pp.wSecond[i] = WORD(p.peek(2 * i + 1));
                                      }
                                  });
                                  break;
                              }
                              case 9:
                                  exclusions(img, s(0), e.arrD, *r);
                                  break;
                              case 10:
                                  // Offset 84 is the last fixed slot, the same value that
                                  // paperRecord stores in wValue80.
                                  grouping(img, s(0), s(84), e.afterA, e.three, *r);
                                  break;
                              }
                              return true;
                          });
}

// ---------------------------------------------------------------------------------------
// Items 21 and 75: one record of limits, no elements.

DWORD limitsItem(const Query& q) {
    const std::uint32_t v = q.version();
    // As in item20, each type's lowest version is the one that brings in the data it reads.
    static constexpr std::uint32_t kFrom[] = {0, 0x0101, 0x0109, 0x0110, 0x011A, 0x0120, 0x0122};
    static constexpr std::uint32_t kSize[] = {0, 140, 36, 68, 16, 8, 16};
    if (q.infoType < 1 || q.infoType > 6 || v < kFrom[q.infoType])
        return q.setCount(0), kNoPaperType;
    // Walk the layout of this version.
    Walker w = q.at(0);
    std::uint32_t flags = w.u32();
    // Versions before 0x0108 store 8 limits, and later ones 16. The wrong number would displace
    // every position after it.
    std::uint32_t limitSlots = v >= 0x0108 ? 16 : 8;
    std::uint64_t limits = w.pos();
    w.skip(limitSlots);
    std::uint64_t seven = w.pos();
    w.skip(7);
    std::uint64_t arr1 = w.pos();
    w.skipArray();
    std::uint32_t after1 = 0;
    if (v >= 0x0108)
        after1 = w.u32();
    std::uint64_t arr2 = w.pos();
    w.skipArray();
    std::uint32_t textSlots = v >= 0x0110 ? 18 : v >= 0x0109 ? 10 : 0;
    // Unlike in PaperElement, these positions are noted even when the part is absent. At version
    // 0x0101 text, arrC and three are all the same position, so only the version test on infoType
    // keeps them from being read as data.
    std::uint64_t text = w.pos();
    w.skip(textSlots);
    std::uint64_t arrC = w.pos();
    if (v >= 0x011A)
        w.skipArray();
    std::uint32_t afterC = v >= 0x0120 ? w.u32() : 0;
    std::uint64_t three = w.pos();
    if (v >= 0x0122)
        w.skip(3);
    // The whole layout has to be walked successfully, even for a type that needs only a value or
    // two of it.
    if (w.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    const ModelImage& img = q.image;
    // These records are written field by field; the caller's zero-filled buffer
    // supplies the rest.
    return answerSingle(q, kSize[q.infoType], false, [&](Rec& r) {
        switch (q.infoType) {
        case 1:
            r.fill<MDPAPERLIMITS>([&](MDPAPERLIMITS& l) {
                l.dwFlags = flags;
                // The model's limit slots in record order; older models have the first
                // eight.
                WORD* const slots[] = {
                    &l.wMaxWidth,    &l.wMaxLength,   &l.wMaxWidth600, &l.wMaxLength600,
                    &l.wMinWidth,    &l.wMinLength,   &l.wMinWidth600, &l.wMinLength600,
                    &l.wValues20[0], &l.wValues20[1], &l.wValues20[2], &l.wValues20[3],
                    &l.wValues20[4], &l.wValues20[5], &l.wValues20[6], &l.wValues20[7]};
                for (std::uint32_t i = 0; i < limitSlots && i < std::size(slots); ++i)
                    *slots[i] = WORD(slotAt(img, limits + 4 * i));
                // The model keeps the fourth and fifth values the other way round.
                const std::uint32_t values[] = {slotAt(img, seven),      slotAt(img, seven + 4),
                                                slotAt(img, seven + 8),  slotAt(img, seven + 16),
                                                slotAt(img, seven + 12), slotAt(img, seven + 20)};
                std::copy(std::begin(values), std::end(values), l.dwValues36);
                // The last of the seven slots, at offset 24; type 6 returns it too.
                l.wValue60 = WORD(slotAt(img, seven + 24));
                l.wSlotAfter1 = WORD(after1);
                arrayAt(img, arr1, l.wCount1, l.wArray1);
                arrayAt(img, arr2, l.wCount2, l.wArray2);
            });
            break;
        case 2:
            nameBlock<MDNAMEINFO>(img, text, false, r);
            break;
        case 3:
            // The second name can be requested outright, since type 3 needs version 0x0110, where
            // the block has 18 slots.
            nameBlock<MDNAMEINFO2>(img, text, true, r);
            break;
        case 4:
            r.fill<MDLIMITEXCLUSIONS>(
                [&](MDLIMITEXCLUSIONS& x) { arrayAt(img, arrC, x.wCount, x.wCodes); });
            break;
        case 5:
            // Type 5 needs version 0x0120, so afterC was read from the model here and isn't the 0
            // used for older ones.
            r.fill<MDDWORDPAIR>([&](MDDWORDPAIR& p) { p.dwFirst = flags, p.dwSecond = afterC; });
            break;
        case 6:
            r.fill<MDLIMITGROUPING>([&](MDLIMITGROUPING& g) {
                g.wItem92 = WORD(slotAt(img, seven + 24));
                g.wAfter1 = WORD(after1);
                for (std::uint32_t i = 0; i < 3; ++i)
                    g.dwFinal[i] = slotAt(img, three + 4 * i);
            });
            break;
        }
        return true;
    });
}

} // namespace orvia::devmode::paper
