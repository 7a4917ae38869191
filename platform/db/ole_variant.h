// COleVariant: one field value as the DAO classes hand it over.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/ole_date.h"

using VARTYPE = std::uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;

// The value sits in the member that matches vt, and the others keep their defaults. They are
// separate members, not a union, so str is copied and destroyed like any string.
class COleVariant {
public:
    COleVariant() = default;
    // The constructors convert implicitly, and the argument's type picks the tag: a plain 5
    // becomes VT_I4, and VT_I2 needs a std::int16_t.
    COleVariant(std::int16_t v) : vt(VT_I2), iVal(v) {}
    COleVariant(std::int32_t v) : vt(VT_I4), lVal(v) {}
    COleVariant(float v) : vt(VT_R4), fltVal(v) {}
    COleVariant(double v) : vt(VT_R8), dblVal(v) {}
    // Takes the day count alone; the date's m_status is not carried over.
    COleVariant(const COleDateTime& v) : vt(VT_DATE), date(v.m_dt) {}
    COleVariant(std::string v) : vt(VT_BSTR), str(std::move(v)) {}
    // The pointer must not be null, as std::string reads it up to its terminator.
    COleVariant(const char* v) : vt(VT_BSTR), str(v) {}

    static COleVariant null() {
        COleVariant v;
        v.vt = VT_NULL;
        return v;
    }
    bool isNull() const { return vt == VT_EMPTY || vt == VT_NULL; }

    // The value as text: integers "%d", floats "%f", dates "%Y/%m/%d %H:%M:%S", null "NULL".
    std::string text() const;

    bool operator==(const COleVariant& o) const;

    VARTYPE vt{VT_EMPTY};
    std::int16_t iVal{0};
    std::int32_t lVal{0};
    float fltVal{0};
    double dblVal{0};
    double date{0};
    std::string str;
};
