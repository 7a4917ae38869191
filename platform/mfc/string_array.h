// CStringArray: MFC's growable list of CString.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"

#include <vector>

// Wraps a vector of CString behind signed indexes; Add returns the new item's index.
class CStringArray : public CObject {
public:
    INT_PTR GetSize() const { return INT_PTR(m_items.size()); }
    INT_PTR Add(const CString& item) {
        m_items.push_back(item);
        return GetSize() - 1;
    }
    // A bad index throws std::out_of_range, a negative one too, as it becomes a huge size_t. The
    // reference holds only until the list changes.
    const CString& GetAt(INT_PTR index) const { return m_items.at(std::size_t(index)); }
    const CString& operator[](INT_PTR index) const { return GetAt(index); }
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<CString> m_items;
};
