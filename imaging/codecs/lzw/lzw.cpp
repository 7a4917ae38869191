// The LZW coder keeps its string table as an open-addressing hash of (prefix, byte); the
// decoder keeps where each code's string already stands in its output rows. All state belongs
// to the call.
#include "imaging/codecs/lzw/lzw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace orvia::codecs::lzw {
namespace {

constexpr int kFirstFree = kEndOfInformation + 1;
constexpr int kMaxCodes = 4096;

// Codes packed most significant bit first through a 64-bit accumulator, written out four bytes
// at a time into a buffer that grows by doubling.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : m_out(out) {
        m_out.resize(std::max<std::size_t>(m_out.capacity(), 64));
    }
    void put(std::uint32_t code, int width) {
        m_acc = (m_acc << width) | code;
        m_bits += width;
        if (m_bits >= 32) {
            m_bits -= 32;
            if (m_out.size() - m_used < 4)
                m_out.resize(m_out.size() * 2);
            const auto word = static_cast<std::uint32_t>(m_acc >> m_bits);
            std::uint8_t* at = m_out.data() + m_used;
            at[0] = static_cast<std::uint8_t>(word >> 24);
            at[1] = static_cast<std::uint8_t>(word >> 16);
            at[2] = static_cast<std::uint8_t>(word >> 8);
            at[3] = static_cast<std::uint8_t>(word);
            m_used += 4;
        }
    }
    // The last bits, the final byte padded with zero bits; the output cut to its length.
    void finish() {
        m_out.resize(m_used);
        while (m_bits >= 8) {
            m_bits -= 8;
            m_out.push_back(static_cast<std::uint8_t>(m_acc >> m_bits));
        }
        if (m_bits > 0)
            m_out.push_back(static_cast<std::uint8_t>(m_acc << (8 - m_bits)));
        m_bits = 0;
    }

private:
    std::vector<std::uint8_t>& m_out;
    std::size_t m_used{0};
    std::uint64_t m_acc{0};
    int m_bits{0};
};

// The string table as an open-addressing hash of (prefix code, byte) with linear probing. A slot
// holds the 20-bit key above the 12-bit code; codes of strings are 258 and up, so 0 marks a
// free slot. In front of it, each code remembers the last string found or added that extends
// it by one byte: runs of one value and repeated patterns are then found by one lookup.
class StringTable {
public:
    StringTable() : m_slots(new std::uint32_t[kSlots]), m_lastChild(new std::uint32_t[kMaxCodes]) {
        clear();
    }
    void clear() {
        std::memset(m_slots.get(), 0, kSlots * sizeof(std::uint32_t));
        std::memset(m_lastChild.get(), 0, kMaxCodes * sizeof(std::uint32_t));
    }

    // The code of prefix + byte, or -1 with `slot` where to add it.
    int find(std::uint32_t prefix, std::uint8_t byte, std::uint32_t& slot) {
        const std::uint32_t last = m_lastChild[prefix];
        if ((last & 0xFF) == byte && last != 0)
            return static_cast<int>(last >> 8);
        const std::uint32_t key = prefix << 8 | byte;
        std::uint32_t h = (std::uint32_t(byte) << 5 ^ prefix) & (kSlots - 1);
        for (;;) {
            const std::uint32_t entry = m_slots[h];
            if (entry == 0) {
                slot = h;
                return -1;
            }
            if ((entry >> 12) == key) {
                m_lastChild[prefix] = (entry & 0xFFF) << 8 | byte;
                return static_cast<int>(entry & 0xFFF);
            }
            h = (h + 1) & (kSlots - 1);
        }
    }
    void add(std::uint32_t slot, std::uint32_t prefix, std::uint8_t byte, int code) {
        m_slots[slot] = (prefix << 8 | byte) << 12 | std::uint32_t(code);
        m_lastChild[prefix] = std::uint32_t(code) << 8 | byte;
    }

private:
    static constexpr int kSlotBits = 13;
    static constexpr std::uint32_t kSlots = 1u << kSlotBits;
    std::unique_ptr<std::uint32_t[]> m_slots;
    std::unique_ptr<std::uint32_t[]> m_lastChild;
};

