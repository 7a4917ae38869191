// The parsed form of an INF file, kept compact so that an open file holds a small multiple of
// the file's size whatever its shape (many short lines, many empty fields, many sections): each
// text lies in a pool behind its length, a line is one offset, a section is a list of runs of
// lines found through a hash index. Finding a section, a line or a field takes constant time (a
// long line keeps a mark every kMarkEvery fields), so reading a whole file is linear in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvia::setupapi::inf {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kKeyBit = 0x80000000u; // in a line's offset: it has a key
inline constexpr std::uint32_t kMarkEvery = 16;

// Texts in a pool: a LEB128 length, then the bytes.
void appendText(std::string& pool, std::string_view text);
std::string_view textAt(const std::string& pool, std::uint32_t at);
std::uint32_t skipText(const std::string& pool, std::uint32_t at);

// Names compare as the SetupAPI compares them: ASCII letters without case.
bool sameName(std::string_view a, std::string_view b);

// Open addressing over ids 0, 1, ... (below kMaxNames) whose names a function gives; the first
// id of a name wins. A slot holds the id and 8 bits of its name's hash, so that a probe reads a
// name only when those agree.
class NameIndex {
public:
    static constexpr std::uint32_t kMaxNames = 0xFFFFFFu;

    // False when the id is beyond kMaxNames.
    template <typename NameOf> bool add(std::uint32_t id, NameOf nameOf) {
        if (id >= kMaxNames) {
            return false;
        }
        if (m_slots.empty() || (m_count + 1) * 3 > m_slots.size() * 2) {
            m_slots.assign(m_slots.empty() ? 16 : m_slots.size() * 2, kEmpty);
            m_count = 0;
            for (std::uint32_t i = 0; i < id; ++i) {
                place(i, nameOf);
            }
        }
        place(id, nameOf);
        return true;
    }
    template <typename NameOf> std::uint32_t find(std::string_view name, NameOf nameOf) const {
        if (m_slots.empty()) {
            return kNone;
        }
        const std::uint64_t h = hash(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = h & mask;; at = (at + 1) & mask) {
            const std::uint32_t slot = m_slots[at];
            if (slot == kEmpty) {
                return kNone;
            }
            if ((slot >> 24) == tag(h) && sameName(nameOf(slot & kMaxNames), name)) {
                return slot & kMaxNames;
            }
        }
    }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static std::uint64_t hash(std::string_view name);
    static std::uint32_t tag(std::uint64_t h) { return std::uint32_t(h >> 56); }
    template <typename NameOf> void place(std::uint32_t id, NameOf nameOf) {
        const std::string_view name = nameOf(id);
        const std::uint64_t h = hash(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = h & mask;; at = (at + 1) & mask) {
            const std::uint32_t slot = m_slots[at];
            if (slot == kEmpty) {
                m_slots[at] = id | (tag(h) << 24);
                ++m_count;
                return;
            }
            if ((slot >> 24) == tag(h) && sameName(nameOf(slot & kMaxNames), name)) {
                return;
            }
        }
    }
    std::vector<std::uint32_t> m_slots;
    std::size_t m_count{0};
};

struct Section {
    std::uint32_t nameAt{0}; // in names
    std::uint32_t lineCount{0};
    std::uint32_t firstBlock{0}; // in sectionBlocks
    std::uint32_t blockCount{0};
};

// Lines that follow one [name] header: consecutive lines of the file.
struct Block {
    std::uint32_t firstLine{0};
    std::uint32_t lineCount{0};
    std::uint32_t section{0};
    std::uint32_t startInSection{0};
};

// A line of more than kMarkEvery fields: its field count and where its marks start.
struct LongLine {
    std::uint32_t line{0};
    std::uint32_t fieldCount{0};
    std::uint32_t firstMark{0};
};

struct File {
    std::string names;                        // section names
    std::string fields;                       // every line's fields, in the file's order
    std::vector<std::uint32_t> lines;         // offset of each line's first field, then the end
    std::vector<std::uint32_t> marks;         // offsets of every kMarkEvery-th field
    std::vector<LongLine> longLines;          // sorted by line
    std::vector<Block> blocks;                // in the file's order
    std::vector<std::uint32_t> sectionBlocks; // each section's blocks, in order
    std::vector<Section> sections;            // in the order they first appear
    NameIndex sectionIndex;

    std::string_view sectionName(std::uint32_t section) const {
        return textAt(names, sections[section].nameAt);
    }
    std::uint32_t findSection(std::string_view name) const;
    // The file's line for line `index` of a section, or kNone.
    std::uint32_t lineOf(std::uint32_t section, std::uint32_t index) const;
    bool hasKey(std::uint32_t line) const { return (lines[line] & kKeyBit) != 0; }
    std::uint32_t lineStart(std::uint32_t line) const { return lines[line] & ~kKeyBit; }
    // Stored fields of the line, the key among them.
    std::uint32_t fieldCount(std::uint32_t line) const;
    // Offset of stored field `n` of the line (n < fieldCount).
    std::uint32_t fieldAt(std::uint32_t line, std::uint32_t n) const;
    std::string_view field(std::uint32_t at) const { return textAt(fields, at); }
    std::uint32_t nextField(std::uint32_t at) const { return skipText(fields, at); }
};

// Reads and parses the file: nullopt with `error` (and `errorLine` for a bad section line).
std::optional<File> readFile(const char* path, std::uint32_t& error, unsigned& errorLine);

} // namespace orvia::setupapi::inf
