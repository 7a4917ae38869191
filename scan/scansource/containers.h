// The four TWAIN container kinds a capability keeps its values in. Each answers the capability
// messages by building the application's container in movable global memory (the application
// frees it) or by reading the application's container for MSG_SET.
#pragma once

#include "scan/scansource/condition_sink.h"
#include "scan/scansource/twain_value.h"

#include <vector>

namespace orvia::scan {

// Holds a capability's values and answers get, set and reset requests for them through one
// interface. The base class refuses nearly every operation, and each derived kind overrides just
// the ones it supports, so callers can work through a base reference without knowing the kind.
// Refusals are recorded in the condition sink, which is held by reference and must outlive the
// container. Values are kept as 32-bit words read according to the item type, and each kind also
// keeps a second set beside its working one: a default, or the initial state.
class CTwainContainer {
public:
    CTwainContainer(ConditionSink& sink, TW_UINT16 itemType) : m_sink(sink), m_itemType(itemType) {}
    virtual ~CTwainContainer() = default;
    CTwainContainer(const CTwainContainer&) = delete;
    CTwainContainer& operator=(const CTwainContainer&) = delete;

    // A kind that doesn't override an operation still compiles and refuses it at run time with
    // TWCC_CAPBADOPERATION, so a forgotten override shows up as a condition code, not a build
    // error.
    virtual TW_UINT16 Get(TW_CAPABILITY& cap) { return BadOperation(); }
    virtual TW_UINT16 GetCurrent(TW_CAPABILITY& cap) { return BadOperation(); }
    virtual TW_UINT16 GetDefault(TW_CAPABILITY& cap) { return BadOperation(); }
    // The Set* take the application's locked container and the bytes the handle holds.
    virtual TW_UINT16 SetEnumeration(const TW_ENUMERATION*, SIZE_T) { return BadOperation(); }
    // Which of these a kind overrides decides what an application may send it: an enumeration
    // takes an enumeration or one value, a range takes a range or one value, an array takes just
    // an array.
    virtual TW_UINT16 SetRange(const TW_RANGE*, SIZE_T) { return BadOperation(); }
    virtual TW_UINT16 SetOneValue(const TW_ONEVALUE*, SIZE_T) { return BadOperation(); }
    virtual TW_UINT16 SetArray(const TW_ARRAY*, SIZE_T) { return BadOperation(); }
    virtual TW_UINT16 Set(TW_CAPABILITY& cap) { return BadOperation(); }
    // Unlike its neighbours this succeeds by default, and it has no TW_CAPABILITY because it
    // builds no answer for the application.
    virtual TW_UINT16 ResetValues() { return TWRC_SUCCESS; }
    virtual TW_UINT16 Reset(TW_CAPABILITY& cap) { return BadOperation(); }
    // The value getters have no way to report failure, so a kind without such a value returns a
    // fixed-point zero. CTwainArray inherits all four; a caller can't tell that result from a real
    // zero.
    virtual CTwainValue GetCurrentValue() { return m_spare; }
    virtual CTwainValue GetDefaultValue() { return m_spare; }
    virtual CTwainValue GetMinValue() { return m_spare; }
    virtual CTwainValue GetMaxValue() { return m_spare; }
    virtual BOOL SetCurrentValue(const CTwainValue&) { return FALSE; }
    // CTwainOneValue is the one kind here that overrides this; on the others it changes nothing
    // and returns FALSE.
    virtual BOOL SetCurrentAndDefault(const CTwainValue&) { return FALSE; }

    TW_UINT16 ItemType() const { return m_itemType; }

protected:
    TW_UINT16 BadOperation() { return m_sink.SetConditionCode(TWCC_CAPBADOPERATION); }
    TW_UINT16 Fail(TW_UINT16 code) { return m_sink.SetConditionCode(code); }
    // The application's container of the accepted kinds, locked: calls `use` with its address
    // and size; TWCC_BADVALUE for a handle that cannot be locked or a kind not accepted.
    template <class Use> TW_UINT16 WithContainer(TW_CAPABILITY& cap, Use use);
    TW_UINT16 AnswerOneValue(TW_CAPABILITY& cap, TW_UINT32 item);
    TW_UINT16 AnswerList(TW_CAPABILITY& cap, TW_UINT16 conType, const std::vector<TW_UINT32>& items,
                         TW_UINT32 current, TW_UINT32 defaultIndex);

