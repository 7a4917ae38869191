// mdGetMyPrinterInfo's dispatch: locating the item, the text items and the fixed items, and
// the list rule that the element items share.
#include "driver/devmode/query.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace orvia::devmode {
namespace {

// One row of the fixed-item table: record layout per item, info type and version range.
// Fields read "d<rec>=<item>" (32-bit copy), "w<rec>=<item>" (low 16 bits of the slot) and
// "t<rec>=<item>" (text of up to 31 characters from a 32-byte field).
struct FixedRow {
    int item;
    int type;
    // Bytes of the record that no field names are answered as 0. Item 48's layout fills bytes 0 to
    // 5 of 8, so the last two are zero.
    std::uint32_t size;
    std::uint32_t from;  // lowest version
    std::uint32_t below; // first version without this row, 0 for none
    const char* fields;
};

// Rows for the same item and type must not overlap in version, as the first match wins. Type 2 of
// item 60 shows why ranges exist: from 0x012E a 32-byte text sits at item offset 16, so the value
// once read at 16 is read at 48. Every field must end within the row's size; t56 with its 32 bytes
// fills the 88 exactly.
constexpr FixedRow kFixed[] = {
    {12, 1, 4, 0x0101, 0, "d0=0"},
    {13, 1, 4, 0x0101, 0, "d0=0"},
    {19, 1, 4, 0x0126, 0, "d0=0"},
    {19, 2, 8, 0x0128, 0, "d0=0 d4=4"},
    {19, 3, 12, 0x012C, 0, "d0=0 d4=4 d8=8"},
    {19, 4, 28, 0x012F, 0, "d0=0 d4=4 d8=8 d12=12 d16=16 d20=20 d24=24"},
    {23, 1, 4, 0x0101, 0, "d0=0"},
    {23, 2, 8, 0x012B, 0, "d0=0 d4=4"},
    {28, 1, 4, 0x0101, 0, "d0=0"},
    {28, 2, 8, 0x010C, 0, "d0=0 w4=4 w6=8"},
    {28, 3, 32, 0x011A, 0, "d0=0 w4=4 w6=8 d8=12 d12=16 d16=20 d20=24 d24=28 d28=32"},
    {29, 1, 16, 0x0101, 0, "d0=0 d4=4 d8=20 d12=24"},
    {29, 2, 8, 0x010C, 0, "d0=0 w4=28"},
    {29, 3, 32, 0x011A, 0, "d0=0 w8=28 w10=32 w12=36 w14=40 d16=44 d20=48 d24=52 d28=56"},
    {29, 4, 28, 0x011B, 0, "d0=0 d4=4 d8=8 d12=12 d16=16 d20=20 d24=24"},
    {30, 1, 4, 0x0101, 0, "d0=0"},
    {31, 1, 8, 0x0101, 0, "d0=0 w4=4 w6=8"},
    {31, 2, 8, 0x010C, 0, "d0=0 w4=12"},
    {38, 1, 8, 0x0101, 0, "d0=0 d4=4"},
    {40, 1, 4, 0x0101, 0, "d0=0"},
    {40, 2, 12, 0x011A, 0, "d0=0 d4=4 d8=8"},
    {44, 1, 8, 0x0101, 0, "w0=0 w2=4 w4=8"},
    {45, 1, 4, 0x0101, 0, "d0=0"},
    {45, 2, 8, 0x0101, 0, "w0=4 w2=8 w4=12 w6=16"},
    {48, 1, 8, 0x0101, 0, "d0=0 w4=4"},
    {49, 1, 8, 0x0101, 0, "d0=0 d4=4"},
    {50, 1, 4, 0x0101, 0, "d0=0"},
    {50, 2, 8, 0x0128, 0, "d0=0 d4=4"},
    {52, 1, 16, 0x0101, 0, "d0=0 d4=4 d8=8 d12=12"},
    {54, 1, 8, 0x0101, 0, "d0=0 w4=4"},
    {55, 1, 80, 0x0101, 0,
     "d0=0 w4=4 d8=8 w12=12 d16=16 w20=20 w22=24 w24=28 w26=32 w28=36 w30=40 w32=44 w34=48 "
     "w36=52 w38=56 d40=60 w44=64 w46=68 w48=72 w50=76 w52=80 w54=84 w56=88 w58=92 w60=96 "
     "w62=100 d64=104 w68=108 d72=112 w76=116 w78=120"},
    {56, 1, 8, 0x0101, 0, "d0=0 w4=4"},
    {57, 1, 4, 0x0101, 0, "d0=0"},
    {57, 2, 20, 0x011A, 0, "d0=0 d4=4 d8=8 d12=12 d16=16"},
    {58, 1, 4, 0x0101, 0, "d0=0"},
    {59, 1, 4, 0x0101, 0, "d0=0"},
    {60, 1, 8, 0x0101, 0, "d0=0 d4=4"},
    {61, 1, 8, 0x0101, 0, "d0=0 d4=4"},
    {62, 1, 8, 0x0101, 0, "d0=0 d4=4"},
    {73, 1, 8, 0x011A, 0, "d0=0 d4=4"},
    {74, 1, 8, 0x011A, 0, "d0=0 d4=4"},
    {60, 2, 24, 0x011A, 0x012E, "d0=0 d4=4 d8=8 d12=12 d16=16 d20=20"},
    {61, 2, 24, 0x011A, 0x012E, "d0=0 d4=4 d8=8 d12=12 d16=16 d20=20"},
    {62, 2, 24, 0x011A, 0x012E, "d0=0 d4=4 d8=8 d12=12 d16=16 d20=20"},
    {73, 2, 24, 0x011A, 0x012E, "d0=0 d4=4 d8=8 d12=12 d16=16 d20=20"},
    {74, 2, 24, 0x011A, 0x012E, "d0=0 d4=4 d8=8 d12=12 d16=16 d20=20"},
    {60, 2, 24, 0x012E, 0, "d0=0 d4=4 d8=8 d12=12 d16=48 d20=52"},
    {61, 2, 24, 0x012E, 0, "d0=0 d4=4 d8=8 d12=12 d16=48 d20=52"},
    {62, 2, 24, 0x012E, 0, "d0=0 d4=4 d8=8 d12=12 d16=48 d20=52"},
    {73, 2, 24, 0x012E, 0, "d0=0 d4=4 d8=8 d12=12 d16=48 d20=52"},
    {74, 2, 24, 0x012E, 0, "d0=0 d4=4 d8=8 d12=12 d16=48 d20=52"},
    {60, 3, 88, 0x012E, 0, "d0=0 d4=4 d8=8 d12=12 t16=16 d48=48 d52=52 t56=56"},
    {61, 3, 88, 0x012E, 0, "d0=0 d4=4 d8=8 d12=12 t16=16 d48=48 d52=52 t56=56"},
    {62, 3, 88, 0x012E, 0, "d0=0 d4=4 d8=8 d12=12 t16=16 d48=48 d52=52 t56=56"},
    {73, 3, 88, 0x012E, 0, "d0=0 d4=4 d8=8 d12=12 t16=16 d48=48 d52=52 t56=56"},
    {74, 3, 88, 0x012E, 0, "d0=0 d4=4 d8=8 d12=12 t16=16 d48=48 d52=52 t56=56"},
    {63, 1, 8, 0x0101, 0, "d0=0 d4=4"},
    {63, 2, 48, 0x012B, 0, "d0=0 d4=4 d8=8 d12=12 t16=16"},
    {64, 1, 4, 0x0101, 0, "d0=0"},
    {64, 2, 8, 0x0101, 0, "d0=0 d4=4"},
    {66, 1, 4, 0x0101, 0, "d0=0"},
    {67, 1, 4, 0x0101, 0, "d0=0"},
    {67, 2, 8, 0x010C, 0, "d0=0 w4=4"},
    {67, 3, 12, 0x011A, 0, "d0=0 w4=4 w6=8 w8=12 w10=16"},
    {68, 1, 4, 0x0101, 0, "d0=0"},
    {72, 1, 4, 0x011A, 0, "d0=0"},
    {77, 1, 12, 0x0126, 0, "d0=0 d4=4 d8=8"},
    {77, 2, 16, 0x0127, 0, "d0=0 d4=4 d8=8 d12=12"},
    {78, 1, 16, 0x012C, 0, "d0=0 w4=4 w6=8 w8=12 w10=16 w12=20"},
    {78, 2, 12, 0x0130, 0, "d0=0 d4=24 w8=28"},
    {79, 1, 16, 0x012B, 0, "d0=0 d4=4 d8=8 d12=12"},
    // Items that older files keep as a single record instead of a list.
    {51, 1, 4, 0x0101, 0x0119, "d0=0"},
    {51, 2, 8, 0x0101, 0x0119, "d0=0 d4=4"},
    {53, 1, 8, 0x0101, 0x0113, "d0=0 w4=4"},
    {65, 1, 4, 0x0101, 0x012D, "d0=0"},
    {65, 2, 8, 0x0101, 0x012D, "d0=0 d4=4"},
    {71, 1, 8, 0x0101, 0x0116, "d0=0 d4=4"},
};

// Decides whether getPrinterInfo sends an item to answerFixed, so a new row in kFixed has no
// effect until its item is listed here. It also decides whether a failed lookup sets the count to
// 0.
bool isFixedShape(int item, std::uint32_t version) {
    switch (item) {
    case 8:
    case 9:
    case 12:
    case 13:
    case 19:
    case 23:
    case 28:
    case 29:
    case 30:
    case 31:
    case 38:
    case 40:
    case 44:
    case 45:
    case 48:
    case 49:
    case 50:
    case 52:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
    case 66:
    case 67:
    case 68:
    case 72:
    case 73:
    case 74:
    case 77:
    case 78:
    case 79:
        return true;
    // These four items are single records only in older files. The limits repeat the below column
    // of their kFixed rows and must change together with it; from the limit on, the item goes to
    // the list handlers.
    case 51:
        return version < 0x0119;
    case 53:
        return version < 0x0113;
    case 65:
        return version < 0x012D;
    case 71:
        return version < 0x0116;
    default:
        return false;
    }
}

// Builds the record by interpreting the row's layout string. The key plays no part.
DWORD answerFixed(const Query& q) {
    const FixedRow* row = nullptr;
    for (const FixedRow& r : kFixed) {
        if (r.item == q.item && r.type == q.infoType && q.version() >= r.from &&
            (r.below == 0 || q.version() < r.below)) {
            row = &r;
            break;
        }
    }
    if (!row) {
        q.setCount(0);
        return ERROR_NOT_SUPPORTED;
    }
    DWORD result;
    // The size question is answered from the table alone, before any slot is read, so it can
    // succeed for an item whose data then turns out to be cut short.
    if (!q.fits(row->size, result))
        return result;
    std::memset(q.out, 0, row->size);
    Rec rec(q.out);
    std::string_view layout(row->fields);
    while (!layout.empty()) {
        size_t end = layout.find(' ');
        std::string_view field = layout.substr(0, end);
        // Drops the field just taken and its space. The last field has no space after it, which
        // empties the layout and ends the loop.
        layout = end == std::string_view::npos ? std::string_view() : layout.substr(end + 1);
        char kind = field[0];
        size_t eq = field.find('=');
        std::uint32_t recOff = 0, src = 0;
        // For "w10=32", eq is 3: the digits between the letter and the sign give record offset 10,
        // and those after it give item offset 32.
        std::from_chars(field.data() + 1, field.data() + eq, recOff);
        std::from_chars(field.data() + eq + 1, field.data() + field.size(), src);
        if (kind == 't') {
            // The whole 32-byte field must lie inside the file, even if the text in it is short.
            Walker w = q.at(src);
            const std::uint8_t* text = w.bytes(32);
            if (!text)
                return q.setCount(0), ERROR_INVALID_DATA;
            rec.text(recOff, 32, text, 32);
            continue;
        }
        // Each field gets its own walker from the start of the item, so fields can be listed in
        // any order and skip slots.
        Walker w = q.at(src);
        std::uint32_t v = w.u32();
        if (w.failed())
            return q.setCount(0), ERROR_INVALID_DATA;
        // Source slots are 32 bits wide for both kinds; a w field keeps only the low half.
        if (kind == 'd')
            rec.u32(recOff, v);
        else
            rec.u16(recOff, v);
    }
    q.setCount(1);
    return ERROR_SUCCESS;
}

// These items begin with a 4-byte presence slot, and the text follows it. All of them must be in
// isTextItem too, or answerText never sees them.
bool hasPresence(int item) {
    return item == 10 || item == 11 || (item >= 14 && item <= 17);
}

// Finds where the text starts, measures it up to its terminator within the file, then copies it.
// The key is ignored, and the info type matters only for item 14.
DWORD answerText(const Query& q) {
    std::uint64_t textAt = q.it;
    if (hasPresence(q.item)) {
        Walker w = q.at(0);
        std::uint32_t presence = w.u32();
        if (w.failed())
            return q.setCount(0), ERROR_INVALID_DATA;
        if (presence == 0)
            return q.setCount(0), ERROR_NOT_SUPPORTED;
        textAt = std::uint64_t(q.it) + 4;
        if (q.item == 14 && q.infoType == 2) {
            if (q.version() < 0x012D)
                return q.setCount(0), ERROR_NOT_SUPPORTED;
            // For this second text the presence slot doubles as an offset from the item start. The
            // block there holds one slot to skip, its own presence slot and then the text: with
            // the item at 1000 and a presence of 200, the text starts at 1208.
            Walker block = q.at(presence);
            block.skip(1);
            std::uint32_t blockPresence = block.u32();
            if (block.failed())
                return q.setCount(0), ERROR_INVALID_DATA;
            if (blockPresence == 0)
                return q.setCount(0), ERROR_NOT_SUPPORTED;
            textAt = block.pos();
        }
    }
    const std::uint8_t* text = q.image.base() + textAt;
    // A start beyond the end of the file gives a room of 0 instead of wrapping around, and the
    // length test below then reports damage.
    std::uint64_t room = q.image.size() - std::min<std::uint64_t>(textAt, q.image.size());
    std::uint64_t length = 0;
    // Item 14 answers info types other than 0, 1 and 2 with an empty text, which is one zero byte,
    // without reading the text.
    bool empty = q.item == 14 && q.infoType != 0 && q.infoType != 1 && q.infoType != 2;
    if (!empty) {
        while (length < room && text[length])
            ++length;
        if (length == room) // no terminator inside the file
            return q.setCount(0), ERROR_INVALID_DATA;
    }
    // The size includes the terminator, so a three-letter text needs 4 bytes.
    DWORD needed = static_cast<DWORD>(length + 1);
    DWORD result;
    if (!q.fits(needed, result))
        return result;
    std::memcpy(q.out, text, length);
    q.out[length] = 0;
    q.setCount(1);
    return ERROR_SUCCESS;
}

bool isTextItem(int item) {
    return (item >= 1 && item <= 6) || item == 10 || item == 11 || (item >= 14 && item <= 17);
}

} // namespace

