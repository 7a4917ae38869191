/*
 * Writes dates and times as text by walking locale pictures run by run. FormatWithPicture measures
 * each run of a picture letter, has Field write that part of the date and copies the rest. The
 * list and compact forms first reshape the pictures, by cutting the seconds or splitting the short
 * date into pieces, and then hand them to it. FormatDateForInput instead builds its own format
 * with numeric fields only. An invalid date gives empty text, which the compact form replaces with
 * a loaded one.
 */
#include "fax/app/date_texts.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace orvia::faxapp {
namespace {

constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
constexpr unsigned kNoDateText = 2833;
constexpr std::size_t kCompactLimit = 25;

char Lower(char c) {
    return char(std::tolower(static_cast<unsigned char>(c)));
}

std::size_t RunLength(const std::string& s, std::size_t at, bool ignoreCase) {
    std::size_t n = 1;
    while (at + n < s.size() &&
           (ignoreCase ? Lower(s[at + n]) == Lower(s[at]) : s[at + n] == s[at]))
        ++n;
    return n;
}

std::string Number(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

// Days since 30 December 1899 were a Saturday.
int DayOfWeek(const COleDateTime& date) {
    // The time of day is dropped first, or the rounding below would push an afternoon to the next
    // day.
    const COleDateTime midnight(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
    const long days = long(midnight.m_dt < 0 ? midnight.m_dt - 0.5 : midnight.m_dt + 0.5);
    // Day 0 is a Saturday, index 6. For 5 March 2024 the day number is 45356, and 45362 % 7 gives
    // 2, Tuesday. The second modulo keeps earlier dates from going negative: day -8 leaves -2,
    // which becomes 5, Friday.
    return int(((days + 6) % 7 + 7) % 7);
}

std::string Field(const COleDateTime& date, char letter, std::size_t n) {
    const int hour = date.GetHour();
    switch (letter) {
    case 'd':
        if (n >= 4)
            return kDayNames[DayOfWeek(date)];
        if (n == 3)
            return std::string(kDayNames[DayOfWeek(date)], 3);
        return Number(date.GetDay(), int(n));
    case 'M':
        if (n >= 4)
            return kMonthNames[date.GetMonth() - 1];
        if (n == 3)
            return std::string(kMonthNames[date.GetMonth() - 1], 3);
        return Number(date.GetMonth(), int(n));
    case 'y':
        if (n >= 3)
            return Number(date.GetYear(), 4);
        return Number(date.GetYear() % 100, int(n));
    case 'h':
        // Hours 0 and 12 both show as 12, and 13 shows as 1. Runs longer than two letters still
        // pad to two digits.
        return Number(hour % 12 == 0 ? 12 : hour % 12, int(std::min<std::size_t>(n, 2)));
    case 'H':
        return Number(hour, int(std::min<std::size_t>(n, 2)));
    case 'm':
        return Number(date.GetMinute(), int(std::min<std::size_t>(n, 2)));
    case 's':
        return Number(date.GetSecond(), int(std::min<std::size_t>(n, 2)));
    case 't':
        return n == 1 ? std::string(hour < 12 ? "A" : "P") : (hour < 12 ? "AM" : "PM");
    default:
        return {};
    }
}

enum class Piece { Year, Month, Day, Weekday };

struct CompactPiece {
    Piece kind;
    std::string picture;
    std::string separator;
};

// Reduces the short date to at most one piece of each kind, each holding the separator that
// follows it. "dddd, MMMM d, yyyy" becomes ddd, MMM, d and yyyy, with ", ", " " and ", " after the
// first three. Text before the first piece is dropped, as is text after a repeated field.
std::vector<CompactPiece> SplitShortDate(const std::string& picture) {
    std::vector<CompactPiece> pieces;
    bool placed[4] = {};
    bool lastIgnored = false;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = Lower(picture[i]);
        if (c != 'y' && c != 'm' && c != 'd') {
            if (!pieces.empty() && !lastIgnored)
                pieces.back().separator += picture[i];
            ++i;
            continue;
        }
        const std::size_t n = RunLength(picture, i, true);
        i += n;
        Piece kind;
        std::string text;
        if (c == 'y') {
            kind = Piece::Year;
            text = n < 3 ? "yy" : "yyyy";
        } else if (c == 'm') {
            kind = Piece::Month;
            // Upper case matters here: the split ignores case, but FormatWithPicture reads a
            // lower-case m as minutes.
            text = n == 1 ? "M" : n == 2 ? "MM" : "MMM";
        } else {
            kind = n < 3 ? Piece::Day : Piece::Weekday;
            text = n == 1 ? "d" : n == 2 ? "dd" : "ddd";
        }
        lastIgnored = placed[int(kind)] || pieces.size() >= 4;
        if (lastIgnored)
            continue;
        placed[int(kind)] = true;
        pieces.push_back({kind, text, {}});
    }
    return pieces;
}

} // namespace

std::string FormatWithPicture(const COleDateTime& date, const std::string& picture) {
    if (date.m_status != COleDateTime::valid)
        return {};
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'') {
            // Quoted literal; two quotes in a row stand for one, inside or outside.
            std::size_t at = i + 1;
            if (at < picture.size() && picture[at] == '\'') {
                out += '\'';
                i = at + 1;
                continue;
            }
            while (at < picture.size()) {
                if (picture[at] == '\'') {
                    if (at + 1 < picture.size() && picture[at + 1] == '\'') {
                        out += '\'';
                        at += 2;
                        continue;
                    }
                    break;
                }
                out += picture[at++];
            }
            // After an unclosed quote the rest of the picture has been taken as literal; the index
            // lands past the end and the loop stops.
            i = at + 1;
            continue;
        }
        const bool letter = c == 'd' || c == 'M' || c == 'y' || c == 'h' || c == 'H' || c == 'm' ||
                            c == 's' || c == 't';
        if (!letter) {
            out += c;
            ++i;
            continue;
        }
        const std::size_t n = RunLength(picture, i, false);
        out += Field(date, c, n);
        i += n;
    }
    return out;
}

