// Field readers shared by the paper path items: slots, texts and counted arrays
// of the model image copied into answer records.
#pragma once

#include "driver/devmode/answer_records.h"
#include "driver/devmode/query.h"
#include "driver/include/drvdata.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace orvia::devmode::paper {

inline constexpr DWORD kNoPaperType = ERROR_NOT_SUPPORTED;

inline std::uint32_t slotAt(const ModelImage& image, std::uint64_t pos) {
    Walker w(image, pos);
    return w.u32();
}

// A text field at `pos` of `width` bytes copied into a record's field of
// `fieldWidth` bytes, when it lies in the file.
inline void textAt(const ModelImage& image, char* field, std::uint32_t fieldWidth,
                   std::uint64_t pos, std::uint32_t width) {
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
inline void exclusions(const ModelImage& img, std::uint32_t id, std::uint64_t arrC, Rec& r) {
    r.fill<MDEXCLUSIONS>([&](MDEXCLUSIONS& x) {
        x.wId = WORD(id);
        if (arrC)
            arrayAt(img, arrC, x.wCount, x.wCodes);
    });
}

// The grouping record: two words, the slot after array A and the three final
// values.
inline void grouping(const ModelImage& img, std::uint32_t id, std::uint32_t value2,
                     std::uint32_t afterA, std::uint64_t three, Rec& r) {
    r.fill<MDGROUPING>([&](MDGROUPING& g) {
        g.wId = WORD(id), g.wValue2 = WORD(value2), g.wValue4 = WORD(afterA);
        if (three)
            for (std::uint32_t i = 0; i < 3; ++i)
                g.dwFinal[i] = slotAt(img, three + 4 * i);
    });
}

} // namespace orvia::devmode::paper
