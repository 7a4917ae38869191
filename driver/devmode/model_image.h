// The model image: the driver data file as the caller loaded it. Every read is checked
// against the file size of the header, so a damaged file gives ERROR_INVALID_DATA and never
// a read outside the image.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the data file is little-endian");

namespace orvia::devmode {

class ModelImage {
public:
    // Checks the header; ERROR_INVALID_DATA for a null pointer, a wrong signature, a version
    // outside the accepted range or a size too small for the header.
    DWORD open(const void* model);

    // The offset of item `item` (1 to 95); ERROR_NOT_SUPPORTED when absent,
    // ERROR_INVALID_DATA when its offset lies outside the file.
    DWORD locate(int item, std::uint32_t& offset) const;

    // Upper 16 bits of the format version (0x0101 to 0x0130).
    std::uint32_t version() const { return m_version; }
    std::uint32_t size() const { return m_size; }
    const std::uint8_t* base() const { return m_base; }

    bool inside(std::uint64_t offset, std::uint64_t length) const {
        return offset <= m_size && length <= m_size - offset;
    }

private:
    const std::uint8_t* m_base{nullptr};
    std::uint32_t m_size{0};
    std::uint32_t m_dirOffset{0};
    std::uint32_t m_dirEnd{0};
    std::uint32_t m_version{0};
};

// Walks the 32-bit slots of an item. A read past the end of the image marks the walk failed
// and returns 0; callers check failed() before trusting what they built.
class Walker {
public:
    Walker(const ModelImage& image, std::uint64_t pos) : m_image(&image), m_pos(pos) {}

    std::uint32_t u32() {
        std::uint32_t v = peek(0);
        m_pos += 4;
        return v;
    }
    // The slot `slots` slots ahead of the current position, without moving.
    std::uint32_t peek(std::uint32_t slots) {
        std::uint64_t at = m_pos + 4ull * slots;
        if (!m_image->inside(at, 4)) {
            m_failed = true;
            return 0;
        }
        std::uint32_t v;
        std::memcpy(&v, m_image->base() + at, 4);
        return v;
    }
    void skip(std::uint64_t slots) { skipBytes(4 * slots); }
    void skipBytes(std::uint64_t bytes) {
        if (!m_image->inside(m_pos, bytes))
            m_failed = true;
        m_pos += bytes;
    }
    // Skips a counted array of `width`-slot entries; returns its entry count.
    std::uint32_t skipArray(std::uint32_t width = 1) {
        std::uint32_t n = u32();
        skip(std::uint64_t(n) * width);
        return n;
    }
    // True when `bytes` more bytes can be read from here.
    bool has(std::uint64_t bytes) const { return !m_failed && m_image->inside(m_pos, bytes); }
    // A pointer to `bytes` bytes at the current position, or null (and failed) when outside.
    const std::uint8_t* bytes(std::uint64_t bytes) {
        if (!has(bytes)) {
            m_failed = true;
            return nullptr;
        }
        return m_image->base() + m_pos;
    }

    std::uint64_t pos() const { return m_pos; }
    void seek(std::uint64_t pos) { m_pos = pos; }
    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }
    const ModelImage& image() const { return *m_image; }

private:
    const ModelImage* m_image;
    std::uint64_t m_pos;
    bool m_failed{false};
};

} // namespace orvia::devmode
