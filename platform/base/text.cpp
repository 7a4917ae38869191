// UTF-8 as the ANSI code page, conversions with the Windows buffer rules, and iconv for the
// code pages that files and devices define. Ill-formed UTF-8 is replaced per maximal subpart
// (the Unicode recommendation), so a bad byte never swallows the good text behind it.
#include "platform/base/text.h"

#include "platform/base/errors.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <iconv.h>
#include <locale.h>

// iconv writes into and reads from char32_t objects directly, without swapping bytes.
static_assert(std::endian::native == std::endian::little, "UTF-32LE is read as char32_t");

namespace orvia::base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// An ill-formed byte compares as this plus its value: distinct from every character.
constexpr char32_t kInvalidByteBase = 0x110000;

// When `valid` is false, codePoint is kReplacement and `length` tells the caller how far to step
// before decoding again.
struct Decoded {
    char32_t codePoint;
    int length; // bytes taken: the sequence, or the maximal ill-formed subpart (at least 1)
    bool valid;
};

// Needs at least one readable byte at p. Bytes are checked one at a time and decoding stops before
// the first that does not fit: E2 82 41 yields an ill-formed subpart of length 2, and the next
// call returns the 'A'.
Decoded decodeUtf8(const unsigned char* p, std::size_t available) {
    unsigned char lead = p[0];
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    int length = utf8SequenceLength(lead);
    if (length == 0) {
        return {kReplacement, 1, false};
    }
    // Keeps the payload bits of the lead byte. For E2 82 AC the length is 3 and the mask 0x0F,
    // leaving 2; the loop then makes 0x82 and finally 0x20AC, the euro sign.
    char32_t cp = lead & (0xFF >> (length + 1));
    // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Only these four leads narrow the second byte. ED A0 80 would encode a surrogate: A0 is above
    // 9F, so ED is refused alone, and the two bytes after it are refused one by one as stray
    // continuations.
    if (lead == 0xE0) {
        low = 0xA0;
    } else if (lead == 0xED) {
        high = 0x9F;
    } else if (lead == 0xF0) {
        low = 0x90;
    } else if (lead == 0xF4) {
        high = 0x8F;
    }
    for (int i = 1; i < length; ++i) {
        // Text that ends inside a sequence gives one replacement for all the bytes present. This
        // test must come before p[i] is read.
        if (static_cast<std::size_t>(i) >= available) {
            return {kReplacement, i, false};
        }
        unsigned char c = p[i];
        bool inRange = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        if (!inRange) {
            return {kReplacement, i, false};
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, length, true};
}

// Does not check cp: a surrogate would come out as three ill-formed bytes, so the callers that
// hold UTF-16 input swap it for kReplacement first.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // U+1F600 becomes 0xF600 here; its upper ten bits, 0x3D, give D83D and its lower ten,
        // 0x200, give DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Code points of UTF-8 text; `invalid` tells whether anything was replaced.
std::u32string decodeUtf8Text(const unsigned char* p, std::size_t n, bool& invalid) {
    std::u32string out;
    // Each code point takes at least one byte, so n is enough and the string does not grow in the
    // loop.
    out.reserve(n);
    for (std::size_t i = 0; i < n;) {
        Decoded d = decodeUtf8(p + i, n - i);
        // The flag is only ever raised, so the caller must start it at false.
        invalid = invalid || !d.valid;
        out += d.codePoint;
        i += d.length;
    }
    return out;
}

// Code points of UTF-16 text; an unpaired surrogate comes back as-is and marks `invalid`.
std::u32string decodeUtf16Text(const char16_t* p, std::size_t n, bool& invalid) {
    std::u32string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = p[i];
        // The pair is taken only if the second unit lies inside the text. A high surrogate at the
        // very end falls through and is marked invalid.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            out += 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
            continue;
        }
        // Surrogates are kept here because the callers treat them differently: UTF-8 output writes
        // U+FFFD, while encodeCodePage writes the default character.
        invalid = invalid || (c >= 0xD800 && c <= 0xDFFF);
        out += c;
    }
    return out;
}

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Every code page name that means the system's own code page is UTF-8 here.
UINT resolveCodePage(UINT codePage) {
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_MACCP:
    case CP_THREAD_ACP:
        return CP_UTF8;
    default:
        return codePage;
    }
}

