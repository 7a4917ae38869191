// The status text of a local printer and the byte items decoded from its status block.
#pragma once

#include "status/probes/items/status_items.h"
#include "status/probes/local/local_module.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::localprobe {

// The sizes that differ between the variants.
struct Limits {
    std::size_t textSize; // bytes of the mapping copied
    int maxIndex;         // item positions up to this
    int maxLength;        // item lengths up to this
    std::size_t slot;     // bytes of a decoded item
};
Limits limitsOf(Variant v);

// A copy of the start of a printer's port status mapping.
struct StatusText {
    std::vector<BYTE> bytes;
    std::size_t block; // where the status block starts (after "VSTATUS:")
};

// 100 when the printer has no status text, 14 when it holds no "VSTATUS:", else 0.
int readStatusText(const std::string& printer, Variant v, StatusText& text);

// The value of an element ("MDL:") of the device ID, up to its ";".
std::optional<std::string> deviceIdValue(const StatusText& text, const char* key);

// One byte item as the configuration places it, and its decoded slot.
struct ByteItem {
    const char* name;
    unsigned char kind;
    bool found{false}; // the configuration has an element for it
    long index{0}, length{0}, sbit{0}, ebit{0};
    std::string elementText{};
    std::vector<BYTE> slot{}; // zeroed, limits.slot bytes
    LONG number() const;      // kinds 1, 2, 5 and 6
    const char* text() const { return reinterpret_cast<const char*>(slot.data()); }
};

// Reads the items' elements: 11 when the configuration has no "byte" element at all.
int readItems(const STATAPI_MODULE* module, std::vector<ByteItem>& items, Variant v);

// Decodes the items from the status block: 8 when an item's position or length is out of
// range or reaches past the status text copied.
int decodeItems(const StatusText& text, std::vector<ByteItem>& items, Variant v);

// Items and text together, for an operation's items: the first failing code.
int readAndDecode(const Call& c, Variant v, std::vector<ByteItem>& items, StatusText& text,
                  bool haveText = false);

// The [STRING] text of the language INI whose key is text.
std::string languageText(const STATAPI_MODULE* module, const std::string& key);

// A value map's text for the keys; false (and out untouched) when no exchange matches.
bool mapText(const STATAPI_MODULE* module, const char* map, const std::string& key1,
             const std::string& key2, char* out, std::size_t size);

// A map result as a decimal number, and a text field's copy: shared by every status module.
using status::copyText;
using status::decimalOf;

} // namespace orvia::localprobe
