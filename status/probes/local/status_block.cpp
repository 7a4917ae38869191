// Reading a local printer's status text and decoding byte items from its status block.
#include "status/probes/local/status_block.h"

#include "status/markupcfg/markupcfg.h"
#include "status/portstatus/port_status.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace orvia::localprobe {

namespace {

// Everything after this mark is binary and is addressed by offset, not as text.
constexpr const char* kStatusMark = "VSTATUS:";

// The text part of the copy: from byte 2 up to the first NUL.
std::string textPart(const std::vector<BYTE>& bytes) {
    std::string text;
    for (std::size_t i = 2; i < bytes.size() && bytes[i] != 0; ++i) {
        text += static_cast<char>(bytes[i]);
    }
    return text;
}

// A decimal attribute value; out-of-range values saturate (they fail the range checks).
long attributeNumber(const char* value) {
    // long long leaves room for the last step where long is 32 bits: the loop stops once the value
    // reaches LONG_MAX / 10, so the final multiplication cannot overflow.
    long long n = 0;
    bool negative = false;
    while (*value == ' ') {
        ++value;
    }
    if (*value == '-' || *value == '+') {
        negative = *value++ == '-';
    }
    while (*value >= '0' && *value <= '9' && n < LONG_MAX / 10) {
        n = n * 10 + (*value++ - '0');
    }
    return static_cast<long>(negative ? -n : n);
}

void readAttributes(const MARKUP_ELEMENT& element, ByteItem& item) {
    // Names are matched by containment, in this order.
    const char* names[] = {"index", "len", "sbit", "ebit"};
    // This array runs parallel to names, so both must be kept in the same order. An attribute that
    // is missing leaves its field at 0, and containment means "len" also accepts "length".
    long* fields[] = {&item.index, &item.length, &item.sbit, &item.ebit};
    for (int k = 0; k < 4; ++k) {
        for (const MARKUP_ATTRIBUTE* a = element.attributes; a != nullptr; a = a->next) {
            if (a->name != nullptr && a->value != nullptr && std::strstr(a->name, names[k])) {
                *fields[k] = attributeNumber(a->value);
                break;
            }
        }
    }
}

// The item's length may exceed the slot: outside Local2 lengths go up to 255 but slots hold 64
// bytes. Each copying case therefore has to apply its own bound.
void decode(const BYTE* bytes, ByteItem& item, std::size_t slot) {
    const auto length = static_cast<std::size_t>(item.length);
    BYTE* out = item.slot.data();
    auto putNumber = [&](LONG value) { std::memcpy(out, &value, sizeof value); };
    switch (item.kind) {
    case 1:
    case 5: {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < length; ++i) {
            // The first byte is the most significant: 01 02 gives 258. With more than four bytes
            // only the last four remain.
            value = value << 8 | bytes[i];
        }
        putNumber(static_cast<LONG>(value));
        break;
    }
    case 2:
        putNumber(length > 0 ? static_cast<signed char>(bytes[0]) : 0);
        break;
    case 3:
        // A length of 0, or one that fills the slot, leaves the slot zeroed instead of giving a
        // shortened value. What is copied is thus always followed by a zero byte.
        if (length >= 1 && length < slot) {
            std::memcpy(out, bytes, length);
        }
        break;
    case 4:
        std::memcpy(out, bytes, std::min(length, slot));
        break;
    case 6: {
        const int b = length > 0 ? bytes[0] : 0;
        const long span = item.ebit - item.sbit;
        LONG value = b;
        // sbit and ebit are both included and count from the lowest bit. For byte 2C with bits 2
        // to 4, 44 >> 2 is 11, and masking with 7 gives 3. A reversed or over-wide range yields
        // the whole byte.
        if (span >= 0 && span <= 7 && item.sbit >= 0) {
            // A first bit past the byte leaves nothing of it.
            value = item.sbit > 7 ? 0 : (b >> item.sbit) & ((1 << (span + 1)) - 1);
        }
        putNumber(value);
        break;
    }
    case 7:
        std::memcpy(out, bytes, std::min(length, slot - 1));
        break;
    case 8: {
        // Two bytes are kept for the trailing blank and the terminator. A 64-byte slot takes 31
        // bytes, giving 62 digits, the blank at 62 and a zero at 63.
        const std::size_t n = std::min(length, (slot - 2) / 2);
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(reinterpret_cast<char*>(out) + 2 * i, 3, "%02X", bytes[i]);
        }
        // This replaces the terminator written by the last snprintf; the zeroed byte after it ends
        // the text.
        out[2 * n] = ' ';
        break;
    }
    default:
        break;
    }
}

} // namespace

Limits limitsOf(Variant v) {
    if (v == Variant::Local2) {
        return {512, 511, 511, 512};
    }
    return {256, 255, 255, 64};
}

