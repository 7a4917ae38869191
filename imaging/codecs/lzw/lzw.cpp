// The LZW coder keeps its string table as an open-addressing hash of (prefix, byte); the
// decoder keeps where each code's string already stands in its output rows. All state belongs
// to the call.
#include "imaging/codecs/lzw/lzw.h"

#include "imaging/codecs/lzw/predictor.h"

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

// Codes read most significant bit first from a 64-bit accumulator whose valid bits stand at its
// top, refilled eight bytes at a time while the source's buffer holds them.
class CodeReader {
public:
    explicit CodeReader(ByteSource& input) : m_input(input) {}
    // The next code, or -1 when the input ends before it.
    int get(int width) {
        if (m_bits < width) [[unlikely]] {
            refill();
            if (m_bits < width)
                return -1;
        }
        const int code = static_cast<int>(m_acc >> (64 - width));
        m_acc <<= width;
        m_bits -= width;
        return code;
    }

private:
    [[gnu::noinline]] void refill() {
        if (m_have - m_at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_buffer.data() + m_at, 8);
            word = __builtin_bswap64(word);
            m_acc |= word >> m_bits;
            m_at += std::size_t(63 - m_bits) >> 3;
            m_bits |= 56;
            return;
        }
        while (m_bits <= 56) {
            if (m_at == m_have) {
                m_have = m_input.read(m_buffer.data(), m_buffer.size());
                m_at = 0;
                if (m_have == 0)
                    return;
                if (m_have >= 8) {
                    refill();
                    return;
                }
            }
            m_acc |= std::uint64_t(m_buffer[m_at++]) << (56 - m_bits);
            m_bits += 8;
        }
    }

    ByteSource& m_input;
    std::array<std::uint8_t, 8192> m_buffer;
    std::size_t m_have{0};
    std::size_t m_at{0};
    std::uint64_t m_acc{0};
    int m_bits{0};
};

// A string of the output to a later place in it: its bytes all stand before `to`, so it is
// moved in 16-byte pieces that may run up to 15 bytes past its end (the work area leaves room).
inline void copy16(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + 8, &b, 8);
}
inline void copyString(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    if (count <= 16) [[likely]] {
        copy16(to, from);
    } else if (count <= 64) {
        for (std::size_t i = 0; i < count; i += 16)
            copy16(to + i, from + i);
    } else {
        std::memcpy(to, from, count);
    }
}

// The decoder writes into a work area that holds the 256 single bytes, then the output since
// the last row it could give away. Each code is a place and a length in that area: every
// table string already stands in the output (the previous code's string and the first byte
// after it), so a code is copied from there instead of being unwound. Whole rows go out to the
// caller's rows as soon as they are done, finished on the way; the area is compacted (or grown)
// only when full, and only output older than both the last Clear and the first unfinished row
// is given up.
class Decoder {
public:
    Decoder(CodeReader& reader, std::uint8_t* first, std::ptrdiff_t step, std::size_t rowBytes,
            std::uint32_t rows, RowFinish finish)
        : m_reader(reader), m_first(first), m_step(step), m_rowBytes(rowBytes), m_rows(rows),
          m_finish(finish), m_table(new Entry[kMaxCodes]) {
        const std::size_t total = rowBytes * rows;
        m_capacity = kData +
                     std::min<std::size_t>(total, std::max<std::size_t>(kStartSize, 2 * rowBytes)) +
                     kRoom;
        m_area.reset(new std::uint8_t[m_capacity]);
        for (int i = 0; i < 256; ++i) {
            m_area[i] = std::uint8_t(i);
            m_table[i] = Entry{std::uint32_t(i), 1};
        }
        m_table[kClear] = m_table[kEndOfInformation] = Entry{0, 0};
    }