// Windows maps the five bytes that code page 1252 leaves undefined to the C1 controls of the
// same value, both ways; iconv rejects them.
bool isCp1252Gap(char32_t c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Owns one iconv descriptor. Copying is deleted because two destructors would close the same one.
// Check ok() before get() or reset(), since a failed open holds -1 and not a usable descriptor.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) {
            iconv_close(m_cd);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }
    // Null buffers put the converter back into its initial shift state, so a failed sequence
    // cannot affect the next one.
    void reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

std::string iconvName(UINT codePage) {
    return "CP" + std::to_string(codePage);
}

// Code points of text in a code page other than UTF-8. False (ERROR_INVALID_PARAMETER) when
// iconv does not know the code page.
bool decodeCodePage(UINT codePage, const unsigned char* p, std::size_t n, std::u32string& out,
                    bool& invalid) {
    // Naming the byte order keeps iconv from putting a byte order mark in front of the output.
    Iconv cd("UTF-32LE", iconvName(codePage).c_str());
    if (!cd.ok()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    char32_t buffer[256];
    std::size_t pos = 0;
    while (pos < n) {
        char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(p + pos));
        std::size_t inLeft = n - pos;
        char* o = reinterpret_cast<char*>(buffer);
        std::size_t outLeft = sizeof buffer;
        std::size_t r = iconv(cd.get(), &in, &inLeft, &o, &outLeft);
        // Saved at once, because the append below may allocate and change errno.
        int err = errno;
        // Taken even when iconv failed: whatever it converted before stopping is good text.
        out.append(buffer, (sizeof buffer - outLeft) / sizeof(char32_t));
        pos = n - inLeft;
        // E2BIG only means that the 256 characters of the buffer are full; the next round goes on
        // at pos. After a complete conversion pos equals n and the loop ends.
        if (r != static_cast<std::size_t>(-1) || err == E2BIG) {
            continue;
        }
        // EILSEQ or a sequence cut off at the end: one replacement for the byte, go on after it.
        unsigned char bad = p[pos];
        // Byte 0x81 in code page 1252 becomes U+0081 and does not count as invalid, so
        // MB_ERR_INVALID_CHARS accepts it.
        if (codePage == 1252 && isCp1252Gap(bad)) {
            out += bad;
        } else {
            invalid = true;
            out += kReplacement;
        }
        ++pos;
        cd.reset();
    }
    return true;
}

// Bytes of text in a code page other than UTF-8, character by character so that each one the
// code page lacks becomes the default character.
bool encodeCodePage(UINT codePage, const std::u32string& text, std::string_view defaultChar,
                    std::string& out, bool& usedDefault) {
    Iconv cd(iconvName(codePage).c_str(), "UTF-32LE");
    if (!cd.ok()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // `c` is a copy because iconv takes a pointer to non-const input.
    for (char32_t c : text) {
        if (codePage == 1252 && isCp1252Gap(c)) {
            out += static_cast<char>(c);
            continue;
        }
        char bytes[16];
        char* in = reinterpret_cast<char*>(&c);
        std::size_t inLeft = sizeof c;
        char* o = bytes;
        std::size_t outLeft = sizeof bytes;
        // Surrogates are not characters, so they go to the default without asking iconv.
        // `usedDefault` is only raised here, and the caller must start it at false.
        if (isSurrogate(c) ||
            iconv(cd.get(), &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) {
            cd.reset();
            out += defaultChar;
            usedDefault = true;
            continue;
        }
        out.append(bytes, sizeof bytes - outLeft);
    }
    return true;
}

locale_t utf8Locale() {
    // Created on first use and kept for the life of the process. Case mapping thus does not depend
    // on the locale the program has set, unless C.UTF-8 cannot be loaded: then the null result
    // sends both mapping functions to the process locale.
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return locale;
}

char32_t toLowerChar(char32_t c) {
    locale_t l = utf8Locale();
    return l ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), l))
             : static_cast<char32_t>(towlower(static_cast<wint_t>(c)));
}

