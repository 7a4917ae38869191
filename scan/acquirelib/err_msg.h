// The scan library's message table and its boxes: a category and a code name a string id of
// the host's resources and the box's type. Unknown codes take their category's last entry,
// unknown categories the catch-all.
#pragma once

#include "platform/mfc/cstring.h"

#include <cstddef>
#include <cstdint>

class CWnd;

struct ERRMSG_ENTRY {
    std::int32_t nStringId;
    std::int32_t nCode;
    std::int32_t nSubCode;
    std::int32_t nIcon;
    std::int32_t nButtons;
    std::int32_t nDefButton;
    std::int32_t nNumber;
    std::int32_t nFlag;
};
static_assert(sizeof(ERRMSG_ENTRY) == 32 && offsetof(ERRMSG_ENTRY, nIcon) == 12 &&
              offsetof(ERRMSG_ENTRY, nDefButton) == 20);

struct ERRMSG_CATEGORY {
    std::int32_t nCategory;
    const ERRMSG_ENTRY* pEntries;
    std::int32_t nCount;
    const char* pszDescription;
};

// The category searched (its entries) and the index of the entry found in it.
struct ERRMSG_FOUND {
    const ERRMSG_CATEGORY* pCategory;
    int nIndex;
    const ERRMSG_ENTRY& entry() const { return pCategory->pEntries[nIndex]; }
};

ERRMSG_FOUND FindErrMsgEntry(int category, int code, int subcode);
CString GetErrMsgString(int category, int code, int subcode);
// The box of an entry; the button pressed.
int ShowErrMsg(int category, int code, int subcode, CWnd* owner);
int ShowErrMsgText(LPCSTR text, int category, int code, int subcode, CWnd* owner);
// With an owner: its box with only OK and the program's name as caption. Without one: the
// entry's icon, buttons and default button.
int ShowErrMsgBox(LPCSTR text, const ERRMSG_ENTRY& entry, CWnd* owner);
