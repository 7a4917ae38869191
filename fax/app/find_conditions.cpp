/*
 * Turns what is entered in the find dialog into conditions for the log search. CheckTimeRange and
 * ParseFindDate check the typed clock fields and dates and return them as range texts;
 * BuildFindRequest takes such texts from the rows and gives each condition an operator, a value
 * and, where there is one, an upper value. Refusals come back as result codes, or as a text id
 * with the control to focus, so no message is shown here. No state is kept between calls.
 */
#include "fax/app/find_conditions.h"

#include "platform/db/ole_date.h"

#include <cctype>
#include <optional>

namespace orvia::faxapp {
namespace {

constexpr unsigned kTypeCondition = 12303, kHourRange = 12307, kMinuteRange = 12308;

// A field of at most a few digits; nothing for anything else.
std::optional<int> FindSmallNumber(const std::string& text) {
    // Four digits at most keep the value at 9999 or less, so the sum below cannot overflow.
    // Leading zeros pass: "007" gives 7.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// One end of a time range: 0, or the refusal with the focus offset (0 hour, 1 minute).
unsigned FindCheckTimeEnd(const std::string& hour, const std::string& minute, int* focus) {
    if (!hour.empty()) {
        const auto h = FindSmallNumber(hour);
        if (!h || *h > 23) {
            *focus = 0;
            return kHourRange;
        }
        if (!minute.empty()) {
            const auto m = FindSmallNumber(minute);
            if (!m || *m >= 60) {
                *focus = 1;
                return kMinuteRange;
            }
        }
    } else if (!minute.empty()) {
        *focus = 0;
        // A minute without its hour is refused at the hour field: "" and "30" give kHourRange with
        // focus 0.
        return kHourRange;
    }
    return 0;
}

} // namespace

FindRequest BuildFindRequest(int resultFolder, const std::vector<FindColumn>& columns,
                             const std::array<FindRow, 3>& rows) {
    FindRequest request;
    request.folder = resultFolder;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FindRow& row = rows[i];
        if (row.column < 0 || row.column >= int(columns.size()))
            break;
        const FindColumn& column = columns[std::size_t(row.column)];
        FindCondition c;
        c.op = "=";
        switch (column.kind) {
        case 0:
            c.value = row.text;
            c.op = "*";
            break;
        case 1:
            // This choice stands for a range, so 9001 goes in as the value and 9999 as the upper
            // value, with the operator left at "=".
            if (row.code == kAnyOtherResult) {
                c.value = "9001";
                c.upper = "9999";
            } else {
                c.value = std::to_string(row.code);
            }
            break;
        case 3:
        case 4: {
            const std::string& from = column.kind == 3 ? row.dateFrom : row.timeFrom;
            const std::string& to = column.kind == 3 ? row.dateTo : row.timeTo;
            // With only the end given, the end becomes the value under "<="; with neither, the
            // value stays empty and ends the list below.
            if (!from.empty()) {
                c.op = ">=";
                c.value = from;
                c.upper = to;
            } else {
                c.op = "<=";
                c.value = to;
            }
            break;
        }
        case 5:
            // The lower count is a text even at 0, so a number row never ends the list; an upper
            // count of 0 or less leaves that end open.
            c.value = std::to_string(row.countFrom);
            if (row.countTo > 0)
                c.upper = std::to_string(row.countTo);
            break;
        default:
            break;
        }
        if (c.value.empty())
            break; // restricts nothing, and nothing follows it
        c.column = column.dbName;
        request.conditions[i] = c;
    }
    return request;
}

std::vector<int> OfferedColumns(int row, const std::array<int, 3>& chosen, int columnCount) {
    std::vector<int> offered;
    for (int i = 0; i < columnCount; ++i) {
        bool taken = false;
        // The row's own choice stays on offer: with chosen {0, 2, -1} and four columns, row 0 gets
        // 0, 1 and 3.
        for (int other = 0; other < 3; ++other)
            taken |= other != row && chosen[std::size_t(other)] == i;
        if (!taken)
            offered.push_back(i);
    }
    return offered;
}

ParsedDate ParseFindDate(const std::string& typed, const DATEORDER& order, bool endOfDay) {
    std::vector<int> runs;
    for (std::size_t i = 0; i < typed.size();) {
        if (!std::isdigit(static_cast<unsigned char>(typed[i]))) {
            ++i;
            continue;
        }
        long v = 0;
        for (; i < typed.size() && std::isdigit(static_cast<unsigned char>(typed[i])); ++i)
            v = std::min(v * 10 + (typed[i] - '0'), 100000L); // long runs stay bounded
        runs.push_back(int(v));
    }
    const int fields = (order.year >= 0) + (order.month >= 0) + (order.day >= 0);
    if (runs.empty() || int(runs.size()) != fields || order.year < 0 || order.month < 0 ||
        order.day < 0 || order.year >= fields || order.month >= fields || order.day >= fields)
        return {2, {}};
    int year = runs[std::size_t(order.year)];
    if (year < 100) // two digits: 1930 to 2029
        year += year < 30 ? 2000 : 1900;
    COleDateTime date;
    // The end of a range runs to 23:59:59 so that its whole day is included. A day the calendar
    // lacks, such as 30 February, gives result 1.
    if (date.SetDateTime(year, runs[std::size_t(order.month)], runs[std::size_t(order.day)],
                         endOfDay ? 23 : 0, endOfDay ? 59 : 0, endOfDay ? 59 : 0) != 0)
        return {1, {}};
    return {0, date.Format("%Y/%m/%d %H:%M:%S")};
}

TimeRange CheckTimeRange(const std::string& hourFrom, const std::string& minuteFrom,
                         const std::string& hourTo, const std::string& minuteTo) {
    TimeRange r;
    if (hourFrom.empty() && minuteFrom.empty() && hourTo.empty() && minuteTo.empty()) {
        r.refusal = kTypeCondition;
        r.focus = 0;
        return r;
    }
    int focus = -1;
    if ((r.refusal = FindCheckTimeEnd(hourFrom, minuteFrom, &focus)) != 0) {
        r.focus = focus;
        return r;
    }
    if ((r.refusal = FindCheckTimeEnd(hourTo, minuteTo, &focus)) != 0) {
        // The end's two controls follow the start's, so a bad end minute gives 2 + 1 = 3.
        r.focus = 2 + focus;
        return r;
    }
    // A missing minute widens the range to the whole hour: "9" to "9" gives 9:00:00 to 9:59:59. An
    // empty hour has an empty minute too, since the checks above refuse the other case.
    if (!hourFrom.empty())
        r.from = hourFrom + ":" + (minuteFrom.empty() ? "00" : minuteFrom) + ":00";
    if (!hourTo.empty())
        r.to = hourTo + ":" + (minuteTo.empty() ? "59" : minuteTo) + ":59";
    return r;
}

} // namespace orvia::faxapp
