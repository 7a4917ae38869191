// CString operations.
#include "platform/mfc/cstring.h"

#include "platform/mfc/resources.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {
// The default set for the Trim calls that take no argument. The array ends with a NUL, which
// closes the set and so is not itself trimmed.
constexpr const char* kWhitespace = " \t\r\n\v\f";
// Turns a caller's signed index or count into one that std::string accepts: -3 in a text of 5
// gives 0, and 9 gives 5. The methods that cut, insert or delete go through it, because substr,
// insert and erase throw when a position lies past the end.
std::size_t clampIndex(int i, std::size_t size) {
    return i < 0 ? 0 : std::min<std::size_t>(std::size_t(i), size);
}
} // namespace

CString& CString::operator=(const char* text) {
    m_text = text ? text : "";
    return *this;
}
CString& CString::operator+=(const CString& other) {
    m_text += other.m_text;
    return *this;
}
CString& CString::operator+=(const char* text) {
    m_text += text ? text : "";
    return *this;
}
CString& CString::operator+=(char ch) {
    m_text += ch;
    return *this;
}
CString operator+(const CString& a, const CString& b) {
    return CString(a.m_text + b.m_text);
}
CString operator+(const CString& a, const char* b) {
    return CString(a.m_text + (b ? b : ""));
}
CString operator+(const char* a, const CString& b) {
    return CString(std::string(a ? a : "") + b.m_text);
}
CString operator+(const CString& a, char b) {
    return CString(a.m_text + b);
}

