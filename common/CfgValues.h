// Small registry helpers shared by the per-user settings: numbers are REG_DWORD of 4 bytes,
// texts REG_SZ stored without their NUL and always terminated when read back.
#pragma once

#include "common/RegOpe.h"

namespace orvia::common::cfg {

// Reads a REG_DWORD; false when the value is missing or cannot be read.
bool readDword(HKEY root, const char* key, const char* name, int* value);
BOOL writeDword(HKEY root, const char* key, const char* name, int value);
// The size of a value in bytes, 0 when it is missing.
DWORD valueSize(HKEY root, const char* key, const char* name);
// Reads a text into buffer (capacity *size in, bytes stored out) and terminates it; false when
// the value is missing or it does not fit with its NUL.
BOOL readText(HKEY root, const char* key, const char* name, char* buffer, DWORD* size);
BOOL writeText(HKEY root, const char* key, const char* name, const char* text);

} // namespace orvia::common::cfg
