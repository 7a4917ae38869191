// TrueType file reading with every offset checked against the bytes at hand.
#include "driver/rendercore/truetype.h"

#include <algorithm>

namespace orvia::rendercore {

namespace {

// Big-endian read that yields 0 when the two bytes do not fit in d. Callers rely on this: a
// missing table arrives as an empty span and its fields read as 0, so a caller that must tell a
// stored 0 from an absent one checks the size itself.
std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) {
    return at + 2 <= d.size() ? std::uint16_t(d[at] << 8 | d[at + 1]) : 0;
}
std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t at) {
    return at + 4 <= d.size() ? std::uint32_t(be16(d, at)) << 16 | be16(d, at + 2) : 0;
}

// The format-4 subtable of the first (3, 0) or (3, 1) record; `symbol` tells which.
std::span<const std::uint8_t> format4(std::span<const std::uint8_t> cmap, bool* symbol) {
    unsigned n = be16(cmap, 2);
    for (unsigned i = 0; i < n; ++i) {
        std::size_t rec = 4 + std::size_t(i) * 8;
        if (rec + 8 > cmap.size()) {
            break;
        }
        unsigned platform = be16(cmap, rec), encoding = be16(cmap, rec + 2);
        if (platform != 3 || encoding > 1) {
            continue;
        }
        std::size_t off = be32(cmap, rec + 4);
        // The first matching record decides: if its subtable is not format 4, later records are
        // not tried.
        if (off + 4 > cmap.size() || be16(cmap, off) != 4) {
            return {};
        }
        // The declared length is cut to the bytes left in cmap, so subspan stays within bounds.
        std::size_t len = std::min<std::size_t>(be16(cmap, off + 2), cmap.size() - off);
        if (symbol) {
            *symbol = encoding == 0;
        }
        return cmap.subspan(off, len);
    }
    return {};
}

} // namespace

bool TrueTypeFile::isCollection(std::span<const std::uint8_t> file) {
    return file.size() >= 12 && be32(file, 0) == tagOf("ttcf");
}

unsigned TrueTypeFile::faceCount(std::span<const std::uint8_t> file) {
    if (!isCollection(file)) {
        return file.size() >= 12 ? 1 : 0;
    }
    std::uint32_t n = be32(file, 8);
    // The claimed count is capped by the offsets that can fit after the 12-byte header: a 20-byte
    // collection claiming 1000 faces yields (20 - 12) / 4 = 2.
    return unsigned(std::min<std::uint64_t>(n, (file.size() - 12) / 4));
}

// Tables are kept as views into file, so its bytes must outlive this object. A false return can
// leave some tables recorded, so the result must be checked before use. faceIndex matters only for
// collections.
bool TrueTypeFile::open(std::span<const std::uint8_t> file, unsigned faceIndex) {
    m_file = file;
    m_tables.clear();
    std::size_t at = 0;
    if (isCollection(file)) {
        if (faceIndex >= faceCount(file)) {
            return false;
        }
        at = be32(file, 12 + std::size_t(faceIndex) * 4);
    }
    if (at + 12 > file.size()) {
        return false;
    }
    m_version = be32(file, at);
    unsigned n = be16(file, at + 4);
    for (int k = 0; k < 3; ++k) {
        m_search[k] = be16(file, at + 6 + std::size_t(k) * 2);
    }
    if (at + 12 + std::size_t(n) * 16 > file.size()) {
        return false;
    }
    for (unsigned i = 0; i < n; ++i) {
        std::size_t rec = at + 12 + std::size_t(i) * 16;
        std::uint32_t tag = be32(file, rec);
        // 64-bit values keep the sum from wrapping: 0xFFFFFFF0 + 0x20 would be 0x10 in 32 bits and
        // pass the check below.
        std::uint64_t off = be32(file, rec + 8), len = be32(file, rec + 12);
        if (off + len > file.size()) {
            return false; // a table beyond the file: the face is refused
        }
        m_tables.push_back({tag, file.subspan(std::size_t(off), std::size_t(len))});
    }
    return true;
}