int readStatusText(const std::string& printer, Variant v, StatusText& text) {
    text = StatusText{};
    auto content = portstatus::readPrinterStatus(printer, 5000, limitsOf(v).textSize);
    if (!content) {
        return STATAPI_ERR_NOANSWER;
    }
    text.bytes = std::move(*content);
    const std::string part = textPart(text.bytes);
    const std::size_t at = part.find(kStatusMark);
    if (at == std::string::npos) {
        return STATAPI_ERR_NOTFOUND;
    }
    // The 2 restores the bytes textPart leaves out, making block an offset into bytes. A mark at
    // text position 30 puts the block at 40.
    text.block = 2 + at + std::strlen(kStatusMark);
    return 0;
}

std::optional<std::string> deviceIdValue(const StatusText& text, const char* key) {
    const std::string part = textPart(text.bytes);
    const std::size_t at = part.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t from = at + std::strlen(key);
    const std::size_t end = part.find(';', from);
    // A value without its closing ";" counts as absent, so one cut off by the copied size is not
    // returned. "MDL:;" gives an empty value.
    if (end == std::string::npos) {
        return std::nullopt;
    }
    return part.substr(from, end - from);
}

LONG ByteItem::number() const {
    LONG value = 0;
    // The slot must already have been sized by readItems, which does not happen when that call
    // fails.
    std::memcpy(&value, slot.data(), sizeof value);
    return value;
}

int readItems(const STATAPI_MODULE* module, std::vector<ByteItem>& items, Variant v) {
    MARKUP_LIST* list = MARKUPCFG_ListChildren(status::RootElement(module), "byte");
    if (list == nullptr) {
        return STATAPI_ERR_NOVALUE;
    }
    for (ByteItem& item : items) {
        // Slots are sized and zeroed even for items without an element, so number() gives 0 and
        // text() gives an empty string for them.
        item.slot.assign(limitsOf(v).slot, 0);
        const status::STATUS_ITEM filter{"def", item.name, "", 0};
        const MARKUP_ELEMENT* element = status::FindElementByItems(list, &filter, 1);
        if (element == nullptr) {
            continue;
        }
        item.found = true;
        readAttributes(*element, item);
        item.elementText = element->text != nullptr ? element->text : "";
    }
    MARKUPCFG_FreeList(list);
    return 0;
}

int decodeItems(const StatusText& text, std::vector<ByteItem>& items, Variant v) {
    const Limits limits = limitsOf(v);
    // The min keeps the unsigned subtraction from wrapping if the block starts beyond the copied
    // bytes.
    const std::size_t available = text.bytes.size() - std::min(text.block, text.bytes.size());
    for (ByteItem& item : items) {
        // An item with neither position nor length, as when its element is missing, is passed over
        // and keeps its zeroed slot.
        if (item.index == 0 && item.length == 0) {
            continue;
        }
        // The signs are checked before the casts, since a negative value would become a huge
        // unsigned one. An item ending exactly at the last available byte is accepted. Items
        // decoded before a failing one keep their values.
        if (item.index < 0 || item.index > limits.maxIndex || item.length < 0 ||
            item.length > limits.maxLength ||
            static_cast<std::size_t>(item.index) + static_cast<std::size_t>(item.length) >
                available) {
            return STATAPI_ERR_NOITEMS;
        }
        decode(text.bytes.data() + text.block + item.index, item, limits.slot);
    }
    return 0;
}

int readAndDecode(const Call& c, Variant v, std::vector<ByteItem>& items, StatusText& text,
                  bool haveText) {
    // The configuration is read first, so a module without byte elements fails before the printer
    // is contacted. With haveText set, text must already have been filled by an earlier read.
    int code = readItems(c.module, items, v);
    if (code == 0 && !haveText) {
        code = readStatusText(c.device->printerName, v, text);
    }
    return code != 0 ? code : decodeItems(text, items, v);
}

std::string languageText(const STATAPI_MODULE* module, const std::string& key) {
    char text[256] = {};
    status::ReadLangString(module, "STRING", key.c_str(), text, sizeof text);
    return text;
}

bool mapText(const STATAPI_MODULE* module, const char* map, const std::string& key1,
             const std::string& key2, char* out, std::size_t size) {
    // The query keeps only pointers into the keys, so it must not outlive this call.
    status::VALUE_MAP_QUERY query{
        "keyword",
        {"name", map, "", 0},
        "exchange",
        {{"key1", key1.c_str(), "", 0}, {"key2", key2.c_str(), "", 0}, {"key3", "", "", 0}}};
    return status::LookupValueMap(module, query, out, static_cast<int>(size)) == 1;
}

} // namespace orvia::localprobe
