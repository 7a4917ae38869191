/*
 * Prints and compares field values by their vt tag. Only the member that the tag selects is read,
 * so leftovers in the other members have no effect.
 */
#include "platform/db/ole_variant.h"

#include <cstdio>

std::string COleVariant::text() const {
    char buf[64];
    switch (vt) {
    case VT_I2:
        std::snprintf(buf, sizeof buf, "%hd", iVal);
        return buf;
    case VT_I4:
        std::snprintf(buf, sizeof buf, "%d", lVal);
        return buf;
    case VT_R4:
        std::snprintf(buf, sizeof buf, "%f", double(fltVal));
        return buf;
    case VT_R8:
        std::snprintf(buf, sizeof buf, "%f", dblVal);
        return buf;
    case VT_DATE:
        // A variant holds no date status: day count 0 prints as "1899/12/30 00:00:00".
        return COleDateTime(date).Format("%Y/%m/%d %H:%M:%S");
    case VT_BSTR:
        return str;
    default:
        return "NULL";
    }
}

// Values are not converted between kinds: a VT_I2 of 5 differs from a VT_I4 of 5. VT_EMPTY and
// VT_NULL differ too, though isNull() accepts both.
bool COleVariant::operator==(const COleVariant& o) const {
    if (vt != o.vt)
        return false;
    switch (vt) {
    case VT_I2:
        return iVal == o.iVal;
    case VT_I4:
        return lVal == o.lVal;
    case VT_R4:
        return fltVal == o.fltVal;
    case VT_R8:
        return dblVal == o.dblVal;
    case VT_DATE:
        return date == o.date;
    case VT_BSTR:
        return str == o.str;
    default:
        return true;
    }
}