// The key arrives sign-extended from 16 bits. Key -1 therefore matches only id 0xFFFFFFFF under
// SignExtended, but also 0x0000FFFF under Low16.
bool keyMatches(int key, std::uint32_t id, KeyMatch match, std::uint32_t position) {
    switch (match) {
    case KeyMatch::SignExtended:
        return id == static_cast<std::uint32_t>(key);
    case KeyMatch::Low16:
        return (id & 0xFFFF) == (static_cast<std::uint32_t>(key) & 0xFFFF);
    case KeyMatch::Position:
        return position == static_cast<std::uint32_t>(key);
    }
    return false;
}

// Runs up to two passes over the elements: with a key, a probe that only looks for a match, then
// the pass that writes. The walker comes by value, so the caller's own stays at the first element.
DWORD answerElements(const Query& q, Walker w, std::int32_t elementCount, std::uint32_t recSize,
                     bool clear, KeyMatch match, ElementFn fn, bool sizeAlwaysAll) {
    if (w.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (elementCount <= 0)
        return q.setCount(0), ERROR_NOT_SUPPORTED;
    // Every element holds at least its id slot: a count that the rest of the file cannot hold
    // is damage, caught before anything is sized or walked.
    if (!w.has(4ull * std::uint32_t(elementCount)))
        return q.setCount(0), ERROR_INVALID_DATA;
    // A key that selects no element is not found, whether the caller asks for the size or the
    // data: the size question must not promise an answer the data question then refuses.
    if (q.key != 0) {
        // A copy, so that the writing pass still starts at the first element.
        Walker probe = w;
        bool found = false;
        for (std::int32_t i = 0; i < elementCount && !found; ++i) {
            found = keyMatches(q.key, probe.peek(0), match, std::uint32_t(i) + 1);
            // Calling fn without a record only steps over the element. The matching element is not
            // stepped over here, so damage inside it shows up only when the data is asked for.
            if (!found && (!fn(q, probe, nullptr) || probe.failed()))
                return q.setCount(0), ERROR_INVALID_DATA;
        }
        if (!found)
            return q.setCount(0), ERROR_NOT_FOUND;
    }
    // Three elements of 200 bytes need 600 bytes with key 0 and 200 with a key. With sizeAlwaysAll
    // the caller must provide 600 in both cases, although a key still yields one record.
    std::uint64_t needed64 =
        std::uint64_t(q.key == 0 || sizeAlwaysAll ? elementCount : 1) * recSize;
    if (needed64 > 0xFFFFFFFFull)
        return q.setCount(0), ERROR_INVALID_DATA;
    DWORD needed = static_cast<DWORD>(needed64);
    DWORD result;
    if (!q.fits(needed, result))
        return result;
    if (clear)
        std::memset(q.out, 0, needed);
    std::uint32_t written = 0;
    for (std::int32_t i = 0; i < elementCount; ++i) {
        std::uint32_t id = w.peek(0);
        bool matches = q.key == 0 || keyMatches(q.key, id, match, std::uint32_t(i) + 1);
        // The place follows the number of records written, not the element index, so a match at
        // the third element still lands at the start of the buffer.
        Rec rec(matches ? q.out + std::uint64_t(written) * recSize : nullptr);
        // Called for elements that do not match as well, because fn is what moves the walker on.
        bool ok = fn(q, w, matches ? &rec : nullptr);
        if (!ok || w.failed())
            return q.setCount(0), ERROR_INVALID_DATA;
        if (matches) {
            ++written;
            // Only the first match is answered, and the elements behind it are not walked.
            if (q.key != 0)
                break;
        }
    }
    if (q.key != 0 && written == 0)
        return q.setCount(0), ERROR_NOT_FOUND;
    q.setCount(written);
    return ERROR_SUCCESS;
}

// Checks the arguments, locates the item and passes the query to the handler for its shape. The
// count is left alone when size is null or the image does not open.
DWORD getPrinterInfo(const void* model, int item, int key, int infoType, void* out, DWORD* size,
                     DWORD* count) {
    if (!size)
        return ERROR_INVALID_PARAMETER;
    ModelImage image;
    if (DWORD e = image.open(model))
        return e;
    // Only the low 16 bits of the item count, taken as signed: 0x1000C means item 12 and 0xFFFF
    // means -1.
    int id = static_cast<std::int16_t>(item & 0xFFFF);
    std::uint32_t offset = 0;
    if (DWORD e = image.locate(id, offset)) {
        if (isFixedShape(id, image.version()))
            if (count)
                *count = 0;
        return e;
    }
    // The key is cut down in the same way, so 0x10000 becomes 0 and asks for every element.
    Query q{image,    offset,
            id,       static_cast<std::int16_t>(key & 0xFFFF),
            infoType, static_cast<std::uint8_t*>(out),
            size,     count};
    if (id == 8 || id == 9)
        return q.setCount(0), ERROR_NOT_SUPPORTED;
    if (isTextItem(id))
        return answerText(q);
    // This must come before the list handlers, and it depends on the version: item 51 is answered
    // here below 0x0119 and goes further down from then on.
    if (isFixedShape(id, image.version()))
        return answerFixed(q);
    DWORD result = ERROR_NOT_SUPPORTED;
    // The list handler is asked only if the paper handler does not know the id. When either
    // returns true, result holds its answer, which may be an error.
    if (answerPaperItem(q, result) || answerListItem(q, result))
        return result;
    q.setCount(0);
    return ERROR_NOT_SUPPORTED;
}

} // namespace orvia::devmode
