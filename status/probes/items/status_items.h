// The status item configuration every status module shares: which XML element describes an item
// (its OID, or its byte position), value maps from raw numbers to texts, the language INI's
// texts, and hexadecimal byte elements. Lookups go through the module object's markupcfg
// document; a module without a document finds nothing.
#pragma once

#include "status/markupcfg/markupcfg.h"
#include "status/statapi/statapi_types.h"

#include <cstddef>

namespace orvia::status {

// Expected value classes of an item (the SNMP layer's classes; 255 any but 0).
enum : unsigned char {
    kClassInteger = 1,
    kClassOctets = 2,
    kClassOid = 3,
    kClassIpAddress = 4,
    kClassCounter = 5,
    kClassAny = 255,
};

// A filter that picks one XML element by one attribute.
struct STATUS_ITEM {
    const char* attribute; // "def" for items, "name" for value maps, "key1".."key3"
    const char* value;     // the item name, or the text to match
    const char* oidSuffix; // appended to the configured OID; "" in static tables
    unsigned char expectedClass;
};

struct STATUS_ITEM_GROUP {
    const char* element; // "oid" for the network module's items
    int count;
    const STATUS_ITEM* items;
};

struct VALUE_MAP_QUERY {
    const char* group;       // "keyword"
    STATUS_ITEM groupFilter; // "name" = the map's name
    const char* child;       // "exchange"
    STATUS_ITEM keys[3];     // key1, key2, key3
};

// Index of the first item whose value equals name ignoring case, or -1.
int FindItemIndex(const STATUS_ITEM* items, int count, const char* name);

// Pattern against text: 0 for a match, -1 otherwise ('*' ends the walk as a match, '?' is any
// one character, letters compare in upper case; an empty text matches only "*").
int MatchPatternForward(const char* pattern, const char* text);
int MatchPatternBackward(const char* pattern, const char* text);

// 1 when the element's attributes pass the filter, else 0.
int MatchAttribute(const MARKUP_ATTRIBUTE* attributes, const char* name, const char* text);

// The first element of a child list that passes all n filters, or null.
const MARKUP_ELEMENT* FindElementByItems(const MARKUP_LIST* list, const STATUS_ITEM* filters,
                                         int n);

// One text per item (OID plus suffix, or the OID alone), null where none is configured;
// release with FreeTextArray. Null only without memory.
char** BuildItemOids(const STATAPI_MODULE* module, const STATUS_ITEM_GROUP& group);
char** BuildItemBaseOids(const STATAPI_MODULE* module, const STATUS_ITEM_GROUP& group);
void FreeTextArray(char** texts, int count);

// 1 when an exchange element was found (out then holds its text, or the language text it
// names with '#'), 0 otherwise (out untouched).
int LookupValueMap(const STATAPI_MODULE* module, const VALUE_MAP_QUERY& query, char* out, int size);

// A map result read as a decimal integer: leading blanks, one sign, digits up to the first
// other character, a longer number saturating; none gives 0.
int decimalOf(const char* text);

// Copies at most size - 1 bytes into a text field and terminates it.
void copyText(char* field, std::size_t size, const void* bytes, std::size_t length);

// A key of the module's language INI, "" when missing.
void ReadLangString(const STATAPI_MODULE* module, const char* section, const char* key, char* out,
                    int size);

// The first element of that name under the root decoded from hexadecimal pairs: 0, or -1 when
// there is none or it holds more than capacity bytes.
int ReadHexElement(const char* name, unsigned char* out, int capacity, int* count,
                   const STATAPI_MODULE* module);

// The root element of the module's document, or null.
void* RootElement(const STATAPI_MODULE* module);

} // namespace orvia::status
