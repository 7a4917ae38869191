#include "fax/engine/log_values.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/db/ole_date.h"

namespace orvia::faxengine {
namespace {

// The bytes of the record's place, at most `width` of them, as a little-endian number.
template <class T> T readNumber(const BYTE* place, const LOGFIELDINFO& d) {
    T v{};
    std::memcpy(&v, place, std::min(sizeof(T), size_t(std::max(d.size, 0))));
    return v;
}

template <class T> void writeNumber(BYTE* place, const LOGFIELDINFO& d, T v) {
    std::memcpy(place, &v, std::min(sizeof(T), size_t(std::max(d.size, 0))));
}

// Characters of a text place: up to `limit` bytes, ending at the first NUL.
std::string readText(const BYTE* place, size_t limit) {
    auto p = reinterpret_cast<const char*>(place);
    return std::string(p, strnlen(p, limit));
}

// A text place holds the descriptor's bytes; a Text column may declare fewer characters.
size_t textLimit(const CDaoFieldInfo& column, const LOGFIELDINFO& d) {
    size_t n = size_t(std::max(d.size, 0));
    if (column.m_nType == dbText && column.m_lSize > 0)
        n = std::min(n, size_t(column.m_lSize));
    return n;
}

// "%d", and "%0*d" for a date's fields: every value of every row a log writes is formatted, so
// without a printf each.
std::string decimal(int value) {
    char buf[16];
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

void appendPadded(std::string& out, int value, int width) {
    char buf[16];
    auto end =
        std::to_chars(buf, buf + sizeof buf,
                      value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value))
            .ptr;
    if (value < 0) {
        out += '-';
        --width;
    }
    for (int k = int(end - buf); k < width; ++k)
        out += '0';
    out.append(buf, end);
}

} // namespace

CDaoFieldInfo MakeColumn(const LOGFIELDINFO& d) {
    CDaoFieldInfo f;
    f.m_strName.assign(d.name, strnlen(d.name, sizeof d.name));
    switch (d.kind) {
    case kLogKindInteger:
        f.m_nType = d.size <= 2 ? dbInteger : dbLong;
        break;
    case kLogKindFloat:
        f.m_nType = d.size <= 4 ? dbSingle : dbDouble;
        break;
    case kLogKindDate:
        f.m_nType = dbDate;
        break;
    default:
        f.m_nType = d.size < 256 ? dbText : dbMemo;
        break;
    }
    f.m_lSize = d.size;
    f.m_lAttributes = dbUpdatableField;
    f.m_bRequired = false;
    f.m_bAllowZeroLength = true;
    return f;
}

std::string FormatFieldValue(const CDaoFieldInfo& column, const LOGFIELDINFO& d,
                             const BYTE* record) {
    const BYTE* place = record + d.offset;
    char buf[64];
    switch (column.m_nType) {
    case dbInteger:
        return decimal(int(readNumber<std::int16_t>(place, d)));
    case dbLong:
        return decimal(int(readNumber<std::int32_t>(place, d)));
    case dbSingle:
        std::snprintf(buf, sizeof buf, "%f", double(readNumber<float>(place, d)));
        return buf;
    case dbDouble:
        std::snprintf(buf, sizeof buf, "%f", readNumber<double>(place, d));
        return buf;
    case dbDate: {
        LOGDATETIME t{};
        std::memcpy(&t, place, std::min(sizeof t, size_t(std::max(d.size, 0))));
        std::string text;
        text.reserve(20);
        if (t.year != 0) {
            appendPadded(text, t.year, 4);
            text += '/';
            appendPadded(text, t.month, 2);
            text += '/';
            appendPadded(text, t.day, 2);
            text += ' ';
        }
        appendPadded(text, t.hour, 2);
        text += ':';
        appendPadded(text, t.minute, 2);
        text += ':';
        appendPadded(text, t.second, 2);
        return text;
    }
    default:
        return readText(place, textLimit(column, d));
    }
}

std::string VariantToText(const COleVariant& v) {
    return v.text();
}

void StoreFieldValue(const CDaoFieldInfo& column, const LOGFIELDINFO& d, const COleVariant& v,
                     BYTE* record) {
    if (v.isNull())
        return;
    BYTE* place = record + d.offset;
    // The value's text is made only where it is read: "%d" of a whole number read back is the
    // number itself, and a date is taken from the variant.
    auto text = [&v] { return VariantToText(v); };
    const bool whole = v.vt == VT_I2 || v.vt == VT_I4;
    const std::int32_t number = v.vt == VT_I2 ? v.iVal : v.lVal;
    switch (column.m_nType) {
    case dbInteger:
        writeNumber(place, d,
                    std::int16_t(whole ? number : std::strtol(text().c_str(), nullptr, 10)));
        return;
    case dbLong:
        writeNumber(place, d,
                    std::int32_t(whole ? number : std::strtol(text().c_str(), nullptr, 10)));
        return;
    case dbSingle:
        writeNumber(place, d, std::strtof(text().c_str(), nullptr));
        return;
    case dbDouble:
        writeNumber(place, d, std::strtod(text().c_str(), nullptr));
        return;
    case dbDate: {
        if (v.vt != VT_DATE)
            return; // a text another program stored that is no date
        COleDateTime t(v.date);
        LOGDATETIME out{t.GetYear(), t.GetMonth(),  t.GetDay(),
                        t.GetHour(), t.GetMinute(), t.GetSecond()};
        std::memcpy(place, &out, std::min(sizeof out, size_t(std::max(d.size, 0))));
        return;
    }
    default: {
        const std::string shown = text();
        size_t n = std::min(shown.size(), textLimit(column, d));
        // A cut never splits a character.
        while (n > 0 && n < shown.size() && (BYTE(shown[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(place, shown.data(), n);
        return;
    }
    }
}

} // namespace orvia::faxengine
