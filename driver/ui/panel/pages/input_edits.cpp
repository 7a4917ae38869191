/*
 * Filters what is typed and pasted into edit controls, so that they hold numbers, texts within a
 * byte limit or characters from a chosen set. The control classes catch WM_CHAR and WM_PASTE:
 * calling Default() lets the edit act, while returning without it drops the input. Numeric edits
 * rebuild their whole text on a paste, the byte-limited ones cut the clipboard text and replace
 * the selection. SetupLimitEdit must fill a LimitEditState before the limit-edit functions use it,
 * and the state must live as long as a control points to it.
 */
#include "driver/ui/panel/pages/input_edits.h"

#include "driver/ui/panel/pages/decimal_text.h"
#include "platform/base/memory.h"
#include "platform/base/text.h"
#include "platform/mfc/clipboard.h"

#include <algorithm>
#include <cstring>

namespace orvia::panel {

namespace {

// SetupLimitEdit copies this with its terminator, 12 bytes now, into a field of 32; a longer set
// must still fit there.
constexpr char kForbidden[] = "\"\\<>|/:*?.;";
constexpr std::size_t kTextCap = 260; // the limit-edit functions read at most this much

// Backspace (8) and Ctrl+C, Ctrl+X and Ctrl+V (3, 24, 22) arrive as WM_CHAR too. The handlers must
// pass them on, or editing and the clipboard keys stop working.
bool isControl(char16_t ch) {
    return ch < 32 || ch == 127;
}
bool isDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

// Reads the text as UTF-8 and returns UTF-16, cut to cap units when cap is not 0. An empty window
// gives an empty string.
std::u16string windowText(HWND hwnd, std::size_t cap = 0) {
    const int n = GetWindowTextLength(hwnd);
    std::string s(std::size_t(std::max(n, 0)) + 1, '\0');
    GetWindowText(hwnd, s.data(), int(s.size()));
    s.resize(std::strlen(s.c_str()));
    std::u16string u = base::utf8ToUtf16(s);
    if (cap && u.size() > cap)
        u.resize(cap);
    return u;
}

void selection(HWND hwnd, std::size_t& start, std::size_t& end) {
    DWORD s = 0, e = 0;
    SendMessage(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = std::min<std::size_t>(s, e);
    end = std::max<std::size_t>(s, e);
}

// The edit's text limit as a number of bytes; 0 when it has none.
std::size_t textLimit(HWND hwnd) {
    return std::size_t(SendMessage(hwnd, EM_GETLIMITTEXT, 0, 0));
}

// The byte count of the text without its selection.
std::size_t bytesOutsideSelection(HWND hwnd, std::size_t cap = 0) {
    const std::u16string text = windowText(hwnd, cap);
    std::size_t start, end;
    selection(hwnd, start, end);
    // A capped text can be shorter than the selection's offsets, and substr throws when its start
    // lies past the end.
    start = std::min(start, text.size());
    end = std::min(end, text.size());
    return CountMultiByteLength(text.substr(0, start)) + CountMultiByteLength(text.substr(end));
}

// The longest start of `text` whose byte count fits `room`.
std::u16string fitBytes(const std::u16string& text, std::size_t room) {
    std::size_t bytes = 0, n = 0;
    for (; n < text.size(); ++n) {
        // Units below 256 count as one byte and others as two. With room for 3, "a" and one kanji
        // fit (1 + 2) and whatever follows is cut.
        const std::size_t b = text[n] < 256 ? 1 : 2;
        if (bytes + b > room)
            break;
        bytes += b;
    }
    return text.substr(0, n);
}

// TRUE lets the user undo the replacement.
void replaceSelection(HWND hwnd, const std::u16string& text) {
    SendMessage(hwnd, EM_REPLACESEL, TRUE,
                reinterpret_cast<LPARAM>(base::utf16ToUtf8(text).c_str()));
}

// Sets the text to before + pasted + after with the caret right after the pasted text.
void spliceAtSelection(HWND hwnd, const std::u16string& pasted, bool limitByUnits) {
    const std::u16string text = windowText(hwnd);
    std::size_t start, end;
    selection(hwnd, start, end);
    start = std::min(start, text.size());
    end = std::min(end, text.size());
    const std::u16string before = text.substr(0, start), after = text.substr(end);
    std::u16string insert = pasted;
    if (limitByUnits) {
        // A limit of 0 means none, and the insertion is then not cut.
        if (const std::size_t limit = textLimit(hwnd)) {
            // Signed, so a text already over its limit gives a negative room and nothing is
            // inserted. With limit 10, 4 units before and 3 after, 3 units of the paste remain.
            const long room = long(limit) - long(before.size()) - long(after.size());
            insert = room > 0 ? insert.substr(0, std::size_t(room)) : std::u16string();
        }
    }
    SetWindowText(hwnd, base::utf16ToUtf8(before + insert + after).c_str());
    // Setting the whole text loses the caret, so it is put back behind the insertion: 4 units
    // before plus 3 inserted give position 7.
    const WPARAM caret = WPARAM(before.size() + insert.size());
    SendMessage(hwnd, EM_SETSEL, caret, LPARAM(caret));
    SendMessage(hwnd, EM_SCROLLCARET, 0, 0);
}

} // namespace

// Clears text first, so a failure leaves it empty. Once opened, the clipboard is closed on every
// path, as other programs cannot open it until then.
bool ClipboardUnicodeText(HWND owner, std::u16string& text) {
    text.clear();
    if (!OpenClipboard(owner))
        return false;
    bool ok = false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const char16_t*>(GlobalLock(data))) {
            // GlobalSize counts bytes, two for each unit. The bound keeps the scan inside the
            // block even if the text has no terminator.
            const std::size_t units = GlobalSize(data) / 2;
            std::size_t n = 0;
            while (n < units && p[n])
                ++n;
            text.assign(p, n);
            GlobalUnlock(data);
            ok = true;
        }
    }
    CloseClipboard();
    return ok;
}