    ConditionSink& m_sink;
    TW_UINT16 m_itemType;
    CTwainValue m_spare{0, TWTY_FIX32};
};

class CTwainOneValue : public CTwainContainer {
public:
    CTwainOneValue(ConditionSink& sink, TW_UINT16 itemType, TW_UINT32 value);
    TW_UINT16 Get(TW_CAPABILITY& cap) override { return GetCurrent(cap); }
    TW_UINT16 GetCurrent(TW_CAPABILITY& cap) override;
    TW_UINT16 GetDefault(TW_CAPABILITY& cap) override;
    TW_UINT16 SetOneValue(const TW_ONEVALUE* value, SIZE_T size) override;
    TW_UINT16 Set(TW_CAPABILITY& cap) override;
    TW_UINT16 ResetValues() override;
    TW_UINT16 Reset(TW_CAPABILITY& cap) override;
    CTwainValue GetCurrentValue() override { return m_current; }
    CTwainValue GetDefaultValue() override { return m_default; }
    BOOL SetCurrentValue(const CTwainValue& value) override;
    BOOL SetCurrentAndDefault(const CTwainValue& value) override;

private:
    CTwainValue m_current;
    CTwainValue m_default;
};

class CTwainEnumeration : public CTwainContainer {
public:
    // The last two arguments are positions in the list, not values: with items {1, 2, 4}, making 4
    // current means passing 2.
    CTwainEnumeration(ConditionSink& sink, TW_UINT16 itemType, std::vector<TW_UINT32> items,
                      TW_UINT32 currentIndex, TW_UINT32 defaultIndex);
    TW_UINT16 Get(TW_CAPABILITY& cap) override;
    TW_UINT16 GetCurrent(TW_CAPABILITY& cap) override;
    TW_UINT16 GetDefault(TW_CAPABILITY& cap) override;
    TW_UINT16 SetEnumeration(const TW_ENUMERATION* list, SIZE_T size) override;
    TW_UINT16 SetOneValue(const TW_ONEVALUE* value, SIZE_T size) override;
    TW_UINT16 Set(TW_CAPABILITY& cap) override;
    TW_UINT16 ResetValues() override;
    TW_UINT16 Reset(TW_CAPABILITY& cap) override;
    // The index is unchecked, so the list must never be empty and both positions must stay below
    // its size. With items {100, 200, 300} and m_current 1 the result is 200.
    CTwainValue GetCurrentValue() override { return CTwainValue(m_items[m_current], m_itemType); }
    CTwainValue GetDefaultValue() override { return CTwainValue(m_items[m_default], m_itemType); }
    BOOL SetCurrentValue(const CTwainValue& value) override;

private:
    // Any change to this list must also recompute the two positions: dropping 100 from {100, 200,
    // 300} while m_current stays 1 silently turns the current value from 200 into 300.
    std::vector<TW_UINT32> m_items;
    TW_UINT32 m_current;
    TW_UINT32 m_default;
    // The initial list is kept with its positions because an index means nothing without the list
    // it points into.
    std::vector<TW_UINT32> m_initialItems;
    TW_UINT32 m_initialCurrent;
    TW_UINT32 m_initialDefault;
};

class CTwainRange : public CTwainContainer {
public:
    CTwainRange(ConditionSink& sink, TW_UINT16 itemType, TW_UINT32 min, TW_UINT32 max,
                TW_UINT32 step, TW_UINT32 def, TW_UINT32 current);
    TW_UINT16 Get(TW_CAPABILITY& cap) override;
    TW_UINT16 GetCurrent(TW_CAPABILITY& cap) override;
    TW_UINT16 GetDefault(TW_CAPABILITY& cap) override;
    TW_UINT16 SetOneValue(const TW_ONEVALUE* value, SIZE_T size) override;
    TW_UINT16 SetRange(const TW_RANGE* range, SIZE_T size) override;
    TW_UINT16 Set(TW_CAPABILITY& cap) override;
    TW_UINT16 ResetValues() override;
    TW_UINT16 Reset(TW_CAPABILITY& cap) override;
    CTwainValue GetCurrentValue() override { return CTwainValue(m_values[4], m_itemType); }
    CTwainValue GetDefaultValue() override { return CTwainValue(m_values[3], m_itemType); }
    CTwainValue GetMinValue() override { return CTwainValue(m_values[0], m_itemType); }
    CTwainValue GetMaxValue() override { return CTwainValue(m_values[1], m_itemType); }
    BOOL SetCurrentValue(const CTwainValue& value) override;

private:
    // The getters above rely on this order. The words are raw, so compare them through the item
    // type: a TWTY_INT32 of -1 is 0xFFFFFFFF here and would rank above 5 as unsigned.
    TW_UINT32 m_values[5]; // minimum, maximum, step, default, current
    TW_UINT32 m_initial[5];
};

class CTwainArray : public CTwainContainer {
public:
    CTwainArray(ConditionSink& sink, TW_UINT16 itemType, std::vector<TW_UINT32> items);
    TW_UINT16 Get(TW_CAPABILITY& cap) override { return GetCurrent(cap); }
    TW_UINT16 GetCurrent(TW_CAPABILITY& cap) override;
    TW_UINT16 GetDefault(TW_CAPABILITY& cap) override;
    TW_UINT16 SetArray(const TW_ARRAY* list, SIZE_T size) override;
    TW_UINT16 Set(TW_CAPABILITY& cap) override;
    TW_UINT16 ResetValues() override;
    TW_UINT16 Reset(TW_CAPABILITY& cap) override;

private:
    // The two lists are independent and may differ in length.
    std::vector<TW_UINT32> m_current;
    std::vector<TW_UINT32> m_default;
};

} // namespace orvia::scan
