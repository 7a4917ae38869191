// The find dialog's input rules and the request the find command builds from its rows.
#include "fax/app/find_conditions.h"

#include <gtest/gtest.h>

namespace orvia::faxapp {
namespace {

// The rows below name columns by their position here, so inserting or moving one changes the
// cases. Conditions carry the second string, which is why "Transmssion Time" appears in the
// expected text exactly as spelled here. The number is the column's kind, which decides which
// fields of a row are read.
const std::vector<FindColumn> kSentColumns = {
    {"Name", "Name", 0},
    {"Date", "Date", 3},
    {"Recipient Telephone Number", "Recipient Telephone Number", 0},
    {"Subject", "Subject", 0},
    {"Transmission Time", "Transmssion Time", 4},
    {"Page number", "Page number", 5},
    {"Communication Result", "Communication Result", 1},
};

// Conditions with an empty column are unused places and are left out. A range shows its upper end
// after two dots, so pages 2 to 5 read "[Page number = 2..5]".
std::string Describe(const FindRequest& r) {
    std::string out;
    for (const FindCondition& c : r.conditions)
        if (!c.column.empty())
            out += "[" + c.column + " " + c.op + " " + c.value +
                   (c.upper.empty() ? "" : ".." + c.upper) + "]";
    return out;
}

TEST(FindRequestTest, RowsBecomeConditionsByTheirColumnsKind) {
    FindRow name;
    name.column = 0;
    name.text = "Ann";
    FindRow dateTo;
    dateTo.column = 1;
    dateTo.dateTo = "2026/12/31 23:59:59";
    // Copied from the row with the to-date, so adding a from-date gives both ends.
    FindRow dateRange = dateTo;
    dateRange.dateFrom = "2026/12/01 00:00:00";
    FindRow openDate;
    // A date column is chosen but neither end is given; the last case uses this row to end the
    // list early.
    openDate.column = 1;
    FindRow other;
    other.column = 6;
    other.code = kAnyOtherResult;
    FindRow result0;
    result0.column = 6;
    // Result 0 is a real code to search for and must not be taken for "nothing chosen".
    result0.code = 0;
    FindRow pages;
    pages.column = 5;
    pages.countFrom = 2;
    FindRow pageRange = pages;
    pageRange.countTo = 5;
    FindRow time;
    time.column = 4;
    time.timeFrom = "9:5:00";
    struct Case {
        const char* name;
        std::array<FindRow, 3> rows;
        const char* expected;
    };
    // The list ends at the first row that gives no condition, and later rows are ignored. A first
    // row without a column therefore gives an empty request although "Ann" stands in the second,
    // and an open date in the second row drops the result in the third.
    const Case cases[] = {
        {"no column in the first row", {FindRow{}, name, FindRow{}}, ""},
        {"text contains", {name, FindRow{}, FindRow{}}, "[Name * Ann]"},
        {"only a to-date", {dateTo, FindRow{}, FindRow{}}, "[Date <= 2026/12/31 23:59:59]"},
        {"date range",
         {dateRange, FindRow{}, FindRow{}},
         "[Date >= 2026/12/01 00:00:00..2026/12/31 23:59:59]"},
        {"other results", {other, FindRow{}, FindRow{}}, "[Communication Result = 9001..9999]"},
        {"one result", {result0, name, FindRow{}}, "[Communication Result = 0][Name * Ann]"},
        {"pages exactly 2", {pages, FindRow{}, FindRow{}}, "[Page number = 2]"},
        {"pages 2 to 5", {pageRange, FindRow{}, FindRow{}}, "[Page number = 2..5]"},
        {"time from", {time, FindRow{}, FindRow{}}, "[Transmssion Time >= 9:5:00]"},
        {"a date open at both ends ends the list", {name, openDate, result0}, "[Name * Ann]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FindRequest r = BuildFindRequest(kFolderFoundSent, kSentColumns, c.rows);
        EXPECT_EQ(r.folder, kFolderFoundSent);
        EXPECT_EQ(Describe(r), c.expected);
    }
}

TEST(FindRequestTest, ARowNeverOffersAColumnAnotherRowChose) {
    // The arguments are the asking row, the column chosen in each row (-1 for none) and the number
    // of columns. Row 1 loses columns 0 and 2 to the other rows; row 0, in the next check, is
    // still offered its own column 0.
    EXPECT_EQ(OfferedColumns(1, {0, -1, 2}, 4), (std::vector<int>{1, 3}));
    EXPECT_EQ(OfferedColumns(0, {0, -1, 2}, 4), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(OfferedColumns(2, {-1, -1, -1}, 3), (std::vector<int>{0, 1, 2}));
}

TEST(FindDialogRules, TypedDatesInTheLocalesOrder) {
    // The numbers are the positions of year, month and day in the typed text: with {2, 0, 1} the
    // year comes third, so "2/3/2006" is 3 February.
    const DATEORDER ymd{0, 1, 2}, mdy{2, 0, 1};
    struct Case {
        const char* typed;
        DATEORDER order;
        bool endOfDay;
        int result;
        const char* text;
    };
    // Result 1 means three numbers that make no date, such as 30 February or a year too large for
    // an integer; result 2 means the text is not three numbers at all. Two-digit years are
    // expected in both centuries: 99 is 1999 and 05 is 2005.
    const Case cases[] = {
        {"2006/2/3", ymd, false, 0, "2006/02/03 00:00:00"},
        {"2/3/2006", mdy, true, 0, "2006/02/03 23:59:59"},
        {"12-31-99", mdy, false, 0, "1999/12/31 00:00:00"},
        {"1.1.05", mdy, false, 0, "2005/01/01 00:00:00"},
        {"2006/2/30", ymd, false, 1, ""},
        {"2006/13/1", ymd, false, 1, ""},
        {"2006/02", ymd, false, 2, ""},
        {"2006/1/2/3", ymd, false, 2, ""},
        {"today", ymd, false, 2, ""},
        {"99999999999999999999/1/1", ymd, false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const ParsedDate d = ParseFindDate(c.typed, c.order, c.endOfDay);
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(d.text, c.text);
    }
    // An order with an unknown position (-1) is refused even for a date that would otherwise be
    // read.
    EXPECT_EQ(ParseFindDate("2006/1/1", DATEORDER{0, 1, -1}, false).result, 2);
}

TEST(FindDialogRules, TimeRanges) {
    struct Case {
        const char *hf, *mf, *ht, *mt;
        unsigned refusal;
        int focus;
        const char *from, *to;
    };
    // Focus counts the four fields from 0 and is -1 when nothing is refused. A missing minute
    // widens the range: it becomes 00 at the start and 59 at the end, and the end runs to second
    // 59. Minutes without their hour are refused at the hour field (12307), a bad minute at its
    // own field (12308), and four empty fields with 12303.
    const Case cases[] = {
        {"9", "5", "17", "", 0, -1, "9:5:00", "17:59:59"},
        {"", "", "8", "30", 0, -1, "", "8:30:59"},
        {"0", "", "", "", 0, -1, "0:00:00", ""},
        {"", "", "", "", 12303, 0, "", ""},
        {"", "5", "", "", 12307, 0, "", ""},
        {"24", "", "", "", 12307, 0, "", ""},
        {"9", "60", "", "", 12308, 1, "", ""},
        {"9", "", "", "7", 12307, 2, "", ""},
        {"9", "", "23", "99", 12308, 3, "", ""},
        {"x", "", "", "", 12307, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hf) + "|" + c.mf + "|" + c.ht + "|" + c.mt);
        const TimeRange r = CheckTimeRange(c.hf, c.mf, c.ht, c.mt);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_EQ(r.focus, c.focus);
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.to, c.to);
    }
}

} // namespace
} // namespace orvia::faxapp
