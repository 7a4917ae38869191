// Text tables, layout, column and font values and accelerators of the language INI (see
// ResIniShared.h). Values are read into 518-byte buffers, so each holds at most 517 bytes.
#include "common/ResIniShared.h"

#include "platform/base/module.h"
#include "platform/base/text.h"

#include <cstring>
#include <new>

namespace orvia::common::resini {
namespace {

using orvia::common::kIniValueSize;

// Reads a value into a 518-byte buffer; empty when it is missing.
void readValue(INI_ENTRY* ini, const char* section, const char* key, char* value) {
    // Callers test the first byte to detect a missing value, so it is set before the read.
    value[0] = 0;
    ini::IniReadString(ini, section, key, "", value, kIniValueSize);
}

// Takes the text after the last comma of value (all of it when there is none) and cuts it
// and the comma off value. False when that text is empty.
bool takeLastField(char* value, int* number) {
    char* comma = std::strrchr(value, ',');
    char* field = comma ? comma + 1 : value;
    // Tested before anything is written, so a failed call leaves both value and number as they
    // were.
    if (*field == 0) {
        return false;
    }
    *number = ini::ToInt(field);
    *(comma ? comma : value) = 0;
    // With "OK,10,20,50,14" the number is 14 and value becomes "OK,10,20,50". A value without a
    // comma is used up whole and becomes empty, so one more call fails.
    return true;
}

} // namespace

HINSTANCE CurrentResourceModule() {
    return GetModuleHandle(nullptr);
}

void CopyText(const char* text, char* buffer, int size) {
    // The size must be positive before the cast, since a negative int would turn into a huge
    // size_t.
    if (buffer != nullptr && size > 0) {
        orvia::base::copyTruncatedUtf8(buffer, size_t(size), text);
    }
}

RESINI_TEXT* BuildTextTable(INI_ENTRY* ini, const _res_def* defs, int count, ResourceLoader loader,
                            HINSTANCE module) {
    if (count <= 0 || defs == nullptr) {
        return nullptr;
    }
    // The trailing parentheses zero the records, so unset texts read as empty.
    auto* table = new (std::nothrow) RESINI_TEXT[size_t(count)]();
    if (table == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        table[i].id = defs[i].id;
        readValue(ini, defs[i].section, defs[i].key, table[i].text);
        // A key present with an empty value is treated like a missing key.
        if (table[i].text[0] == 0 && loader != nullptr) {
            loader(module, defs[i].id, table[i].text, kIniValueSize);
        }
    }
    return table;
}

int ReplaceTextTable(RESINI_TEXT*& table, int& tableCount, INI_ENTRY* ini, const _res_def* defs,
                     int count, ResourceLoader loader, HINSTANCE module) {
    // The old table is freed first, so pointers obtained from FindText end here, even if the build
    // then fails.
    delete[] table;
    table = BuildTextTable(ini, defs, count, loader, module);
    tableCount = table ? count : 0;
    // A null table is a success only for a count of 0; three definitions without memory for them
    // give 0.
    return table != nullptr || count == 0 ? 1 : 0;
}

const RESINI_TEXT* FindText(const RESINI_TEXT* table, int count, UINT id) {
    // A linear search, so with duplicate ids the first definition wins.
    for (int i = 0; table != nullptr && i < count; ++i) {
        if (table[i].id == id) {
            return &table[i];
        }
    }
    return nullptr;
}

int GetIniString(INI_ENTRY* ini, const char* section, const char* key, const char* defaultText,
                 char* buffer, int size) {
    char value[kIniValueSize] = {};
    // The default passes through the same buffer, so it too is limited to 517 bytes and loses a
    // leading quote.
    ini::IniReadString(ini, section, key, defaultText, value, kIniValueSize);
    // One leading double quote protects leading blanks; it is not part of the text.
    const char* text = value[0] == '"' ? value + 1 : value;
    // A value of just one quote counts as empty. The caller's buffer is not written in these
    // cases.
    if (*text == 0 || buffer == nullptr || size < 1) {
        return 0;
    }
    return int(orvia::base::copyTruncatedUtf8(buffer, size_t(size), text));
}

int GetWndInfo(const char* value, _wnd_info* info) {
    // The fields are cut off a private copy, because takeLastField changes its input.
    // "A,B,1,2,3,4" gives the text "A,B" and "1,2,3,4" an empty text; "2,3,4" fails at x with the
    // other three members already set.
    char work[kIniValueSize];
    orvia::base::copyTruncatedUtf8(work, sizeof work, value);
    // The numbers are taken from the right, so the text may hold commas.
    if (!takeLastField(work, &info->cy) || !takeLastField(work, &info->cx) ||
        !takeLastField(work, &info->y) || !takeLastField(work, &info->x)) {
        return 0;
    }
    orvia::base::copyTruncatedUtf8(info->text, kIniValueSize, work);
    return 1;
}

int GetFontInfo(const char* description, LOGFONT* font) {
    const char* p = description;
    const char* faceEnd;
    const char* rest;
    // A quoted face name may hold commas; an unquoted one ends at the first. Without a closing
    // quote nothing is left for the numbers, and the result is 0.
    if (*p == '"') {
        ++p;
        const char* quote = std::strchr(p, '"');
        faceEnd = quote ? quote : p + std::strlen(p);
        // The character behind the closing quote is the comma.
        rest = quote ? (quote[1] ? quote + 2 : quote + 1) : faceEnd;
    } else {
        const char* comma = std::strchr(p, ',');
        faceEnd = comma ? comma : p + std::strlen(p);
        rest = comma ? comma + 1 : faceEnd;
    }
    // An empty name leaves lfFaceName as the caller set it.
    if (faceEnd > p) {
        orvia::base::copyTruncatedUtf8(font->lfFaceName, LF_FACESIZE,
                                       std::string_view(p, size_t(faceEnd - p)));
    }
    // The order of these two arrays is the order of the numbers in the description, so it must not
    // change.
    LONG* longs[] = {&font->lfHeight, &font->lfWidth, &font->lfEscapement, &font->lfOrientation,
                     &font->lfWeight};
    BYTE* bytes[] = {&font->lfItalic,  &font->lfUnderline,     &font->lfStrikeOut,
                     &font->lfCharSet, &font->lfOutPrecision,  &font->lfClipPrecision,
                     &font->lfQuality, &font->lfPitchAndFamily};
    // Five LONG fields and eight BYTE fields make thirteen: field 4 is lfWeight, field 5 lfItalic
    // and field 12 lfPitchAndFamily. Text after the thirteenth number is ignored.
    for (int field = 0; field < 13; ++field) {
        const char* comma = std::strchr(rest, ',');
        size_t length = comma ? size_t(comma - rest) : std::strlen(rest);
        // An empty or absent field ends the parse; fields stored before it keep their new values.
        if (length == 0) {
            return 0;
        }
        std::string number(rest, length);
        int value = ini::ToInt(number.c_str());
        if (field < 5) {
            *longs[field] = value;
        } else {
            *bytes[field - 5] = BYTE(value & 0xFF);
        }
        rest = comma ? comma + 1 : rest + length;
    }
    return 1;
}

int SetListColumn(INI_ENTRY* ini, const _res_def& def, _column_info* info) {
    if (info == nullptr) {
        return 0;
    }
    char value[kIniValueSize];
    readValue(ini, def.section, def.key, value);
    if (value[0] == 0) {
        return 0;
    }
    // The last comma separates the width, so "Name, first,120" gives the text "Name, first" and
    // the width 120. A value of "120" alone is a width without text.
    char* comma = std::strrchr(value, ',');
    if (comma != nullptr && comma[1] == 0) {
        return 0;
    }
    info->width = ini::ToInt(comma ? comma + 1 : value);
    if (comma != nullptr) {
        *comma = 0;
        orvia::base::copyTruncatedUtf8(info->text, kIniValueSize, value);
    } else {
        info->text[0] = 0;
    }
    return 1;
}

bool LoadCtrlString(INI_ENTRY* ini, const char* section, const char* key, std::string* text) {
    if (section == nullptr || key == nullptr) {
        return false;
    }
    char value[kIniValueSize];
    readValue(ini, section, key, value);
    _wnd_info info{};
    // The value is parsed into a local record, so text changes only on success.
    if (value[0] == 0 || !GetWndInfo(value, &info)) {
        return false;
    }
    *text = info.text;
    return true;
}

BYTE GetSpecialKey(const char* word) {
    // The whole word is compared without regard to case. Anything else, null included, gives a
    // plain virtual key without a modifier.
    if (word != nullptr) {
        if (lstrcmpi(word, "ALT") == 0) {
            return FALT | FVIRTKEY;
        }
        if (lstrcmpi(word, "SHIFT") == 0) {
            return FSHIFT | FVIRTKEY;
        }
        if (lstrcmpi(word, "CONTROL") == 0) {
            return FCONTROL | FVIRTKEY;
        }
    }
    return FVIRTKEY;
}

ACCEL* InitAcceleratorTable(INI_ENTRY* ini, const _res_def* defs, int count) {
    if (count < 0) {
        return nullptr;
    }
    // A count of 0 still allocates one zero record, so nullptr means a negative count or no
    // memory.
    auto* table = new (std::nothrow) ACCEL[size_t(count) + (count == 0)]();
    if (table == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        char value[kIniValueSize];
        readValue(ini, defs[i].section, defs[i].key, value);
        char* comma = std::strchr(value, ',');
        if (value[0] == 0 || comma == nullptr || comma == value || comma[1] == 0) {
            // Skipping keeps record i matched to defs[i].
            continue; // no accelerator: the record stays zero
        }
        *comma = 0;
        char* keyText = comma + 1;
        // VkKeyScan reports the shift state in its high byte, so a capital letter would add a
        // Shift bit to the key code. Only the first character of the key text is used.
        CharLowerBuff(keyText, DWORD(std::strlen(keyText)));
        table[i].cmd = LOWORD(defs[i].id);
        table[i].fVirt = GetSpecialKey(value);
        table[i].key = WORD(VkKeyScan(keyText[0]));
    }
    return table;
}

} // namespace orvia::common::resini
