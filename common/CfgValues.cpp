// Registry helpers of the per-user settings (see CfgValues.h).
#include "common/CfgValues.h"

#include <cstring>

namespace orvia::common::cfg {

// On failure *value is left untouched, so a default the caller put there survives.
bool readDword(HKEY root, const char* key, const char* name, int* value) {
    CRegOpe reg(root);
    DWORD number = 0, size = sizeof number;
    if (!reg.GetKeyValue(key, name, nullptr, reinterpret_cast<BYTE*>(&number), &size, 1)) {
        return false;
    }
    *value = int(number);
    return true;
}

BOOL writeDword(HKEY root, const char* key, const char* name, int value) {
    CRegOpe reg(root);
    // A negative number survives the round trip: -1 is stored as 0xFFFFFFFF and readDword casts it
    // back to -1.
    DWORD number = DWORD(value);
    return reg.SetKeyValue(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                           sizeof number, 1);
}

DWORD valueSize(HKEY root, const char* key, const char* name) {
    CRegOpe reg(root);
    return reg.GetKeyValueSize(key, name, 1);
}

BOOL readText(HKEY root, const char* key, const char* name, char* buffer, DWORD* size) {
    if (buffer == nullptr || size == nullptr || *size == 0) {
        return FALSE;
    }
    // The read replaces *size with the stored length, so the capacity is kept for the checks
    // below.
    DWORD capacity = *size;
    CRegOpe reg(root);
    if (!reg.GetKeyValue(key, name, nullptr, reinterpret_cast<BYTE*>(buffer), size, 1)) {
        return FALSE;
    }
    // Texts are stored without their NUL; one that fills the buffer has no room for it.
    if (*size < capacity) {
        buffer[*size] = 0;
    } else if (buffer[capacity - 1] != 0) {
        // A full buffer passes only if its last byte is already NUL. With 4 bytes of room, "abc"
        // stored with its NUL is accepted, while "abcd" is emptied and refused.
        buffer[0] = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL writeText(HKEY root, const char* key, const char* name, const char* text) {
    CRegOpe reg(root);
    // The length leaves out the NUL, which readText adds again; text must not be null.
    return reg.SetKeyValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           DWORD(std::strlen(text)), 1);
}

} // namespace orvia::common::cfg
