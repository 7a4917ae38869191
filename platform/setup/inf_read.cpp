// Reading an INF file into its parsed form in one pass over the text, then the %string%
// substitutions in a second pass once [Strings] is known, each name found through a hash index.
#include "platform/setup/inf.h"
#include "platform/setup/inf_store.h"

#include "platform/base/errors.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace orvia::setupapi::inf {

namespace {

// An INF file becomes a File in stages: its bytes are loaded under a size cap, brought to UTF-8,
// cut into logical lines, split into fields, and then rewritten with the %name% texts put in.
// Field texts lie in one flat buffer, with lines and marks as 32-bit offsets into it, while blocks
// tie runs of lines to their sections. Parser::finish has to run before lines are looked up by
// section, so the substitutions follow it. A failure at one stage ends the reading and no File is
// returned.
constexpr std::size_t kLargestInf = 16u << 20;
// What the substitutions may make of a file's fields, so that a few long strings named many
// times cannot make an open take memory out of proportion to the file.
constexpr std::size_t kExpansion = 4;
// The floor of that budget: four times the text is less than 1 MiB while the text is under 256
// KiB, so smaller files get 1 MiB.
constexpr std::size_t kSmallestBudget = 1u << 20;

// Expects a code point that is no surrogate; toUtf8 replaces lone halves before calling. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16LE with its mark to UTF-8; a UTF-8 mark dropped.
void toUtf8(std::string& bytes) {
    // The bytes are compared as unsigned because char may be signed, and 0xFF would then never
    // match. Text with neither mark is left as it is, without a check that it is valid UTF-8.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::string out;
        out.reserve(bytes.size() / 2 * 3 / 2);
        // Starts behind the mark. The bound leaves out an odd byte at the end, which is no whole
        // unit.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            char32_t c = static_cast<unsigned char>(bytes[i]) |
                         (char32_t(static_cast<unsigned char>(bytes[i + 1])) << 8);
            // A high half needs a whole unit after it to pair with; one at the very end falls to
            // the branch below and is replaced.
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
                char32_t low = static_cast<unsigned char>(bytes[i + 2]) |
                               (char32_t(static_cast<unsigned char>(bytes[i + 3])) << 8);
                if (low >= 0xDC00 && low < 0xE000) {
                    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of
                    // i then passes over the low half.
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                } else {
                    // Just the high half is replaced; the unit after it is read again on its own
                    // in the next round.
                    c = 0xFFFD;
                }
            } else if (c >= 0xD800 && c < 0xE000) {
                c = 0xFFFD;
            }
            appendUtf8(out, c);
        }
        bytes = std::move(out);
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
    }
}

bool readBytes(const char* path, std::string& bytes, std::uint32_t& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    std::error_code ec;
    // The size serves to refuse early and to reserve. It may be unobtainable or change while
    // reading, so a failure here is no error and the loop applies the cap itself.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) {
        if (size > kLargestInf) {
            error = ERROR_GENERAL_SYNTAX;
            return false;
        }
        bytes.reserve(std::size_t(size));
    }
    char chunk[1 << 16];
    // The last read usually comes up short and sets the fail state, yet its bytes count. So gcount
    // decides, not the stream.
    while (in.read(chunk, sizeof chunk), in.gcount() > 0) {
        // Tested before appending, so the buffer never passes the cap.
        if (bytes.size() + std::size_t(in.gcount()) > kLargestInf) {
            error = ERROR_GENERAL_SYNTAX;
            return false;
        }
        bytes.append(chunk, std::size_t(in.gcount()));
    }
    return true;
}

bool blank(char c) {
    // The carriage return counts as blank because parse cuts at '\n' alone; this is what drops it
    // from CRLF line ends.
    return c == ' ' || c == '\t' || c == '\r';
}

// The result is a view into the caller's text, valid as long as that text is.
std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Logical lines into sections, lines and fields.
class Parser {
public:
    explicit Parser(File& file) : m_file(file) {}

    // Expects a logical line already trimmed and without its comment, so a header is known by its
    // first character. Empty lines are not stored and take no line index.
    bool line(std::string_view text, unsigned number, std::uint32_t& error, unsigned& errorLine) {
        if (text.empty()) {
            return true;
        }
        if (text.front() == '[') {
            // The name ends at the first ']', and what follows on the line is ignored.
            const auto close = text.find(']');
            if (close == std::string_view::npos) {
                errorLine = number;
                error = ERROR_BAD_SECTION_NAME_LINE;
                return false;
            }
            if (!header(trim(text.substr(1, close - 1)))) {
                // No line number is set, as this failure comes from the name index and not from
                // the text.
                error = ERROR_NOT_ENOUGH_MEMORY;
                return false;
            }
        } else if (m_section != kNone) {
            fields(text);
        }
        return true;
    }

