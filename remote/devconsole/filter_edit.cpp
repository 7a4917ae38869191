// The filtered edit field: its rules, and the edit control that applies them.
#include "remote/devconsole/filter_edit.h"

#include "platform/base/text.h"
#include "platform/window/message.h"

#include <algorithm>

namespace orvia::devconsole {

namespace {

const char* allowedOf(int kind) {
    switch (kind) {
    case FilterRules::kPhone:
        return "0123456789 -*#PF";
    case FilterRules::kSignedNumber:
        return "0123456789 -+";
    case FilterRules::kCode:
        return "0123456789*#";
    case FilterRules::kDigits:
        return "0123456789";
    case FilterRules::kCodeStar:
        return "0123456789*";
    default:
        return nullptr;
    }
}

int weight(char32_t ch, bool grouped) {
    return grouped && (ch == U'-' || ch == U' ') ? 2 : 1;
}

} // namespace

char32_t FilterRules::TranslateChar(char32_t ch) const {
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

bool FilterRules::IsAllowed(char32_t ch) const {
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

bool FilterRules::AcceptChar(char32_t ch, const std::string& text, int selectionStart,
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

bool FilterRules::IsValidText(const std::string& text) const {
    // The field reads at most 63 characters of its text.
    const std::u16string chars = orvia::base::utf8ToUtf16(text).substr(0, 63);
    if (chars.empty())
        return true;
    if (int(chars.size()) > m_nMaximum)
        return false;
    return std::all_of(chars.begin(), chars.end(), [&](char16_t c) { return IsAllowed(c); });
}

} // namespace orvia::devconsole

BEGIN_MESSAGE_MAP(CFilterEdit, CEdit)
ON_MESSAGE(WM_CHAR, OnCharMessage)
ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChange)
ON_MESSAGE(CFilterEdit::kTakeBackMessage, OnTakeBack)
END_MESSAGE_MAP()

BOOL CFilterEdit::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_CHAR && msg->hwnd == m_hWnd) {
        msg->wParam = WPARAM(TranslateChar(char32_t(msg->wParam)));
    }
    return CEdit::PreTranslateMessage(msg);
}

LRESULT CFilterEdit::OnCharMessage(WPARAM wParam, LPARAM) {
    const auto ch = char32_t(wParam);
    if (ch < 0x20) {
        return Default();
    }
    int start = 0, end = 0;
    GetSel(start, end);
    CString text;
    GetWindowText(text);
    if (!AcceptChar(ch, std::string(LPCSTR(text)), start, end)) {
        MessageBeep(0xFFFFFFFF);
        return 0;
    }
    // Only the change a later paste makes stays undoable, so the take-back restores the text
    // from before the paste.
    SendMessage(EM_EMPTYUNDOBUFFER);
    return Default();
}

BOOL CFilterEdit::OnChange() {
    if (m_bUndoPending) {
        m_bUndoPending = 0; // this change is the take-back itself
        return FALSE;
    }
    CString text;
    GetWindowText(text);
    if (!IsValidText(std::string(LPCSTR(text)))) {
        m_bUndoPending = 1;
        PostMessage(kTakeBackMessage, 0, 0);
    }
    return FALSE; // the owner sees every change too
}

LRESULT CFilterEdit::OnTakeBack(WPARAM, LPARAM) {
    SendMessage(EM_UNDO);
    SendMessage(EM_EMPTYUNDOBUFFER);
    // With nothing to undo no change came back; the next change must be checked again.
    m_bUndoPending = 0;
    MessageBeep(0xFFFFFFFF);
    return 0;
}
