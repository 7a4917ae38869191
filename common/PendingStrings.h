// Stand-ins for the MFC string classes (CString, CStringArray) that the common classes return,
// kept to the few operations they use. They give way to platform/mfc's classes when that layer
// is in the tree; nothing else in the suite should include this header.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <vector>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const char* text, int length) : m_text(text, text ? length : 0) {}
    CString(const std::string& text) : m_text(text) {}

    operator const char*() const { return m_text.c_str(); }
    int GetLength() const { return int(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    CString& operator+=(const char* text) {
        m_text += text ? text : "";
        return *this;
    }
    friend CString operator+(const CString& a, const char* b) {
        CString r(a);
        r += b;
        return r;
    }
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }

private:
    std::string m_text;
};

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
