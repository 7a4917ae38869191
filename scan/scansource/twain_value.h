// CTwainValue: one capability value with its TWAIN item type, as the containers keep it and
// the rest of the source reads it. Values of up to four bytes travel as 32-bit words, low
// byte first; a TW_FIX32 word has the whole part in its low half.
#pragma once

#include "platform/twain/twain.h"

namespace orvia::scan {

// Bytes of one item of the type in a container's list; 0 for an unknown type.
DWORD ItemSize(TW_UINT16 itemType);
TW_FIX32 Fix32FromFloat(float value);
float Fix32ToFloat(TW_FIX32 value);
TW_UINT32 Fix32Word(TW_FIX32 value);
TW_FIX32 WordFix32(TW_UINT32 word);

class CTwainValue {
public:
    CTwainValue() = default;
    CTwainValue(TW_UINT32 value, TW_UINT16 itemType);
    static CTwainValue Fix32(TW_UINT32 word) { return CTwainValue(word, TWTY_FIX32); }
    static CTwainValue Fix32(float value) { return Fix32(Fix32Word(Fix32FromFloat(value))); }

    TW_UINT16 ItemType() const { return m_type; }
    // Keeps the item type and stores by its width.
    CTwainValue& operator=(TW_INT32 value);

    TW_UINT8 ToU8() const { return TW_UINT8(ToU16()); }
    TW_UINT16 ToU16() const;
    TW_UINT32 ToU32() const;
    TW_FIX32 ToFix32() const;
    float ToFloat() const;

private:
    void Store(TW_UINT32 value);

    TW_UINT16 m_type{TWTY_FIX32};
    TW_UINT8 m_value[4]{};
};

} // namespace orvia::scan
