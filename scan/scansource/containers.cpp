// Lists are kept as 32-bit words and written at the item type's size, low byte first. A list
// the application sends is read only as far as its handle holds (a count larger than the
// handle is refused), since the count comes from another module.
#include "scan/scansource/containers.h"

#include "platform/base/memory.h"

#include <algorithm>
#include <cstring>

namespace orvia::scan {
namespace {

// Turns stored capability values into TWAIN containers in global memory and reads the
// application's containers back, for one value, enumeration, range and array. An answer is built
// in a fresh block that is unlocked and handed over in cap.hContainer. A set goes through
// WithContainer, which locks and measures the application's block and passes it to the checker of
// that shape; the checker stores nothing until its tests have passed. Refused messages leave their
// condition code through Fail, while the setters for the source's own use just return FALSE.
void writeItem(TW_UINT8* at, TW_UINT32 word, DWORD size) {
    for (DWORD i = 0; i < size && i < 4; ++i) {
        // 0x1234 at size 2 is stored as 34 12; bits above the item's size are dropped.
        at[i] = TW_UINT8(word >> (8 * i));
    }
}

// Bytes beyond the item's size stay zero and no sign is extended: a 16-bit -1, stored as FF FF,
// becomes 0x0000FFFF.
TW_UINT32 readItem(const TW_UINT8* at, DWORD size) {
    TW_UINT32 word = 0;
    for (DWORD i = 0; i < size && i < 4; ++i) {
        word |= TW_UINT32(at[i]) << (8 * i);
    }
    return word;
}

// Reads `count` items at `list` when `size` bytes from `headerBytes` hold them.
bool readList(const TW_UINT8* list, TW_UINT32 count, TW_UINT16 type, SIZE_T size,
              SIZE_T headerBytes, std::vector<TW_UINT32>& out) {
    DWORD item = ItemSize(type);
    // The header test comes first so that the subtraction cannot wrap. The product is taken in 64
    // bits: a count of 0x80000001 with 2-byte items would wrap to 2 in 32 bits and pass.
    if (item == 0 || item > 4 || size < headerBytes ||
        ULONGLONG(count) * item > ULONGLONG(size - headerBytes)) {
        return false;
    }
    // Memory is taken only after the count has been proved against the block, so a huge count
    // cannot cause a huge allocation.
    out.resize(count);
    for (TW_UINT32 i = 0; i < count; ++i) {
        out[i] = readItem(list + SIZE_T(i) * item, item);
    }
    return true;
}

} // namespace

// Runs a checker on the locked block together with its real size. A null handle or a failed lock
// is TWCC_BADVALUE. The pointer is valid only during the call, so the checker must copy what it
// keeps, and the block is not freed here.
template <class Use> TW_UINT16 CTwainContainer::WithContainer(TW_CAPABILITY& cap, Use use) {
    void* p = cap.hContainer ? GlobalLock(cap.hContainer) : nullptr;
    if (p == nullptr) {
        return Fail(TWCC_BADVALUE);
    }
    SIZE_T size = GlobalSize(cap.hContainer);
    TW_UINT16 rc = use(p, size);
    GlobalUnlock(cap.hContainer);
    return rc;
}

TW_UINT16 CTwainContainer::AnswerOneValue(TW_CAPABILITY& cap, TW_UINT32 item) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    auto* v = h ? static_cast<TW_ONEVALUE*>(GlobalLock(h)) : nullptr;
    if (v == nullptr) {
        GlobalFree(h);
        return Fail(TWCC_LOWMEMORY);
    }
    v->ItemType = m_itemType;
    // The whole field is cleared first because writeItem fills only the item's own bytes; a 16-bit
    // item leaves the upper two at zero.
    v->Item = 0;
    writeItem(reinterpret_cast<TW_UINT8*>(&v->Item), item, ItemSize(m_itemType));
    GlobalUnlock(h);
    // The application's structure is filled in last, so a failed allocation leaves it unchanged.
    cap.ConType = TWON_ONEVALUE;
    cap.hContainer = h;
    return TWRC_SUCCESS;
}

