// Where a decoder takes its coded bytes from: a block in memory or a file read in pieces.
// A source that fails (a file error) throws its own exception through the decoder, which holds
// nothing that needs more than its destructors to clean up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvia::codecs {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into buffer; 0 at the end of the input.
    virtual std::size_t read(std::uint8_t* buffer, std::size_t size) = 0;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length) {}
    std::size_t read(std::uint8_t* buffer, std::size_t size) override {
        std::size_t count = std::min(size, m_length - m_at);
        if (count > 0)
            std::memcpy(buffer, m_data + m_at, count);
        m_at += count;
        return count;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_length;
    std::size_t m_at{0};
};

} // namespace orvia::codecs
