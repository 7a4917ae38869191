// The token reader: values wait for their attribute id, attributes for their operator; embedded
// data belongs to the operator before it.
#include "driver/tools/jobdump/vector_reader.h"

#include <bit>
#include <cstring>

namespace orvia::jobdump {

namespace {

// Parses a byte buffer of tagged tokens into a list of operators, each with its attributes and
// embedded data, and gives operators printable names. readTokens keeps one waiting value and a
// list of waiting attributes: a value tag fills the first, an attribute tag moves it to the list,
// and an operator takes the whole list. le and element decode the little-endian numbers for it.
// The lookups attr and number then serve whoever walks the finished operators.
std::uint32_t le(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int k = n - 1; k >= 0; --k) {
        v = v << 8 | p[k];
    }
    return v;
}

// Element size and signedness of a scalar, pair or box tag (low nibble of the tag is the type:
// 0 ubyte, 1 uint16, 2 uint32, 3 sint16, 5 real32).
bool elementOf(std::uint8_t type, int& size, bool& isSigned, bool& isReal) {
    // Both flags are cleared first, so the cases set just the one that differs and nothing is left
    // from an earlier call.
    isSigned = isReal = false;
    switch (type) {
    case 0:
        size = 1;
        return true;
    case 1:
        size = 2;
        return true;
    case 2:
        size = 4;
        return true;
    case 3:
        size = 2;
        isSigned = true;
        return true;
    case 5:
        size = 4;
        isReal = true;
        return true;
    // A tag with another type matches none of the value branches in readTokens and ends there as
    // an unknown token.
    default:
        return false;
    }
}

// Needs size readable bytes at p; the caller checks that. Signed values are always 16 bits wide,
// so FE FF is read as 0xFFFE and becomes -2. A double holds every 32-bit integer exactly.
double element(const std::uint8_t* p, int size, bool isSigned, bool isReal) {
    std::uint32_t v = le(p, size);
    if (isReal) {
        return std::bit_cast<float>(v);
    }
    if (isSigned) {
        return std::int16_t(v);
    }
    return v;
}

} // namespace

// If an id occurs twice the first one wins. The pointer leads into this operator's own list and is
// valid as long as that list is unchanged.
const TokenValue* TokenOp::attr(std::uint8_t id) const {
    for (const auto& a : attrs) {
        if (a.id == id) {
            return &a.value;
        }
    }
    return nullptr;
}

// Gives the fallback both when the attribute is missing and when it has too few numbers. Array
// values keep their elements in array, so they give the fallback too.
double TokenOp::number(std::uint8_t id, std::size_t index, double otherwise) const {
    const TokenValue* v = attr(id);
    return v && index < v->numbers.size() ? v->numbers[index] : otherwise;
}

