// Text and code pages. Windows "ANSI" text is UTF-8 here: the active code page (GetACP) and
// the OEM code page are both 65001. Conversions follow the Windows buffer rules; code pages
// other than UTF-8 (1252, 932 ...) go through iconv at the border where a file or device
// defines them. Stepping through ANSI text goes by whole UTF-8 characters, and a cut to a
// fixed-width field never splits a character.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <string_view>

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_MACCP = 2;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;

// MultiByteToWideChar flags. The composition flags are accepted and have no effect: the ANSI
// code page is UTF-8, whose text is taken as it stands.
inline constexpr DWORD MB_PRECOMPOSED = 0x01;
inline constexpr DWORD MB_COMPOSITE = 0x02;
inline constexpr DWORD MB_USEGLYPHCHARS = 0x04;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

// WideCharToMultiByte flags; likewise only WC_ERR_INVALID_CHARS changes anything.
inline constexpr DWORD WC_DISCARDNS = 0x010;
inline constexpr DWORD WC_SEPCHARS = 0x020;
inline constexpr DWORD WC_DEFAULTCHAR = 0x040;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x080;
inline constexpr DWORD WC_COMPOSITECHECK = 0x200;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

UINT GetACP();
UINT GetOEMCP();

// Returns the number of UTF-16 units written (or needed, when cchWideChar is 0); 0 on failure
// with the last error set. cbMultiByte -1 converts up to and including the NUL. Without
// MB_ERR_INVALID_CHARS each ill-formed sequence becomes U+FFFD; with it, the call fails with
// ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte,
                        LPWSTR wideChar, int cchWideChar);
// Returns the number of bytes written (or needed). A character the code page cannot represent
// becomes defaultChar ("?" when NULL) and sets *usedDefaultChar. For UTF-8 both must be NULL;
// an unpaired surrogate becomes U+FFFD, or fails with WC_ERR_INVALID_CHARS.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int cchWideChar,
                        LPSTR multiByte, int cbMultiByte, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar);

// The next character (a NUL stays where it is); an ill-formed byte counts as one character.
LPSTR CharNext(LPCSTR current);
// The start of the character before current, never before start.
LPSTR CharPrev(LPCSTR start, LPCSTR current);
// No byte of UTF-8 is a double-byte lead byte: always FALSE for the ANSI code page. For code
// page 932 this answers as that code page does.
BOOL IsDBCSLeadByte(BYTE testChar);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar);

// Length in bytes, as lstrlenA; NULL counts as 0.
int lstrlen(LPCSTR text);
// Copies at most maxLength - 1 bytes and a NUL, cut before a character that would not fit.
LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int maxLength);
LPSTR lstrcpy(LPSTR dest, LPCSTR src);
LPSTR lstrcat(LPSTR dest, LPCSTR src);
// Comparisons by character, with the order users see on Windows: letters compare without
// case first, and only on a tie does a lowercase letter come before its uppercase form.
// Results are -1, 0 or 1.
int lstrcmp(LPCSTR a, LPCSTR b);
// Case-insensitive comparison of whole characters (ASCII and beyond).
int lstrcmpi(LPCSTR a, LPCSTR b);

// Upper/lower case in place. A pointer whose upper bits are 0 carries a single character in its
// low byte, as on Windows, and the converted character comes back the same way. A character
// whose other case needs a different number of bytes is left as it is.
LPSTR CharUpper(LPSTR text);
LPSTR CharLower(LPSTR text);
DWORD CharUpperBuff(LPSTR text, DWORD length);
DWORD CharLowerBuff(LPSTR text, DWORD length);

// printf formatting into at most 1024 bytes and a NUL (the Windows limit), cut on a character
// boundary. Returns the number of bytes stored, without the NUL.
int wsprintf(LPSTR buffer, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));

namespace orvia::base {

// The bytes a UTF-8 sequence starting with this byte has: 1 to 4, or 0 for a byte that cannot
// start one (a continuation byte, C0, C1, F5..FF).
int utf8SequenceLength(unsigned char lead);

// The longest prefix of text, at most maxBytes long, that ends on a character boundary.
std::size_t truncatedUtf8Length(std::string_view text, std::size_t maxBytes);

// Copies text into a fixed-width field of dstSize bytes, NUL-terminated, cutting before a
// character that would not fit. Returns the bytes copied without the NUL; 0 when dstSize is 0.
std::size_t copyTruncatedUtf8(char* dst, std::size_t dstSize, std::string_view text);

// Conversions between UTF-8 and UTF-16; ill-formed input becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// Conversions at the border with text in another code page (1252, 932 ...). Ill-formed input
// becomes U+FFFD; a character the code page lacks becomes defaultChar.
std::string codePageToUtf8(UINT codePage, std::string_view text);
std::string utf8ToCodePage(UINT codePage, std::string_view text, char defaultChar = '?');

} // namespace orvia::base
