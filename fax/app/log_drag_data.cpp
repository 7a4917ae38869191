/*
 * Turns log row keys into the bytes of a drag and back again. Writer and reader go through marker,
 * kind, count and keys in the same order, so a change to one needs the same change in the other.
 * The reader gives a result only if the marker matches, the count fits and no byte is left over.
 */
#include "fax/app/log_drag_data.h"

#include <cstring>

namespace orvia::faxapp {
namespace {

// Lowest byte first: 258 is stored as 02 01 00 00.
void PutInt32(std::vector<BYTE>& out, std::int32_t value) {
    const auto v = std::uint32_t(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(BYTE(v >> shift));
}

// A text of 300 characters starts with FF 2C 01; the six-letter marker takes the short form, a
// single 06.
void PutArchiveString(std::vector<BYTE>& out, const std::string& text) {
    if (text.size() < 0xFF) {
        out.push_back(BYTE(text.size()));
    } else {
        out.push_back(0xFF);
        out.push_back(BYTE(text.size()));
        out.push_back(BYTE(text.size() >> 8));
    }
    out.insert(out.end(), text.begin(), text.end());
}

// A bounded reader: every take checks what is left first.
struct DragReader {
    const std::vector<BYTE>& data;
    std::size_t at{0};
    // The position moves only past bytes already checked, so it cannot exceed the size and the
    // subtraction cannot wrap.
    bool take(std::size_t n) { return data.size() - at >= n; }
    std::optional<std::int32_t> int32() {
        if (!take(4))
            return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(data[at + std::size_t(i)]) << (8 * i);
        at += 4;
        return std::int32_t(v);
    }
};

} // namespace

std::vector<BYTE> DragMarkerBytes() {
    std::vector<BYTE> out;
    PutArchiveString(out, kDragMarker);
    return out;
}

std::vector<BYTE> DragDataBytes(const LogDragRows& rows) {
    std::vector<BYTE> out = DragMarkerBytes();
    PutInt32(out, rows.kind);
    PutInt32(out, std::int32_t(rows.keys.size()));
    for (std::int32_t key : rows.keys)
        PutInt32(out, key);
    return out;
}

std::optional<LogDragRows> ReadDragData(const std::vector<BYTE>& data) {
    DragReader in{data};
    const std::size_t markerLength = std::strlen(kDragMarker);
    if (!in.take(1 + markerLength) || data[0] != markerLength ||
        std::memcmp(data.data() + 1, kDragMarker, markerLength) != 0)
        return std::nullopt;
    in.at = 1 + markerLength;
    LogDragRows rows;
    const auto kind = in.int32();
    const auto count = in.int32();
    // The count comes from another program: it must fit the bytes that are there.
    if (!kind || !count || *count < 0 || std::size_t(*count) > (data.size() - in.at) / 4)
        return std::nullopt;
    rows.kind = *kind;
    // The count was checked against the remaining bytes divided by four, so each read here has its
    // value. With 9 bytes left a count of 2 passes, but the odd byte then fails the check after
    // the loop.
    for (std::int32_t i = 0; i < *count; ++i)
        rows.keys.push_back(*in.int32());
    if (in.at != data.size())
        return std::nullopt;
    return rows;
}

} // namespace orvia::faxapp
