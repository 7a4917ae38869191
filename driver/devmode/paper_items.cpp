// The paper path items of the model: paper sizes (20), custom and long paper limits (21, 75),
// media types (22), paper sources (24), duplex (25), option units with input trays (26),
// output units (27), output trays (34) and installable options (37).
#include "driver/devmode/query.h"
#include "driver/include/drvdata.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace orvia::devmode {
namespace {

constexpr DWORD kNoType = ERROR_NOT_SUPPORTED;

std::uint32_t slotAt(const ModelImage& image, std::uint64_t pos) {
    Walker w(image, pos);
    return w.u32();
}

// A text field at `pos` of `width` bytes copied into the record, when it lies in the file.
void textAt(const ModelImage& image, Rec& r, std::uint32_t recOff, std::uint32_t recWidth,
            std::uint64_t pos, std::uint32_t width) {
    if (pos && image.inside(pos, width))
        r.text(recOff, recWidth, image.base() + pos, width);
}

// Copies the counted array at `pos` (low 16 bits of each kept value).
void arrayAt(const ModelImage& image, Rec& r, std::uint64_t pos, std::uint32_t countOff,
             std::uint32_t valuesOff, std::uint32_t max, std::uint32_t entryWidth = 1,
             std::uint32_t valueWidth = 2) {
    Walker w(image, pos);
    std::uint32_t n = w.u32();
    std::uint32_t kept = n < max ? n : max;
    if (w.failed() || !w.has(4ull * entryWidth * kept))
        return;
    r.u16(countOff, kept);
    for (std::uint32_t i = 0; i < kept; ++i) {
        std::uint32_t v = w.peek(i * entryWidth);
        if (valueWidth == 4)
            r.u32(valuesOff + 4 * i, v);
        else
            r.u16(valuesOff + 2 * i, v);
    }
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
        // The printable area: the paper less a margin on each side, in dots and in 0.1 mm.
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
    });
    arrayAt(image, r, e.arrA, offsetof(MDPAPERINFO, wCountA), offsetof(MDPAPERINFO, wArrayA),
            std::size(MDPAPERINFO{}.wArrayA));
    arrayAt(image, r, e.arrB, offsetof(MDPAPERINFO, wCountB), offsetof(MDPAPERINFO, wArrayB),
            std::size(MDPAPERINFO{}.wArrayB));
}