// ---------------------------------------------------------------------------------------

CDoubleEdit::CDoubleEdit() {
    // Read once per control; typing, pasting and GetValue all use this same separator.
    GetUserDecimalSeparator(separator);
}

double CDoubleEdit::GetValue() const {
    CString text;
    GetWindowText(text);
    return ParseDecimal(CanonicalizeDecimalPoint(base::utf8ToUtf16(LPCSTR(text)), separator));
}

LRESULT CDoubleEdit::OnChar(WPARAM wParam, LPARAM) {
    const char16_t ch = char16_t(wParam);
    if (isDigit(ch) || isControl(ch))
        return Default();
    // The separator is a string and may have several characters; each one of them is let through,
    // unless only whole numbers are wanted.
    if (!integerOnly && separator.find(ch) != std::u16string::npos)
        return Default();
    return 0;
}

LRESULT CDoubleEdit::OnPaste(WPARAM, LPARAM) {
    std::u16string clip;
    if (!ClipboardUnicodeText(m_hWnd, clip))
        return 0;
    std::size_t used = 0;
    ParseDecimal(CanonicalizeDecimalPoint(clip, separator), &used);
    // Nothing numeric at the start of the clipboard text means the paste is dropped and the
    // selection stays.
    if (used == 0)
        return 0;
    // Only the leading part that the parser consumed goes in, rewritten with the user's separator.
    spliceAtSelection(
        m_hWnd,
        LocalizeDecimalPoint(CanonicalizeDecimalPoint(clip.substr(0, used), separator), separator),
        true);
    return 1;
}

BEGIN_MESSAGE_MAP(CDoubleEdit, CEdit)
ON_MESSAGE(WM_CHAR, OnChar)
ON_MESSAGE(WM_PASTE, OnPaste)
END_MESSAGE_MAP()

LRESULT CIntEdit::OnChar(WPARAM wParam, LPARAM) {
    const char16_t ch = char16_t(wParam);
    if (isDigit(ch) || isControl(ch))
        return Default();
    if (ch != u'-' || !negativeAllowed)
        return 0;
    std::u16string text = windowText(m_hWnd);
    std::size_t start, end;
    selection(m_hWnd, start, end);
    // A minus sign is not inserted at the caret but switches the sign of the whole number. "125"
    // with the caret at 2 becomes "-125" with the caret at 3, and a second minus undoes both. The
    // selection ends are unsigned, so they are not lowered below 0.
    if (!text.empty() && text[0] == u'-') {
        text.erase(0, 1);
        if (start > 0)
            --start;
        if (end > 0)
            --end;
    } else {
        text.insert(0, 1, u'-');
        ++start;
        ++end;
    }
    SetWindowText(base::utf16ToUtf8(text).c_str());
    SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
    SendMessage(EM_SCROLLCARET);
    return 0;
}

