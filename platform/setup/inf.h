// INF files the SetupAPI way: sections of lines, each an optional key and comma-separated fields;
// quotes, %string% substitutions from [Strings], comments and continued lines as Windows reads
// them. Read-only: the file is parsed once when opened.
#pragma once

#include "platform/base/types.h"

using HINF = void*;
inline const HINF INVALID_HANDLE_VALUE_HINF = reinterpret_cast<HINF>(intptr_t(-1));

inline constexpr DWORD INF_STYLE_NONE = 0;
inline constexpr DWORD INF_STYLE_OLDNT = 1;
inline constexpr DWORD INF_STYLE_WIN4 = 2;

inline constexpr DWORD ERROR_EXPECTED_SECTION_NAME = 0xE0000000;
inline constexpr DWORD ERROR_BAD_SECTION_NAME_LINE = 0xE0000001;
inline constexpr DWORD ERROR_SECTION_NAME_TOO_LONG = 0xE0000002;
inline constexpr DWORD ERROR_GENERAL_SYNTAX = 0xE0000003;
inline constexpr DWORD ERROR_WRONG_INF_STYLE = 0xE0000100;
inline constexpr DWORD ERROR_SECTION_NOT_FOUND = 0xE0000101;
inline constexpr DWORD ERROR_LINE_NOT_FOUND = 0xE0000102;

struct INFCONTEXT {
    HINF Inf;
    HINF CurrentInf;
    UINT Section;
    UINT Line;
};

// Opens and parses the file (UTF-8, or UTF-16 with its byte-order mark). INF_STYLE_WIN4 asks for
// a [Version] section whose Signature is "$Windows NT$" or "$Chicago$" (OLDNT style accepts any).
// INVALID_HANDLE_VALUE_HINF with the last error on failure; files beyond 16 MiB are refused.
HINF SetupOpenInfFile(LPCSTR fileName, LPCSTR infClass, DWORD infStyle, UINT* errorLine);
void SetupCloseInfFile(HINF inf);

// The first line of the section (with `key`, the first line whose key matches without case).
BOOL SetupFindFirstLine(HINF inf, LPCSTR section, LPCSTR key, INFCONTEXT* context);
BOOL SetupFindNextLine(const INFCONTEXT* in, INFCONTEXT* out);
// The next line of the context's section with that key.
BOOL SetupFindNextMatchLine(const INFCONTEXT* in, LPCSTR key, INFCONTEXT* out);
LONG SetupGetLineCount(HINF inf, LPCSTR section);
BOOL SetupGetLineByIndex(HINF inf, LPCSTR section, DWORD index, INFCONTEXT* context);

// Fields: 0 is the key (a line without one answers its first field), then 1, 2 ... A missing
// field answers ERROR_INVALID_PARAMETER; a buffer too small ERROR_INSUFFICIENT_BUFFER with the
// size needed (with the NUL).
DWORD SetupGetFieldCount(const INFCONTEXT* context);
BOOL SetupGetStringField(const INFCONTEXT* context, DWORD index, LPSTR buffer, DWORD size,
                         LPDWORD required);
// The field as a number (decimal, 0x hexadecimal); ERROR_INVALID_DATA when it is not one.
BOOL SetupGetIntField(const INFCONTEXT* context, DWORD index, INT* value);
// Fields `index` to the last as a list of texts ending with an empty one.
BOOL SetupGetMultiSzField(const INFCONTEXT* context, DWORD index, LPSTR buffer, DWORD size,
                          LPDWORD required);