    Status run() {
        std::uint8_t* area = m_area.get();
        Entry* const table = m_table.get();
        std::size_t pos = kData;                 // where the next string goes
        std::size_t rowEnd = kData + m_rowBytes; // end of the first row not yet given out
        std::size_t lastClear = kData;
        std::size_t previous = 0, previousLength = 0;
        std::uint32_t next = kFirstFree, limit = 511;
        int width = 9;

        auto giveOutRows = [&] {
            while (pos >= rowEnd) {
                finishRow(m_first + m_step * std::ptrdiff_t(m_done), area + rowEnd - m_rowBytes,
                          m_rowBytes, m_finish);
                rowEnd += m_rowBytes;
                if (++m_done == m_rows)
                    return true;
            }
            return false;
        };
        // The partial row at the end of the data, as far as it goes, then finished whole.
        auto endOfData = [&](Status status) {
            const std::size_t partial = pos - (rowEnd - m_rowBytes);
            if (m_done < m_rows && partial > 0) {
                std::uint8_t* row = m_first + m_step * std::ptrdiff_t(m_done);
                std::memcpy(row, area + rowEnd - m_rowBytes, std::min(partial, m_rowBytes));
                finishRow(row, row, m_rowBytes, m_finish);
            }
            return status;
        };
        // Room for `count` more bytes at pos, keeping what a code may still name.
        auto makeRoom = [&](std::size_t count) {
            while (pos + count + kRoom > m_capacity) {
                const std::size_t keep = std::min(lastClear, rowEnd - m_rowBytes);
                const std::size_t drop = keep - kData;
                if (drop >= (m_capacity - kData) / 2) {
                    std::memmove(area + kData, area + keep, pos - keep);
                    for (std::uint32_t c = kFirstFree; c < next; ++c)
                        table[c].place -= std::uint32_t(drop);
                    pos -= drop, rowEnd -= drop, lastClear -= drop, previous -= drop;
                } else {
                    const std::size_t larger = m_capacity * 2;
                    std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[larger]);
                    std::memcpy(grown.get(), area, pos);
                    m_area = std::move(grown);
                    m_capacity = larger;
                    area = m_area.get();
                }
            }
        };

        int code = m_reader.get(width);
        if (code != kClear)
            return Status::Damaged;
        for (;;) {
            // code is Clear.
            next = kFirstFree, width = 9, limit = 511;
            lastClear = pos;
            code = m_reader.get(width);
            if (code == kEndOfInformation)
                return endOfData(Status::Ok);
            if (code < 0 || code > 255)
                return endOfData(Status::Damaged);
            if (pos + 1 + kRoom > m_capacity)
                makeRoom(1);
            area[pos] = std::uint8_t(code);
            previous = pos, previousLength = 1;
            ++pos;
            if (pos >= rowEnd && giveOutRows())
                return Status::Ok;
            for (;;) {
                code = m_reader.get(width);
                if (code < 0) [[unlikely]]
                    return endOfData(Status::Damaged);
                std::size_t length;
                if (std::uint32_t(code) < next) [[likely]] {
                    Entry e = table[code];
                    if (e.length == 0) [[unlikely]] {
                        if (code == kClear)
                            break;
                        return endOfData(Status::Ok);
                    }
                    if (next >= kMaxCodes) [[unlikely]]
                        return endOfData(Status::Damaged);
                    length = e.length;
                    if (pos + length + kRoom > m_capacity) [[unlikely]] {
                        makeRoom(length);
                        e = table[code];
                    }
                    copyString(area + pos, area + e.place, length);
                } else if (std::uint32_t(code) == next) {
                    // The code being defined: the previous string and its own first byte. The
                    // previous string ends where this one begins.
                    length = previousLength + 1;
                    if (pos + length + kRoom > m_capacity) [[unlikely]]
                        makeRoom(length);
                    copyString(area + pos, area + previous, previousLength);
                    area[pos + previousLength] = area[previous];
                } else {
                    return endOfData(Status::Damaged);
                }
                // The new entry runs from the previous string's start to this string's first
                // byte.
                table[next] = Entry{std::uint32_t(previous), std::uint32_t(previousLength + 1)};
                previous = pos, previousLength = length;
                pos += length;
                if (++next >= limit && width < 12) [[unlikely]] {
                    ++width;
                    limit = (1u << width) - 1;
                }
                if (pos >= rowEnd && giveOutRows())
                    return Status::Ok;
            }
        }
    }

private:
    struct Entry {
        std::uint32_t place;  // where the string stands in the work area
        std::uint32_t length; // 0 for Clear and End of Information
    };
    static constexpr std::size_t kData = 256;          // the output starts after the single bytes
    static constexpr std::size_t kRoom = 16;           // for copies that run past a string's end
    static constexpr std::size_t kStartSize = 1 << 18; // output kept at first, cache-sized

    CodeReader& m_reader;
    std::uint8_t* const m_first;
    const std::ptrdiff_t m_step;
    const std::size_t m_rowBytes;
    const std::uint32_t m_rows;
    const RowFinish m_finish;
    std::unique_ptr<Entry[]> m_table;
    std::unique_ptr<std::uint8_t[]> m_area;
    std::size_t m_capacity{0};
    std::uint32_t m_done{0}; // rows given out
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
              std::uint32_t rows, RowFinish finish) {
    if (rows == 0 || rowBytes == 0)
        return Status::Ok;
    // Places in the work area are 32-bit; no image the readers take has rows near this long.
    if (rowBytes > (std::size_t(1) << 30))
        return Status::Damaged;
    CodeReader reader(input);
    Decoder decoder(reader, first, step, rowBytes, rows, finish);
    return decoder.run();
}

} // namespace orvia::codecs::lzw