TW_UINT16 CTwainContainer::AnswerList(TW_CAPABILITY& cap, TW_UINT16 conType,
                                      const std::vector<TW_UINT32>& items, TW_UINT32 current,
                                      TW_UINT32 defaultIndex) {
    DWORD item = ItemSize(m_itemType);
    // The list starts at the offset of ItemList and not at the end of the structure, since that
    // member only marks where the items begin.
    SIZE_T header = conType == TWON_ENUMERATION ? offsetof(TW_ENUMERATION, ItemList)
                                                : offsetof(TW_ARRAY, ItemList);
    // Three 16-bit pixel types, for instance, take the header and 6 bytes.
    HGLOBAL h = GlobalAlloc(GHND, header + items.size() * item);
    auto* p = h ? static_cast<TW_UINT8*>(GlobalLock(h)) : nullptr;
    if (p == nullptr) {
        GlobalFree(h);
        return Fail(TWCC_LOWMEMORY);
    }
    // Only an enumeration has index fields; for an array the two index arguments are ignored.
    if (conType == TWON_ENUMERATION) {
        auto* e = reinterpret_cast<TW_ENUMERATION*>(p);
        e->ItemType = m_itemType;
        e->NumItems = TW_UINT32(items.size());
        e->CurrentIndex = current;
        e->DefaultIndex = defaultIndex;
    } else {
        auto* a = reinterpret_cast<TW_ARRAY*>(p);
        a->ItemType = m_itemType;
        a->NumItems = TW_UINT32(items.size());
    }
    for (SIZE_T i = 0; i < items.size(); ++i) {
        writeItem(p + header + i * item, items[i], item);
    }
    GlobalUnlock(h);
    cap.ConType = conType;
    cap.hContainer = h;
    return TWRC_SUCCESS;
}

// One value.

CTwainOneValue::CTwainOneValue(ConditionSink& sink, TW_UINT16 itemType, TW_UINT32 value)
    : CTwainContainer(sink, itemType), m_current(value, itemType), m_default(value, itemType) {}

TW_UINT16 CTwainOneValue::GetCurrent(TW_CAPABILITY& cap) {
    return AnswerOneValue(cap, m_current.ToU32());
}

TW_UINT16 CTwainOneValue::GetDefault(TW_CAPABILITY& cap) {
    return AnswerOneValue(cap, m_default.ToU32());
}

// The size is tested before ItemType is read, so a block too small is refused without looking into
// it. Only the current value changes; the default stays for Reset.
TW_UINT16 CTwainOneValue::SetOneValue(const TW_ONEVALUE* value, SIZE_T size) {
    if (size < sizeof(TW_ONEVALUE) || value->ItemType != m_itemType) {
        return Fail(TWCC_BADVALUE);
    }
    m_current = CTwainValue(value->Item, m_itemType);
    return TWRC_SUCCESS;
}

TW_UINT16 CTwainOneValue::Set(TW_CAPABILITY& cap) {
    if (cap.ConType != TWON_ONEVALUE) {
        return Fail(TWCC_BADVALUE);
    }
    return WithContainer(cap, [&](void* p, SIZE_T size) {
        return SetOneValue(static_cast<const TW_ONEVALUE*>(p), size);
    });
}

TW_UINT16 CTwainOneValue::ResetValues() {
    m_current = m_default;
    return TWRC_SUCCESS;
}

// Answers with the default, which now equals the current value. The reset itself holds even when
// no memory is left for the answer and the call reports failure.
TW_UINT16 CTwainOneValue::Reset(TW_CAPABILITY& cap) {
    ResetValues();
    return GetDefault(cap);
}

// A value of another item type is refused without a condition code, since the caller here is the
// source and not the application.
BOOL CTwainOneValue::SetCurrentValue(const CTwainValue& value) {
    if (value.ItemType() != m_itemType) {
        return FALSE;
    }
    m_current = value;
    return TRUE;
}

// Moving the default too means that a later Reset returns to this value and not to the one given
// at construction.
BOOL CTwainOneValue::SetCurrentAndDefault(const CTwainValue& value) {
    if (!SetCurrentValue(value)) {
        return FALSE;
    }
    m_default = value;
    return TRUE;
}

// Enumeration.

CTwainEnumeration::CTwainEnumeration(ConditionSink& sink, TW_UINT16 itemType,
                                     std::vector<TW_UINT32> items, TW_UINT32 currentIndex,
                                     TW_UINT32 defaultIndex)
    : CTwainContainer(sink, itemType), m_items(items), m_current(currentIndex),
      m_default(defaultIndex), m_initialItems(std::move(items)), m_initialCurrent(currentIndex),
      m_initialDefault(defaultIndex) {}

TW_UINT16 CTwainEnumeration::Get(TW_CAPABILITY& cap) {
    return AnswerList(cap, TWON_ENUMERATION, m_items, m_current, m_default);
}

TW_UINT16 CTwainEnumeration::GetCurrent(TW_CAPABILITY& cap) {
    // The index is not checked here. The setters keep it inside the list, but the constructor
    // takes its indices as given, so an enumeration must be built with a non-empty list and valid
    // indices.
    return AnswerOneValue(cap, m_items[m_current]);
}

TW_UINT16 CTwainEnumeration::GetDefault(TW_CAPABILITY& cap) {
    return AnswerOneValue(cap, m_items[m_default]);
}

