// profstore: the INI access library of the status service. statapi reads every model's
// support.ini through it and the status modules read their language texts through it. Each
// call reads the file anew (nothing is cached, no handle stays open) through the platform's
// profile functions, so the Windows profile rules apply; a write replaces the file whole.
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

// 0 when written, -1 when not (the file is then left as it was).
ORVIA_EXPORT int PROFSTORE_IniWriteString(const char* section, const char* key, const char* value,
                                          const char* fileName);
ORVIA_EXPORT int PROFSTORE_IniWriteInt(const char* section, const char* key, int value,
                                       const char* fileName);

} // extern "C"