std::string TimePictureWithoutSeconds(const std::string& picture) {
    const std::size_t s = picture.find('s');
    if (s == std::string::npos)
        return picture;
    std::size_t end = s;
    while (end < picture.size() && picture[end] == 's')
        ++end;
    // The separator before the seconds goes with them.
    std::size_t begin = s;
    // With "h:mm:ss tt" the walk back drops the ':' at index 4 and stops at the m, leaving "h:mm
    // tt". A quote also stops it, so it does not cut into a quoted literal.
    while (begin > 0 && std::string_view("hHmst'").find(picture[begin - 1]) == std::string::npos)
        --begin;
    return picture.substr(0, begin) + picture.substr(end);
}

std::string FormatDateTime(const LocalePictures& locale, const COleDateTime& date) {
    const std::string day = FormatWithPicture(date, locale.shortDate);
    if (day.empty())
        return {};
    return day + " " + FormatWithPicture(date, TimePictureWithoutSeconds(locale.time));
}

std::string FormatDateForInput(const LocalePictures& locale, const COleDateTime& date,
                               DATEORDER* order, std::string* pattern) {
    const std::string& picture = locale.shortDate;
    std::size_t firstYearRun = 0;
    if (const std::size_t y = picture.find_first_of("yY"); y != std::string::npos)
        firstYearRun = RunLength(picture, y, true);

    std::string format;
    std::string shown;
    DATEORDER places{-1, -1, -1};
    int fields = 0;
    bool yearDone = false;
    bool monthDone = false;
    bool dayDone = false;
    // Builds the format and the pattern side by side. "M/d/yyyy" gives "%m/%d/%Y", the pattern
    // "m/d/yyyy" and the places month 0, day 1, year 2. 5 March 2024 then comes out as
    // "03/05/2024", since day and month are padded to two digits whatever the pattern shows.
    for (std::size_t i = 0; i < picture.size();) {
        const char c = Lower(picture[i]);
        if (c == 'y' || c == 'm' || c == 'd') {
            const std::size_t n = RunLength(picture, i, true);
            if (c == 'y' && !yearDone) {
                const bool full = firstYearRun > 2;
                format += full ? "%Y" : "%y";
                shown += full ? "yyyy" : "yy";
                places.year = fields++;
                yearDone = true;
            } else if (c == 'm' && !monthDone) {
                format += "%m";
                shown += n >= 2 ? "mm" : "m";
                places.month = fields++;
                monthDone = true;
            } else if (c == 'd' && !dayDone) {
                format += "%d";
                shown += n >= 2 ? "dd" : "d";
                places.day = fields++;
                dayDone = true;
            }
            i += n;
            continue;
        }
        // Only text between the first and the third field is kept, so "yyyy. MM. dd." loses its
        // last dot. A literal '%' is doubled to survive the second loop.
        if (!format.empty() && fields < 3) {
            format += picture[i] == '%' ? std::string("%%") : std::string(1, picture[i]);
            shown += picture[i];
        }
        ++i;
    }
    // Order and pattern are set before the date is checked, so a caller gets them for an invalid
    // date too. Either pointer may be null.
    if (order)
        *order = places;
    if (pattern)
        *pattern = shown;
    if (date.m_status != COleDateTime::valid)
        return {};
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        switch (format[++i]) {
        case 'Y':
            out += Number(date.GetYear(), 4);
            break;
        case 'y':
            out += Number(date.GetYear() % 100, 2);
            break;
        case 'm':
            out += Number(date.GetMonth(), 2);
            break;
        case 'd':
            out += Number(date.GetDay(), 2);
            break;
        default:
            out += format[i];
            break;
        }
    }
    return out;
}

std::string FormatCompactDateTime(const TextLoader& texts, const LocalePictures& locale,
                                  const COleDateTime& date) {
    std::vector<CompactPiece> pieces = SplitShortDate(locale.shortDate);
    const std::string time = FormatWithPicture(date, TimePictureWithoutSeconds(locale.time));
    std::string candidate;
    // The first pass keeps the weekday, the second drops it. With "ddd, MMM d, yyyy" and "h:mm
    // tt", 15 March 2024 at 10:30 takes 26 bytes, so the second pass gives "Mar 15, 2024 10:30
    // AM". That second result is returned even when it is still over the limit.
    for (int pass = 0; pass < 2; ++pass) {
        std::string picture;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            picture += pieces[i].picture;
            // The last separator is left out unless a weekday closes a four-piece date:
            // "yyyy/MM/dd (ddd)" needs its ')'. When the weekday goes, the " (" before it belongs
            // to the day, now last, and goes too.
            if (i + 1 < pieces.size() || (i == 3 && pieces[i].kind == Piece::Weekday))
                picture += pieces[i].separator;
        }
        const std::string day = FormatWithPicture(date, picture);
        if (day.empty())
            return texts(kNoDateText);
        candidate = day + " " + time;
        if (candidate.size() <= kCompactLimit)
            return candidate;
        std::erase_if(pieces, [](const CompactPiece& p) { return p.kind == Piece::Weekday; });
    }
    return candidate;
}

} // namespace orvia::faxapp