DWORD item20(const Query& q) {
    const std::uint32_t v = q.version();
    static constexpr std::uint32_t kFrom[] = {0,      0x0101, 0x0101, 0x0101, 0x0101, 0x0101,
                                              0x0109, 0x010B, 0x0110, 0x011A, 0x0122};
    static constexpr std::uint32_t kSize[] = {0, 4, 2, 4, 160, 4, 36, 264, 68, 16, 20};
    if (q.infoType < 1 || q.infoType > 10 || v < kFrom[q.infoType])
        return q.setCount(0), kNoType;
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    std::uint32_t flags = head.u32(), metric = head.u32(), inch = head.u32(), dpi = head.u32();
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoType;
    switch (q.infoType) {
    case 1:
        return answerSingle(q, 4, true, [&](Rec& r) {
            r.u16(0, inch), r.u16(2, metric);
            return true;
        });
    case 2:
        return answerSingle(q, 2, true, [&](Rec& r) {
            r.u16(0, dpi);
            return true;
        });
    case 5:
        return answerSingle(q, 4, true, [&](Rec& r) {
            r.u32(0, flags);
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
                                  r->u16(0, s(0)), r->u16(2, s(4));
                                  break;
                              case 4:
                                  paperRecord(img, e, std::int32_t(slotAt(img, q.it + 16)), *r);
                                  break;
                              case 6:
                              case 8:
                                  r->u16(0, slotAt(img, e.text));
                                  r->u16(2, slotAt(img, e.text + 4));
                                  textAt(img, *r, 4, 32, e.text + 8, 32);
                                  if (q.infoType == 8 && e.textSlots == 18)
                                      textAt(img, *r, 36, 32, e.text + 40, 32);
                                  break;
                              case 7: {
                                  Walker p(img, e.pairs);
                                  std::uint32_t m = p.u32();
                                  std::uint32_t kept = m < 64 ? m : 64;
                                  if (!p.has(8ull * kept))
                                      return false;
                                  r->u16(0, s(0)), r->u16(2, kept);
                                  for (std::uint32_t i = 0; i < kept; ++i) {
                                      r->u16(8 + 2 * i, p.peek(2 * i));
                                      r->u16(136 + 2 * i, p.peek(2 * i + 1));
                                  }
                                  break;
                              }
                              case 9:
                                  r->u16(0, s(0));
                                  arrayAt(img, *r, e.arrD, 2, 8, 4);
                                  break;
                              case 10:
                                  r->u16(0, s(0)), r->u16(2, s(84)), r->u16(4, e.afterA);
                                  for (std::uint32_t i = 0; i < 3; ++i)
                                      r->u32(8 + 4 * i, slotAt(img, e.three + 4 * i));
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
    static constexpr std::uint32_t kSize[] = {0, 140, 36, 68, 16, 8, 20};
    if (q.infoType < 1 || q.infoType > 6 || v < kFrom[q.infoType])
        return q.setCount(0), kNoType;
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
    // These records are written field by field; the caller's zero-filled buffer supplies the rest.
    return answerSingle(q, kSize[q.infoType], false, [&](Rec& r) {
        switch (q.infoType) {
        case 1:
            r.fill<MDPAPERLIMITS>([&](MDPAPERLIMITS& l) {
                l.dwFlags = flags;
                // The model's limit slots in record order; older models have the first eight.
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
            });
            arrayAt(img, r, arr1, offsetof(MDPAPERLIMITS, wCount1),
                    offsetof(MDPAPERLIMITS, wArray1), std::size(MDPAPERLIMITS{}.wArray1));
            arrayAt(img, r, arr2, offsetof(MDPAPERLIMITS, wCount2),
                    offsetof(MDPAPERLIMITS, wArray2), std::size(MDPAPERLIMITS{}.wArray2));
            break;
        case 2:
        case 3:
            r.u16(0, slotAt(img, text));
            r.u16(2, slotAt(img, text + 4));
            textAt(img, r, 4, 32, text + 8, 32);
            if (q.infoType == 3)
                textAt(img, r, 36, 32, text + 40, 32);
            break;
        case 4:
            arrayAt(img, r, arrC, 0, 8, 4);
            break;
        case 5:
            r.u32(0, flags);
            r.u32(4, afterC);
            break;
        case 6:
            r.u16(0, slotAt(img, seven + 24));
            r.u16(2, after1);
            for (std::uint32_t i = 0; i < 3; ++i)
                r.u32(4 + 4 * i, slotAt(img, three + 4 * i));
            break;
        }
        return true;
    });
}

// ---------------------------------------------------------------------------------------
// Items 22 and 24, and the input trays of item 26, which share one element layout.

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

// The leading slots as item 24 has them: a tray's unit state (its third slot) is skipped.
std::uint32_t leadSlot(const SourceElement& e, std::uint32_t index) {
    if (e.leadCount == 9 && index >= 2)
        ++index;
    return e.lead[index];
}

// Info type 3 of items 22, 24 and 26.
void sourceRecord3(const ModelImage& img, const SourceElement& e, std::uint32_t maxB, Rec& r) {
    r.u16(0, leadSlot(e, 0));
    r.u16(2, leadSlot(e, 1));
    r.u32(4, leadSlot(e, 2));
    r.u32(8, leadSlot(e, 3));
    r.u32(12, leadSlot(e, 4));
    r.u32(16, leadSlot(e, 5));
    r.u32(20, leadSlot(e, 7));
    r.u32(24, leadSlot(e, 6));
    r.u16(32, e.slot32);
    arrayAt(img, r, e.arrA, 34, 40, 64);
    r.u16(36, e.afterA);
    arrayAt(img, r, e.arrB, 38, 168, maxB);
}

void sourceText(const ModelImage& img, const SourceElement& e, Rec& r, bool second) {
    if (!e.textSlots)
        return;
    r.u16(0, slotAt(img, e.text));
    r.u16(2, slotAt(img, e.text + 4));
    textAt(img, r, 4, 32, e.text + 8, 32);
    if (second && e.textSlots == 18)
        textAt(img, r, 36, 32, e.text + 40, 32);
}

void sourceArrayC(const ModelImage& img, const SourceElement& e, Rec& r) {
    r.u16(0, leadSlot(e, 0));
    if (e.arrC)
        arrayAt(img, r, e.arrC, 2, 8, 4);
}

void sourceThree(const ModelImage& img, const SourceElement& e, Rec& r) {
    r.u16(0, leadSlot(e, 0));
    r.u16(2, e.slot32);
    r.u16(4, e.afterA);
    if (e.three)
        for (std::uint32_t i = 0; i < 3; ++i)
            r.u32(8 + 4 * i, slotAt(img, e.three + 4 * i));
}

void sourceNames(const ModelImage& img, const SourceElement& e, Rec& r) {
    r.u16(0, leadSlot(e, 0));
    if (e.names) {
        textAt(img, r, 8, 32, e.names, 32);
        textAt(img, r, 40, 32, e.names + 32, 32);
    }
}

// One element of item 22 (media types) or 24 (paper sources): both answer the same records,
// under info types that differ from 5 on.
template <SourceKind Kind> bool sourceElement(const Query& q, Walker& w, Rec* r) {
    SourceElement e;
    walkSource(w, q.version(), Kind, e);
    if (!r || w.failed())
        return true;
    constexpr bool media = Kind == SourceKind::Media;
    switch (q.infoType) {
    case 1:
        r->u16(0, e.lead[0]), r->u16(2, e.lead[1]);
        break;
    case 3:
        sourceRecord3(q.image, e, media ? 20 : 16, *r);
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
        return q.setCount(0), kNoType;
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
            r.u32(0, flags);
            return true;
        });
    }
    if (n <= 0)
        return q.setCount(0), kNoType;
    if (q.infoType == 2)
        return answerSingle(q, 2, true, [&](Rec& r) {
            r.u16(0, def);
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
        return q.setCount(0), kNoType;
    Walker head = q.at(24);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoType;
    const std::uint32_t slots = duplexVariantSlots(v);
    if (!head.has(4ull * slots * std::uint32_t(n)))
        return q.setCount(0), ERROR_INVALID_DATA;
    if (q.infoType == 1)
        return answerSingle(q, 24, false, [&](Rec& r) {
            Walker w = q.at(0);
            for (std::uint32_t i = 0; i < 5; ++i)
                r.u32(4 * i, w.u32());
            r.u16(20, w.u32());
            return !w.failed();
        });
    if (q.infoType == 4)
        return answerSingle(q, 8, true, [&](Rec& r) {
            Walker w = head;
            w.skip(std::uint64_t(slots) * std::uint32_t(n));
            for (std::uint32_t i = 0; i < 4; ++i)
                r.u16(2 * i, w.u32());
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
                                  r->u16(0, s[0]);
                                  switch (q.infoType) {
                                  case 2:
                                      r->u16(2, s[1]), r->u16(4, s[3]), r->u16(6, s[4]);
                                      r->text(8, 32, p + 20, 32);
                                      if (slots * 4 >= 84)
                                          r->text(40, 32, p + 52, 32);
                                      break;
                                  case 3:
                                      r->u16(2, s[1]), r->u16(4, s[21]);
                                      break;
                                  case 5:
                                      r->u16(2, s[1]), r->u16(4, s[2]), r->u16(6, s[21]);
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
        return q.setCount(0), kNoType;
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
                                  if (r) {
                                      r->u16(0, u.id), r->u16(2, u.kind);
                                      if (q.infoType == 2) {
                                          r->u32(4, u.v8);
                                          r->u16(10, u.v12);
                                          arrayAt(q.image, *r, u.arrX, 12, 16, 4);
                                      } else if (q.infoType == 9) {
                                          r->u32(4, u.v8);
                                          textAt(q.image, *r, 8, 32, u.name, 16);
                                      }
                                  }
                                  std::vector<std::uint32_t> trayIds;
                                  for (std::uint32_t t = 0; t < u.trays && !w.failed(); ++t) {
                                      SourceElement e;
                                      walkSource(w, q.version(), SourceKind::Tray, e);
                                      if (t < 4)
                                          trayIds.push_back(e.lead[0]);
                                  }
                                  if (r && q.infoType == 2) {
                                      r->u16(14, std::uint32_t(trayIds.size()));
                                      for (size_t t = 0; t < trayIds.size(); ++t)
                                          r->u16(24 + 2 * std::uint32_t(t), trayIds[t]);
                                  }
                                  return true;
                              });
    }
    // One record per tray of every matching unit.
    if (n <= 0)
        return q.setCount(0), kNoType;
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
                sourceRecord3(q.image, e, 16, *r);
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
                r->u16(0, e.lead[0]), r->u16(2, u.id);
                r->u32(4, e.leadCount == 9 ? e.lead[2] : 0);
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

// A bin slot by its offset in the 0x0125 layout; older bins keep their values earlier.
std::uint32_t binValue(const ModelImage& img, const OutputUnit::Bin& b, std::uint32_t off) {
    if (b.leadSlots == 21)
        return slotAt(img, b.start + off);
    if (b.leadSlots == 11) {
        // id, four values and six more: the eight values of 0x0125 at +52..+80 sit at +12..+40.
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
        if (Rec* r = recs.next(24, true)) {
            r->u16(0, unitId), r->u16(4, binId), r->u16(6, w.peek(0));
            r->u32(8, w.peek(1)), r->u32(12, w.peek(2)), r->u32(16, w.peek(3));
        }
        w.skip(4);
    }
}

// The item 34 info type 3 record shape, shared with item 27 info type 6.
void trayRecord3(const ModelImage& img, Rec& r, std::uint32_t id, std::uint32_t kind,
                 std::uint32_t flags, std::uint64_t three, std::uint32_t v52, std::uint32_t v68,
                 std::uint64_t arrA, std::uint64_t arrB) {
    r.u16(4, id), r.u16(6, kind), r.u32(8, flags);
    for (std::uint32_t i = 0; i < 3; ++i)
        r.u32(12 + 4 * i, slotAt(img, three + 4 * i));
    r.u16(24, v52), r.u16(26, v68);
    arrayAt(img, r, arrA, 28, 32, 64, 4);
    arrayAt(img, r, arrB, 30, 160, 16, 4);
}

DWORD item27(const Query& q) {
    const std::uint32_t v = q.version();
    static constexpr std::uint32_t kFrom[] = {0,      0x0101, 0x0101, 0x011B, 0x011B, 0x011B,
                                              0x011B, 0x011B, 0x011B, 0x011D, 0x011F, 0x0125,
                                              0x0125, 0x0125, 0x0125, 0x0129};
    static constexpr std::uint32_t kSize[] = {0,  24, 16, 88, 24, 24, 192, 24,
                                              24, 32, 32, 48, 48, 48, 48,  80};
    if (q.infoType < 1 || q.infoType > 15 || v < kFrom[q.infoType])
        return q.setCount(0), kNoType;
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    const ModelImage& img = q.image;
    if (q.infoType == 1 || q.infoType == 3) {
        return answerElements(q, head, n, kSize[q.infoType], true, KeyMatch::SignExtended,
                              [](const Query& q, Walker& w, Rec* r) {
                                  OutputUnit u;
                                  if (!walkOutputUnit(w, q.version(), u))
                                      return false;
                                  if (!r)
                                      return true;
                                  const ModelImage& img = q.image;
                                  auto s = [&](std::uint32_t off) {
                                      return slotAt(img, u.start + off);
                                  };
                                  auto ids = [&](const std::vector<std::uint64_t>& list,
                                                 std::uint32_t countOff, std::uint32_t idsOff) {
                                      std::uint32_t kept = list.size() < 4 ? list.size() : 4;
                                      r->u16(countOff, kept);
                                      for (std::uint32_t i = 0; i < kept; ++i)
                                          r->u16(idsOff + 2 * i, slotAt(img, list[i]));
                                  };
                                  std::vector<std::uint64_t> binStarts;
                                  for (auto& b : u.bins)
                                      binStarts.push_back(b.start);
                                  r->u16(0, s(0)), r->u16(2, s(4));
                                  if (q.infoType == 1) {
                                      r->u32(4, s(24)), r->u32(8, s(28));
                                      ids(binStarts, 12, 14);
                                  } else {
                                      textAt(img, *r, 8, 16, u.start + 8, 16);
                                      r->u32(40, s(24)), r->u32(44, s(28));
                                      r->u16(48, u.punchSlot), r->u16(50, u.stapleSlot);
                                      r->u16(56, u.binSlot);
                                      ids(u.punches, 52, 64);
                                      ids(u.staples, 54, 72);
                                      ids(binStarts, 58, 80);
                                  }
                                  return true;
                              });
    }
    if (n <= 0)
        return q.setCount(0), kNoType;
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
                r->u16(0, s(0)), r->u16(2, s(4)), r->u32(4, s(24)), r->u32(8, s(32));
                r->u16(12, s(36)), r->u16(14, s(40));
                textAt(img, *r, 16, 32, u.start + 44, 32);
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
                    r->u16(0, unitId), r->u16(2, s(0)), r->u16(4, s(4)), r->u32(8, s(8));
                    if (q.infoType == 4) {
                        r->u32(12, s(52)), r->u32(16, s(56)), r->u32(20, s(60));
                    } else if (q.infoType == 10) {
                        for (std::uint32_t k = 0; k < 5; ++k)
                            r->u32(12 + 4 * k, s(52 + 4 * k));
                    } else {
                        r->u16(12, s(12)), r->u16(14, s(16));
                        if (u.punchSlots * 4 >= 52)
                            textAt(img, *r, 16, 32, e + 20, 32);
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
                    r->u16(0, unitId), r->u16(2, s(0)), r->u16(4, s(4)), r->u32(8, s(8));
                    if (q.infoType == 5) {
                        r->u32(12, s(84)), r->u32(16, s(88));
                    } else {
                        r->u16(12, s(12)), r->u16(14, s(16));
                        if (u.stapleSlots * 4 >= 52)
                            textAt(img, *r, 16, 32, e + 20, 32);
                        if (q.infoType == 15 && u.stapleSlots * 4 >= 84)
                            textAt(img, *r, 48, 32, e + 52, 32);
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
                    r->u16(0, binId), r->u16(2, s(4));
                    r->u32(4, slotAt(img, b.three + 4)), r->u32(8, slotAt(img, b.three + 8));
                } else if (q.infoType == 6) {
                    std::uint32_t v52 = b.leadSlots == 4 ? 0 : s(52);
                    std::uint32_t v68 = b.leadSlots == 4 ? 0 : s(68);
                    trayRecord3(img, *r, binId, s(4), s(8), b.three, v52, v68, b.arr1, b.arr2);
                    r->u32(0, 0);
                    r->u16(0, unitId);
                } else if (q.infoType == 9) {
                    r->u16(0, unitId), r->u16(2, binId), r->u16(4, s(52)), r->u16(6, s(68));
                    r->u32(8, s(56)), r->u32(12, s(60)), r->u32(16, s(64));
                    r->u32(20, s(72)), r->u32(24, s(76)), r->u32(28, s(80));
                } else {
                    r->u16(0, unitId), r->u16(4, binId), r->u16(6, s(4)), r->u32(8, s(8));
                    r->u16(12, s(12)), r->u16(14, s(16));
                    if (b.leadSlots == 21)
                        textAt(img, *r, 16, 32, b.start + 20, 32);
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

// A tray value by its 0x0125 offset; older trays keep the eight values at el+12 to el+40.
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
        return q.setCount(0), kNoType;
    Walker head = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    std::uint32_t def = head.u32();
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoType;
    if (q.infoType == 1)
        return answerSingle(q, 2, true, [&](Rec& r) {
            r.u16(0, def);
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
                if (Rec* r = recs.next(24, false)) {
                    r->u16(4, id), r->u16(6, a.peek(0));
                    r->u32(8, a.peek(1)), r->u32(12, a.peek(2)), r->u32(16, a.peek(3));
                }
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
                r->u16(0, id), r->u16(2, s(4)), r->u32(4, s(8));
                if (q.version() >= 0x011B) {
                    r->u32(8, slotAt(img, t.three + 4));
                    r->u32(12, slotAt(img, t.three + 8));
                } else {
                    r->u32(8, slotAt(img, t.start + 12));
                    r->u32(12, slotAt(img, t.start + 16));
                }
                break;
            case 3: {
                std::uint32_t v52 = t.leadSlots == 21 ? s(52) : t.leadSlots == 11 ? s(12) : 0;
                std::uint32_t v68 = t.leadSlots == 21 ? s(68) : t.leadSlots == 11 ? s(28) : 0;
                trayRecord3(img, *r, id, s(4), s(8), t.three, v52, v68, t.arrA, t.arrB);
                break;
            }
            case 6:
                r->u16(2, id), r->u16(4, s(52)), r->u16(6, s(68));
                r->u32(8, s(56)), r->u32(12, s(60)), r->u32(16, s(64));
                r->u32(20, s(72)), r->u32(24, s(76)), r->u32(28, s(80));
                break;
            case 7:
                r->u16(4, id), r->u16(6, s(4)), r->u32(8, s(8));
                r->u16(12, s(12)), r->u16(14, s(16));
                textAt(img, *r, 16, 32, t.start + 20, 32);
                break;
            case 8:
                r->u16(0, id), r->u16(2, s(4)), r->u32(4, s(8));
                textAt(img, *r, 8, 32, t.shortName, 16);
                break;
            }
            return true;
        });
}

// ---------------------------------------------------------------------------------------
// Item 37: installable options, composed from the items of the option kinds.

// Asks another item of the same model into a buffer of its own (two-call protocol).
bool askItem(const Query& q, int item, int infoType, std::vector<std::uint8_t>& buf, DWORD& count) {
    DWORD size = 0;
    count = 0;
    if (getPrinterInfo(q.image.base(), item, 0, infoType, nullptr, &size, &count) != 0 || size == 0)
        return false;
    buf.assign(size, 0);
    return getPrinterInfo(q.image.base(), item, 0, infoType, buf.data(), &size, &count) == 0 &&
           count > 0;
}

std::uint16_t get16(const std::vector<std::uint8_t>& b, size_t off) {
    std::uint16_t v = 0;
    if (off + 2 <= b.size())
        std::memcpy(&v, b.data() + off, 2);
    return v;
}
std::uint32_t get32(const std::vector<std::uint8_t>& b, size_t off) {
    std::uint32_t v = 0;
    if (off + 4 <= b.size())
        std::memcpy(&v, b.data() + off, 4);
    return v;
}

void optionRecords(const Query& q, std::uint32_t kind, SubRecords& recs) {
    auto emit = [&](std::uint32_t id, std::uint32_t amount, std::uint32_t state) {
        if (Rec* r = recs.next(16, true))
            r->u16(0, kind), r->u16(2, id), r->u16(4, amount), r->u32(8, state);
    };
    std::vector<std::uint8_t> buf;
    DWORD count = 0;
    switch (kind) {
    case 25:
        if (askItem(q, 25, 1, buf, count)) {
            std::uint32_t flags = get32(buf, 0);
            emit(25, get16(buf, 20), (flags & 1) | ((flags >> 6) & 1) << 1);
        }
        return;
    case 26: {
        if (!askItem(q, 26, 2, buf, count))
            return;
        std::vector<std::uint8_t> states;
        DWORD stateCount = 0;
        askItem(q, 26, 8, states, stateCount);
        for (DWORD u = 0; u < count; ++u) {
            size_t rec = 32 * size_t(u);
            std::uint16_t unitId = get16(buf, rec), unitKind = get16(buf, rec + 2);
            std::uint16_t trays = get16(buf, rec + 14);
            for (std::uint16_t t = 0; t < trays && t < 4; ++t) {
                std::uint16_t trayId = get16(buf, rec + 24 + 2 * t);
                std::uint32_t state = 0;
                for (DWORD s = 0; s < stateCount; ++s)
                    if (get16(states, 8 * s) == trayId && get16(states, 8 * s + 2) == unitId)
                        state = get32(states, 8 * s + 4);
                emit(trayId, unitKind, state);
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
        for (DWORD i = 0; i < count; ++i)
            emit(get16(buf, recSize * i), get16(buf, recSize * i + 2), get32(buf, recSize * i + 8));
        return;
    }
    default:
        return;
    }
}

DWORD item37(const Query& q) {
    if (q.infoType != 1 && q.infoType != 2)
        return q.setCount(0), kNoType;
    Walker w = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(w.u32());
    if (w.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoType;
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
                    r->u16(0, kind);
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