int CString::Compare(const char* other) const {
    // strcmp promises only the sign of its result, so the next line brings it to -1, 0 or 1. It
    // stops at the first NUL, while operator== compares the whole of both texts.
    int r = std::strcmp(m_text.c_str(), other ? other : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
int CString::CompareNoCase(const char* other) const {
    int r = strcasecmp(m_text.c_str(), other ? other : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

CString CString::Left(int count) const {
    return CString(m_text.substr(0, clampIndex(count, m_text.size())));
}
CString CString::Mid(int first) const {
    return CString(m_text.substr(clampIndex(first, m_text.size())));
}
CString CString::Mid(int first, int count) const {
    std::size_t start = clampIndex(first, m_text.size());
    // The count is held to what is left after start: Mid(4, 10) of "abcdef" gives start 4 and a
    // count of 2, so "ef".
    return CString(m_text.substr(start, clampIndex(count, m_text.size() - start)));
}
CString CString::Right(int count) const {
    std::size_t n = clampIndex(count, m_text.size());
    return CString(m_text.substr(m_text.size() - n));
}
CString CString::SpanIncluding(const char* set) const {
    // If every byte belongs to the set, the search gives npos, and min turns that into the full
    // length, so the whole text comes back. A first byte outside the set gives an empty string.
    return Left(static_cast<int>(std::min(m_text.find_first_not_of(set), m_text.size())));
}
CString CString::SpanExcluding(const char* set) const {
    return Left(static_cast<int>(std::min(m_text.find_first_of(set), m_text.size())));
}

int CString::Find(char ch, int start) const {
    // A start equal to the length is allowed: a character is not found there, but an empty
    // substring is, and the other overload then returns start itself.
    if (start < 0 || std::size_t(start) > m_text.size()) {
        return -1;
    }
    auto p = m_text.find(ch, std::size_t(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}
int CString::Find(const char* sub, int start) const {
    if (!sub || start < 0 || std::size_t(start) > m_text.size()) {
        return -1;
    }
    auto p = m_text.find(sub, std::size_t(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}
int CString::ReverseFind(char ch) const {
    auto p = m_text.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}
int CString::FindOneOf(const char* set) const {
    auto p = m_text.find_first_of(set ? set : "");
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(char from, char to) {
    int n = 0;
    for (char& c : m_text) {
        if (c == from) {
            c = to;
            ++n;
        }
    }
    return n;
}
int CString::Replace(const char* from, const char* to) {
    // An empty pattern matches at every position, so the loop below would have no end; it counts
    // as nothing replaced.
    if (!from || !*from) {
        return 0;
    }
    // Both arguments are copied before the text changes, so they may point into this string's own
    // buffer.
    std::string f(from), t(to ? to : "");
    int n = 0;
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not replaced again. With "a" to "aa", "aba" becomes "aaba", the next search starts at 2 and
    // finds the last "a", and the result is "aabaa" with a count of 2.
    for (std::size_t p = m_text.find(f); p != std::string::npos; p = m_text.find(f, p + t.size())) {
        m_text.replace(p, f.size(), t);
        ++n;
    }
    return n;
}
int CString::Remove(char ch) {
    auto old = m_text.size();
    std::erase(m_text, ch);
    return static_cast<int>(old - m_text.size());
}
int CString::Insert(int index, const char* text) {
    // An index past the end appends and a negative one inserts at the front.
    m_text.insert(clampIndex(index, m_text.size()), text ? text : "");
    return GetLength();
}
int CString::Insert(int index, char ch) {
    m_text.insert(clampIndex(index, m_text.size()), 1, ch);
    return GetLength();
}
int CString::Delete(int index, int count) {
    std::size_t start = clampIndex(index, m_text.size());
    // A negative count clamps to 0 and deletes nothing; one too large deletes up to the end.
    m_text.erase(start, clampIndex(count, m_text.size() - start));
    return GetLength();
}

CString& CString::TrimLeft(const char* set) {
    m_text.erase(0, std::min(m_text.find_first_not_of(set), m_text.size()));
    return *this;
}
CString& CString::TrimRight(const char* set) {
    auto p = m_text.find_last_not_of(set);
    // npos means that only bytes of the set are left, so everything goes; otherwise the last byte
    // to keep is at p and the cut starts behind it.
    m_text.erase(p == std::string::npos ? 0 : p + 1);
    return *this;
}
CString& CString::Trim(const char* set) {
    return TrimLeft(set).TrimRight(set);
}
CString& CString::Trim() {
    return Trim(kWhitespace);
}
CString& CString::TrimLeft() {
    return TrimLeft(kWhitespace);
}
CString& CString::TrimRight() {
    return TrimRight(kWhitespace);
}
CString& CString::Trim(char ch) {
    // The one-character string lives until the end of the full expression, so the pointer stays
    // valid through the whole call.
    return Trim(std::string(1, ch).c_str());
}
CString& CString::TrimLeft(char ch) {
    return TrimLeft(std::string(1, ch).c_str());
}
CString& CString::TrimRight(char ch) {
    return TrimRight(std::string(1, ch).c_str());
}

CString& CString::MakeUpper() {
    for (char& c : m_text) {
        // Bytes from 0x80 up are parts of multi-byte UTF-8 characters and must stay as they are.
        // The cast matters because a plain char may be negative, which toupper does not accept.
        if (static_cast<unsigned char>(c) < 0x80) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return *this;
}
CString& CString::MakeLower() {
    for (char& c : m_text) {
        if (static_cast<unsigned char>(c) < 0x80) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return *this;
}
CString& CString::MakeReverse() {
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

void CString::FormatV(const char* format, va_list args) {
    va_list copy;
    // vsnprintf uses up its va_list, and the arguments are needed twice: once to measure, once to
    // write. The measuring pass therefore works on a copy.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        m_text.clear();
        return;
    }
    // The text is built in a buffer of its own, with one more byte for the NUL, and assigned last.
    // An argument may therefore point to this string's present text.
    std::vector<char> buf(std::size_t(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    m_text.assign(buf.data(), std::size_t(n));
}
void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}
void CString::AppendFormat(const char* format, ...) {
    // Formatting into a separate string keeps the present text intact while the arguments are
    // read; if formatting fails, `more` is empty and nothing is appended.
    CString more;
    va_list args;
    va_start(args, format);
    more.FormatV(format, args);
    va_end(args);
    m_text += more.m_text;
}

BOOL CString::LoadString(UINT id) {
    const char* text = orvia::mfc::findString(id);
    m_text = text ? text : "";
    return text ? TRUE : FALSE;
}

char* CString::GetBuffer(int minLength) {
    // The string only grows here, padded with NULs, and GetLength counts that padding until
    // ReleaseBuffer cuts it off. The pointer is good until the next call that changes the string.
    if (minLength > 0 && std::size_t(minLength) > m_text.size()) {
        m_text.resize(std::size_t(minLength));
    }
    return m_text.data();
}
char* CString::GetBufferSetLength(int length) {
    m_text.resize(clampIndex(length, SIZE_MAX >> 1));
    return m_text.data();
}
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // The string's own terminator bounds strlen, even when the caller filled the whole buffer.
        m_text.resize(std::strlen(m_text.c_str()));
    } else {
        // A length beyond the buffer is cut to its size, since a larger resize would append NULs
        // to the text.
        m_text.resize(std::min<std::size_t>(std::size_t(newLength), m_text.size()));
    }
}