class CodeReader {
public:
    explicit CodeReader(ByteSource& input) : m_input(input) {}
    // The next code, or -1 when the input ends. The source is read only when the bits at hand
    // run short.
    int get(int width) {
        if (m_bits < width) {
            take();
            while (m_bits < width) {
                m_have = m_input.read(m_buffer.data(), m_buffer.size());
                m_at = 0;
                if (m_have == 0)
                    return -1;
                take();
            }
        }
        m_bits -= width;
        return static_cast<int>((m_acc >> m_bits) & ((1u << width) - 1));
    }

private:
    // Moves buffered bytes into the accumulator while whole bytes fit.
    void take() {
        while (m_bits <= 56 && m_at < m_have) {
            m_acc = (m_acc << 8) | m_buffer[m_at++];
            m_bits += 8;
        }
    }

    ByteSource& m_input;
    std::array<std::uint8_t, 8192> m_buffer{};
    std::size_t m_have{0};
    std::size_t m_at{0};
    std::uint64_t m_acc{0};
    int m_bits{0};
};

// The output rows seen as one stream of bytes: position p is byte p % rowBytes of row
// p / rowBytes.
struct Layout {
    std::uint8_t* first;
    std::ptrdiff_t step;
    std::size_t rowBytes;
    std::size_t total;
    std::uint8_t* at(std::size_t p) const {
        return first + step * std::ptrdiff_t(p / rowBytes) + std::ptrdiff_t(p % rowBytes);
    }
    // Copies count bytes from position `from` to position `to`, piece by piece where either
    // crosses into another row. The two ranges do not overlap.
    void copy(std::size_t to, std::size_t from, std::size_t count) const {
        while (count > 0) {
            const std::size_t piece =
                std::min({count, rowBytes - to % rowBytes, rowBytes - from % rowBytes});
            std::memcpy(at(to), at(from), piece);
            to += piece, from += piece, count -= piece;
        }
    }
};

// Where each code's string stands in the output: its address when it lies within one row (else
// null, and it is copied in pieces from its position), and its length.
struct DecodeTable {
    std::array<const std::uint8_t*, kMaxCodes> address{};
    std::array<std::size_t, kMaxCodes> position{};
    std::array<std::uint32_t, kMaxCodes> length{};
};

// A string's bytes to a place that does not overlap them; short strings, the common case, by
// two overlapping fixed-size moves instead of a call.
void copyBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    if (count >= 8) {
        if (count > 16) {
            std::memcpy(to, from, count);
            return;
        }
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else {
        to[0] = from[0];
        if (count > 1) {
            to[1] = from[1];
            if (count > 2)
                to[2] = from[2];
        }
    }
}

// Decodes into rows that do not overlap. Every table entry is a string that already stands in
// the output (the previous code's string and the first byte after it), so a code is copied from
// where its string was written instead of being unwound.
// `pos` ends as the count of bytes decoded.
Status decodeInto(CodeReader& reader, const Layout& out, std::size_t& pos) {
    auto table = std::make_unique<DecodeTable>();
    const std::size_t total = out.total, rowBytes = out.rowBytes;
    std::size_t column = 0;
    pos = 0;
    std::uint8_t* rowStart = out.first;
    // The string written last: its position, column, address and length.
    std::size_t previousAt = 0, previousColumn = 0, previousLength = 0;
    const std::uint8_t* previousAddress = nullptr;
    int width = 9, limit = 511, next = kFirstFree;

    auto advance = [&](std::size_t count) {
        pos += count;
        column += count;
        if (column >= rowBytes) {
            column = pos % rowBytes;
            rowStart = out.first + out.step * std::ptrdiff_t(pos / rowBytes);
        }
    };

    int code = reader.get(width);
    if (code != kClear)
        return Status::Damaged;
    while (pos < total) {
        if (code < 0)
            return Status::Damaged;
        if (code == kEndOfInformation)
            break;
        if (code == kClear) {
            width = 9, limit = 511, next = kFirstFree;
            code = reader.get(width);
            if (code == kEndOfInformation)
                break;
            if (code < 0 || code > 255)
                return Status::Damaged;
            previousAt = pos;
            previousColumn = column;
            previousAddress = rowStart + column;
            previousLength = 1;
            rowStart[column] = std::uint8_t(code);
            advance(1);
            code = reader.get(width);
            continue;
        }
        if (code > next || (code >= 256 && code < kFirstFree) || next >= kMaxCodes)
            return Status::Damaged;
        const std::size_t at = pos, atColumn = column;
        std::uint8_t* const to = rowStart + column;
        std::size_t length;
        if (code < 256) {
            *to = std::uint8_t(code);
            length = 1;
            advance(1);
        } else if (code < next) {
            length = table->length[code];
            const std::size_t count = std::min(length, total - pos);
            const std::uint8_t* from = table->address[code];
            if (from != nullptr && column + count <= rowBytes) {
                copyBytes(to, from, count);
            } else {
                out.copy(pos, table->position[code], count);
            }
            advance(count);
        } else {
            // The code being defined: the previous string and its own first byte. The previous
            // string ends where this one begins.
            length = previousLength + 1;
            const std::size_t count = std::min(length, total - pos);
            if (previousAddress != nullptr && column + count <= rowBytes) {
                copyBytes(to, previousAddress, std::min(count, previousLength));
                if (count == length)
                    to[previousLength] = previousAddress[0];
            } else {
                out.copy(pos, previousAt, std::min(count, previousLength));
                if (count == length)
                    *out.at(pos + previousLength) = *out.at(previousAt);
            }
            advance(count);
        }
        // The new entry runs from the previous string's start to this string's first byte.
        table->address[next] =
            previousColumn + previousLength < rowBytes ? previousAddress : nullptr;
        table->position[next] = previousAt;
        table->length[next] = static_cast<std::uint32_t>(previousLength + 1);
        ++next;
        if (next >= limit && width < 12) {
            ++width;
            limit = (1 << width) - 1;
        }
        previousAt = at;
        previousColumn = atColumn;
        previousAddress = atColumn + length <= rowBytes ? to : nullptr;
        previousLength = length;
        if (pos >= total)
            break;
        code = reader.get(width);
    }
    return Status::Ok;
}

} // namespace

