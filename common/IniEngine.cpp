// The language INI engine (see IniEngine.h). Lines are classified by their first character;
// section and key names compare exactly; \n, \r and \t are expanded when the file is loaded.
#include "common/IniEngine.h"

#include "common/IniForm.h"
#include "common/Utf8Step.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orvia::common::ini {
namespace {

bool isBlank(unsigned char c) {
    return c >= 1 && c <= 32;
}

char* duplicate(const char* text, size_t length) {
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

// Expands the escapes in place; the text only gets shorter. Steps by whole characters.
void expandEscapes(char* text) {
    char* out = text;
    for (char* p = text; *p != 0;) {
        if (p[0] == '\\' && (p[1] == 'n' || p[1] == 'r' || p[1] == 't')) {
            *out++ = p[1] == 'n' ? '\n' : p[1] == 'r' ? '\r' : '\t';
            p += 2;
            continue;
        }
        size_t step = utf8CharLength(p);
        std::memmove(out, p, step);
        out += step;
        p += step;
    }
    *out = 0;
}

// The key name of a key line: the text before the first "=" without trailing blanks.
size_t keyLength(const char* line) {
    const char* equals = std::strchr(line, '=');
    size_t length = size_t(equals - line);
    while (length > 0 && isBlank(static_cast<unsigned char>(line[length - 1]))) {
        --length;
    }
    return length;
}

// Reads the whole file: measured in 256-byte steps, then read again in one piece, which must
// give exactly the measured length. nullptr when it cannot be read whole.
char* readWholeFile(const char* path) {
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    size_t measured = 0;
    char chunk[256];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0) {
        measured += got;
    }
    char* text = nullptr;
    if (ok && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0) {
        text = new (std::nothrow) char[measured + 1]();
        DWORD read = 0;
        if (text != nullptr &&
            (!ReadFile(file, text, DWORD(measured), &read, nullptr) || read != measured)) {
            delete[] text;
            text = nullptr;
        }
    }
    CloseHandle(file);
    return text;
}

} // namespace

INI_ENTRY* ReadIniFileData(const char* path) {
    if (path == nullptr || *path == 0) {
        return nullptr;
    }
    char* text = readWholeFile(path);
    if (text == nullptr) {
        return nullptr;
    }
    INI_ENTRY* first = nullptr;
    INI_ENTRY** link = &first;
    bool failed = false;
    // The walk ends at the first zero byte: the end of the text.
    for (char* line = text; *line != 0 && !failed;) {
        char* end = std::strchr(line, '\n');
        char* next = end ? end + 1 : line + std::strlen(line);
        if (end != nullptr) {
            *end = 0;
            if (end > line && end[-1] == '\r') {
                end[-1] = 0;
            }
        }
        int kind = INI_OTHER;
        char* content = line;
        char* closing = line[0] == '[' ? std::strchr(line + 1, ']') : nullptr;
        if (closing != nullptr) {
            kind = INI_SECTION;
            *closing = 0;
            content = line + 1;
        } else if (line[0] != ';' && std::strchr(line, '=') != nullptr) {
            kind = INI_KEY;
        }
        if (kExpandEscapes) {
            expandEscapes(content);
        }
        auto* entry = new (std::nothrow) INI_ENTRY{kind, nullptr, nullptr};
        if (entry == nullptr ||
            (entry->text = duplicate(content, std::strlen(content))) == nullptr) {
            delete entry;
            failed = true;
            break;
        }
        *link = entry;
        link = &entry->next;
        line = next;
    }
    delete[] text;
    if (failed) {
        FreeIniEntry(first);
        return nullptr;
    }
    return first;
}

void FreeIniEntry(INI_ENTRY* first) {
    while (first != nullptr) {
        INI_ENTRY* next = first->next;
        delete[] first->text;
        delete first;
        first = next;
    }
}

INI_ENTRY* FindSection(INI_ENTRY* first, const char* section) {
    if (section == nullptr) {
        return nullptr;
    }
    for (INI_ENTRY* e = first; e != nullptr; e = e->next) {
        if (e->kind == INI_SECTION && std::strcmp(e->text, section) == 0) {
            return e;
        }
    }
    return nullptr;
}

INI_ENTRY* FindKey(INI_ENTRY* first, const char* section, const char* key) {
    if (key == nullptr) {
        return nullptr;
    }
    size_t wanted = std::strlen(key);
    for (INI_ENTRY* s = FindSection(first, section); s != nullptr;) {
        INI_ENTRY* e = s->next;
        for (; e != nullptr && e->kind != INI_SECTION; e = e->next) {
            if (e->kind == INI_KEY && keyLength(e->text) == wanted &&
                std::strncmp(e->text, key, wanted) == 0) {
                return e;
            }
        }
        s = FindSection(e, section); // later sections of the same name
    }
    return nullptr;
}

INI_KEYVALUE* FindKeyValue(INI_ENTRY* first, const char* section, const char* key) {
    INI_ENTRY* line = FindKey(first, section, key);
    if (line == nullptr) {
        return nullptr;
    }
    const char* value = std::strchr(line->text, '=') + 1;
    // A line feed (from an escape) may start a value; the older form takes it for a blank.
    while ((*value != '\n' || !kExpandEscapes) && isBlank(static_cast<unsigned char>(*value))) {
        ++value;
    }
    auto* kv = new (std::nothrow) INI_KEYVALUE{nullptr, nullptr};
    if (kv == nullptr) {
        return nullptr;
    }
    kv->key = duplicate(line->text, keyLength(line->text));
    kv->value = duplicate(value, std::strlen(value));
    if (kv->key == nullptr || kv->value == nullptr) {
        FreeIniKeyValue(kv);
        return nullptr;
    }
    return kv;
}

void FreeIniKeyValue(INI_KEYVALUE* keyValue) {
    if (keyValue != nullptr) {
        delete[] keyValue->key;
        delete[] keyValue->value;
        delete keyValue;
    }
}

int ToInt(const char* text) {
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return int(value);
}

int IniReadInt(INI_ENTRY* first, const char* section, const char* key, int defaultValue) {
    INI_KEYVALUE* kv = FindKeyValue(first, section, key);
    if (kv == nullptr) {
        return defaultValue;
    }
    int value = ToInt(kv->value);
    FreeIniKeyValue(kv);
    return value;
}

DWORD IniReadString(INI_ENTRY* first, const char* section, const char* key, const char* defaultText,
                    char* buffer, DWORD size) {
    INI_KEYVALUE* kv = FindKeyValue(first, section, key);
    const char* text = kv ? kv->value : defaultText ? defaultText : "";
    DWORD length = DWORD(std::strlen(text));
    if (buffer != nullptr && size > 0) {
        // A cut never splits a character.
        orvia::base::copyTruncatedUtf8(buffer, size, text);
    }
    FreeIniKeyValue(kv);
    return length + 1;
}

DWORD IniEnumSections(INI_ENTRY* first, char* buffer, DWORD size) {
    DWORD total = 0;
    bool writing = buffer != nullptr;
    for (INI_ENTRY* e = first; e != nullptr; e = e->next) {
        if (e->kind != INI_SECTION) {
            continue;
        }
        DWORD length = DWORD(std::strlen(e->text));
        if (writing && length + total + 2 < size) {
            std::memcpy(buffer + total, e->text, length + 1);
        } else {
            writing = false; // once a name does not fit, no later one is written
        }
        total += length + 1;
    }
    return total;
}

} // namespace orvia::common::ini