// Matches faces by the ten PANOSE bytes at offset 32 of OS/2. The preferred face wins if it
// matches, otherwise the lowest matching index. With no match the result is 0, which looks the
// same as a match on face 0.
unsigned TrueTypeFile::selectCollectionFace(std::span<const std::uint8_t> file,
                                            const std::uint8_t panose[10], unsigned preferred) {
    unsigned faces = faceCount(file), first = faces;
    for (unsigned f = 0; f < faces; ++f) {
        TrueTypeFile face;
        if (!face.open(file, f)) {
            continue;
        }
        auto os2 = face.table("OS/2");
        if (os2.size() >= 42 && std::equal(panose, panose + 10, os2.begin() + 32)) {
            if (f == preferred) {
                return f;
            }
            first = std::min(first, f);
        }
    }
    return first < faces ? first : 0;
}

std::span<const std::uint8_t> TrueTypeFile::table(const char tag[4]) const {
    std::uint32_t t = tagOf(tag);
    for (const auto& e : m_tables) {
        if (e.tag == t) {
            return e.data;
        }
    }
    return {};
}

unsigned TrueTypeFile::glyphCount() const {
    return be16(table("maxp"), 4);
}

// nullopt means a bad id or inconsistent tables, while an empty span is a valid glyph without an
// outline, where both loca offsets are equal.
std::optional<std::span<const std::uint8_t>> TrueTypeFile::glyph(unsigned id) const {
    auto head = table("head"), loca = table("loca"), glyf = table("glyf");
    if (id >= glyphCount() || head.size() < 54) {
        return std::nullopt;
    }
    const bool longOffsets = be16(head, 50) == 1;
    std::size_t from, to;
    if (longOffsets) {
        // A glyph's end is the next entry's start, so entries id and id + 1 must both be present,
        // hence id + 2 entries.
        if ((std::size_t(id) + 2) * 4 > loca.size()) {
            return std::nullopt;
        }
        from = be32(loca, std::size_t(id) * 4);
        to = be32(loca, std::size_t(id) * 4 + 4);
    } else {
        if ((std::size_t(id) + 2) * 2 > loca.size()) {
            return std::nullopt;
        }
        // Short offsets are stored halved: an entry of 0x0100 means byte 512 of glyf.
        from = std::size_t(be16(loca, std::size_t(id) * 2)) * 2;
        to = std::size_t(be16(loca, std::size_t(id) * 2 + 2)) * 2;
    }
    if (to < from || to > glyf.size()) {
        return std::nullopt;
    }
    return glyf.subspan(from, to - from);
}

void TrueTypeFile::metrics(unsigned id, std::int16_t& lsb, std::uint16_t& advance) const {
    lsb = 0;
    advance = 0;
    auto hhea = table("hhea"), hmtx = table("hmtx");
    unsigned longs = be16(hhea, 34);
    if (hmtx.empty() || longs == 0) {
        return;
    }
    if (id < longs) {
        advance = be16(hmtx, std::size_t(id) * 4);
        lsb = std::int16_t(be16(hmtx, std::size_t(id) * 4 + 2));
    } else {
        // Glyphs past the full 4-byte records share the last advance and have only a 2-byte
        // bearing. With longs = 3 and id = 5, the advance is read at byte 8 and the bearing at 12
        // + 2 * 2 = 16.
        advance = be16(hmtx, std::size_t(longs - 1) * 4);
        lsb = std::int16_t(be16(hmtx, std::size_t(longs) * 4 + std::size_t(id - longs) * 2));
    }
}

// Lists the glyph ids a composite glyph refers to directly, in order and with repeats; nested
// composites are not expanded. A simple or too short glyph gives an empty list.
std::vector<unsigned> TrueTypeFile::components(std::span<const std::uint8_t> g) {
    std::vector<unsigned> out;
    if (g.size() < 10 || std::int16_t(be16(g, 0)) != -1) {
        return out;
    }
    std::size_t at = 10;
    for (;;) {
        if (at + 4 > g.size()) {
            break;
        }
        unsigned flags = be16(g, at), id = be16(g, at + 2);
        out.push_back(id);
        // Record size follows from the flags: 4 bytes of flags and id, then arguments of 4 or 2
        // bytes, then an optional transform of 2, 4 or 8. Flags 0x29 give 8 + 2 = 10 bytes, with
        // another record following.
        std::size_t size = (flags & 0x1) ? 8 : 6;
        if (flags & 0x8) {
            size += 2;
        } else if (flags & 0x40) {
            size += 4;
        } else if (flags & 0x80) {
            size += 8;
        }
        at += size;
        if (!(flags & 0x20)) {
            break;
        }
    }
    return out;
}

