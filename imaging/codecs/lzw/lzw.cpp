// The LZW coder keeps its string table as an open-addressing hash of (prefix, byte); the
// decoder keeps where each code's string already stands in its output. All state belongs to
// the call.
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
    // The next code, or -1 when the input ends.
    int get(int width) {
        while (m_bits < width) {
            if (m_at == m_have) {
                m_have = m_input.read(m_buffer.data(), m_buffer.size());
                m_at = 0;
                if (m_have == 0)
                    return -1;
            }
            m_acc = (m_acc << 8) | m_buffer[m_at++];
            m_bits += 8;
        }
        m_bits -= width;
        return static_cast<int>((m_acc >> m_bits) & ((1u << width) - 1));
    }

private:
    ByteSource& m_input;
    std::array<std::uint8_t, 8192> m_buffer{};
    std::size_t m_have{0};
    std::size_t m_at{0};
    std::uint64_t m_acc{0};
    int m_bits{0};
};

// Where each code's string stands in the decoded output, and its length.
struct DecodeTable {
    std::array<std::uint32_t, kMaxCodes> offset{};
    std::array<std::uint32_t, kMaxCodes> length{};
};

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
    // The strip is decoded into one contiguous block: every table entry is a string that
    // already stands in the output (the previous code's string and the first byte after it),
    // so a code is copied from where its string was written instead of being unwound.
    const std::size_t total = rowBytes * rows;
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[total]);
    std::uint8_t* const out = buffer.get();
    auto table = std::make_unique<DecodeTable>();
    CodeReader reader(input);
    std::size_t pos = 0;
    std::size_t previousAt = 0, previousLength = 0;
    int width = 9, limit = 511, next = kFirstFree, previous = -1;
    Status status = Status::Ok;

    auto finish = [&] {
        for (std::uint32_t y = 0; y < rows && std::size_t(y) * rowBytes < pos; ++y)
            std::memcpy(first + step * std::ptrdiff_t(y), out + std::size_t(y) * rowBytes,
                        std::min(rowBytes, pos - std::size_t(y) * rowBytes));
        return status;
    };

    int code = reader.get(width);
    if (code != kClear)
        return Status::Damaged;
    while (pos < total) {
        if (code < 0) {
            status = Status::Damaged;
            break;
        }
        if (code == kEndOfInformation)
            break;
        if (code == kClear) {
            width = 9, limit = 511, next = kFirstFree;
            code = reader.get(width);
            if (code == kEndOfInformation)
                break;
            if (code < 0 || code > 255) {
                status = Status::Damaged;
                break;
            }
            previousAt = pos;
            previousLength = 1;
            out[pos++] = std::uint8_t(code);
            previous = code;
            code = reader.get(width);
            continue;
        }
        if (code > next || (code >= 256 && code < kFirstFree) || next >= kMaxCodes) {
            status = Status::Damaged;
            break;
        }
        const std::size_t at = pos;
        std::size_t length;
        if (code < 256) {
            out[pos++] = std::uint8_t(code);
            length = 1;
        } else if (code < next) {
            length = table->length[code];
            const std::size_t count = std::min(length, total - pos);
            std::memcpy(out + pos, out + table->offset[code], count);
            pos += count;
        } else {
            // The code being defined: the previous string and its own first byte. Copied
            // forwards byte by byte, the copy supplies that last byte itself.
            length = previousLength + 1;
            const std::size_t count = std::min(length, total - pos);
            for (std::size_t i = 0; i < count; ++i)
                out[pos + i] = out[previousAt + i];
            pos += count;
        }
        table->offset[next] = static_cast<std::uint32_t>(previousAt);
        table->length[next] = static_cast<std::uint32_t>(previousLength + 1);
        ++next;
        if (next >= limit && width < 12) {
            ++width;
            limit = (1 << width) - 1;
        }
        previous = code;
        previousAt = at;
        previousLength = length;
        if (pos >= total)
            break;
        code = reader.get(width);
    }
    (void)previous;
    return finish();
}

} // namespace orvia::codecs::lzw
