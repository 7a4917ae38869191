#include "scan/acquirelib/err_msg.h"

#include "platform/mfc/app.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/wnd.h"

#include <array>
#include <vector>

namespace {

constexpr std::int32_t kQuestion = 0x20, kInformation = 0x40;
constexpr std::int32_t kOk = 0, kOkCancel = 1, kYesNo = 4, kRetryCancel = 5;
constexpr std::int32_t kSecondDefault = 0x100;

ERRMSG_ENTRY errEntry(std::int32_t id, std::int32_t code, std::int32_t icon = kInformation,
                      std::int32_t buttons = kOk, std::int32_t def = 0) {
    return ERRMSG_ENTRY{id, code, 0, icon, buttons, def, 0, 0};
}

std::vector<ERRMSG_ENTRY> userEntries() {
    std::vector<ERRMSG_ENTRY> v{errEntry(2000, 1, kQuestion, kYesNo)};
    for (int code = 2001; code <= 2017; ++code) {
        std::int32_t icon = kQuestion, buttons = kYesNo;
        if (code == 2001)
            icon = kInformation;
        else if (code == 2004 || code == 2005)
            buttons = kOkCancel;
        else if (code == 2008)
            buttons = kOk;
        v.push_back(errEntry(code, code, icon, buttons));
    }
    v.push_back(errEntry(2018, 0));
    return v;
}

std::vector<ERRMSG_ENTRY> imageOperationEntries() {
    std::vector<int> codes{2, 1023, 1029, 1054, 1055, 1060};
    for (int code = 2002; code <= 2022; ++code)
        codes.push_back(code);
    codes.push_back(0);
    std::vector<ERRMSG_ENTRY> v;
    std::int32_t id = 2082;
    for (int code : codes)
        v.push_back(errEntry(id++, code));
    return v;
}

std::vector<ERRMSG_ENTRY> imageFileEntries() {
    return {errEntry(2020, 1001),  errEntry(2021, 1009), errEntry(2022, 1013), errEntry(2023, 1014),
            errEntry(2024, 2001),  errEntry(2025, 2002), errEntry(2026, 2003), errEntry(2027, 2004),
            errEntry(2028, 2005),  errEntry(2029, 2006), errEntry(2030, 2007), errEntry(2031, 2008),
            errEntry(22011, 2009), errEntry(2032, 3001), errEntry(2019, 0)};
}

std::vector<ERRMSG_ENTRY> scanEntries() {
    const int codes[] = {1,    2,    1001, 1002, 1007, 1008, 1003, 1004, 1005,
                         1006, 2001, 2002, 2003, 2004, 2005, 2008, 2009, 2006,
                         2007, 2010, 2011, 2500, 8001, 8004, 7001, 7002};
    std::vector<ERRMSG_ENTRY> v;
    std::int32_t id = 20000;
    for (int code : codes) {
        if (id <= 20001)
            v.push_back(errEntry(id, code, kInformation, kYesNo, kSecondDefault));
        else if ((id >= 20012 && id <= 20015) || (id >= 20017 && id <= 20020))
            v.push_back(errEntry(id, code, kInformation, kRetryCancel));
        else
            v.push_back(errEntry(id, code));
        ++id;
    }
    v.push_back(errEntry(2019, 0));
    return v;
}

std::vector<ERRMSG_ENTRY> unknownKindEntries() {
    std::vector<ERRMSG_ENTRY> v;
    for (int code = 2001; code <= 2016; ++code)
        v.push_back(errEntry(2065 + code - 2001, code));
    v.push_back(errEntry(2081, 0));
    return v;
}

struct ErrMsgTable {
    std::vector<ERRMSG_ENTRY> c1 = userEntries(), c2 = imageOperationEntries(),
                              c4 = imageFileEntries(), c5 = scanEntries(),
                              c9 = unknownKindEntries(), other{errEntry(2019, 0)};
    std::array<ERRMSG_CATEGORY, 6> categories{{
        {1, c1.data(), std::int32_t(c1.size()), "user operations"},
        {2, c2.data(), std::int32_t(c2.size()), "image operations"},
        {4, c4.data(), std::int32_t(c4.size()), "image files"},
        {5, c5.data(), std::int32_t(c5.size()), "scanning"},
        {9, c9.data(), std::int32_t(c9.size()), "other errors"},
        {0, other.data(), std::int32_t(other.size()), "any other category"},
    }};
};

const ErrMsgTable& errMsgTable() {
    static const ErrMsgTable table;
    return table;
}

} // namespace

ERRMSG_FOUND FindErrMsgEntry(int category, int code, int subcode) {
    const auto& all = errMsgTable().categories;
    const ERRMSG_CATEGORY* chosen = &all[5];
    for (std::size_t i = 0; i < 5; ++i)
        if (all[i].nCategory == category) {
            chosen = &all[i];
            break;
        }
    for (int i = 0; i < chosen->nCount; ++i)
        if (chosen->pEntries[i].nCode == code && chosen->pEntries[i].nSubCode == subcode)
            return {chosen, i};
    return {chosen, chosen->nCount - 1};
}

CString GetErrMsgString(int category, int code, int subcode) {
    CString text;
    text.LoadString(UINT(FindErrMsgEntry(category, code, subcode).entry().nStringId));
    return text;
}

int ShowErrMsgBox(LPCSTR text, const ERRMSG_ENTRY& entry, CWnd* owner) {
    if (owner != nullptr && owner->GetSafeHwnd() != nullptr)
        return owner->MessageBox(text, AfxGetAppName(), MB_OK);
    return AfxMessageBox(text, UINT(entry.nIcon | entry.nButtons | entry.nDefButton));
}

int ShowErrMsg(int category, int code, int subcode, CWnd* owner) {
    return ShowErrMsgBox(GetErrMsgString(category, code, subcode),
                         FindErrMsgEntry(category, code, subcode).entry(), owner);
}

int ShowErrMsgText(LPCSTR text, int category, int code, int subcode, CWnd* owner) {
    return ShowErrMsgBox(text, FindErrMsgEntry(category, code, subcode).entry(), owner);
}