LRESULT CIntEdit::OnPaste(WPARAM, LPARAM) {
    std::u16string clip;
    if (!ClipboardUnicodeText(m_hWnd, clip))
        return 0;
    std::size_t used = 0;
    // Called only for the length of the leading number; the value itself is not needed.
    ParseInteger(clip, &used);
    if (used == 0)
        return 0;
    spliceAtSelection(m_hWnd, clip.substr(0, used), true);
    return 1;
}

BEGIN_MESSAGE_MAP(CIntEdit, CEdit)
ON_MESSAGE(WM_CHAR, OnChar)
ON_MESSAGE(WM_PASTE, OnPaste)
END_MESSAGE_MAP()

LRESULT CMultiByteLimitEdit::OnChar(WPARAM wParam, LPARAM) {
    const char16_t ch = char16_t(wParam);
    if (isControl(ch))
        return Default();
    if (const std::size_t limit = textLimit(m_hWnd)) {
        const std::u16string one(1, ch);
        // The selected part is left out because the character will replace it. With limit 8 and 8
        // bytes present, 2 of them selected, 6 + 1 fits and the key is accepted.
        if (bytesOutsideSelection(m_hWnd) + CountMultiByteLength(one) > limit)
            return 0;
    }
    return Default();
}

LRESULT CMultiByteLimitEdit::OnPaste(WPARAM, LPARAM) {
    std::u16string clip;
    if (!ClipboardUnicodeText(m_hWnd, clip))
        return 0;
    if (const std::size_t limit = textLimit(m_hWnd)) {
        const std::size_t used = bytesOutsideSelection(m_hWnd);
        // Comparing first keeps the unsigned subtraction from wrapping when the text is already at
        // or over the limit.
        clip = used < limit ? fitBytes(clip, limit - used) : std::u16string();
    }
    // Stops before the replacement, which would otherwise delete the selection and put nothing in
    // its place.
    if (clip.empty())
        return 0;
    replaceSelection(m_hWnd, clip);
    return 1;
}

BEGIN_MESSAGE_MAP(CMultiByteLimitEdit, CEdit)
ON_MESSAGE(WM_CHAR, OnChar)
ON_MESSAGE(WM_PASTE, OnPaste)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRuleLimitEdit, CEdit)
ON_MESSAGE(WM_CHAR, OnChar)
ON_MESSAGE(WM_PASTE, OnPaste)
END_MESSAGE_MAP()

LRESULT CRuleLimitEdit::OnChar(WPARAM ch, LPARAM) {
    // Without rules the control behaves like a plain edit.
    if (rules && !LimitEditOnChar(m_hWnd, char16_t(ch), *rules))
        return 0;
    return Default();
}

LRESULT CRuleLimitEdit::OnPaste(WPARAM, LPARAM) {
    if (!rules)
        return Default();
    // Default() is not called after this, as it would paste the unfiltered text as well.
    LimitEditOnPaste(m_hWnd, *rules);
    return 0;
}