char32_t toUpperChar(char32_t c) {
    locale_t l = utf8Locale();
    return l ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), l))
             : static_cast<char32_t>(towupper(static_cast<wint_t>(c)));
}

// The next character of NUL-terminated text for comparisons: a code point, or an ill-formed
// byte as kInvalidByteBase + its value; 0 at the end.
char32_t nextForCompare(const unsigned char*& p) {
    // The pointer stays on the terminator, so further calls keep returning 0 when the other text
    // is longer.
    if (*p == 0) {
        return 0;
    }
    // No length is needed: NUL is not a continuation byte, so decodeUtf8 stops at the terminator
    // before reading past it.
    Decoded d = decodeUtf8(p, SIZE_MAX);
    // A lone FF byte becomes 0x1100FF, above every Unicode character, so it sorts after all of
    // them and never equals a real U+FFFD.
    char32_t c = d.valid ? d.codePoint : kInvalidByteBase + *p;
    p += d.length;
    return c;
}

// Maps the case of every character in place; a character whose other case has another length
// in UTF-8 stays as it is, so the text never grows or shrinks.
void mapCase(char* text, std::size_t length, bool upper) {
    // Ill-formed bytes, including a character cut off by `length`, are stepped over unchanged.
    auto* p = reinterpret_cast<unsigned char*>(text);
    for (std::size_t i = 0; i < length;) {
        Decoded d = decodeUtf8(p + i, length - i);
        if (d.valid) {
            char32_t mapped = upper ? toUpperChar(d.codePoint) : toLowerChar(d.codePoint);
            if (mapped != d.codePoint) {
                std::string encoded;
                appendUtf8(encoded, mapped);
                if (encoded.size() == static_cast<std::size_t>(d.length)) {
                    std::memcpy(p + i, encoded.data(), encoded.size());
                }
            }
        }
        i += d.length;
    }
}

// CharUpper and CharLower accept either a string or one character stored in the pointer value
// itself; a value below 0x10000 is taken as the character. Null counts as character 0 and so comes
// back as null without being dereferenced.
bool holdsSingleChar(const void* pointer) {
    return (reinterpret_cast<std::uintptr_t>(pointer) >> 16) == 0;
}

} // namespace

// Length that the lead byte promises, or 0 if it cannot start a sequence: continuation bytes 80 to
// BF, C0 and C1, which could only begin overlong forms, and F5 upward, which would pass U+10FFFF.
int utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Counts whole steps of decodeUtf8 until the next would cross maxBytes. "a€" is 4 bytes; with a
// limit of 3 the result is 1, since the euro sign would end at 4. Text that already fits is
// returned at full length without being decoded.
std::size_t truncatedUtf8Length(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text.size();
    }
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t end = 0;
    while (end < text.size()) {
        Decoded d = decodeUtf8(p + end, text.size() - end);
        if (end + d.length > maxBytes) {
            break;
        }
        end += d.length;
    }
    return end;
}

