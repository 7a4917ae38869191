// The LZW coder keeps its string table as an open-addressing hash of (prefix, byte) with 5021
// entries; the decoder keeps where each code's string already stands in its output. All state
// belongs to the call.
#include "imaging/codecs/lzw/lzw.h"

#include <algorithm>
#include <array>
#include <cstring>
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
