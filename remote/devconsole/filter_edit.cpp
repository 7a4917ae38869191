// The filtered edit field's rules.
#include "remote/devconsole/filter_edit.h"

#include "platform/base/text.h"

#include <algorithm>

namespace {

const char* allowedOf(int kind) {
    switch (kind) {
    case CFilterEdit::kPhone:
        return "0123456789 -*#PF";
    case CFilterEdit::kSignedNumber:
        return "0123456789 -+";
    case CFilterEdit::kCode:
        return "0123456789*#";
    case CFilterEdit::kDigits:
        return "0123456789";
    case CFilterEdit::kCodeStar:
        return "0123456789*";
    default:
        return nullptr;
    }
}

int weight(char32_t ch, bool grouped) {
    return grouped && (ch == U'-' || ch == U' ') ? 2 : 1;
}

} // namespace

char32_t CFilterEdit::TranslateChar(char32_t ch) const {
    if (m_nKind == kPhone && ch >= U'a' && ch <= U'z')
        ch = ch - U'a' + U'A';
    if (codeType && codeType() == 28) {
        // The small letters of the device's Cyrillic code page to their capitals.
        if (ch >= 0x0430 && ch <= 0x044F)
            ch -= 0x20;
        else if (ch >= 0x0450 && ch <= 0x045F)
            ch -= 0x50;
        else if (ch == 0x0491)
            ch = 0x0490;
    }
    return ch;
}

bool CFilterEdit::IsAllowed(char32_t ch) const {
    if (const char* set = allowedOf(m_nKind))
        return ch < 0x80 && std::string(set).find(char(ch)) != std::string::npos;
    if (m_nKind == kFreeText)
        return ch >= 0x20 && ch <= 0x7D;
    const std::u32string list = [&] {
        std::u16string wide = orvia::base::utf8ToUtf16(charList ? charList() : std::string());
        return std::u32string(wide.begin(), wide.end());
    }();
    return list.find(ch) != std::u32string::npos;
}

bool CFilterEdit::AcceptChar(char32_t ch, const std::string& text, int selectionStart,
                             int selectionEnd) const {
    if (ch < 0x20)
        return true;
    if (!IsAllowed(ch))
        return false;
    const std::u16string chars = orvia::base::utf8ToUtf16(text);
    const int from = std::clamp(std::min(selectionStart, selectionEnd), 0, int(chars.size()));
    const int to = std::clamp(std::max(selectionStart, selectionEnd), 0, int(chars.size()));
    int length = weight(ch, m_bGroupedLength != 0);
    for (int i = 0; i < int(chars.size()); ++i)
        if (i < from || i >= to)
            length += weight(chars[size_t(i)], m_bGroupedLength != 0);
    return length <= m_nMaximum;
}

bool CFilterEdit::IsValidText(const std::string& text) const {
    const std::u16string chars = orvia::base::utf8ToUtf16(text.substr(0, 63 * 4));
    if (chars.empty())
        return true;
    if (int(chars.size()) > m_nMaximum)
        return false;
    return std::all_of(chars.begin(), chars.end(), [&](char16_t c) { return IsAllowed(c); });
}