std::optional<unsigned> TrueTypeFile::cmapLookup(unsigned ch) const {
    bool symbol = false;
    auto sub = format4(table("cmap"), &symbol);
    if (sub.size() < 14) {
        return std::nullopt;
    }
    unsigned segs = be16(sub, 6) / 2;
    // Four parallel arrays of segs words, with one padding word after the first. For segs = 2 they
    // start at 14, 20, 24 and 28.
    std::size_t ends = 14, starts = ends + std::size_t(segs) * 2 + 2,
                deltas = starts + std::size_t(segs) * 2, ranges = deltas + std::size_t(segs) * 2;
    if (ranges + std::size_t(segs) * 2 > sub.size() || segs == 0) {
        return std::nullopt;
    }
    // Symbol fonts may place their characters at 0xF000 and up, so a byte code such as 0x41 is
    // looked up as 0xF041.
    if (symbol && ch < 256 && be16(sub, starts) >= 0xF000) {
        ch += 0xF000;
    }
    // Segments are ordered by end code, so the first one ending at or after ch is the only
    // candidate.
    for (unsigned s = 0; s < segs; ++s) {
        unsigned end = be16(sub, ends + std::size_t(s) * 2);
        if (end < ch) {
            continue;
        }
        unsigned start = be16(sub, starts + std::size_t(s) * 2);
        if (start > ch || end == 0xFFFF) {
            return std::nullopt;
        }
        unsigned delta = be16(sub, deltas + std::size_t(s) * 2);
        std::size_t rangeAt = ranges + std::size_t(s) * 2;
        unsigned range = be16(sub, rangeAt);
        if (range == 0) {
            // The delta is added modulo 65536, which lets it act as a negative number: 0x41 +
            // 0xFFE3 gives glyph 0x24.
            return (ch + delta) & 0xFFFF;
        }
        // The range offset counts from its own word in the array. With rangeAt = 28, range = 4 and
        // ch three past start, the glyph is read at 28 + 4 + 6 = 38.
        std::size_t at = rangeAt + range + std::size_t(ch - start) * 2;
        unsigned g = be16(sub, at);
        // Zero is tested before the delta is added, because a stored 0 means no glyph whatever the
        // delta is.
        if (at + 2 > sub.size() || g == 0) {
            return std::nullopt;
        }
        return (g + delta) & 0xFFFF;
    }
    return std::nullopt;
}

// Despite the name, this returns the highest glyph index found through the symbol subtable, and 0
// when the chosen subtable is not a symbol one.
unsigned TrueTypeFile::symbolCmapGlyphCount() const {
    bool symbol = false;
    auto sub = format4(table("cmap"), &symbol);
    if (!symbol || sub.size() < 14) {
        return 0;
    }
    unsigned segs = be16(sub, 6) / 2, best = 0;
    std::size_t ends = 14, starts = ends + std::size_t(segs) * 2 + 2,
                deltas = starts + std::size_t(segs) * 2, ranges = deltas + std::size_t(segs) * 2;
    for (unsigned s = 0; s < segs && ranges + std::size_t(s) * 2 + 2 <= sub.size(); ++s) {
        unsigned end = be16(sub, ends + std::size_t(s) * 2);
        unsigned start = be16(sub, starts + std::size_t(s) * 2);
        unsigned delta = be16(sub, deltas + std::size_t(s) * 2);
        std::size_t rangeAt = ranges + std::size_t(s) * 2;
        unsigned range = be16(sub, rangeAt);
        if (range == 0) {
            best = std::max(best, (end + delta) & 0xFFFF);
            continue;
        }
        for (unsigned c = start; c <= end && c != 0x10000; ++c) {
            std::size_t at = rangeAt + range + std::size_t(c - start) * 2;
            if (at + 2 > sub.size()) {
                break;
            }
            best = std::max(best, (be16(sub, at) + delta) & 0xFFFF);
        }
    }
    return best;
}

} // namespace orvia::rendercore
