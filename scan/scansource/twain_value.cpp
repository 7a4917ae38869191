/*
 * Converts capability values between the TWAIN item types, floats and 32-bit words. A value is
 * held as four bytes, low byte first, beside its item type: Store fills in as many bytes as the
 * type is wide, and the readers join them again, extending the sign of the signed types. Types
 * above TWTY_FIX32 do not fit; they are stored as zeros and read as zero.
 */
#include "scan/scansource/twain_value.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace orvia::scan {

DWORD ItemSize(TW_UINT16 itemType) {
    // Indexed by the TWTY_ number, so the order must stay that of the TWAIN constants: TWTY_FIX32
    // is 7 and gives 4.
    static const DWORD sizes[] = {1, 2, 4, 1, 2, 4, 2, 4, 16, 34, 66, 130, 256, 1026, 1024};
    return itemType < std::size(sizes) ? sizes[itemType] : 0;
}

TW_FIX32 Fix32FromFloat(float value) {
    // Nearest to value x 65536, halves away from zero; the fraction is never negative.
    long long n = std::llround(double(value) * 65536.0);
    // Rounds down, not towards zero: -0.5 gives n = -32768, whole -1 and fraction 32768, which
    // reads back as -1 + 0.5.
    long long whole = n >= 0 ? n / 65536 : -((-n + 65535) / 65536);
    return {TW_INT16(whole), TW_UINT16(n - whole * 65536)};
}

float Fix32ToFloat(TW_FIX32 value) {
    return float(value.Whole) + float(value.Frac) / 65536.0f;
}

TW_UINT32 Fix32Word(TW_FIX32 value) {
    return TW_UINT32(TW_UINT16(value.Whole)) | (TW_UINT32(value.Frac) << 16);
}

TW_FIX32 WordFix32(TW_UINT32 word) {
    return {TW_INT16(word & 0xFFFF), TW_UINT16(word >> 16)};
}

CTwainValue::CTwainValue(TW_UINT32 value, TW_UINT16 itemType) : m_type(itemType) {
    Store(value);
}

void CTwainValue::Store(TW_UINT32 value) {
    std::memset(m_value, 0, sizeof(m_value));
    // The larger types would make the loop below write past the four bytes of m_value.
    if (m_type > TWTY_FIX32) {
        return;
    }
    DWORD size = ItemSize(m_type);
    for (DWORD i = 0; i < size; ++i) {
        m_value[i] = TW_UINT8(value >> (8 * i));
    }
}

CTwainValue& CTwainValue::operator=(TW_INT32 value) {
    Store(TW_UINT32(value));
    return *this;
}

TW_UINT16 CTwainValue::ToU16() const {
    switch (m_type) {
    case TWTY_INT8:
        // Extends the sign first, so a stored 0xFF becomes 0xFFFF.
        return TW_UINT16(TW_INT16(TW_INT8(m_value[0])));
    case TWTY_UINT8:
        return m_value[0];
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32: // the whole part
        return TW_UINT16(m_value[0] | (m_value[1] << 8));
    default:
        return 0;
    }
}

TW_UINT32 CTwainValue::ToU32() const {
    TW_UINT32 word = TW_UINT32(m_value[0]) | (TW_UINT32(m_value[1]) << 8) |
                     (TW_UINT32(m_value[2]) << 16) | (TW_UINT32(m_value[3]) << 24);
    switch (m_type) {
    case TWTY_INT8:
        return TW_UINT32(TW_INT32(TW_INT8(m_value[0])));
    case TWTY_INT16:
        return TW_UINT32(TW_INT32(TW_INT16(word & 0xFFFF)));
    case TWTY_UINT8:
    case TWTY_UINT16:
    case TWTY_BOOL:
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
        return word;
    default:
        return 0;
    }
}

TW_FIX32 CTwainValue::ToFix32() const {
    if (m_type == TWTY_FIX32) {
        return WordFix32(ToU32());
    }
    if (m_type > TWTY_FIX32) {
        return {0, 0};
    }
    return {TW_INT16(ToU32()), 0};
}

float CTwainValue::ToFloat() const {
    switch (m_type) {
    case TWTY_INT8:
    case TWTY_INT16:
    case TWTY_INT32:
        // ToU32 has already extended the sign: the byte 0xFF gives -1 as TWTY_INT8 but 255 as
        // TWTY_UINT8.
        return float(TW_INT32(ToU32()));
    case TWTY_UINT8:
    case TWTY_UINT16:
    case TWTY_UINT32:
    case TWTY_BOOL:
        return float(ToU32());
    case TWTY_FIX32:
        return Fix32ToFloat(ToFix32());
    default:
        return 0.0f;
    }
}

} // namespace orvia::scan
