// The language INI engine shared by CResIni and CResIniForSDK: the file loaded whole into a
// list of lines, and lookups of a key in every section of a name. It only reads, and does not
// use the profile API: its rules (exact names, first match wins, escapes) are its own.
#pragma once

#include "platform/base/types.h"

struct INI_ENTRY {
    int kind;        // INI_SECTION, INI_KEY or INI_OTHER
    char* text;      // the line after escape expansion; for a section only its name
    INI_ENTRY* next; // the following line, or nullptr
};

struct INI_KEYVALUE {
    char* key;   // the key as found, trailing blanks removed
    char* value; // the value, leading blanks removed
};

namespace orvia::common::ini {

inline constexpr int INI_SECTION = 1;
inline constexpr int INI_KEY = 2;
inline constexpr int INI_OTHER = 3;

// The new line list, or nullptr for a null or empty path, a file that cannot be read whole,
// a file without a line, or memory running out.
INI_ENTRY* ReadIniFileData(const char* path);
void FreeIniEntry(INI_ENTRY* first);
INI_ENTRY* FindSection(INI_ENTRY* first, const char* section);
INI_ENTRY* FindKey(INI_ENTRY* first, const char* section, const char* key);
INI_KEYVALUE* FindKeyValue(INI_ENTRY* first, const char* section, const char* key);
void FreeIniKeyValue(INI_KEYVALUE* keyValue);

int IniReadInt(INI_ENTRY* first, const char* section, const char* key, int defaultValue);
DWORD IniReadString(INI_ENTRY* first, const char* section, const char* key, const char* defaultText,
                    char* buffer, DWORD size);
DWORD IniEnumSections(INI_ENTRY* first, char* buffer, DWORD size);

// Decimal conversion as the language INI values use it: leading blanks and a sign, digits up
// to the first other character, 0 without digits.
int ToInt(const char* text);

} // namespace orvia::common::ini
