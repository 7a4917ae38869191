// A file read for a decoder from its current position, at most a given number of bytes (a
// strip's byte count), so that a cut strip ends where its data end instead of running on into
// whatever follows it. File errors throw CFileException through the decoder. Shared by the
// image library and the fax engine.
#pragma once

#include "imaging/codecs/byte_source.h"
#include "platform/mfc/file.h"

#include <algorithm>
#include <cstdint>

namespace orvia::codecs {

class LimitedFileSource final : public ByteSource {
public:
    LimitedFileSource(CFile& file, std::uint64_t limit) : m_file(file), m_left(limit) {}
    std::size_t read(std::uint8_t* buffer, std::size_t size) override {
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(size, m_left));
        if (wanted == 0)
            return 0;
        const std::size_t got = m_file.Read(buffer, static_cast<UINT>(wanted));
        m_left -= got;
        return got;
    }

private:
    CFile& m_file;
    std::uint64_t m_left;
};

} // namespace orvia::codecs
