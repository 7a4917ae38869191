/*
 * Answers lookups in a parsed INF: a name leads to a section id, an index within that section to a
 * line number, and a field number to an offset that textAt turns into text. The File lookups only
 * read, and their binary searches rely on longLines being sorted by line and each section's blocks
 * by their start.
 */
#include "platform/setup/inf_store.h"

#include <algorithm>

namespace orvia::setupapi::inf {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

// Writes the length seven bits at a time, lowest first, with the high bit set while more bytes
// follow: 300 becomes 0xAC 0x02. The loop body runs once even for an empty text, which is stored
// as a single zero byte.
void appendText(std::string& pool, std::string_view text) {
    std::size_t n = text.size();
    do {
        const char byte = char(n & 0x7F);
        n >>= 7;
        pool += n ? char(byte | 0x80) : byte;
    } while (n);
    pool.append(text);
}

namespace {

std::uint32_t lengthAt(const std::string& pool, std::uint32_t& at) {
    std::uint32_t n = 0;
    for (int shift = 0; at < pool.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(pool[at++]);
        n |= std::uint32_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            break;
        }
    }
    return n;
}

} // namespace

std::string_view textAt(const std::string& pool, std::uint32_t at) {
    const std::uint32_t n = lengthAt(pool, at);
    return std::string_view(pool).substr(at, n);
}

std::uint32_t skipText(const std::string& pool, std::uint32_t at) {
    const std::uint32_t n = lengthAt(pool, at);
    return at + n;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Folds case just as sameName does, so that names differing only in case start at the same slot
// with the same tag.
std::uint64_t NameIndex::hash(std::string_view name) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : name) {
        h = (h ^ static_cast<unsigned char>(lower(c))) * 1099511628211ull;
    }
    // The low bits pick the slot: every bit of the text must reach them.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

std::uint32_t File::findSection(std::string_view name) const {
    return sectionIndex.find(name, [this](std::uint32_t id) { return sectionName(id); });
}

std::uint32_t File::lineOf(std::uint32_t section, std::uint32_t index) const {
    if (section >= sections.size() || index >= sections[section].lineCount) {
        return kNone;
    }
    const Section& s = sections[section];
    const auto first = sectionBlocks.begin() + s.firstBlock;
    const auto last = first + s.blockCount;
    // The last block that starts at or before the index.
    const auto it = std::upper_bound(first, last, index, [this](std::uint32_t i, std::uint32_t b) {
        return i < blocks[b].startInSection;
    });
    const Block& b = blocks[*(it - 1)];
    return b.firstLine + (index - b.startInSection);
}

std::uint32_t File::fieldCount(std::uint32_t line) const {
    const auto it =
        std::lower_bound(longLines.begin(), longLines.end(), line,
                         [](const LongLine& l, std::uint32_t wanted) { return l.line < wanted; });
    if (it != longLines.end() && it->line == line) {
        return it->fieldCount;
    }
    std::uint32_t n = 0;
    for (std::uint32_t at = lineStart(line), end = lineStart(line + 1); at < end;
         at = nextField(at)) {
        ++n;
    }
    return n;
}

std::uint32_t File::fieldAt(std::uint32_t line, std::uint32_t n) const {
    std::uint32_t at = lineStart(line);
    if (n >= kMarkEvery) {
        const auto it = std::lower_bound(
            longLines.begin(), longLines.end(), line,
            [](const LongLine& l, std::uint32_t wanted) { return l.line < wanted; });
        // Field 0 has no mark, hence the -1: for n = 37 this takes the line's second mark, field
        // 32, and leaves five steps. The entry exists as long as n is below fieldCount.
        at = marks[it->firstMark + n / kMarkEvery - 1];
        n %= kMarkEvery;
    }
    for (; n > 0; --n) {
        at = nextField(at);
    }
    return at;
}

} // namespace orvia::setupapi::inf
