// The shared item lookups: pattern filters over XML attributes, item OIDs, value maps, language
// texts and hexadecimal elements.
#include "status/probes/items/status_items.h"

#include "status/profstore/profstore.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace orvia::status {

namespace {

// Finds configured elements and turns their text into OIDs, display texts, bytes or numbers. A
// lookup starts at the document's root and takes the list of children with one name.
// FindElementByItems then walks that list, and MatchAttribute tests each filter by running the
// attribute's pattern from both ends. ReadHexElement needs no filter and takes the first child.
// Texts are copied out before the list they were reached through is released, and nothing is kept
// here between calls.
char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The walk itself, after the rules for null and empty texts.
bool walk(const char* pattern, const char* text, bool backward) {
    const std::size_t pl = std::strlen(pattern);
    const std::size_t tl = std::strlen(text);
    // Backward mode pairs characters from the ends. When either side runs out before a star, the
    // lengths decide: "A?C" against "AC" pairs A with A and ? with C, then fails because 3 differs
    // from 2.
    for (std::size_t i = 0; i < pl && i < tl; ++i) {
        char p = pattern[backward ? pl - 1 - i : i];
        char t = text[backward ? tl - 1 - i : i];
        // A star settles only the side walked so far. "AB*YZ" against "ABXYQ" passes forward after
        // AB but fails backward at Z against Q, so a full match needs both directions.
        if (p == '*') {
            return true;
        }
        if (p != '?' && upper(p) != upper(t)) {
            return false;
        }
    }
    return pl == tl;
}

int match(const char* pattern, const char* text, bool backward) {
    if (pattern == nullptr) {
        return 0;
    }
    // Has to precede the walk, which would accept two empty texts as equal in length and would
    // measure a null text.
    if (text == nullptr || *text == 0) {
        return std::strcmp(pattern, "*") == 0 ? 0 : -1;
    }
    return walk(pattern, text, backward) ? 0 : -1;
}

// The result has one slot per item in group order, and the caller owns the array and every text in
// it.
char** buildOids(const STATAPI_MODULE* module, const STATUS_ITEM_GROUP& group, bool withSuffix) {
    // Zeroed slots serve as the gaps and let a half-filled array be freed. At least one slot is
    // requested because calloc may return null for zero bytes, which would read as lack of memory.
    auto** texts = static_cast<char**>(
        std::calloc(static_cast<std::size_t>(group.count > 0 ? group.count : 1), sizeof(char*)));
    if (texts == nullptr) {
        return nullptr;
    }
    MARKUP_LIST* list = MARKUPCFG_ListChildren(RootElement(module), group.element);
    for (int i = 0; i < group.count; ++i) {
        const MARKUP_ELEMENT* element = FindElementByItems(list, &group.items[i], 1);
        // The first matching element decides: if it has no text, the slot stays null even when a
        // later element with the same name has one.
        if (element == nullptr || element->text == nullptr) {
            continue;
        }
        std::string oid = element->text;
        if (withSuffix && group.items[i].oidSuffix != nullptr) {
            oid += group.items[i].oidSuffix;
        }
        texts[i] = strdup(oid.c_str());
        if (texts[i] == nullptr) {
            MARKUPCFG_FreeList(list);
            FreeTextArray(texts, group.count);
            return nullptr;
        }
    }
    MARKUPCFG_FreeList(list);
    return texts;
}

// Any other character counts as 0, so a bad digit never stops the decoding.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

} // namespace

void* RootElement(const STATAPI_MODULE* module) {
    if (module == nullptr || module->document == nullptr) {
        return nullptr;
    }
    return static_cast<MARKUP_DOCUMENT*>(module->document)->root;
}

int FindItemIndex(const STATUS_ITEM* items, int count, const char* name) {
    for (int i = 0; items != nullptr && name != nullptr && i < count; ++i) {
        if (items[i].value != nullptr && strcasecmp(items[i].value, name) == 0) {
            return i;
        }
    }
    return -1;
}

int MatchPatternForward(const char* pattern, const char* text) {
    return match(pattern, text, false);
}

int MatchPatternBackward(const char* pattern, const char* text) {
    return match(pattern, text, true);
}

int MatchAttribute(const MARKUP_ATTRIBUTE* attributes, const char* name, const char* text) {
    // A filter without an attribute name restricts nothing.
    if (name == nullptr || *name == 0) {
        return 0;
    }
    for (const MARKUP_ATTRIBUTE* a = attributes; a != nullptr; a = a->next) {
        if (a->name == nullptr || a->value == nullptr || strcasecmp(a->name, name) != 0) {
            continue;
        }
        // The pattern is the attribute's value from the document and the text is the filter's
        // value, so wildcards work in the configuration, not in the filter. The first attribute of
        // that name with a value decides.
        return MatchPatternForward(a->value, text) == 0 && MatchPatternBackward(a->value, text) == 0
                   ? 1
                   : 0;
    }
    return 1; // an element without the attribute passes
}

