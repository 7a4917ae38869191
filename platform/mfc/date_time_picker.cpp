// The date and time picker: a date or a time of day shown in a picture of the locale or of the
// program ("HH:mm"), held within a range. The user's changes reach the parent as
// DTN_DATETIMECHANGE; what the program sets is not reported.
// The value is wall-clock fields (no time zone), so no daylight-saving rule moves it.
#include "platform/mfc/controls.h"
#include "platform/mfc/controls_impl.h"

#include "platform/base/locale.h"
#include "platform/base/timing.h"

#include <QDateTimeEdit>
#include <array>

namespace orvia::mfc {

namespace {

// Qt reads letters outside quotes as fields, so plain text goes out in quotes with its own quotes
// doubled: o'clock becomes 'o''clock'.
QString pickerQuoted(const QString& literal) {
    QString doubled = literal;
    doubled.replace('\'', "''");
    return '\'' + doubled + '\'';
}

// The picker's letters and how Qt writes the field of each run length.
QString pickerField(QChar letter, int run) {
    // Runs longer than the longest field are cut to it, so "ddddd" gives "dddd". Qt has no
    // one-letter or three-letter year, so "y" becomes "yy" and "yyy" becomes "yyyy".
    switch (letter.unicode()) {
    case 'd':
        return QString(std::min(run, 4), 'd');
    case 'M':
        return QString(std::min(run, 4), 'M');
    case 'y':
        return run >= 3 ? "yyyy" : "yy";
    case 'h':
    case 'H':
    case 'm':
    case 's':
        return QString(std::min(run, 2), letter);
    case 't':
        return "AP";
    default: // 'g', the era: not shown
        return {};
    }
}

} // namespace

// Walks the picture once, gathering plain text in `literal` and writing it out when a field letter
// or the end comes. "HH:mm" gives the field HH, then the quoted colon, then mm, so the result is
// HH':'mm.
QString qtFormatOfPicture(const std::string& picture) {
    QString in = qs(picture), out, literal;
    // Quoted text and the plain characters next to it gather in the same literal, so they leave as
    // one quoted run.
    auto flush = [&] {
        if (!literal.isEmpty()) {
            out += pickerQuoted(literal);
            literal.clear();
        }
    };
    for (qsizetype i = 0; i < in.size();) {
        QChar c = in[i];
        if (c == '\'') {
            // A quoted text; two quotes inside it (or on their own) stand for one.
            qsizetype j = i + 1;
            for (; j < in.size(); ++j) {
                if (in[j] == '\'') {
                    // Inside quotes a doubled quote adds one quote and the text goes on:
                    // 'o''clock' is read as o'clock.
                    if (j + 1 < in.size() && in[j + 1] == '\'') {
                        literal += '\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                literal += in[j];
            }
            // The loop stopped at once on a closing quote, so the pair was empty. The bounds test
            // leaves out a single quote at the very end of the picture, which adds nothing.
            if (j == i + 1 && j < in.size()) {
                literal += '\''; // "''" outside a quoted text
            }
            // Steps over the closing quote. Without one, j is at the end, the rest has been taken
            // as text, and the outer loop stops.
            i = j + 1;
            continue;
        }
        if (QString("dMyhHmstg").contains(c)) {
            qsizetype j = i;
            // A field is a run of one and the same letter, so "dM" is two fields and "dd" is one.
            while (j < in.size() && in[j] == c) {
                ++j;
            }
            flush();
            out += pickerField(c, int(j - i));
            i = j;
            continue;
        }
        literal += c;
        ++i;
    }
    flush();
    return out;
}

namespace {

// `valid` is false for fields that make no real date or time, such as 30 February or hour 24.
// Milliseconds are checked but not kept, and the weekday is not read. Look at `valid` before using
// a value that comes from a caller.
QDateTime pickerValue(const SYSTEMTIME& st, bool& valid) {
    QDate date(st.wYear, st.wMonth, st.wDay);
    QTime time(st.wHour, st.wMinute, st.wSecond);
    valid = date.isValid() && time.isValid() && st.wMilliseconds < 1000;
    return QDateTime(date, time, Qt::UTC);
}

SYSTEMTIME pickerSystemTime(const QDateTime& value) {
    SYSTEMTIME st{};
    QDate d = value.date();
    QTime t = value.time();
    st.wYear = WORD(d.year());
    st.wMonth = WORD(d.month());
    st.wDay = WORD(d.day());
    // Qt counts Monday as 1 to Sunday as 7, so the remainder turns 7 into 0 and leaves the other
    // days alone.
    st.wDayOfWeek = WORD(d.dayOfWeek() % 7); // Sunday is 0
    st.wHour = WORD(t.hour());
    st.wMinute = WORD(t.minute());
    st.wSecond = WORD(t.second());
    return st;
}

// The locale's picture for the style, as the system picker starts.
std::string pickerDefaultPicture(DWORD style) {
    // Both style tests compare with the full mask because these styles have more than one bit. On
    // Windows DTS_TIMEFORMAT contains the DTS_UPDOWN bit, so a plain & would take a date picker
    // with arrows for a time picker.
    LCTYPE type =
        (style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT ? LOCALE_STIMEFORMAT : LOCALE_SSHORTDATE;
    std::array<char, 128> text{};
    // A result of 0 means that the locale gave no picture or that it did not fit, and a fixed one
    // stands in.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text.data(), int(text.size())) <= 0) {
        return type == LOCALE_STIMEFORMAT ? "HH:mm:ss" : "MM/dd/yyyy";
    }
    std::string picture = text.data();
    if (type == LOCALE_SSHORTDATE &&
        (style & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT) {
        // Only a two-digit year is widened: "M/d/yy" becomes "M/d/yyyy", while a picture that
        // already has "yyyy" stays as it is.
        if (auto y = picture.find("yy");
            y != std::string::npos && picture.find("yyyy") == std::string::npos) {
            picture.replace(y, 2, "yyyy");
        }
    }
    return picture;
}

// The widest range the control takes. It holds from the start, and DTM_SETRANGE goes back to these
// ends for a limit it is not given.
const QDateTime kPickerLowest(QDate(1752, 9, 14), QTime(0, 0), Qt::UTC);
const QDateTime kPickerHighest(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);

} // namespace

DateTimePickControl::DateTimePickControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, new QDateTimeEdit(parent)), m_lowest(kPickerLowest), m_highest(kPickerHighest) {
    auto* edit = static_cast<QDateTimeEdit*>(widget());
    // The values are built as UTC, so the edit must use UTC too; otherwise Qt would convert them
    // and shift the hours shown.
    edit->setTimeSpec(Qt::UTC);
    bool timeOnly = (cs.style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    // A date picker opens a month calendar unless it asks for arrows.
    edit->setCalendarPopup(!timeOnly && !(cs.style & DTS_UPDOWN));
    // The system picker starts at the current local time.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    bool valid = false;
    // The value has to be set before setPicture, which ends in show() and displays m_value.
    m_value = pickerValue(now, valid);
    setPicture(pickerDefaultPicture(DWORD(cs.style)));
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, context(),
                     [this](const QDateTime& shown) {
                         // The edit sends this signal for changes made in code as well as for the
                         // user's. Only those that arrive with m_programmatic clear and ready()
                         // true go on to userChanged.
                         if (!m_programmatic && ready()) {
                             userChanged(shown);
                         }
                     });
}

void DateTimePickControl::setPicture(const std::string& picture) {
    Programmatic guard(this);
    static_cast<QDateTimeEdit*>(widget())->setDisplayFormat(qtFormatOfPicture(picture));
    // A new picture may add or drop the date fields, and the edit's range depends on them, so both
    // range and value are set again.
    show();
}

void DateTimePickControl::setValue(const QDateTime& value) {
    // std::clamp needs m_lowest to be no later than m_highest; DTM_SETRANGE refuses a range that
    // would break this.
    m_value = std::clamp(value, m_lowest, m_highest);
    show();
}

void DateTimePickControl::show() {
    Programmatic guard(this);
    auto* edit = static_cast<QDateTimeEdit*>(widget());
    // A picture without a date keeps the edit on the value's day (Qt holds such an edit to one
    // day); the range still holds on that day.
    if (!(edit->displayedSections() & QDateTimeEdit::DateSections_Mask)) {
        // The edit gets the part of the value's day that lies within the range. With a lowest of
        // 08:00 on that day it runs from 08:00 to 23:59:59. m_value is kept inside the range, so
        // it is inside this part too.
        QDateTime dayStart(m_value.date(), QTime(0, 0), Qt::UTC);
        QDateTime dayEnd(m_value.date(), QTime(23, 59, 59), Qt::UTC);
        edit->setDateTimeRange(std::max(dayStart, m_lowest), std::min(dayEnd, m_highest));
    } else {
        edit->setDateTimeRange(m_lowest, m_highest);
    }
    // The range goes in before the value because the edit holds its value to the range it has;
    // under the old range a new value could be changed.
    edit->setDateTime(m_value);
}

void DateTimePickControl::userChanged(const QDateTime& shown) {
    // Fields the picture does not show keep their values.
    auto sections = static_cast<QDateTimeEdit*>(widget())->displayedSections();
    // The new value is put together field by field: what the picture displays comes from the edit,
    // the rest from m_value. With "HH:mm" the date and the seconds stay as they were.
    QDate d = shown.date(), old = m_value.date();
    QTime t = shown.time(), oldTime = m_value.time();
    int year = sections & QDateTimeEdit::YearSection ? d.year() : old.year();
    int month = sections & QDateTimeEdit::MonthSection ? d.month() : old.month();
    int day = sections & QDateTimeEdit::DaySection ? d.day() : old.day();
    // Switching between AM and PM moves the hour by 12, so that section counts as showing the
    // hour.
    bool hours = sections & (QDateTimeEdit::HourSection | QDateTimeEdit::AmPmSection);
    QTime time(hours ? t.hour() : oldTime.hour(),
               sections & QDateTimeEdit::MinuteSection ? t.minute() : oldTime.minute(),
               sections & QDateTimeEdit::SecondSection ? t.second() : oldTime.second());
    // Changing the month or year can leave a day that the month does not have. With the 31st kept
    // and February 2023 chosen, min(31, 28) gives the 28th instead of an invalid date.
    QDate date(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));
    QDateTime value(date, time, Qt::UTC);
    // If the shown fields add up to the value already held, there is nothing to report to the
    // parent.
    if (value == m_value) {
        return;
    }
    // The value is stored before the parent is told, so a parent that sends DTM_GETSYSTEMTIME from
    // its handler reads the same time as in the notification.
    m_value = std::clamp(value, m_lowest, m_highest);
    NMDATETIMECHANGE nm{};
    nm.dwFlags = DWORD(GDT_VALID);
    nm.st = pickerSystemTime(m_value);
    notify(nm.nmhdr, DTN_DATETIMECHANGE);
}

LRESULT DateTimePickControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Set first for the messages answered here; the default case hands the same flag on to
    // Control::handle.
    handled = true;
    switch (msg) {
    case DTM_GETSYSTEMTIME: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (!out) {
            return GDT_ERROR;
        }
        *out = pickerSystemTime(m_value);
        return LRESULT(GDT_VALID);
    }
    case DTM_SETSYSTEMTIME: {
        // No "none" check box here: only a value can be set.
        auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
        bool valid = false;
        // A request for any state but GDT_VALID fails and leaves the value as it was.
        if (wParam != GDT_VALID || !in) {
            return FALSE;
        }
        QDateTime value = pickerValue(*in, valid);
        if (!valid) {
            return FALSE;
        }
        setValue(value); // a value outside the range shows the nearest end of it
        return TRUE;
    }
    case DTM_GETRANGE: {
        auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
        // The caller passes room for two SYSTEMTIMEs, lowest first. An end that was never set
        // comes back as zeros, not as the built-in limit, and the returned flags tell which ends
        // count.
        if (out) {
            out[0] = m_rangeFlags & GDTR_MIN ? pickerSystemTime(m_lowest) : SYSTEMTIME{};
            out[1] = m_rangeFlags & GDTR_MAX ? pickerSystemTime(m_highest) : SYSTEMTIME{};
        }
        return LRESULT(m_rangeFlags);
    }
    case DTM_SETRANGE: {
        auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
        // A null pointer is accepted only when neither flag is set, because then the array is not
        // read; such a call removes the range.
        if (!in && (wParam & (GDTR_MIN | GDTR_MAX))) {
            return FALSE;
        }
        // An end without its flag returns to the built-in limit and does not keep its earlier one:
        // sending only GDTR_MIN after a full range drops the old highest.
        QDateTime lowest = kPickerLowest, highest = kPickerHighest;
        bool valid = true;
        if (wParam & GDTR_MIN) {
            lowest = pickerValue(in[0], valid);
        }
        // The second end is read only if the first was good, since pickerValue overwrites `valid`
        // and could hide the first failure.
        if (valid && (wParam & GDTR_MAX)) {
            highest = pickerValue(in[1], valid);
        }
        // Both ends are checked before any member changes, so a refused range leaves the old one
        // in force. Equal ends are allowed and leave a single possible value.
        if (!valid || lowest > highest) {
            return FALSE;
        }
        m_rangeFlags = wParam & (GDTR_MIN | GDTR_MAX);
        m_lowest = lowest;
        m_highest = highest;
        setValue(m_value); // into the range
        return TRUE;
    }
    case DTM_SETFORMATA: {
        auto* picture = reinterpret_cast<const char*>(lParam);
        // A null picture goes back to the locale's default for the control's style.
        setPicture(picture ? picture : pickerDefaultPicture(style()));
        return TRUE;
    }
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

} // namespace orvia::mfc

BOOL CDateTimeCtrl::SetTime(std::time_t time) {
    std::tm local{};
    // The count of seconds becomes local wall-clock fields, which is what the picker holds.
    if (!localtime_r(&time, &local)) {
        return FALSE;
    }
    SYSTEMTIME st{};
    // std::tm counts years from 1900 and months from 0, so 124 and 0 stand for January 2024.
    st.wYear = WORD(local.tm_year + 1900);
    st.wMonth = WORD(local.tm_mon + 1);
    st.wDay = WORD(local.tm_mday);
    st.wHour = WORD(local.tm_hour);
    st.wMinute = WORD(local.tm_min);
    // tm_sec may be 60 in a leap second, which pickerValue would refuse as an invalid time.
    st.wSecond = WORD(std::min(local.tm_sec, 59));
    return SetTime(&st);
}

DWORD CDateTimeCtrl::GetTime(std::time_t& time) const {
    SYSTEMTIME st{};
    auto result = DWORD(GetTime(&st));
    // Without a valid value `time` is left untouched, so callers must check the result before they
    // use it.
    if (result != DWORD(GDT_VALID)) {
        return result;
    }
    std::tm local{};
    local.tm_year = st.wYear - 1900;
    local.tm_mon = st.wMonth - 1;
    local.tm_mday = st.wDay;
    local.tm_hour = st.wHour;
    local.tm_min = st.wMinute;
    local.tm_sec = st.wSecond;
    // A negative value lets mktime work out whether daylight-saving time applies on that date; 0
    // would have summer times read as standard time.
    local.tm_isdst = -1;
    time = std::mktime(&local);
    return result;
}

// A null end leaves its flag out and so opens the range on that side; two nulls remove the range.
// The array is passed in either case, and the flags say which of its entries are read.
BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* lowest, const SYSTEMTIME* highest) {
    SYSTEMTIME both[2]{};
    WPARAM flags = 0;
    if (lowest) {
        both[0] = *lowest;
        flags |= GDTR_MIN;
    }
    if (highest) {
        both[1] = *highest;
        flags |= GDTR_MAX;
    }
    return BOOL(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(both)));
}

DWORD CDateTimeCtrl::GetRange(SYSTEMTIME* lowest, SYSTEMTIME* highest) const {
    // The message fills both ends at once, so it gets an array of its own, and the caller may pass
    // null for an end it does not need.
    SYSTEMTIME both[2]{};
    auto flags = DWORD(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(both)));
    if (lowest) {
        *lowest = both[0];
    }
    if (highest) {
        *highest = both[1];
    }
    // Tells a limit that is set from one that is not, whose SYSTEMTIME is all zeros.
    return flags;
}