TW_UINT16 CTwainEnumeration::SetOneValue(const TW_ONEVALUE* value, SIZE_T size) {
    if (size < sizeof(TW_ONEVALUE) || value->ItemType != m_itemType) {
        return Fail(TWCC_BADVALUE);
    }
    TW_UINT32 word = CTwainValue(value->Item, m_itemType).ToU32();
    // Only a listed value can be chosen: with the resolution list, 300 dpi is found at index 4,
    // while 250 dpi is refused.
    auto it = std::find(m_items.begin(), m_items.end(), word);
    if (it == m_items.end()) {
        return Fail(TWCC_BADVALUE);
    }
    m_current = TW_UINT32(it - m_items.begin());
    return TWRC_SUCCESS;
}

TW_UINT16 CTwainEnumeration::SetEnumeration(const TW_ENUMERATION* list, SIZE_T size) {
    std::vector<TW_UINT32> items;
    if (size < offsetof(TW_ENUMERATION, ItemList) || list->ItemType != m_itemType ||
        !readList(list->ItemList, list->NumItems, m_itemType, size,
                  offsetof(TW_ENUMERATION, ItemList), items)) {
        return Fail(TWCC_BADVALUE);
    }
    // This also refuses an empty list, because no index is below a size of 0.
    if (list->CurrentIndex >= items.size() || list->DefaultIndex >= items.size()) {
        return Fail(TWCC_BADVALUE);
    }
    // A list equal to the present one changes just the two indices. Any other must be made of
    // words from the initial list, so the application may narrow or reorder the choice but not add
    // to it.
    if (items != m_items) {
        for (TW_UINT32 word : items) {
            // Compared with the initial list and not the present one, so a narrowed list can be
            // widened again: after 75, 100, 150 was cut to 100, the list 75, 100 is still
            // accepted.
            if (std::find(m_initialItems.begin(), m_initialItems.end(), word) ==
                m_initialItems.end()) {
                return Fail(TWCC_BADVALUE);
            }
        }
        m_items = std::move(items);
    }
    // Both indices refer to the list just accepted, so they are stored together with it.
    m_current = list->CurrentIndex;
    m_default = list->DefaultIndex;
    return TWRC_SUCCESS;
}

// The container type is settled before the block is opened, so the lambda's second branch can only
// meet an enumeration.
TW_UINT16 CTwainEnumeration::Set(TW_CAPABILITY& cap) {
    if (cap.ConType != TWON_ONEVALUE && cap.ConType != TWON_ENUMERATION) {
        return Fail(TWCC_BADVALUE);
    }
    return WithContainer(cap, [&](void* p, SIZE_T size) {
        return cap.ConType == TWON_ONEVALUE
                   ? SetOneValue(static_cast<const TW_ONEVALUE*>(p), size)
                   : SetEnumeration(static_cast<const TW_ENUMERATION*>(p), size);
    });
}

// List and indices go back together, since an index means nothing without the list it was made
// for.
TW_UINT16 CTwainEnumeration::ResetValues() {
    m_items = m_initialItems;
    m_current = m_initialCurrent;
    m_default = m_initialDefault;
    return TWRC_SUCCESS;
}

TW_UINT16 CTwainEnumeration::Reset(TW_CAPABILITY& cap) {
    ResetValues();
    return GetDefault(cap);
}

BOOL CTwainEnumeration::SetCurrentValue(const CTwainValue& value) {
    if (value.ItemType() != m_itemType) {
        return FALSE;
    }
    // Searches the present list, so a value the application has removed by narrowing is refused
    // until the list is widened or reset.
    auto it = std::find(m_items.begin(), m_items.end(), value.ToU32());
    if (it == m_items.end()) {
        return FALSE;
    }
    m_current = TW_UINT32(it - m_items.begin());
    return TRUE;
}

// Range.

CTwainRange::CTwainRange(ConditionSink& sink, TW_UINT16 itemType, TW_UINT32 min, TW_UINT32 max,
                         TW_UINT32 step, TW_UINT32 def, TW_UINT32 current)
    : CTwainContainer(sink, itemType), m_values{min, max, step, def, current}, m_initial{min, max,
                                                                                         step, def,
                                                                                         current} {}

TW_UINT16 CTwainRange::Get(TW_CAPABILITY& cap) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_RANGE));
    auto* r = h ? static_cast<TW_RANGE*>(GlobalLock(h)) : nullptr;
    if (r == nullptr) {
        GlobalFree(h);
        return Fail(TWCC_LOWMEMORY);
    }
    // m_values holds minimum, maximum, step, default and current in this order; the other range
    // methods rely on positions 3 and 4 for default and current.
    r->ItemType = m_itemType;
    r->MinValue = m_values[0];
    r->MaxValue = m_values[1];
    r->StepSize = m_values[2];
    r->DefaultValue = m_values[3];
    r->CurrentValue = m_values[4];
    GlobalUnlock(h);
    cap.ConType = TWON_RANGE;
    cap.hContainer = h;
    return TWRC_SUCCESS;
}