const MARKUP_ELEMENT* FindElementByItems(const MARKUP_LIST* list, const STATUS_ITEM* filters,
                                         int n) {
    // List order is the priority: an element with fewer attributes passes more queries, so it must
    // stand after the more specific ones or it hides them.
    for (; list != nullptr; list = list->next) {
        const MARKUP_ELEMENT* element = list->element;
        bool passes = element != nullptr;
        for (int i = 0; passes && i < n; ++i) {
            passes =
                MatchAttribute(element->attributes, filters[i].attribute, filters[i].value) == 1;
        }
        if (passes) {
            return element;
        }
    }
    return nullptr;
}

char** BuildItemOids(const STATAPI_MODULE* module, const STATUS_ITEM_GROUP& group) {
    return buildOids(module, group, true);
}

char** BuildItemBaseOids(const STATAPI_MODULE* module, const STATUS_ITEM_GROUP& group) {
    return buildOids(module, group, false);
}

void FreeTextArray(char** texts, int count) {
    if (texts == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(texts[i]);
    }
    std::free(texts);
}

int LookupValueMap(const STATAPI_MODULE* module, const VALUE_MAP_QUERY& query, char* out,
                   int size) {
    MARKUP_LIST* groups = MARKUPCFG_ListChildren(RootElement(module), query.group);
    const MARKUP_ELEMENT* group = FindElementByItems(groups, &query.groupFilter, 1);
    MARKUP_LIST* exchanges =
        group != nullptr ? MARKUPCFG_ListChildren(group->handle, query.child) : nullptr;
    // All three keys are always tested; an empty key value passes only where the element lacks
    // that attribute or holds "*" there.
    const MARKUP_ELEMENT* exchange = FindElementByItems(exchanges, query.keys, 3);
    // Found means the element exists, not that out was written: an element without text still
    // gives 1.
    int found = exchange != nullptr ? 1 : 0;
    if (exchange != nullptr && exchange->text != nullptr && out != nullptr && size > 0) {
        // The whole text, with its '#', is the key in the language file's STRING section.
        if (exchange->text[0] == '#') {
            ReadLangString(module, "STRING", exchange->text, out, size);
        } else {
            // strncpy adds no terminator when the text fills its limit, so the cleared last byte
            // ends a cut text.
            std::memset(out, 0, static_cast<std::size_t>(size));
            std::strncpy(out, exchange->text, static_cast<std::size_t>(size) - 1);
        }
    }
    MARKUPCFG_FreeList(exchanges);
    MARKUPCFG_FreeList(groups);
    return found;
}

void ReadLangString(const STATAPI_MODULE* module, const char* section, const char* key, char* out,
                    int size) {
    if (out == nullptr || size <= 0) {
        return;
    }
    // Cleared before the module is checked, so a module without a language file yields an empty
    // text rather than old content.
    std::memset(out, 0, static_cast<std::size_t>(size));
    if (module == nullptr || module->language == nullptr) {
        return;
    }
    PROFSTORE_IniReadString(section, key, "", out, size, module->language);
}

int ReadHexElement(const char* name, unsigned char* out, int capacity, int* count,
                   const STATAPI_MODULE* module) {
    MARKUP_LIST* list = MARKUPCFG_ListChildren(RootElement(module), name);
    if (list == nullptr) {
        return -1;
    }
    int result = 0;
    const char* text = list->element->text;
    if (text != nullptr) {
        std::size_t digits = std::strlen(text);
        // The sign is tested first because a negative capacity would become a huge size_t. Nine
        // digits need five bytes, so they fail against a capacity of 4 (9 > 8), while seven fit; a
        // refusal leaves out and count untouched.
        if (capacity < 0 || digits > 2 * static_cast<std::size_t>(capacity)) {
            result = -1;
        } else {
            for (std::size_t i = 0; i < digits; i += 2) {
                int high = hexDigit(text[i]);
                // A last digit without a partner becomes the high half, so "4" gives 0x40.
                int low = i + 1 < digits ? hexDigit(text[i + 1]) : 0;
                out[i / 2] = static_cast<unsigned char>(high << 4 | low);
            }
            if (count != nullptr) {
                *count = static_cast<int>((digits + 1) / 2);
            }
        }
    }
    MARKUPCFG_FreeList(list);
    return result;
}

// The text must not be null; an empty one gives 0.
int decimalOf(const char* text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text++ == '-';
    }
    long long value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text++ - '0');
        // Clamping after each digit keeps value * 10 within long long however many digits follow.
        // The limit is one above INT_MAX so that INT_MIN stays reachable: "-99999999999" gives
        // -2147483648.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1; // a longer number saturates
        }
    }
    value = negative ? -value : value;
    // Only the positive side can still be one too large here, so "99999999999" ends as 2147483647.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void copyText(char* field, std::size_t size, const void* bytes, std::size_t length) {
    if (size == 0) {
        return;
    }
    // One byte is kept for the terminator: size 4 with length 10 copies 3 bytes and ends at
    // field[3].
    const std::size_t n = length < size - 1 ? length : size - 1;
    // With nothing to copy, bytes is not touched and may be null.
    if (n > 0) {
        std::memcpy(field, bytes, n);
    }
    field[n] = 0;
}

} // namespace orvia::status