// Moves i past each complete token and leaves it at the start of one that fails. New operators are
// appended to ops, and those read before a failure stay there.
bool readTokens(const std::vector<std::uint8_t>& b, std::size_t& i, int page,
                std::vector<TokenOp>& ops, std::string& error) {
    std::optional<TokenValue> pending;
    std::vector<TokenAttr> attrs;
    auto need = [&](std::size_t n) {
        if (i + n > b.size()) {
            error = "short token at byte " + std::to_string(i);
            return false;
        }
        return true;
    };
    // The byte 0x1B ends the tokens only where a new token would begin; inside values or embedded
    // data it is plain data. It is not consumed.
    while (i < b.size() && b[i] != 0x1B) {
        std::uint8_t t = b[i];
        int size = 0;
        bool isSigned = false, isReal = false;
        if (t >= 0xC0 && t <= 0xEF && elementOf(t & 0x07, size, isSigned, isReal) &&
            (t & 0x08) == 0) {
            // Scalars C0-C5, pairs D0-D5, boxes E0-E5.
            int count = t < 0xD0 ? 1 : t < 0xE0 ? 2 : 4;
            // The tag byte plus its numbers: a box of uint16 values needs 1 + 4 * 2 = 9 bytes.
            if (!need(1 + std::size_t(count * size))) {
                return false;
            }
            TokenValue v;
            v.tag = t;
            for (int k = 0; k < count; ++k) {
                v.numbers.push_back(
                    element(&b[i + 1 + std::size_t(k * size)], size, isSigned, isReal));
            }
            pending = v;
            i += 1 + std::size_t(count * size);
            continue;
        }
        if (t >= 0xC8 && t <= 0xCD && elementOf(t & 0x07, size, isSigned, isReal)) {
            // An array: its length as a ubyte or uint16 value, then the elements.
            if (!need(2)) {
                return false;
            }
            std::size_t n = 0, at = i + 1;
            // The length is itself a tagged value. In C8 C1 03 00 the uint16 length is 3, and the
            // elements start four bytes after the array's tag.
            if (b[at] == 0xC0) {
                n = b[at + 1];
                at += 2;
            } else if (b[at] == 0xC1 && need(4)) {
                n = le(&b[at + 1], 2);
                at += 3;
            } else {
                error = "bad array length at byte " + std::to_string(i);
                return false;
            }
            std::size_t bytes = n * std::size_t(size);
            // Checked for the whole array at once, before any element is read.
            if (at + bytes > b.size()) {
                error = "short array at byte " + std::to_string(i);
                return false;
            }
            TokenValue v;
            v.tag = t;
            for (std::size_t k = 0; k < n; ++k) {
                // Elements are stored as integers, so real ones lose their fraction.
                v.array.push_back(
                    std::int32_t(element(&b[at + k * std::size_t(size)], size, isSigned, isReal)));
            }
            pending = v;
            i = at + bytes;
            continue;
        }
        if (t == 0xF8) {
            if (!need(2) || !pending) {
                // If the buffer was too short, need has already written its message, and that one
                // is kept.
                error = error.empty() ? "attribute without a value at byte " + std::to_string(i)
                                      : error;
                return false;
            }
            attrs.push_back({b[i + 1], *pending});
            pending.reset();
            i += 2;
            continue;
        }
        if (t == 0xFA || t == 0xFB) {
            // The length field is four bytes after FA and one byte after FB.
            std::size_t headLen = t == 0xFA ? 5 : 2;
            if (!need(headLen)) {
                return false;
            }
            std::size_t n = t == 0xFA ? le(&b[i + 1], 4) : b[i + 1];
            // Data needs an operator to belong to, so a block before the first one is an error.
            if (ops.empty() || i + headLen + n > b.size()) {
                error = "bad embedded data at byte " + std::to_string(i);
                return false;
            }
            auto& data = ops.back().data;
            // Appends instead of replacing, so data split over several blocks is joined in order.
            data.insert(data.end(), b.begin() + std::ptrdiff_t(i + headLen),
                        b.begin() + std::ptrdiff_t(i + headLen + n));
            i += headLen + n;
            continue;
        }
        if (t >= 0x41 && t <= 0xBF) {
            TokenOp op;
            op.page = page;
            op.code = t;
            // Hands over all waiting attributes. The clear that follows puts the moved-from list
            // back into a known empty state for the next operator.
            op.attrs = std::move(attrs);
            attrs.clear();
            pending.reset();
            ops.push_back(std::move(op));
            ++i;
            continue;
        }
        error = "unknown token " + std::to_string(t) + " at byte " + std::to_string(i);
        return false;
    }
    // Values or attributes still waiting at the end show that their operator never came, so the
    // result is not accepted.
    if (!attrs.empty() || pending) {
        error = "values without an operator before byte " + std::to_string(i);
        return false;
    }
    return true;
}

// Searches the table from the front, so its order does not matter. Codes not listed get a general
// word, so the result is never null, and the text lives as long as the program.
const char* opName(std::uint8_t code) {
    struct Name {
        std::uint8_t code;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {0x4F, "BeginFontHeader"},  {0x50, "ReadFontHeader"}, {0x51, "EndFontHeader"},
        {0x52, "BeginChar"},        {0x53, "ReadChar"},       {0x54, "EndChar"},
        {0x55, "RemoveFont"},       {0x63, "SetBrushSource"}, {0x64, "SetCharAngle"},
        {0x65, "SetCharScale"},     {0x66, "SetCharShear"},   {0x68, "SetClipRectangle"},
        {0x6B, "SetCursor"},        {0x6E, "SetFillMode"},    {0x6F, "SetFont"},
        {0x70, "SetLineDash"},      {0x71, "SetLineCap"},     {0x72, "SetLineJoin"},
        {0x73, "SetMiterLimit"},    {0x78, "SetPaintTxMode"}, {0x79, "SetPenSource"},
        {0x7A, "SetPenWidth"},      {0x7B, "SetROP"},         {0x7C, "SetSourceTxMode"},
        {0x7D, "SetCharBoldValue"}, {0x84, "CloseSubPath"},   {0x85, "NewPath"},
        {0x86, "PaintPath"},        {0x93, "BezierPath"},     {0x95, "BezierRelPath"},
        {0x9B, "LinePath"},         {0x9D, "LineRelPath"},    {0xA0, "Rectangle"},
        {0xA1, "RectanglePath"},    {0xA8, "Text"},           {0xB0, "BeginImage"},
        {0xB1, "ReadImage"},        {0xB2, "EndImage"},       {0xB3, "BeginRastPattern"},
        {0xB4, "ReadRastPattern"},  {0xB5, "EndRastPattern"}, {0x62, "SetClipReplace"},
        {0x7F, "SetClipMode"},      {0x69, "SetClipToPage"},
    };
    for (const auto& n : kNames) {
        if (n.code == code) {
            return n.name;
        }
    }
    return "operator";
}

} // namespace orvia::jobdump