// Starts from a cleared state each time, so it can be called again when the rules change. Without
// a state nothing happens; without an edit only the rules are filled in.
void SetupLimitEdit(HWND edit, std::uint32_t flags, std::uint32_t byteLimit, const char* extra,
                    std::uintptr_t, LimitEditState* state) {
    if (!state)
        return;
    *state = LimitEditState{};
    state->flags = flags;
    state->byteLimit = byteLimit;
    std::memcpy(state->forbidden, kForbidden, sizeof kForbidden);
    // The character classes count only together with this flag: 0x1003 allows digits and letters,
    // while 0x3 alone leaves the filter off and every character passes it.
    if (flags & kLimitFilter) {
        state->filterOn = 1;
        state->digits = (flags & kLimitDigits) != 0;
        state->letters = (flags & kLimitLetters) != 0;
        state->allButForbidden = (flags & kLimitAllButForbidden) != 0;
        state->extraOn = (flags & kLimitExtra) != 0;
        if (state->extraOn && extra) {
            std::strncpy(state->extra, extra, sizeof state->extra - 1);
            state->extra[sizeof state->extra - 1] = 0;
        }
    }
    if (!edit)
        return;
    // A byte limit of 0 gives the edit a limit of 8, while the state keeps 0. Typing and pasting
    // go by the edit's limit, ValidateInputText by the state's.
    SendMessage(edit, EM_LIMITTEXT, byteLimit ? byteLimit : 8, 0);
    // ES_NUMBER makes Windows refuse everything but digits, so it is set only when no other class
    // could admit a character; an empty extra set does not count.
    const bool numbersOnly = state->filterOn && state->digits && !state->letters &&
                             !state->allButForbidden && !(state->extraOn && state->extra[0]);
    LONG_PTR style = GetWindowLongPtr(edit, GWL_STYLE);
    style = numbersOnly ? (style | ES_NUMBER) : (style & ~LONG_PTR(ES_NUMBER));
    SetWindowLongPtr(edit, GWL_STYLE, style);
    // Moves and resizes nothing; SWP_FRAMECHANGED makes the window take up its changed style.
    SetWindowPos(edit, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// The classes are alternatives, and one that accepts is enough. A colon is in the forbidden set,
// yet passes when the extra set contains it. singleByteOnly shuts out units from 256 up.
bool IsLimitEditCharAllowed(char16_t ch, bool singleByteOnly, const LimitEditState& s) {
    const std::u16string forbidden = base::utf8ToUtf16(s.forbidden);
    const std::u16string extra = base::utf8ToUtf16(s.extra);
    if (s.allButForbidden && forbidden.find(ch) == std::u16string::npos &&
        (!singleByteOnly || ch < 256))
        return true;
    if (s.digits && isDigit(ch))
        return true;
    if (s.letters && ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z')))
        return true;
    if (s.extraOn && !extra.empty() && extra.find(ch) != std::u16string::npos &&
        (!singleByteOnly || ch < 256))
        return true;
    return false;
}

bool LimitEditOnChar(HWND edit, char16_t ch, const LimitEditState& s) {
    if (isControl(ch))
        return true;
    // The byte limit holds even when the character filter is off.
    if (const std::size_t limit = textLimit(edit)) {
        if (bytesOutsideSelection(edit, kTextCap) + CountMultiByteLength(std::u16string(1, ch)) >
            limit)
            return false;
    }
    if (!s.filterOn)
        return true;
    const bool password = GetWindowLongPtr(edit, GWL_STYLE) & ES_PASSWORD;
    return IsLimitEditCharAllowed(ch, password, s);
}

bool LimitEditOnPaste(HWND edit, const LimitEditState& s) {
    std::u16string clip;
    if (!ClipboardUnicodeText(edit, clip))
        return false;
    if (s.filterOn) {
        const bool password = GetWindowLongPtr(edit, GWL_STYLE) & ES_PASSWORD;
        std::size_t n = 0;
        // Stops at the first character refused instead of skipping it: with "/" not allowed,
        // "ab/cd" pastes as "ab".
        while (n < clip.size() && IsLimitEditCharAllowed(clip[n], password, s))
            ++n;
        clip.resize(n);
    }
    if (const std::size_t limit = textLimit(edit)) {
        const long room = long(limit) - long(bytesOutsideSelection(edit, kTextCap));
        clip = room > 0 ? fitBytes(clip, std::size_t(room)) : std::u16string();
    }
    if (clip.empty())
        return false;
    replaceSelection(edit, clip);
    return true;
}

// Reports the first failure in the order empty, too short, bad character. Null counts as empty,
// and without an edit the password restriction is not applied.
int ValidateInputText(HWND edit, const char* text, const LimitEditState& rules) {
    const std::u16string t = base::utf8ToUtf16(text ? text : "");
    if (t.empty())
        return kInputEmpty;
    // With this flag byteLimit is also the least length: a limit of 7 rejects a text of 5 bytes.
    if ((rules.flags & kLimitMinimumLength) && rules.byteLimit &&
        CountMultiByteLength(t) < rules.byteLimit)
        return kInputTooShort;
    const bool password = edit && (GetWindowLongPtr(edit, GWL_STYLE) & ES_PASSWORD);
    for (char16_t ch : t) {
        // Without a filter every character passes but what a password field cannot hold.
        const bool allowed =
            rules.filterOn ? IsLimitEditCharAllowed(ch, password, rules) : (!password || ch < 256);
        if (!allowed)
            return kInputBadCharacter;
    }
    return kInputValid;
}

} // namespace orvia::panel
