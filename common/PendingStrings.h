// The MFC string classes the common classes return: CString from the MFC layer, and a
// stand-in for CStringArray (the list form of CString that MFC keeps in its collection
// classes) until the layer has one.
#pragma once

#include "platform/mfc/cstring.h"

#include <vector>

class CStringArray {
public:
    INT_PTR GetSize() const { return INT_PTR(m_items.size()); }
    INT_PTR Add(const CString& item) {
        m_items.push_back(item);
        return INT_PTR(m_items.size()) - 1;
    }
    const CString& GetAt(INT_PTR index) const { return m_items[size_t(index)]; }
    const CString& operator[](INT_PTR index) const { return m_items[size_t(index)]; }
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<CString> m_items;
};
