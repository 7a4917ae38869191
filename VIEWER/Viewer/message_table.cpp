// The Viewer's own message table and its lookup.
#include "VIEWER/Viewer/message_table.h"

#include <array>
#include <vector>

namespace {

constexpr std::uint32_t kQuestion = 0x20, kInformation = 0x40;
constexpr std::uint32_t kOk = 0, kOkCancel = 1, kYesNo = 4, kRetryCancel = 5;
constexpr std::uint32_t kSecondDefault = 0x100;

MSGENTRY entry(std::uint32_t id, int code, std::uint32_t icon = kInformation,
               std::uint32_t buttons = kOk, std::uint32_t def = 0) {
    return MSGENTRY{id, code, 0, icon, buttons, def, {0, 0}};
}

std::vector<MSGENTRY> questions() {
    std::vector<MSGENTRY> v{entry(2000, 1, kQuestion, kYesNo)};
    for (int code = 2001; code <= 2017; ++code) {
        std::uint32_t icon = kQuestion, buttons = kYesNo;
        if (code == 2001)
            icon = kInformation;
        else if (code == 2004 || code == 2005)
            buttons = kOkCancel;
        else if (code == 2008)
            buttons = kOk;
        v.push_back(entry(std::uint32_t(code), code, icon, buttons));
    }
    v.push_back(entry(2018, 0));
    return v;
}

std::vector<MSGENTRY> viewerErrors() {
    std::vector<int> codes{2, 1023, 1029, 1054, 1055, 1060};
    for (int code = 2002; code <= 2022; ++code)
        codes.push_back(code);
    codes.push_back(0);
    std::vector<MSGENTRY> v;
    std::uint32_t id = 2082;
    for (int code : codes)
        v.push_back(entry(id++, code));
    return v;
}

std::vector<MSGENTRY> imageErrors() {
    return {entry(2020, 1001),  entry(2021, 1009), entry(2022, 1013), entry(2023, 1014),
            entry(2024, 2001),  entry(2025, 2002), entry(2026, 2003), entry(2027, 2004),
            entry(2028, 2005),  entry(2029, 2006), entry(2030, 2007), entry(2031, 2008),
            entry(22011, 2009), entry(2032, 3001), entry(2019, 0)};
}

std::vector<MSGENTRY> scanErrors() {
    const int codes[] = {1,    2,    1001, 1002, 1007, 1008, 1003, 1004, 1005,
                         1006, 2001, 2002, 2003, 2004, 2005, 2008, 2009, 2006,
                         2007, 2010, 2011, 2500, 8001, 8004, 7001, 7002};
    std::vector<MSGENTRY> v;
    std::uint32_t id = 20000;
    for (int code : codes) {
        if (code == 1 || code == 2)
            v.push_back(entry(id++, code, kInformation, kYesNo, kSecondDefault));
        else if ((code >= 2003 && code <= 2008) || code == 2010 || code == 2011)
            v.push_back(entry(id++, code, kInformation, kRetryCancel));
        else
            v.push_back(entry(id++, code));
    }
    v.push_back(entry(2019, 0));
    return v;
}

std::vector<MSGENTRY> fileErrors() {
    std::vector<MSGENTRY> v;
    for (int code = 2001; code <= 2016; ++code)
        v.push_back(entry(std::uint32_t(2065 + code - 2001), code));
    v.push_back(entry(2081, 0));
    return v;
}

struct Table {
    std::vector<MSGENTRY> c1 = questions(), c2 = viewerErrors(), c4 = imageErrors(),
                          c5 = scanErrors(), c9 = fileErrors(), c0{entry(2019, 0)};
    std::array<MSGCATEGORY, 6> categories{{
        {1, c1.data(), int(c1.size())},
        {2, c2.data(), int(c2.size())},
        {4, c4.data(), int(c4.size())},
        {5, c5.data(), int(c5.size())},
        {9, c9.data(), int(c9.size())},
        {0, c0.data(), int(c0.size())},
    }};
};

} // namespace

const MSGENTRY* FindMessageEntry(std::span<const MSGCATEGORY> table, int category, int code,
                                 int subcode) {
    if (table.size() < 6)
        return nullptr;
    const MSGCATEGORY* chosen = &table[5];
    for (std::size_t i = 0; i < 5; ++i) {
        if (table[i].nCategory == category) {
            chosen = &table[i];
            break;
        }
    }
    if (chosen->nCount <= 0 || chosen->pEntries == nullptr)
        return nullptr;
    for (int i = 0; i < chosen->nCount; ++i) {
        const MSGENTRY& e = chosen->pEntries[i];
        if (e.nCode == code && e.nSubCode == subcode)
            return &e;
    }
    return &chosen->pEntries[chosen->nCount - 1];
}

namespace orvia::viewer {

std::span<const MSGCATEGORY> ViewerMessageTable() {
    static const Table* table = new Table;
    return table->categories;
}

} // namespace orvia::viewer