TW_UINT16 CTwainRange::GetCurrent(TW_CAPABILITY& cap) {
    return AnswerOneValue(cap, m_values[4]);
}

TW_UINT16 CTwainRange::GetDefault(TW_CAPABILITY& cap) {
    return AnswerOneValue(cap, m_values[3]);
}

TW_UINT16 CTwainRange::SetOneValue(const TW_ONEVALUE* value, SIZE_T size) {
    if (size < sizeof(TW_ONEVALUE) || value->ItemType != m_itemType) {
        return Fail(TWCC_BADVALUE);
    }
    m_values[4] = value->Item;
    return TWRC_SUCCESS;
}

TW_UINT16 CTwainRange::SetRange(const TW_RANGE* range, SIZE_T size) {
    if (size < sizeof(TW_RANGE) || range->ItemType != m_itemType) {
        return Fail(TWCC_BADVALUE);
    }
    // The order must match the positions used by Get: default before current.
    TW_UINT32 values[5] = {range->MinValue, range->MaxValue, range->StepSize, range->DefaultValue,
                           range->CurrentValue};
    std::copy(values, values + 5, m_values);
    return TWRC_SUCCESS;
}

TW_UINT16 CTwainRange::Set(TW_CAPABILITY& cap) {
    if (cap.ConType != TWON_ONEVALUE && cap.ConType != TWON_RANGE) {
        return Fail(TWCC_BADVALUE);
    }
    return WithContainer(cap, [&](void* p, SIZE_T size) {
        return cap.ConType == TWON_ONEVALUE ? SetOneValue(static_cast<const TW_ONEVALUE*>(p), size)
                                            : SetRange(static_cast<const TW_RANGE*>(p), size);
    });
}

// Restores all five numbers, so limits and step sent by the application are undone along with the
// current value.
TW_UINT16 CTwainRange::ResetValues() {
    std::copy(m_initial, m_initial + 5, m_values);
    return TWRC_SUCCESS;
}

TW_UINT16 CTwainRange::Reset(TW_CAPABILITY& cap) {
    ResetValues();
    return GetDefault(cap);
}

BOOL CTwainRange::SetCurrentValue(const CTwainValue& value) {
    m_values[4] = value.ToU32();
    return TRUE;
}

// Array.

CTwainArray::CTwainArray(ConditionSink& sink, TW_UINT16 itemType, std::vector<TW_UINT32> items)
    : CTwainContainer(sink, itemType), m_current(items), m_default(std::move(items)) {}

// An array has no chosen item, so current and default are whole lists and the two zero indices go
// unused.
TW_UINT16 CTwainArray::GetCurrent(TW_CAPABILITY& cap) {
    return AnswerList(cap, TWON_ARRAY, m_current, 0, 0);
}

TW_UINT16 CTwainArray::GetDefault(TW_CAPABILITY& cap) {
    return AnswerList(cap, TWON_ARRAY, m_default, 0, 0);
}

// Replaces the whole current list. Unlike in an enumeration, the words are not compared with the
// earlier ones, and an empty list passes, as zero items fit any block that holds the header.
TW_UINT16 CTwainArray::SetArray(const TW_ARRAY* list, SIZE_T size) {
    std::vector<TW_UINT32> items;
    if (size < offsetof(TW_ARRAY, ItemList) || list->ItemType != m_itemType ||
        !readList(list->ItemList, list->NumItems, m_itemType, size, offsetof(TW_ARRAY, ItemList),
                  items)) {
        return Fail(TWCC_BADVALUE);
    }
    m_current = std::move(items);
    return TWRC_SUCCESS;
}

TW_UINT16 CTwainArray::Set(TW_CAPABILITY& cap) {
    if (cap.ConType != TWON_ARRAY) {
        return Fail(TWCC_BADVALUE);
    }
    return WithContainer(
        cap, [&](void* p, SIZE_T size) { return SetArray(static_cast<const TW_ARRAY*>(p), size); });
}

TW_UINT16 CTwainArray::ResetValues() {
    m_current = m_default;
    return TWRC_SUCCESS;
}

// The answer is the complete default list as an array, not a single value.
TW_UINT16 CTwainArray::Reset(TW_CAPABILITY& cap) {
    ResetValues();
    return GetDefault(cap);
}

} // namespace orvia::scan