    void finish() {
        File& f = m_file;
        // One entry past the last line, so that the start of `line + 1` ends every line, the last
        // included.
        f.lines.push_back(std::uint32_t(f.fields.size()));
        // Each section's blocks in order; the section's counts serve as cursors.
        std::uint32_t next = 0;
        for (Section& s : f.sections) {
            s.firstBlock = next;
            next += s.blockCount;
            // Emptied once the ranges are laid out; the loop below counts them up again to their
            // final values.
            s.blockCount = 0;
            s.lineCount = 0;
        }
        f.sectionBlocks.resize(next);
        for (std::uint32_t b = 0; b < f.blocks.size(); ++b) {
            Block& block = f.blocks[b];
            Section& s = f.sections[block.section];
            f.sectionBlocks[s.firstBlock + s.blockCount++] = b;
            block.startInSection = s.lineCount;
            s.lineCount += block.lineCount;
        }
    }

private:
    bool header(std::string_view name) {
        File& f = m_file;
        // A name seen before continues its section. The block is closed all the same, since the
        // coming lines do not follow the earlier ones in the file.
        m_section = f.findSection(name);
        m_blockOpen = false;
        if (m_section != kNone) {
            return true;
        }
        m_section = std::uint32_t(f.sections.size());
        // The name's offset is taken before the text is appended.
        f.sections.push_back({std::uint32_t(f.names.size()), 0, 0, 0});
        appendText(f.names, name);
        // Added last: the index reads names back through the callback, so the section and its name
        // must already be in place.
        return f.sectionIndex.add(m_section, [&f](std::uint32_t id) { return f.sectionName(id); });
    }

    // One logical line (continuations joined, comment gone) split into key and fields: blanks
    // are kept only inside quotes or between texts of one field; "" inside quotes is a quote.
    void fields(std::string_view text) {
        File& f = m_file;
        const auto line = std::uint32_t(f.lines.size());
        // A block is opened by its first line rather than by the header, so a header without lines
        // leaves no block.
        if (!m_blockOpen) {
            f.blocks.push_back({line, 0, m_section, 0});
            ++f.sections[m_section].blockCount;
            m_blockOpen = true;
        }
        ++f.blocks.back().lineCount;
        const auto start = std::uint32_t(f.fields.size());
        const auto firstMark = std::uint32_t(f.marks.size());
        std::uint32_t count = 0;
        bool hasKey = false;
        bool quoted = false;
        bool any = false;
        m_field.clear();
        std::size_t pendingSpace = 0, spaceFrom = 0;
        // Ends a field, empty or not. Before every kMarkEvery-th field after the first, its offset
        // is noted, so a field far along a long line can be reached without walking from the
        // start.
        auto finish = [&] {
            if (count > 0 && count % kMarkEvery == 0) {
                f.marks.push_back(std::uint32_t(f.fields.size()));
            }
            appendText(f.fields, m_field);
            ++count;
            m_field.clear();
            pendingSpace = 0;
            any = false;
        };
        // Blanks are held back until more text follows in the same field, so inner ones stay and
        // trailing ones go: "a b , c" gives "a b" and "c".
        auto keepSpace = [&] {
            m_field.append(text.substr(spaceFrom, pendingSpace));
            pendingSpace = 0;
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                if (c == '"') {
                    // Inside quotes a doubled quote stands for one: "a""b" is read as a"b.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        m_field += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    m_field += c;
                }
                continue;
            }
            if (c == '"') {
                keepSpace();
                quoted = true;
                // Marks the field as begun even if the quotes are empty, so blanks after them are
                // held as inner ones.
                any = true;
            } else if (c == ',') {
                finish();
            } else if (c == '=' && !hasKey && count == 0) {
                // The first '=' makes a key when no comma came before it; later ones are text.
                // "a=b=c" has key a and field "b=c", while "a,b=c" has no key.
                hasKey = true;
                finish();
            } else if (blank(c)) {
                // Blanks before the field's first text are dropped.
                if (any) {
                    if (pendingSpace == 0) {
                        spaceFrom = i;
                    }
                    ++pendingSpace;
                }
            } else {
                keepSpace();
                m_field += c;
                any = true;
            }
        }
        // The last field has no comma to end it. "k=" thus stores the key and an empty field, so a
        // line with a key has at least two.
        finish();
        // The key flag shares the word with the offset.
        f.lines.push_back(start | (hasKey ? kKeyBit : 0));
        // Holds exactly when the loop has set at least one mark for this line.
        if (count > kMarkEvery) {
            f.longLines.push_back({line, count, firstMark});
        }
    }

    File& m_file;
    std::uint32_t m_section{kNone};
    bool m_blockOpen{false};
    std::string m_field;
};

