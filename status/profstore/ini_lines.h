// profstore's own view of an INI file: an ordered list of section, key and other lines, with
// exact (case-sensitive) names, no quote handling, keys that keep their leading blanks and
// values that keep their trailing blanks. Lines end at LF, with one or two CRs before it
// removed; a file is always written back with CR LF after every line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvia::profstore {

struct IniLine {
    enum class Kind { Section, Key, Other };
    Kind kind{Kind::Other};
    std::string text;  // the whole line; for a section, its name alone
    std::string key;   // a key line's key, trailing blanks removed
    std::string value; // a key line's value, leading blanks removed
};

class IniLines {
public:
    static IniLines parse(std::string_view content);
    // The file's lines; empty when it is missing, cannot be read or changes length while it is
    // read. `missing` tells a file that is not there from one that could not be read.
    static std::optional<IniLines> read(const std::filesystem::path& path, bool* missing = nullptr);

    // The value of the first line of that key in a section of that name, in file order.
    const std::string* find(std::string_view section, std::string_view key) const;
    // Replaces the key's line, or adds one at the end of the first section of that name, or
    // adds the section and the key at the end of the file.
    void set(std::string_view section, std::string_view key, std::string_view value);
    const std::vector<IniLine>& lines() const { return m_lines; }
    // Every line followed by CR LF; a section line as "[name]".
    std::string text() const;

private:
    std::vector<IniLine> m_lines;
};

// A byte from 1 to 32.
inline bool isBlank(char c) {
    return c >= 1 && c <= 32;
}

// The decimal integer at the start of a value: optional sign, then digits; none gives 0.
int parseInteger(std::string_view value);

} // namespace orvia::profstore
