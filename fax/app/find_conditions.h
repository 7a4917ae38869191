// The log search's conditions between the find dialog and the search: the dialog's rules for a
// typed date and a time range, which columns a row may offer, and the search request the find
// command builds from up to three rows.
#pragma once

#include "fax/app/date_texts.h"
#include "fax/app/log_search.h"

#include <array>
#include <string>
#include <vector>

namespace orvia::faxapp {

// A column the dialog offers: its title, the database column's name and its value kind
// (0 text, 1 choice, 2 text with a list, 3 date, 4 time of day, 5 number).
struct FindColumn {
    std::string title;
    std::string dbName;
    int kind{0};
};

// One condition row as the dialog hands it back.
struct FindRow {
    int column{-1}; // index into the columns; -1 none
    std::string text;
    int code{-1};
    std::string dateFrom, dateTo; // "%Y/%m/%d %H:%M:%S" or empty
    std::string timeFrom, timeTo; // "h:m:s" as typed, or empty
    int countFrom{0}, countTo{0};
    // What the dialog shows again at the next search: the typed dates and clock fields, and the
    // choice picked.
    std::string typedFrom, typedTo;
    std::string hourFrom, minuteFrom, hourTo, minuteTo;
    int choiceIndex{-1};
};

// The choice code that stands for every result from 9001 to 9999.
inline constexpr int kAnyOtherResult = 9000;

// The request for the result folder: conditions in row order until a row without a column or
// after a row whose value stayed empty; a condition with an empty value (a date or time row
// left open at both ends) restricts nothing and ends the list.
FindRequest BuildFindRequest(int resultFolder, const std::vector<FindColumn>& columns,
                             const std::array<FindRow, 3>& rows);

// The column indexes row r may offer: those no other row has chosen.
std::vector<int> OfferedColumns(int row, const std::array<int, 3>& chosen, int columnCount);

// A typed date: 0 and the normalised text; 1 no such day; 2 not the locale's form.
struct ParsedDate {
    int result{2};
    std::string text;
};
ParsedDate ParseFindDate(const std::string& typed, const DATEORDER& order, bool endOfDay);

// A time row: 0 and the range texts, or the refusing text id and the control to focus
// (0 hour from, 1 minute from, 2 hour to, 3 minute to).
struct TimeRange {
    unsigned refusal{0};
    int focus{-1};
    std::string from, to;
};
TimeRange CheckTimeRange(const std::string& hourFrom, const std::string& minuteFrom,
                         const std::string& hourTo, const std::string& minuteTo);

} // namespace orvia::faxapp