// The physical lines of the text as logical lines: a backslash at the end continues a line, ';'
// outside quotes ends it.
bool parse(std::string_view text, File& file, std::uint32_t& error, unsigned& errorLine) {
    // Room for the most the text can make, so that nothing is copied while it grows: room not
    // written to takes no memory.
    const auto count = [&](char c) { return std::size_t(std::count(text.begin(), text.end(), c)); };
    // One line more than there are newlines, and the closing entry of finish.
    file.lines.reserve(count('\n') + 2);
    const std::size_t headers = count('[') + 1;
    file.blocks.reserve(headers);
    file.sections.reserve(headers);
    file.names.reserve(text.size() + headers);
    file.fields.reserve(text.size() + text.size() / 64 + 16);
    Parser parser(file);
    std::string joined;
    bool continuing = false;
    unsigned number = 0;
    // The bound includes the text's end, so a last line without a newline is read too. After a
    // final newline this gives an empty line, which the parser skips.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        // Quotes are followed afresh in each physical line; a doubled quote flips the state twice
        // and leaves it as it was.
        bool quoted = false;
        std::size_t cut = raw.size();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '"') {
                quoted = !quoted;
            } else if (raw[i] == ';' && !quoted) {
                cut = i;
                break;
            }
        }
        const std::string_view t = trim(raw.substr(0, cut));
        // The comment is cut first, so a backslash ahead of one still continues the line. Inside
        // an open quote it is plain text, as at the end of a path.
        if (!t.empty() && t.back() == '\\' && !quoted) {
            joined.append(t.substr(0, t.size() - 1));
            continuing = true;
            continue;
        }
        std::string_view logical = t;
        if (continuing) {
            joined.append(t);
            // A view into `joined`, which must therefore not be cleared until the parser is done
            // with the line.
            logical = joined;
        }
        if (!parser.line(logical, ++number, error, errorLine)) {
            return false;
        }
        joined.clear();
        continuing = false;
    }
    // The text ended on a continued line, so what was gathered is still to be parsed.
    if (!joined.empty() && !parser.line(joined, ++number, error, errorLine)) {
        return false;
    }
    parser.finish();
    return true;
}

// %name% from [Strings] (the first line of that key), %% a percent sign; an unknown name or an
// unclosed % stays as written. False when the text would pass the budget.
class Substitution {
public:
    Substitution(const File& file, std::uint32_t strings) : m_file(file) {
        // Without [Strings] there are no names, but apply still turns %% into a percent sign.
        if (strings == kNone) {
            return;
        }
        const Section& s = file.sections[strings];
        for (std::uint32_t i = 0; i < s.lineCount; ++i) {
            const std::uint32_t line = file.lineOf(strings, i);
            if (file.hasKey(line)) {
                // A file the reader takes holds fewer keys than the index can (kMaxNames).
                const auto id = std::uint32_t(m_keys.size());
                // Pushed before it is added to the index, which reads the key through m_keys.
                // Field 1 exists on each line with a key; further fields are not used.
                m_keys.push_back({file.lineStart(line), file.fieldAt(line, 1)});
                m_index.add(id, [this](std::uint32_t k) { return keyOf(k); });
            }
        }
    }

    // With a = x, "%a% 50%%" gives "x 50%": the name is replaced, the plain run copied whole, and
    // the empty name becomes a percent sign.
    bool apply(std::string_view in, std::string& out, std::size_t budget) const {
        out.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (in[i] != '%') {
                const std::size_t next = std::min(in.find('%', i), in.size());
                out.append(in.substr(i, next - i));
                // One short of the next '%', as the loop steps on by one.
                i = next - 1;
            } else if (const std::size_t close = in.find('%', i + 1);
                       close == std::string_view::npos) {
                out.append(in.substr(i));
                break;
            } else {
                const std::string_view name = in.substr(i + 1, close - i - 1);
                if (name.empty()) {
                    out += '%';
                } else if (const std::uint32_t id =
                               m_index.find(name, [this](std::uint32_t k) { return keyOf(k); });
                           id != kNone) {
                    // The value goes in as written and is not searched again, so strings that name
                    // each other cannot loop.
                    out.append(m_file.field(m_keys[id].value));
                } else {
                    // Both percent signs are kept and passed over, so the closing one does not
                    // open another name.
                    out.append(in.substr(i, close - i + 1));
                }
                i = close;
            }
            // Tested after each piece, so the text passes the budget by one piece at most before
            // it is given up.
            if (out.size() > budget) {
                return false;
            }
        }
        // The way out for an unclosed '%' skips the test in the loop, so it is made here.
        return out.size() <= budget;
    }

