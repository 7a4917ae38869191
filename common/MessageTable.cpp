// The rows of the shared message table.
#include "common/MessageTable.h"

#include <array>
#include <vector>

namespace orvia::common {
namespace {

MessageRow row(std::int32_t id, std::int32_t code, std::int32_t icon = kMessageInformation,
               std::int32_t buttons = kMessageOk, std::int32_t defaultButton = 0) {
    return MessageRow{id, code, icon, buttons, defaultButton};
}

std::vector<MessageRow> questions() {
    std::vector<MessageRow> v{row(2000, 1, kMessageQuestion, kMessageYesNo)};
    // Here the string id equals the code: 2004 gives string 2004 with OK and Cancel, 2009 gives
    // string 2009 with Yes and No.
    for (int code = 2001; code <= 2017; ++code) {
        std::int32_t icon = kMessageQuestion, buttons = kMessageYesNo;
        if (code == 2001)
            icon = kMessageInformation;
        else if (code == 2004 || code == 2005)
            buttons = kMessageOkCancel;
        else if (code == 2008)
            buttons = kMessageOk;
        v.push_back(row(code, code, icon, buttons));
    }
    // The closing code 0 row must stay last: LookUpMessage falls back to a category's last entry,
    // so an unlisted code such as 2050 shows string 2018.
    v.push_back(row(2018, 0));
    return v;
}

std::vector<MessageRow> imageOperations() {
    std::vector<int> codes{2, 1023, 1029, 1054, 1055, 1060};
    for (int code = 2002; code <= 2022; ++code)
        codes.push_back(code);
    codes.push_back(0);
    std::vector<MessageRow> v;
    // Ids are handed out by position: code 2 gets 2082, 1060 gets 2087, 2002 gets 2088, 2022 gets
    // 2108 and the closing 0 gets 2109. A code inserted in the middle shifts the string of each
    // later one.
    std::int32_t id = 2082;
    for (int code : codes)
        v.push_back(row(id++, code));
    return v;
}

std::vector<MessageRow> imageFiles() {
    return {row(2020, 1001), row(2021, 1009), row(2022, 1013),  row(2023, 1014), row(2024, 2001),
            row(2025, 2002), row(2026, 2003), row(2027, 2004),  row(2028, 2005), row(2029, 2006),
            row(2030, 2007), row(2031, 2008), row(22011, 2009), row(2032, 3001), row(2019, 0)};
}

std::vector<MessageRow> scanning() {
    // The order sets the string ids, counted up from 20000, and is not numeric: 1007 gets 20004
    // while 1003 gets 20006.
    const int codes[] = {1,    2,    1001, 1002, 1007, 1008, 1003, 1004, 1005,
                         1006, 2001, 2002, 2003, 2004, 2005, 2008, 2009, 2006,
                         2007, 2010, 2011, 2500, 8001, 8004, 7001, 7002};
    std::vector<MessageRow> v;
    std::int32_t id = 20000;
    for (int code : codes) {
        if (code == 1 || code == 2)
            v.push_back(row(id++, code, kMessageInformation, kMessageYesNo, kMessageSecondDefault));
        else if ((code >= 2003 && code <= 2008) || code == 2010 || code == 2011)
            v.push_back(row(id++, code, kMessageInformation, kMessageRetryCancel));
        else
            v.push_back(row(id++, code));
    }
    v.push_back(row(2019, 0));
    return v;
}

std::vector<MessageRow> otherErrors() {
    std::vector<MessageRow> v;
    // Code 2001 maps to string 2065 and 2016 to 2080, just below the closing row's 2081.
    for (int code = 2001; code <= 2016; ++code)
        v.push_back(row(2065 + code - 2001, code));
    v.push_back(row(2081, 0));
    return v;
}

struct Rows {
    // The vectors must be declared before categories, whose spans point into them; members are
    // initialised in declaration order.
    std::vector<MessageRow> c1 = questions(), c2 = imageOperations(), c4 = imageFiles(),
                            c5 = scanning(), c9 = otherErrors(), other{row(2019, 0)};
    std::array<MessageCategoryRows, 6> categories{{
        {1, c1, "user operations"},
        {2, c2, "image operations"},
        {4, c4, "image files"},
        {5, c5, "scanning"},
        {9, c9, "other errors"},
        {0, other, "any other category"},
    }};
};

} // namespace

std::span<const MessageCategoryRows> SharedMessageRows() {
    // Built on the first call and never deleted, so the returned spans stay valid until the
    // process ends.
    static const Rows* rows = new Rows;
    return rows->categories;
}

} // namespace orvia::common
