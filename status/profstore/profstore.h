// profstore: the INI access library of the status service. statapi reads every model's
// support.ini through it and the status modules read their language texts through it. Each
// call reads the file anew (nothing is cached, no handle stays open) with profstore's own
// rules, not the profile API's: names compare exactly (case-sensitive), a key keeps its
// leading blanks and a value its trailing blanks, quotes are text, the first match in file
// order wins (a key is also looked for in later sections of the same name). A write replaces
// the file whole, under a write lock, and writes every line with CR LF.
#pragma once

#include "platform/base/types.h"

extern "C" {

// Section names, each followed by a NUL, then one more NUL. Returns the length of all names
// each counted with its NUL; a result of size - 1 or more means that names were left out.
ORVIA_EXPORT int PROFSTORE_IniEnumSections(char* buffer, int size, const char* fileName);

// The key's value, or defaultText when the key is missing, cut to size - 1 bytes and always
// terminated. Returns the full length plus 1, so a result above size means the text was cut.
ORVIA_EXPORT int PROFSTORE_IniReadString(const char* section, const char* key,
                                         const char* defaultText, char* buffer, int size,
                                         const char* fileName);

// The key's value as a decimal integer (optional sign, digits up to the first other
// character, none gives 0), or defaultValue when the key is missing.
ORVIA_EXPORT int PROFSTORE_IniReadInt(const char* section, const char* key, int defaultValue,
                                      const char* fileName);

// 0 when written, -1 when not (the file is then left as it was): an empty file name, a
// folder that does not exist, a file that exists but cannot be read, and text that would
// change other lines or could not be found again (a line break anywhere, ']' in the section,
// '=' in the key, a key that is empty, starts with '[', ';' or a blank, or ends in a blank).
ORVIA_EXPORT int PROFSTORE_IniWriteString(const char* section, const char* key, const char* value,
                                          const char* fileName);
ORVIA_EXPORT int PROFSTORE_IniWriteInt(const char* section, const char* key, int value,
                                       const char* fileName);

} // extern "C"