private:
    std::string_view keyOf(std::uint32_t id) const { return m_file.field(m_keys[id].key); }
    // Where a key and its value lie in the fields as read: the lines are written anew while the
    // substitutions are made, the fields only at the end.
    struct Key {
        std::uint32_t key;
        std::uint32_t value;
    };
    const File& m_file;
    std::vector<Key> m_keys;
    NameIndex m_index;
};

// Substitutions in every section but [Strings], which stays as written; the fields are written
// anew, and the lines and marks follow them.
bool substitute(File& file, std::size_t budget) {
    const std::uint32_t strings = file.findSection("Strings");
    // Most of the work is avoided when no block outside [Strings] holds a '%'. The lines of a
    // block lie side by side in the fields, so one search covers them all.
    const bool any = std::any_of(file.blocks.begin(), file.blocks.end(), [&](const Block& b) {
        if (b.section == strings) {
            return false;
        }
        const std::uint32_t from = file.lineStart(b.firstLine);
        const std::uint32_t to = file.lineStart(b.firstLine + b.lineCount);
        return std::memchr(file.fields.data() + from, '%', to - from) != nullptr;
    });
    if (!any) {
        return true;
    }
    const Substitution names(file, strings);
    std::string out, value;
    out.reserve(budget + 16); // as in parse: room not written to takes no memory
    // Blocks and long lines are both in file order, so one cursor moving forward finds each long
    // line.
    std::size_t longLine = 0;
    for (const Block& b : file.blocks) {
        for (std::uint32_t line = b.firstLine; line < b.firstLine + b.lineCount; ++line) {
            // The old start has to be read before the entry is overwritten below; the next line's
            // entry is still the old one and gives the end.
            std::uint32_t at = file.lineStart(line);
            const std::uint32_t end = file.lineStart(line + 1);
            file.lines[line] = std::uint32_t(out.size()) | (file.hasKey(line) ? kKeyBit : 0);
            LongLine* marked = nullptr;
            if (longLine < file.longLines.size() && file.longLines[longLine].line == line) {
                marked = &file.longLines[longLine++];
            }
            for (std::uint32_t n = 0; at < end; ++n, at = file.nextField(at)) {
                if (marked && n > 0 && n % kMarkEvery == 0) {
                    // A value is not split at its commas, so the number of fields and marks stays
                    // the same and just the offsets change. Field kMarkEvery has the line's first
                    // mark, twice that the second.
                    file.marks[marked->firstMark + n / kMarkEvery - 1] = std::uint32_t(out.size());
                }
                const std::string_view text = file.field(at);
                if (b.section == strings || text.find('%') == std::string_view::npos) {
                    appendText(out, text);
                } else if (names.apply(text, value, budget - std::min(budget, out.size()))) {
                    appendText(out, value);
                } else {
                    return false;
                }
                // Plain fields and what appendText adds around a text count as well.
                if (out.size() > budget) {
                    return false;
                }
            }
        }
    }
    // The closing entry has to follow the new fields too, or the last line would end at its old
    // offset.
    file.lines.back() = std::uint32_t(out.size());
    // Replaced last, since both the walk and the names read the old fields until here.
    file.fields = std::move(out);
    return true;
}

} // namespace

std::optional<File> readFile(const char* path, std::uint32_t& error, unsigned& errorLine) {
    std::string text;
    if (!readBytes(path, text, error)) {
        return std::nullopt;
    }
    toUtf8(text);
    File file;
    if (!parse(text, file, error, errorLine)) {
        return std::nullopt;
    }
    // Measured on the UTF-8 text, not on the bytes of the file.
    const std::size_t budget = std::max(kExpansion * text.size(), kSmallestBudget);
    text = std::string(); // the text is no longer needed while the fields are written anew
    if (!substitute(file, budget)) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return std::nullopt;
    }
    return file;
}

} // namespace orvia::setupapi::inf
