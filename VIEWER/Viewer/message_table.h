// The Viewer's message table: a caller names a category and a code, the table gives the text's
// string id and the message box type. Unknown codes give the category's last entry, unknown
// categories the catch-all entry.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <span>

struct MSGENTRY {
    std::uint32_t nStringId;
    std::int32_t nCode;
    std::int32_t nSubCode;
    std::uint32_t nIcon;
    std::uint32_t nButtons;
    std::uint32_t nDefault;
    std::uint32_t adwUnused[2];
};
static_assert(sizeof(MSGENTRY) == 32 && offsetof(MSGENTRY, nIcon) == 12 &&
              offsetof(MSGENTRY, nDefault) == 20);

struct MSGCATEGORY {
    int nCategory;
    const MSGENTRY* pEntries;
    int nCount;
};

// The first of the first five categories with that number (else the sixth); in it the first
// entry with both codes, else its last entry.
const MSGENTRY* FindMessageEntry(std::span<const MSGCATEGORY> table, int category, int code,
                                 int subcode);

inline UINT MessageBoxType(const MSGENTRY& entry) {
    return entry.nIcon | entry.nButtons | entry.nDefault;
}

namespace orvia::viewer {

// Categories 1, 2, 4, 5, 9 and the catch-all.
std::span<const MSGCATEGORY> ViewerMessageTable();

} // namespace orvia::viewer
