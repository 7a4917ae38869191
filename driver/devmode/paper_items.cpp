// The paper path items of the model: paper sizes (20), custom and long paper
// limits (21, 75), media types (22), paper sources (24), duplex (25), option
// units with input trays (26), output units (27), output trays (34) and
// installable options (37).
#include "driver/devmode/answer_records.h"
#include "driver/devmode/query.h"
#include "driver/include/drvdata.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace orvia::devmode {
namespace {

constexpr DWORD kNoPaperType = ERROR_NOT_SUPPORTED;

std::uint32_t slotAt(const ModelImage& image, std::uint64_t pos) {
    Walker w(image, pos);
    return w.u32();
}

// A text field at `pos` of `width` bytes copied into a record's field of
// `fieldWidth` bytes, when it lies in the file.
void textAt(const ModelImage& image, char* field, std::uint32_t fieldWidth, std::uint64_t pos,
            std::uint32_t width) {
    if (pos && image.inside(pos, width))
        putText(field, fieldWidth, image.base() + pos, width);
}
template <std::size_t N>
void textAt(const ModelImage& image, char (&field)[N], std::uint64_t pos, std::uint32_t width) {
    textAt(image, field, N, pos, width);
}

// Copies the counted array at `pos` into a record's count and values.
template <class T, std::size_t N>
void arrayAt(const ModelImage& image, std::uint64_t pos, WORD& count, T (&values)[N],
             std::uint32_t entryWidth = 1) {
    copyCounted(Walker(image, pos), count, values, entryWidth);
}

// A text block: its two values, its name and, for MDNAMEINFO2 when `second`,
// its second name.
template <class R> void nameBlock(const ModelImage& img, std::uint64_t text, bool second, Rec& r) {
    r.fill<R>([&](R& n) {
        n.wValue0 = WORD(slotAt(img, text));
        n.wValue4 = WORD(slotAt(img, text + 4));
        textAt(img, n.szName, text + 8, 32);
        if constexpr (std::is_same_v<R, MDNAMEINFO2>) {
            if (second)
                textAt(img, n.szName2, text + 40, 32);
        }
    });
}

// The record of array C: the element's id and at most four values.
void exclusions(const ModelImage& img, std::uint32_t id, std::uint64_t arrC, Rec& r) {
    r.fill<MDEXCLUSIONS>([&](MDEXCLUSIONS& x) {
        x.wId = WORD(id);
        if (arrC)
            arrayAt(img, arrC, x.wCount, x.wCodes);
    });
}

// The grouping record: two words, the slot after array A and the three final
// values.
void grouping(const ModelImage& img, std::uint32_t id, std::uint32_t value2, std::uint32_t afterA,
              std::uint64_t three, Rec& r) {
    r.fill<MDGROUPING>([&](MDGROUPING& g) {
        g.wId = WORD(id), g.wValue2 = WORD(value2), g.wValue4 = WORD(afterA);
        if (three)
            for (std::uint32_t i = 0; i < 3; ++i)
                g.dwFinal[i] = slotAt(img, three + 4 * i);
    });
}

// ---------------------------------------------------------------------------------------
// Item 20: paper sizes.

struct PaperElement {
    std::uint64_t start{0};
    std::uint64_t arrA{0};
    std::uint32_t afterA{0};
    std::uint64_t arrB{0};
    std::uint64_t text{0}; // 0 when the version has no text block
    std::uint32_t textSlots{0};
    std::uint64_t pairs{0};
    std::uint64_t arrD{0};
    std::uint64_t three{0};
};

void walkPaper(Walker& w, std::uint32_t v, PaperElement& e) {
    e.start = w.pos();
    w.skip(22);
    e.arrA = w.pos();
    w.skipArray();
    e.afterA = w.u32();
    e.arrB = w.pos();
    w.skipArray();
    e.textSlots = v >= 0x0110 ? 18 : v >= 0x0109 ? 10 : 0;
    if (e.textSlots) {
        e.text = w.pos();
        w.skip(e.textSlots);
    }
    if (v >= 0x010B) {
        e.pairs = w.pos();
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

void paperRecord(const ModelImage& image, const PaperElement& e, std::int32_t dpi, Rec& r) {
    auto s = [&](std::uint32_t off) { return slotAt(image, e.start + off); };
    auto i16 = [](std::int32_t v) { return static_cast<std::int16_t>(v); };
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
        std::copy(std::begin(values), std::end(values), p.dwValues56);
        p.wValue80 = WORD(s(84));
        p.wSlotAfterA = WORD(e.afterA);
        arrayAt(image, e.arrA, p.wCountA, p.wArrayA);
        arrayAt(image, e.arrB, p.wCountB, p.wArrayB);
    });
}

DWORD item20(const Query& q) {
    const std::uint32_t v = q.version();
    static constexpr std::uint32_t kFrom[] = {0,      0x0101, 0x0101, 0x0101, 0x0101, 0x0101,
                                              0x0109, 0x010B, 0x0110, 0x011A, 0x0122};
    static constexpr std::uint32_t kSize[] = {0, 4, 2, 4, 160, 4, 36, 264, 68, 16, 20};
    if (q.infoType < 1 || q.infoType > 10 || v < kFrom[q.infoType])
        return q.setCount(0), kNoPaperType;
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    std::uint32_t flags = head.u32(), metric = head.u32(), inch = head.u32(), dpi = head.u32();
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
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
    return answerElements(q, head, n, kSize[q.infoType], true, KeyMatch::SignExtended,
                          [](const Query& q, Walker& w, Rec* r) {
                              PaperElement e;
                              walkPaper(w, q.version(), e);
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
                                  paperRecord(img, e, std::int32_t(slotAt(img, q.it + 16)), *r);
                                  break;
                              case 6:
                                  nameBlock<MDNAMEINFO>(img, e.text, false, *r);
                                  break;
                              case 8:
                                  nameBlock<MDNAMEINFO2>(img, e.text, e.textSlots == 18, *r);
                                  break;
                              case 7: {
                                  Walker p(img, e.pairs);
                                  std::uint32_t m = p.u32();
                                  std::uint32_t kept = m < 64 ? m : 64;
                                  if (!p.has(8ull * kept))
                                      return false;
                                  r->fill<MDPAPERPAIRS>([&](MDPAPERPAIRS& pp) {
                                      pp.wId = WORD(s(0)), pp.wCount = WORD(kept);
                                      for (std::uint32_t i = 0; i < kept; ++i) {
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
    static constexpr std::uint32_t kFrom[] = {0, 0x0101, 0x0109, 0x0110, 0x011A, 0x0120, 0x0122};
    static constexpr std::uint32_t kSize[] = {0, 140, 36, 68, 16, 8, 16};
    if (q.infoType < 1 || q.infoType > 6 || v < kFrom[q.infoType])
        return q.setCount(0), kNoPaperType;
    // Walk the layout of this version.
    Walker w = q.at(0);
    std::uint32_t flags = w.u32();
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
    std::uint64_t text = w.pos();
    w.skip(textSlots);
    std::uint64_t arrC = w.pos();
    if (v >= 0x011A)
        w.skipArray();
    std::uint32_t afterC = v >= 0x0120 ? w.u32() : 0;
    std::uint64_t three = w.pos();
    if (v >= 0x0122)
        w.skip(3);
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
            nameBlock<MDNAMEINFO2>(img, text, true, r);
            break;
        case 4:
            r.fill<MDLIMITEXCLUSIONS>(
                [&](MDLIMITEXCLUSIONS& x) { arrayAt(img, arrC, x.wCount, x.wCodes); });
            break;
        case 5:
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

// ---------------------------------------------------------------------------------------
// Items 22 and 24, and the input trays of item 26, which share one element
// layout.

enum class SourceKind { Media, Source, Tray };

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

void walkSource(Walker& w, std::uint32_t v, SourceKind kind, SourceElement& e) {
    e.start = w.pos();
    e.leadCount = kind == SourceKind::Tray && v >= 0x0125 ? 9 : 8;
    for (std::uint32_t i = 0; i < e.leadCount; ++i)
        e.lead[i] = w.u32();
    e.slot32 = w.u32();
    e.arrA = w.pos();
    w.skipArray();
    e.afterA = w.u32();
    e.arrB = w.pos();
    w.skipArray();
    if (kind == SourceKind::Media)
        e.textSlots = v >= 0x010C ? 18 : v >= 0x0109 ? 10 : 0;
    else
        e.textSlots = v >= 0x0109 ? 10 : 0;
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
        w.skip(16);
    }
}

// The leading slots as item 24 has them: a tray's unit state (its third slot)
// is skipped.
std::uint32_t leadSlot(const SourceElement& e, std::uint32_t index) {
    if (e.leadCount == 9 && index >= 2)
        ++index;
    return e.lead[index];
}

// Info type 3 of items 22 (MDMEDIAINFO), 24 and 26 (MDSOURCEINFO).
template <class R> void sourceRecord3(const ModelImage& img, const SourceElement& e, Rec& r) {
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
    if (q.infoType < 1 || q.infoType > last || v < (media ? kMediaFrom : kSourceFrom)[q.infoType])
        return q.setCount(0), kNoPaperType;
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    std::uint32_t def = head.u32();
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (media && q.infoType == 8) {
        // The flag word after the last element; an empty list keeps it at it+8.
        Walker w = head;
        if (n > 0 && !w.has(4ull * std::uint32_t(n)))
            return q.setCount(0), ERROR_INVALID_DATA;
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
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
    if (q.infoType == 2)
        return answerSingle(q, 2, true, [&](Rec& r) {
            r.fill<MDWORDVALUE>([&](MDWORDVALUE& d) { d.wValue = WORD(def); });
            return true;
        });
    std::uint32_t size = (media ? kMediaSize : kSourceSize)[q.infoType];
    ElementFn fn = media ? &sourceElement<SourceKind::Media> : &sourceElement<SourceKind::Source>;
    return answerElements(q, head, n, size, true, KeyMatch::SignExtended, fn);
}

// ---------------------------------------------------------------------------------------
// Item 25: duplex.

std::uint32_t duplexVariantSlots(std::uint32_t v) {
    return v >= 0x012A ? 22 : v >= 0x0111 ? 21 : 20;
}

DWORD item25(const Query& q) {
    const std::uint32_t v = q.version();
    static constexpr std::uint32_t kFrom[] = {0, 0x0101, 0x010B, 0x0111, 0x011A, 0x012A};
    static constexpr std::uint32_t kSize[] = {0, 24, 72, 6, 8, 8};
    if (q.infoType < 1 || q.infoType > 5 || v < kFrom[q.infoType])
        return q.setCount(0), kNoPaperType;
    Walker head = q.at(24);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
    const std::uint32_t slots = duplexVariantSlots(v);
    if (!head.has(4ull * slots * std::uint32_t(n)))
        return q.setCount(0), ERROR_INVALID_DATA;
    if (q.infoType == 1)
        return answerSingle(q, 24, false, [&](Rec& r) {
            Walker w = q.at(0);
            r.fill<MDDUPLEXINFO>([&](MDDUPLEXINFO& d) {
                d.dwFlags = w.u32();
                for (DWORD& v : d.dwItem)
                    v = w.u32();
                d.wItem20 = WORD(w.u32());
            });
            return !w.failed();
        });
    if (q.infoType == 4)
        return answerSingle(q, 8, true, [&](Rec& r) {
            Walker w = head;
            w.skip(std::uint64_t(slots) * std::uint32_t(n));
            r.fill<MDDUPLEXMARGINS>([&](MDDUPLEXMARGINS& m) {
                for (WORD& v : m.wMargins)
                    v = WORD(w.u32());
            });
            return !w.failed();
        });
    return answerElements(q, head, n, kSize[q.infoType], true, KeyMatch::SignExtended,
                          [](const Query& q, Walker& w, Rec* r) {
                              const std::uint32_t slots = duplexVariantSlots(q.version());
                              const std::uint8_t* p = w.bytes(4ull * slots);
                              if (!p)
                                  return false;
                              if (r) {
                                  std::uint32_t s[22] = {};
                                  std::memcpy(s, p, 4ull * slots);
                                  // s[i] is the slot at el+4i.
                                  switch (q.infoType) {
                                  case 2:
                                      r->fill<MDDUPLEXMODE>([&](MDDUPLEXMODE& d) {
                                          d.wId = WORD(s[0]), d.wValue4 = WORD(s[1]);
                                          d.wValue12 = WORD(s[3]), d.wValue16 = WORD(s[4]);
                                          putText(d.szName, p + 20, 32);
                                          if (slots * 4 >= 84)
                                              putText(d.szName2, p + 52, 32);
                                      });
                                      break;
                                  case 3:
                                      r->fill<MDDUPLEXORDER>([&](MDDUPLEXORDER& d) {
                                          d.wId = WORD(s[0]), d.wValue4 = WORD(s[1]);
                                          d.wValue84 = WORD(s[21]);
                                      });
                                      break;
                                  case 5:
                                      r->fill<MDDUPLEXFLAGS>([&](MDDUPLEXFLAGS& d) {
                                          d.wId = WORD(s[0]), d.wValue4 = WORD(s[1]);
                                          d.wValue8 = WORD(s[2]), d.wValue84 = WORD(s[21]);
                                      });
                                      break;
                                  }
                              }
                              w.skip(slots);
                              return true;
                          });
}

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

DWORD item26(const Query& q) {
    const std::uint32_t v = q.version();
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
                                  if (w.failed() || !w.has(4ull * u.trays))
                                      return false;
                                  std::vector<std::uint32_t> trayIds;
                                  for (std::uint32_t t = 0; t < u.trays && !w.failed(); ++t) {
                                      SourceElement e;
                                      walkSource(w, q.version(), SourceKind::Tray, e);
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
    const bool clear = q.infoType == 3 || q.infoType == 8;
    for (std::int32_t i = 0; i < n && !head.failed(); ++i) {
        UnitHead u;
        walkUnitHead(head, v, u);
        bool match = q.key == 0 || keyMatches(q.key, u.id, KeyMatch::SignExtended, 0);
        std::uint32_t before = recs.records();
        for (std::uint32_t t = 0; t < u.trays && !head.failed(); ++t) {
            SourceElement e;
            walkSource(head, v, SourceKind::Tray, e);
            if (!match || head.failed())
                continue;
            Rec* r = recs.next(kSize[q.infoType], clear);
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
                    t.dwState = e.leadCount == 9 ? e.lead[2] : 0;
                });
                break;
            }
        }
        if (match && q.key != 0 && recs.records() > before)
            break;
    }
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (recs.records() == 0) {
        *q.size = 0;
        return q.setCount(0), ERROR_NOT_FOUND;
    }
    return recs.finish();
}

// ---------------------------------------------------------------------------------------
// Item 27: output units with punch positions, staple positions and output bins.

struct OutputUnit {
    std::uint64_t start{0};
    std::uint32_t headSlots{0};
    std::uint32_t punchSlot{0}, stapleSlot{0}, binSlot{0};
    std::vector<std::uint64_t> punches, staples;
    std::uint32_t punchSlots{0}, stapleSlots{0};
    struct Bin {
        std::uint64_t start{0};
        std::uint32_t leadSlots{0};
        std::uint64_t arr1{0}, arr2{0}, three{0};
    };
    std::vector<Bin> bins;
};

std::uint32_t punchSlots(std::uint32_t v) {
    return v >= 0x0125 ? 18 : v >= 0x0121 ? 8 : v >= 0x011F ? 7 : 6;
}
std::uint32_t stapleSlots(std::uint32_t v) {
    return v >= 0x0129 ? 23 : v >= 0x0125 ? 15 : 5;
}
std::uint32_t binLeadSlots(std::uint32_t v) {
    return v >= 0x0125 ? 21 : v >= 0x011D ? 11 : 4;
}

// Walks one unit; the sub-element lists are bounded by what the file can hold.
bool walkOutputUnit(Walker& w, std::uint32_t v, OutputUnit& u) {
    u.start = w.pos();
    u.headSlots = v >= 0x0125 ? 19 : 8;
    w.skip(u.headSlots);
    u.punchSlot = w.u32();
    std::uint32_t n = w.u32();
    u.punchSlots = punchSlots(v);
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
    if (!w.has(4ull * (binLeadSlots(v) + 5) * n))
        return false;
    for (std::uint32_t i = 0; i < n && !w.failed(); ++i) {
        OutputUnit::Bin b;
        b.start = w.pos();
        b.leadSlots = binLeadSlots(v);
        w.skip(b.leadSlots);
        b.arr1 = w.pos();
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
    if (b.leadSlots == 21)
        return slotAt(img, b.start + off);
    if (b.leadSlots == 11) {
        // id, four values and six more: the eight values of 0x0125 at +52..+80 sit
        // at +12..+40.
        static constexpr std::uint32_t kOld[][2] = {{52, 12}, {56, 16}, {60, 20}, {64, 24},
                                                    {68, 28}, {72, 32}, {76, 36}, {80, 40}};
        for (auto& m : kOld)
            if (m[0] == off)
                return slotAt(img, b.start + m[1]);
        return off < 44 ? slotAt(img, b.start + off) : 0;
    }
    return off < 16 ? slotAt(img, b.start + off) : 0;
}

// An entry slot, or 0 when the entry of this version is shorter.
std::uint32_t entryValue(const ModelImage& img, std::uint64_t entry, std::uint32_t slots,
                         std::uint32_t off) {
    return off / 4 < slots ? slotAt(img, entry + off) : 0;
}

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
        w.skip(4);
    }
}

// The item 34 info type 3 record, shared with item 27 info type 6 (which adds
// the unit id).
void trayRecord3(const ModelImage& img, MDOUTPUTTRAYINFO& t, std::uint32_t id, std::uint32_t kind,
                 std::uint32_t flags, std::uint64_t three, std::uint32_t v52, std::uint32_t v68,
                 std::uint64_t arrA, std::uint64_t arrB) {
    t.wId = WORD(id), t.wKind = WORD(kind), t.dwFlags = flags;
    for (std::uint32_t i = 0; i < 3; ++i)
        t.dwFinal[i] = slotAt(img, three + 4 * i);
    t.wValue52 = WORD(v52), t.wValue68 = WORD(v68);
    arrayAt(img, arrA, t.wCountA, t.wArrayA, 4);
    arrayAt(img, arrB, t.wCountB, t.wArrayB, 4);
}

DWORD item27(const Query& q) {
    const std::uint32_t v = q.version();
    static constexpr std::uint32_t kFrom[] = {0,      0x0101, 0x0101, 0x011B, 0x011B, 0x011B,
                                              0x011B, 0x011B, 0x011B, 0x011D, 0x011F, 0x0125,
                                              0x0125, 0x0125, 0x0125, 0x0129};
    static constexpr std::uint32_t kSize[] = {0,  24, 16, 88, 24, 24, 192, 24,
                                              24, 32, 32, 48, 48, 48, 48,  80};
    if (q.infoType < 1 || q.infoType > 15 || v < kFrom[q.infoType])
        return q.setCount(0), kNoPaperType;
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    const ModelImage& img = q.image;
    if (q.infoType == 1 || q.infoType == 3) {
        return answerElements(
            q, head, n, kSize[q.infoType], true, KeyMatch::SignExtended,
            [](const Query& q, Walker& w, Rec* r) {
                OutputUnit u;
                if (!walkOutputUnit(w, q.version(), u))
                    return false;
                if (!r)
                    return true;
                const ModelImage& img = q.image;
                auto s = [&](std::uint32_t off) { return slotAt(img, u.start + off); };
                // The ids of at most four sub-elements and their number.
                auto ids = [&](const std::vector<std::uint64_t>& list, WORD& count, WORD(&out)[4]) {
                    std::uint32_t kept = list.size() < 4 ? list.size() : 4;
                    count = WORD(kept);
                    for (std::uint32_t i = 0; i < kept; ++i)
                        out[i] = WORD(slotAt(img, list[i]));
                };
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
    if (!head.has(4ull * std::uint32_t(n)))
        return q.setCount(0), ERROR_INVALID_DATA;
    SubRecords recs(q);
    const std::uint32_t size = kSize[q.infoType];
    // Records that name only some fields: 4, 5, 10, 12, 13, 15.
    const bool clear = !(q.infoType == 4 || q.infoType == 5 || q.infoType == 10 ||
                         q.infoType == 12 || q.infoType == 13 || q.infoType == 15);
    for (std::int32_t i = 0; i < n; ++i) {
        OutputUnit u;
        if (!walkOutputUnit(head, v, u))
            return q.setCount(0), ERROR_INVALID_DATA;
        std::uint32_t unitId = slotAt(img, u.start);
        if (q.key != 0 && !keyMatches(q.key, unitId, KeyMatch::SignExtended, 0))
            continue;
        std::uint32_t before = recs.records();
        switch (q.infoType) {
        case 11:
            if (Rec* r = recs.next(size, clear)) {
                auto s = [&](std::uint32_t off) { return slotAt(img, u.start + off); };
                r->fill<MDOUTPUTUNITTEXT>([&](MDOUTPUTUNITTEXT& o) {
                    o.wId = WORD(s(0)), o.wKind = WORD(s(4));
                    o.dwValue24 = s(24), o.dwValue32 = s(32);
                    o.wValue36 = WORD(s(36)), o.wValue40 = WORD(s(40));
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
                            p.dwValues[0] = s(84), p.dwValues[1] = s(88);
                        });
                    } else if (q.infoType == 13) {
                        r->fill<MDPOSITIONNAME>(named);
                    } else {
                        r->fill<MDPOSITIONNAME2>([&](MDPOSITIONNAME2& p) {
                            named(p.first);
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
                        o.dwFinal2 = slotAt(img, b.three + 4),
                        o.dwFinal3 = slotAt(img, b.three + 8);
                    });
                } else if (q.infoType == 6) {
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
        if (q.key != 0 && recs.records() > before)
            break;
    }
    if (recs.records() == 0) {
        *q.size = 0;
        return q.setCount(0), ERROR_NOT_FOUND;
    }
    return recs.finish();
}

// ---------------------------------------------------------------------------------------
// Item 34: output trays.

struct OutputTray {
    std::uint64_t start{0};
    std::uint32_t leadSlots{0};
    std::uint64_t shortName{0};
    std::uint64_t arrA{0}, arrB{0}, three{0};
};

void walkOutputTray(Walker& w, std::uint32_t v, OutputTray& t) {
    t.start = w.pos();
    t.leadSlots = v >= 0x0125 ? 21 : v >= 0x011D ? 11 : 3;
    w.skip(t.leadSlots);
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
    if (t.leadSlots == 11 && off >= 52)
        return slotAt(img, t.start + off - 40);
    return off / 4 < t.leadSlots ? slotAt(img, t.start + off) : 0;
}

DWORD item34(const Query& q) {
    const std::uint32_t v = q.version();
    static constexpr std::uint32_t kFrom[] = {0,      0x0101, 0x0101, 0x011B, 0x011B,
                                              0x011B, 0x011D, 0x0125, 0x012B};
    static constexpr std::uint32_t kSize[] = {0, 2, 16, 192, 24, 24, 32, 48, 40};
    if (q.infoType < 1 || q.infoType > 8 || v < kFrom[q.infoType])
        return q.setCount(0), kNoPaperType;
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    std::uint32_t def = head.u32();
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
    if (q.infoType == 1)
        return answerSingle(q, 2, true, [&](Rec& r) {
            r.fill<MDWORDVALUE>([&](MDWORDVALUE& d) { d.wValue = WORD(def); });
            return true;
        });
    if (q.infoType == 4 || q.infoType == 5) {
        if (!head.has(4ull * std::uint32_t(n)))
            return q.setCount(0), ERROR_INVALID_DATA;
        SubRecords recs(q);
        bool matched = false;
        for (std::int32_t i = 0; i < n && !head.failed(); ++i) {
            OutputTray t;
            walkOutputTray(head, v, t);
            std::uint32_t id = slotAt(q.image, t.start);
            if (head.failed() || (q.key != 0 && !keyMatches(q.key, id, KeyMatch::SignExtended, 0)))
                continue;
            matched = true;
            Walker a(q.image, q.infoType == 4 ? t.arrA : t.arrB);
            std::uint32_t m = a.u32();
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
        if (recs.records() == 0) {
            *q.size = 0;
            q.setCount(0);
            return q.out ? ERROR_NOT_FOUND : ERROR_SUCCESS;
        }
        return recs.finish();
    }
    return answerElements(
        q, head, n, kSize[q.infoType], true, KeyMatch::SignExtended,
        [](const Query& q, Walker& w, Rec* r) {
            OutputTray t;
            walkOutputTray(w, q.version(), t);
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
                    o.dwFinal2 = slotAt(img, final ? t.three + 4 : t.start + 12);
                    o.dwFinal3 = slotAt(img, final ? t.three + 8 : t.start + 16);
                });
                break;
            case 3: {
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
                    textAt(img, o.szName, t.start + 20, 32);
                });
                break;
            case 8:
                r->fill<MDKINDNAME>([&](MDKINDNAME& o) {
                    o.wId = WORD(id), o.wKind = WORD(s(4)), o.dwValue8 = s(8);
                    textAt(img, o.szName, t.shortName, 16);
                });
                break;
            }
            return true;
        });
}

// ---------------------------------------------------------------------------------------
// Item 37: installable options, composed from the items of the option kinds.

// Asks another item of the same model into a buffer of its own (two-call
// protocol).
bool askItem(const Query& q, int item, int infoType, std::vector<std::uint8_t>& buf, DWORD& count) {
    DWORD size = 0;
    count = 0;
    if (getPrinterInfo(q.image.base(), item, 0, infoType, nullptr, &size, &count) != 0 || size == 0)
        return false;
    buf.assign(size, 0);
    return getPrinterInfo(q.image.base(), item, 0, infoType, buf.data(), &size, &count) == 0 &&
           count > 0;
}

// Record `index` of an answer of records of `stride` bytes read as R (zero when
// it lies outside the answer).
template <class R>
R recordAt(const std::vector<std::uint8_t>& b, size_t index, size_t stride = sizeof(R)) {
    R r{};
    if (index * stride + sizeof(R) <= b.size())
        std::memcpy(&r, b.data() + index * stride, sizeof(R));
    return r;
}

// What item 37 takes from every record of the kinds it asks: the first two
// fields and the u32 at offset 8.
struct OptionHead {
    WORD wId;
    WORD wAmount;
    DWORD dwSkipped;
    DWORD dwState; // 8
};
static_assert(sizeof(OptionHead) == 12 && offsetof(OptionHead, dwState) == 8);

void optionRecords(const Query& q, std::uint32_t kind, SubRecords& recs) {
    auto emit = [&](std::uint32_t id, std::uint32_t amount, std::uint32_t state) {
        if (Rec* r = recs.next(16, true))
            r->fill<MDINSTALLEDOPTION>([&](MDINSTALLEDOPTION& o) {
                o.wKind = WORD(kind), o.wId = WORD(id), o.wAmount = WORD(amount);
                o.dwState = state;
            });
    };
    std::vector<std::uint8_t> buf;
    DWORD count = 0;
    switch (kind) {
    case 25:
        if (askItem(q, 25, 1, buf, count)) {
            auto duplex = recordAt<MDDUPLEXINFO>(buf, 0);
            std::uint32_t flags = duplex.dwFlags;
            emit(25, duplex.wItem20, (flags & 1) | ((flags >> 6) & 1) << 1);
        }
        return;
    case 26: {
        if (!askItem(q, 26, 2, buf, count))
            return;
        std::vector<std::uint8_t> states;
        DWORD stateCount = 0;
        askItem(q, 26, 8, states, stateCount);
        for (DWORD u = 0; u < count; ++u) {
            auto unit = recordAt<MDOPTIONUNIT>(buf, u);
            for (std::uint16_t t = 0; t < unit.wTrays && t < 4; ++t) {
                WORD trayId = unit.wTrayIds[t];
                std::uint32_t state = 0;
                for (DWORD s = 0; s < stateCount; ++s) {
                    auto tray = recordAt<MDTRAYSTATE>(states, s);
                    if (tray.wTrayId == trayId && tray.wUnitId == unit.wId)
                        state = tray.dwState;
                }
                emit(trayId, unit.wKind, state);
            }
        }
        return;
    }
    case 27:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36: {
        int type = kind == 34 || kind == 35 || kind == 36 ? 2 : 1;
        if (!askItem(q, int(kind), type, buf, count))
            return;
        size_t recSize = buf.size() / count;
        for (DWORD i = 0; i < count; ++i) {
            auto head = recordAt<OptionHead>(buf, i, recSize);
            emit(head.wId, head.wAmount, head.dwState);
        }
        return;
    }
    default:
        return;
    }
}

DWORD item37(const Query& q) {
    if (q.infoType != 1 && q.infoType != 2)
        return q.setCount(0), kNoPaperType;
    Walker w = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(w.u32());
    if (w.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
    if (!w.has(4ull * std::uint32_t(n)))
        return q.setCount(0), ERROR_INVALID_DATA;
    SubRecords recs(q);
    bool matched = false;
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint32_t k = w.u32();
        if (w.failed() || !w.has(4ull * k))
            return q.setCount(0), ERROR_INVALID_DATA;
        for (std::uint32_t j = 0; j < k; ++j) {
            std::uint32_t kind = w.peek(j);
            if (q.key != 0 && !keyMatches(q.key, kind, KeyMatch::SignExtended, 0))
                continue;
            matched = true;
            if (q.infoType == 1) {
                if (Rec* r = recs.next(4, true))
                    r->fill<MDWORDVALUE>([&](MDWORDVALUE& k) { k.wValue = WORD(kind); });
            } else {
                optionRecords(q, kind, recs);
            }
        }
        w.skip(k);
    }
    if (q.key != 0 && !matched)
        return q.setCount(0), ERROR_NOT_FOUND;
    if (recs.records() == 0) {
        *q.size = 0;
        return q.setCount(0), ERROR_SUCCESS;
    }
    return recs.finish();
}

} // namespace

bool answerPaperItem(const Query& q, DWORD& result) {
    switch (q.item) {
    case 20:
        result = item20(q);
        return true;
    case 21:
    case 75:
        result = limitsItem(q);
        return true;
    case 22:
    case 24:
        result = mediaOrSource(q);
        return true;
    case 25:
        result = item25(q);
        return true;
    case 26:
        result = item26(q);
        return true;
    case 27:
        result = item27(q);
        return true;
    case 34:
        result = item34(q);
        return true;
    case 37:
        result = item37(q);
        return true;
    default:
        return false;
    }
}

} // namespace orvia::devmode