std::vector<std::uint8_t> encode(const std::uint8_t* first, std::ptrdiff_t step,
                                 std::size_t rowBytes, std::uint32_t rows) {
    std::vector<std::uint8_t> out;
    out.reserve(rowBytes * rows / 2 + 16);
    CodeWriter writer(out);
    StringTable table;
    int next = kFirstFree, width = 9, limit = 511;
    int prefix = -1;
    writer.put(kClear, width);
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = first + step * std::ptrdiff_t(y);
        std::size_t x = 0;
        if (prefix < 0 && rowBytes > 0)
            prefix = row[x++];
        for (; x < rowBytes; ++x) {
            const std::uint8_t c = row[x];
            std::uint32_t slot;
            const int code = table.find(std::uint32_t(prefix), c, slot);
            if (code >= 0) {
                prefix = code;
                continue;
            }
            table.add(slot, std::uint32_t(prefix), c, next++);
            writer.put(std::uint32_t(prefix), width);
            prefix = c;
            if (next == 4094) {
                writer.put(kClear, width);
                table.clear();
                next = kFirstFree, width = 9, limit = 511;
            } else if (next > limit) {
                ++width;
                limit = (1 << width) - 1;
            }
        }
    }
    if (prefix >= 0)
        writer.put(std::uint32_t(prefix), width);
    writer.put(kEndOfInformation, width);
    writer.finish();
    return out;
}

Status decode(ByteSource& input, std::uint8_t* first, std::ptrdiff_t step, std::size_t rowBytes,
              std::uint32_t rows) {
    if (rows == 0 || rowBytes == 0)
        return Status::Ok;
    const std::size_t total = rowBytes * rows;
    CodeReader reader(input);
    std::size_t done = 0;
    const std::size_t apart = step < 0 ? std::size_t(-step) : std::size_t(step);
    if (rows == 1 || step == std::ptrdiff_t(rowBytes))
        return decodeInto(reader, Layout{first, 0, total, total}, done);
    if (apart >= rowBytes)
        return decodeInto(reader, Layout{first, step, rowBytes, total}, done);
    // Rows that overlap: decoded whole first, then copied row by row as far as the data went.
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[total]);
    std::uint8_t* const block = buffer.get();
    const Status status = decodeInto(reader, Layout{block, 0, total, total}, done);
    for (std::uint32_t y = 0; y < rows && std::size_t(y) * rowBytes < done; ++y)
        std::memcpy(first + step * std::ptrdiff_t(y), block + std::size_t(y) * rowBytes,
                    std::min(rowBytes, done - std::size_t(y) * rowBytes));
    return status;
}

} // namespace orvia::codecs::lzw
