// A TrueType font file as the font download reads it: the table directory of one face (of a
// collection, the face the text uses), the tables, glyph locations, metrics and the character
// map. Every offset and length is checked against the file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvia::rendercore {

struct TrueTypeTable {
    std::uint32_t tag{0};
    std::span<const std::uint8_t> data;
};

class TrueTypeFile {
public:
    // The face's directory: for a collection the face `faceIndex`; false when the file is not a
    // font or a table lies outside it.
    bool open(std::span<const std::uint8_t> file, unsigned faceIndex = 0);
    static bool isCollection(std::span<const std::uint8_t> file);
    static unsigned faceCount(std::span<const std::uint8_t> file);
    // The face of a collection whose OS/2 classification bytes (offset 32, 10 bytes) equal
    // `panose`; `preferred` among several that match, the first face when none does.
    static unsigned selectCollectionFace(std::span<const std::uint8_t> file,
                                         const std::uint8_t panose[10], unsigned preferred);

    std::span<const std::uint8_t> table(const char tag[4]) const;
    const std::vector<TrueTypeTable>& tables() const { return m_tables; }
    // Offset table fields of the face (version, searchRange, entrySelector, rangeShift).
    std::uint32_t version() const { return m_version; }
    const std::uint16_t* searchFields() const { return m_search; }

    unsigned glyphCount() const;
    // The glyph's bytes in glyf (empty for an empty glyph); nullopt for an id beyond the count
    // or a location outside the table.
    std::optional<std::span<const std::uint8_t>> glyph(unsigned id) const;
    // Left side bearing and advance width of the glyph (both 0 without hmtx).
    void metrics(unsigned id, std::int16_t& lsb, std::uint16_t& advance) const;
    // The glyph ids a composite glyph refers to (the whole record walk, bounded by its bytes).
    static std::vector<unsigned> components(std::span<const std::uint8_t> glyph);
    // The character's glyph by the first (3, 0) or (3, 1) format-4 subtable.
    std::optional<unsigned> cmapLookup(unsigned character) const;
    // The largest glyph id of a (3, 0) format-4 subtable that comes first; 0 otherwise.
    unsigned symbolCmapGlyphCount() const;

private:
    std::span<const std::uint8_t> m_file;
    std::vector<TrueTypeTable> m_tables;
    std::uint32_t m_version{0};
    std::uint16_t m_search[3]{};
};

inline std::uint32_t tagOf(const char t[4]) {
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
           std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]);
}

} // namespace orvia::rendercore
