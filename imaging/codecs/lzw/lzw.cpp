// The LZW coder keeps its string table as an open-addressing hash of (prefix, byte) with 5021
// entries; the decoder keeps code n's prefix, last byte and length, and unwinds a code's string
// backwards into a buffer of the longest possible string. All state belongs to the call.
#include "imaging/codecs/lzw/lzw.h"

#include <array>
#include <memory>

namespace orvia::codecs::lzw {
namespace {

constexpr int kTableSize = 5021; // prime
constexpr int kFirstFree = kEndOfInformation + 1;
constexpr int kMaxCodes = 4096;

class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
    void put(int code, int width) {
        m_acc = (m_acc << width) | std::uint32_t(code);
        m_bits += width;
        while (m_bits >= 8) {
            m_bits -= 8;
            m_out.push_back(static_cast<std::uint8_t>(m_acc >> m_bits));
        }
    }
    void flush() {
        if (m_bits > 0)
            m_out.push_back(static_cast<std::uint8_t>(m_acc << (8 - m_bits)));
        m_bits = 0;
    }

private:
    std::vector<std::uint8_t>& m_out;
    std::uint64_t m_acc{0};
    int m_bits{0};
};

struct HashEntry {
    std::int32_t code;
    std::int32_t prefix;
    std::uint8_t byte;
};

class Encoder {
public:
    explicit Encoder(std::vector<std::uint8_t>& out) : m_writer(out) {}

    void reset() {
        for (auto& e : m_table)
            e.code = -1;
        m_next = kFirstFree;
        m_width = 9;
        m_limit = 511;
    }

    void begin() {
        reset();
        m_writer.put(kClear, m_width);
    }

    void add(std::uint8_t c) {
        if (m_prefix < 0) {
            m_prefix = c;
            return;
        }
        int h = m_prefix ^ (int(c) << 4);
        const int step = h == 0 ? 1 : kTableSize - h;
        while (m_table[h].code >= 0 && !(m_table[h].prefix == m_prefix && m_table[h].byte == c)) {
            h -= step;
            if (h < 0)
                h += kTableSize;
        }
        if (m_table[h].code >= 0) {
            m_prefix = m_table[h].code;
            return;
        }
        m_table[h] = HashEntry{m_next++, m_prefix, c};
        m_writer.put(m_prefix, m_width);
        m_prefix = c;
        if (m_next == 4094) {
            m_writer.put(kClear, m_width);
            reset();
        } else if (m_next > m_limit) {
            ++m_width;
            m_limit = (1 << m_width) - 1;
        }
    }

    void end() {
        if (m_prefix >= 0)
            m_writer.put(m_prefix, m_width);
        m_writer.put(kEndOfInformation, m_width);
        m_writer.flush();
    }

private:
    CodeWriter m_writer;
    std::array<HashEntry, kTableSize> m_table{};
    int m_prefix{-1};
    int m_next{kFirstFree};
    int m_width{9};
    int m_limit{511};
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

class RowSink {
public:
    RowSink(std::uint8_t* first, std::ptrdiff_t step, std::size_t rowBytes, std::uint32_t rows)
        : m_first(first), m_step(step), m_rowBytes(rowBytes), m_rows(rows) {}
    void write(const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count && m_row < m_rows; ++i) {
            m_first[m_step * std::ptrdiff_t(m_row) + std::ptrdiff_t(m_column)] = bytes[i];
            if (++m_column == m_rowBytes) {
                m_column = 0;
                ++m_row;
            }
        }
    }
    bool full() const { return m_row >= m_rows; }

private:
    std::uint8_t* m_first;
    std::ptrdiff_t m_step;
    std::size_t m_rowBytes;
    std::uint32_t m_rows;
    std::uint32_t m_row{0};
    std::size_t m_column{0};
};

struct DecodeTable {
    std::array<std::uint16_t, kMaxCodes> prefix{};
    std::array<std::uint8_t, kMaxCodes> last{};
    std::array<std::uint16_t, kMaxCodes> length{};
    std::array<std::uint8_t, kMaxCodes> first{};
};

} // namespace

std::vector<std::uint8_t> encode(const std::uint8_t* first, std::ptrdiff_t step,
                                 std::size_t rowBytes, std::uint32_t rows) {
    std::vector<std::uint8_t> out;
    out.reserve(rowBytes * rows / 2 + 16);
    auto encoder = std::make_unique<Encoder>(out);
    encoder->begin();
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = first + step * std::ptrdiff_t(y);
        for (std::size_t x = 0; x < rowBytes; ++x)
            encoder->add(row[x]);
    }
    encoder->end();
    return out;
}

Status decode(ByteSource& input, std::uint8_t* first, std::ptrdiff_t step, std::size_t rowBytes,
              std::uint32_t rows) {
    if (rows == 0 || rowBytes == 0)
        return Status::Ok;
    auto table = std::make_unique<DecodeTable>();
    for (int i = 0; i < 256; ++i) {
        table->last[i] = table->first[i] = std::uint8_t(i);
        table->length[i] = 1;
    }
    CodeReader reader(input);
    RowSink sink(first, step, rowBytes, rows);
    std::array<std::uint8_t, kMaxCodes> string{};

    int width = 9, limit = 511, next = kFirstFree, previous = -1;
    int code = reader.get(width);
    if (code != kClear)
        return Status::Damaged;
    while (!sink.full()) {
        if (code < 0)
            return Status::Damaged;
        if (code == kEndOfInformation)
            return Status::Ok;
        if (code == kClear) {
            width = 9, limit = 511, next = kFirstFree;
            code = reader.get(width);
            if (code == kEndOfInformation)
                return Status::Ok;
            if (code < 0 || code > 255)
                return Status::Damaged;
            std::uint8_t byte = std::uint8_t(code);
            sink.write(&byte, 1);
            previous = code;
            code = reader.get(width);
            continue;
        }
        // A code up to the next free one (the next one: the previous string and its own first
        // byte); anything beyond is damage.
        if (code > next || code == kFirstFree - 1 || (code >= 256 && code < kFirstFree) ||
            next >= kMaxCodes)
            return Status::Damaged;
        const bool kwkwk = code == next;
        const int known = kwkwk ? previous : code;
        std::size_t length = table->length[known];
        std::size_t at = length;
        for (int c = known; at > 0; c = table->prefix[c])
            string[--at] = table->last[c];
        if (kwkwk)
            string[length++] = string[0];
        sink.write(string.data(), length);
        table->prefix[next] = std::uint16_t(previous);
        table->last[next] = string[0];
        table->length[next] = std::uint16_t(table->length[previous] + 1);
        ++next;
        if (next >= limit && width < 12) {
            ++width;
            limit = (1 << width) - 1;
        }
        previous = code;
        if (sink.full())
            break;
        code = reader.get(width);
    }
    return Status::Ok;
}

} // namespace orvia::codecs::lzw