// Reserves one byte for the terminator and returns the bytes copied without it. A dstSize of 1
// stores just the NUL; a null or empty destination is not touched. The source and destination must
// not overlap.
std::size_t copyTruncatedUtf8(char* dst, std::size_t dstSize, std::string_view text) {
    if (dst == nullptr || dstSize == 0) {
        return 0;
    }
    std::size_t n = truncatedUtf8Length(text, dstSize - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
    return n;
}

std::u16string utf8ToUtf16(std::string_view text) {
    bool invalid = false;
    std::u16string out;
    for (char32_t c : decodeUtf8Text(reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size(), invalid)) {
        appendUtf16(out, c);
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    bool invalid = false;
    std::string out;
    for (char32_t c : decodeUtf16Text(text.data(), text.size(), invalid)) {
        // The lone surrogates that decodeUtf16Text passes through are replaced here, as appendUtf8
        // would encode them as they are.
        appendUtf8(out, isSurrogate(c) ? kReplacement : c);
    }
    return out;
}

std::string codePageToUtf8(UINT codePage, std::string_view text) {
    codePage = resolveCodePage(codePage);
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    bool invalid = false;
    std::u32string chars;
    if (codePage == CP_UTF8) {
        chars = decodeUtf8Text(p, text.size(), invalid);
    } else if (!decodeCodePage(codePage, p, text.size(), chars, invalid)) {
        // An unknown code page gives an empty string with the last error set. Empty input also
        // gives an empty string, so the result alone does not tell the two apart.
        return {};
    }
    std::string out;
    for (char32_t c : chars) {
        appendUtf8(out, c);
    }
    return out;
}

std::string utf8ToCodePage(UINT codePage, std::string_view text, char defaultChar) {
    codePage = resolveCodePage(codePage);
    if (codePage == CP_UTF8) {
        // The round trip through code points replaces ill-formed bytes with U+FFFD; defaultChar
        // plays no part when the target is UTF-8.
        return codePageToUtf8(CP_UTF8, text);
    }
    bool invalid = false;
    bool usedDefault = false;
    std::u32string chars =
        decodeUtf8Text(reinterpret_cast<const unsigned char*>(text.data()), text.size(), invalid);
    std::string out;
    // With an unknown code page nothing is appended, so the result is empty and the last error
    // tells why.
    encodeCodePage(codePage, chars, std::string_view(&defaultChar, 1), out, usedDefault);
    return out;
}

} // namespace orvia::base

using namespace orvia::base;

// Agrees with resolveCodePage, which turns CP_ACP into CP_UTF8.
UINT GetACP() {
    return CP_UTF8;
}
UINT GetOEMCP() {
    return CP_UTF8;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte,
                        LPWSTR wideChar, int cchWideChar) {
    // A size of 0 for the output is allowed and asks for the needed length; the output pointer may
    // then be null.
    if (multiByte == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && wideChar == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    codePage = resolveCodePage(codePage);
    // With -1 the terminator is converted and counted as well: "a€" is read as 5 bytes and gives 3
    // units. With an explicit length the output gets a terminator only if the input included one.
    std::size_t n = cbMultiByte == -1 ? std::strlen(multiByte) + 1 : std::size_t(cbMultiByte);
    auto* p = reinterpret_cast<const unsigned char*>(multiByte);
    bool invalid = false;
    std::u32string chars;
    if (codePage == CP_UTF8) {
        chars = decodeUtf8Text(p, n, invalid);
    } else if (!decodeCodePage(codePage, p, n, chars, invalid)) {
        return 0;
    }
    // Checked before the size query returns, so asking for the length also fails on bad text under
    // this flag.
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    std::u16string out;
    for (char32_t c : chars) {
        appendUtf16(out, c);
    }
    if (out.size() > INT_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cchWideChar == 0) {
        // The count is in UTF-16 units, so a character above U+FFFF counts as two.
        return static_cast<int>(out.size());
    }
    // The whole conversion happens first, so a buffer that is too small is left unwritten.
    if (out.size() > std::size_t(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wideChar, out.data(), out.size() * sizeof(char16_t));
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int cchWideChar,
                        LPSTR multiByte, int cbMultiByte, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar) {
    if (wideChar == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && multiByte == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    codePage = resolveCodePage(codePage);
    // Follows the Windows rule that UTF-8 output takes neither a default character nor the flag,
    // as it can represent every character.
    if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t n = 0;
    if (cchWideChar == -1) {
        // Counted by hand because the units are 16 bits wide, while wcslen works on the platform's
        // wchar_t.
        while (wideChar[n] != 0) {
            ++n;
        }
        ++n;
    } else {
        n = std::size_t(cchWideChar);
    }
    bool invalid = false;
    std::u32string chars = decodeUtf16Text(wideChar, n, invalid);
    std::string out;
    if (codePage == CP_UTF8) {
        // The flag is consulted for UTF-8 only. For other code pages a lone surrogate becomes the
        // default character and shows up in usedDefaultChar.
        if (invalid && (flags & WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        for (char32_t c : chars) {
            appendUtf8(out, isSurrogate(c) ? kReplacement : c);
        }
    } else {
        std::string_view fallback = "?";
        if (defaultChar != nullptr) {
            // Takes up to two bytes, enough for a double-byte default. An empty string makes
            // unsupported characters vanish from the output, though they still count as replaced.
            fallback = std::string_view(defaultChar, strnlen(defaultChar, 2));
        }
        bool usedDefault = false;
        if (!encodeCodePage(codePage, chars, fallback, out, usedDefault)) {
            return 0;
        }
        // Set for a size query too, and even if the buffer then proves too small.
        if (usedDefaultChar != nullptr) {
            *usedDefaultChar = usedDefault ? TRUE : FALSE;
        }
    }
    if (out.size() > INT_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cbMultiByte == 0) {
        return static_cast<int>(out.size());
    }
    if (out.size() > std::size_t(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(multiByte, out.data(), out.size());
    return static_cast<int>(out.size());
}

LPSTR CharNext(LPCSTR current) {
    // At the terminator the pointer does not move, so a loop over the text cannot run beyond its
    // end.
    if (current == nullptr || *current == '\0') {
        return const_cast<LPSTR>(current);
    }
    Decoded d = decodeUtf8(reinterpret_cast<const unsigned char*>(current), SIZE_MAX);
    return const_cast<LPSTR>(current + d.length);
}

// Looks back for the nearest byte that is not a continuation and accepts it only if its sequence
// ends exactly at `current`. After "a€" it passes AC and 82, finds E2 three bytes back with length
// 3 and returns that position. At or before `start` it returns `start`.
LPSTR CharPrev(LPCSTR start, LPCSTR current) {
    if (start == nullptr || current == nullptr || current <= start) {
        return const_cast<LPSTR>(start);
    }
    auto* end = reinterpret_cast<const unsigned char*>(current);
    auto* first = reinterpret_cast<const unsigned char*>(start);
    // Four bytes is the longest UTF-8 sequence, so looking further back cannot help.
    for (int back = 1; back <= 4 && end - back >= first; ++back) {
        const unsigned char* q = end - back;
        if ((*q & 0xC0) != 0x80) {
            // A character, or an ill-formed subpart that CharNext takes as one step.
            Decoded d = decodeUtf8(q, SIZE_MAX);
            // A mismatch means that a stray continuation byte precedes `current`, or that
            // `current` points into the middle of a character. Both step back a single byte.
            if (d.length == back) {
                return const_cast<LPSTR>(current - back);
            }
            break;
        }
    }
    return const_cast<LPSTR>(current - 1);
}

// The system code page is UTF-8, whose sequences are not double-byte pairs; callers have to step
// with CharNext.
BOOL IsDBCSLeadByte(BYTE) {
    return FALSE;
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar) {
    if (resolveCodePage(codePage) == 932) {
        // The gap from A0 to DF is left out because code page 932 keeps its single-byte katakana
        // there.
        return (testChar >= 0x81 && testChar <= 0x9F) || (testChar >= 0xE0 && testChar <= 0xFC);
    }
    return FALSE;
}

int lstrlen(LPCSTR text) {
    return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int maxLength) {
    if (dest == nullptr || src == nullptr) {
        return nullptr;
    }
    // With no room even for a terminator, dest is left as it was.
    if (maxLength <= 0) {
        return dest;
    }
    std::size_t limit = std::size_t(maxLength) - 1;
    // Reads at most 4 bytes past the limit instead of measuring all of src, enough to see a
    // straddling character. For "ab€" and maxLength 4 the limit is 3: a view cut there would seem
    // to fit and leave a lone E2, whereas the longer view stops the copy after "ab".
    copyTruncatedUtf8(dest, std::size_t(maxLength), std::string_view(src, strnlen(src, limit + 4)));
    return dest;
}

// No length is checked: dest must have room for src and its terminator.
LPSTR lstrcpy(LPSTR dest, LPCSTR src) {
    if (dest == nullptr || src == nullptr) {
        return nullptr;
    }
    return std::strcpy(dest, src);
}

// dest must already be terminated and have room for both texts.
LPSTR lstrcat(LPSTR dest, LPCSTR src) {
    if (dest == nullptr || src == nullptr) {
        return nullptr;
    }
    return std::strcat(dest, src);
}

// Compares lowercased code points first; case matters only if the texts are otherwise equal. "Ab"
// against "aC" notes a case order of 1 at the first letter, but b before c makes the result -1.
// Null is treated as empty text.
int lstrcmp(LPCSTR a, LPCSTR b) {
    auto* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    auto* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    int caseOrder = 0;
    for (;;) {
        char32_t x = nextForCompare(p);
        char32_t y = nextForCompare(q);
        char32_t fx = toLowerChar(x);
        char32_t fy = toLowerChar(y);
        if (fx != fy) {
            return fx < fy ? -1 : 1;
        }
        // The folded values are equal here, so both texts have ended together.
        if (x == 0) {
            return caseOrder;
        }
        // Only the first difference in case counts: "a" against "A" gives -1.
        if (caseOrder == 0 && x != y) {
            caseOrder = x == fx ? -1 : 1; // the lowercase form sorts first
        }
    }
}

// The same folded order as lstrcmp without the tie-break, so texts differing only in case give 0.
int lstrcmpi(LPCSTR a, LPCSTR b) {
    auto* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    auto* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;;) {
        char32_t x = toLowerChar(nextForCompare(p));
        char32_t y = toLowerChar(nextForCompare(q));
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (x == 0) {
            return 0;
        }
    }
}

LPSTR CharUpper(LPSTR text) {
    if (holdsSingleChar(text)) {
        auto c = static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(text));
        // A byte from 0x80 up is only part of a UTF-8 character and has no case of its own, so it
        // is returned unchanged.
        return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(c < 0x80 ? toUpperChar(c) : c));
    }
    // Works in place, so the text must be writable; a string literal will not do.
    mapCase(text, std::strlen(text), true);
    return text;
}

LPSTR CharLower(LPSTR text) {
    if (holdsSingleChar(text)) {
        auto c = static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(text));
        return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(c < 0x80 ? toLowerChar(c) : c));
    }
    mapCase(text, std::strlen(text), false);
    return text;
}

// `length` counts bytes, and a NUL among them does not stop the mapping. The result is the given
// length, since mapCase keeps every character's size.
DWORD CharUpperBuff(LPSTR text, DWORD length) {
    if (text == nullptr) {
        return 0;
    }
    mapCase(text, length, true);
    return length;
}

DWORD CharLowerBuff(LPSTR text, DWORD length) {
    if (text == nullptr) {
        return 0;
    }
    mapCase(text, length, false);
    return length;
}

int wsprintf(LPSTR buffer, LPCSTR format, ...) {
    // As with the Windows function, output stops at 1024 bytes plus the terminator. The buffer
    // size is not passed in, so the caller must provide up to 1025 bytes.
    constexpr std::size_t kLimit = 1024;
    char formatted[kLimit + 5]; // a character that straddles the limit is seen whole
    va_list args;
    va_start(args, format);
    int r = std::vsnprintf(formatted, sizeof formatted, format, args);
    va_end(args);
    if (r < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the full text would have had, which can exceed what was stored;
    // the view must cover only the stored bytes.
    std::size_t produced = std::min<std::size_t>(std::size_t(r), sizeof formatted - 1);
    // A three-byte character starting at offset 1023 would end at 1026, so it is dropped whole and
    // the result is 1023.
    return static_cast<int>(
        copyTruncatedUtf8(buffer, kLimit + 1, std::string_view(formatted, produced)));
}
