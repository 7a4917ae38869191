// The model description compiler: tokenizes the description, lays the items out in id order
// behind the header and the item directory, and patches element counts and label offsets.
#include "ndf_compiler.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace orvia::driver {
namespace {

// Compilation is one forward pass over a token list. tokenize splits the text, then Compiler::run
// takes the tokens in order and builds one item at a time as bytes in m_item, through block for
// the nesting of lists and elements and value for everything else. Numbers not known yet, such as
// list counts and label offsets, go in as zero slots whose positions are remembered and
// overwritten later. Finished items wait in a map keyed by id, which gives the image its order
// whatever the order of the description. A mistake anywhere throws CompileError, which compileNdf
// turns into the error text.
constexpr std::uint32_t kSignature = 0x46444E5A;
// The header takes 32 bytes; run fills the slots at 0, 4, 8, 12 and 20 and leaves the others zero.
constexpr std::uint32_t kHeaderSize = 32;
// Fixes the size of the directory as well as the highest id: 95 entries of 4 bytes take 380 bytes,
// so the first item starts at 32 + 380 = 412.
constexpr int kItemCount = 95;

// number counts only for Number tokens. text is kept for words and numbers too, because the error
// messages quote it; for a String it is the content without quotes and escapes.
struct Token {
    enum Kind { Word, Number, String, Open, Close } kind{Word};
    std::string text;
    std::int64_t number{0};
    int width{0}; // String: the field width after '/', 0 when none
    int line{0};
};

struct CompileError : std::runtime_error {
    int line;
    CompileError(int l, const std::string& what) : std::runtime_error(what), line(l) {}
};

std::vector<Token> tokenize(const std::string& text) {
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    // Turns the token into a Number if the whole word is one, and otherwise leaves it a Word. Base
    // 0 takes 0x as hex and a leading 0 as octal, so 010 is 8. The range covers signed and
    // unsigned 32-bit values, since either fits a slot; a larger number stays a word and is
    // refused later by the compiler.
    auto parseNumber = [&](const std::string& word, Token& t) {
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(word.c_str(), &end, 0);
        if (word.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > UINT32_MAX)
            return false;
        t.kind = Token::Number;
        t.number = v;
        return true;
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else if (c == '[' || c == ']') {
            out.push_back({c == '[' ? Token::Open : Token::Close, std::string(1, c), 0, 0, line});
            ++i;
        } else if (c == '"') {
            Token t{Token::String, "", 0, 0, line};
            ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\n')
                    throw CompileError(line, "unterminated text");
                // A backslash takes the next character as it is, which is how a quote gets into a
                // text. There are no control escapes: \n gives the letter n.
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                t.text += text[i++];
            }
            if (i >= text.size())
                throw CompileError(line, "unterminated text");
            ++i;
            // The width must follow the closing quote directly. After a blank, the slash would
            // start a word of its own.
            if (i < text.size() && text[i] == '/') {
                size_t start = ++i;
                while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                    ++i;
                if (start == i)
                    throw CompileError(line, "field width expected after '/'");
                t.width = std::atoi(text.substr(start, i - start).c_str());
                if (t.width <= 0 || t.width > 65536)
                    throw CompileError(line, "bad field width");
            }
            out.push_back(t);
        } else {
            size_t start = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
                   text[i] != '[' && text[i] != ']' && text[i] != '"' && text[i] != '#')
                ++i;
            std::string word = text.substr(start, i - start);
            // The part up to the first '=' is dropped, so dpi=600 becomes the number 600. A word
            // also ends at a quote or bracket, so in name="abc" or name=[1 2] nothing is left
            // after the '=' and the value comes as the next token.
            size_t eq = word.find('=');
            if (eq != std::string::npos) {
                word = word.substr(eq + 1); // "name=" only documents the value
                if (word.empty())
                    continue;
            }
            Token t{Token::Word, word, 0, 0, line};
            parseNumber(word, t);
            out.push_back(t);
        }
    }
    return out;
}

// Good for one run: m_pos moves forward through the tokens and is never set back. The token list
// does not change after construction, so the references that next hands out stay valid while
// further tokens are read.
class Compiler {
public:
    explicit Compiler(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::vector<std::uint8_t> run() {
        std::uint32_t version = 0;
        bool haveVersion = false;
        std::map<int, std::vector<std::uint8_t>> items;
        while (!atEnd()) {
            const Token& t = next();
            if (isWord(t, "version")) {
                // A version may stand before, between or after the items; if it is given more than
                // once, the last one counts.
                version = static_cast<std::uint32_t>(expectNumber().number);
                haveVersion = true;
            } else if (isWord(t, "item")) {
                const Token& idToken = expectNumber();
                int id = static_cast<int>(idToken.number);
                if (id < 1 || id > kItemCount)
                    throw CompileError(idToken.line, "item id must be 1 to 95");
                if (items.count(id))
                    throw CompileError(idToken.line, "item " + std::to_string(id) + " twice");
                // Labels belong to one item and their offsets count from its start, so nothing may
                // carry over from the item before. m_listElements needs no clearing, as block pops
                // what it pushes.
                m_item.clear();
                m_labels.clear();
                m_labelRefs.clear();
                block(false);
                // References are resolved once the whole item has been read, so @name may stand
                // before its label. Each entry holds the slot's position, then the name and the
                // line to blame.
                for (auto& [pos, ref] : m_labelRefs) {
                    auto it = m_labels.find(ref.first);
                    if (it == m_labels.end())
                        throw CompileError(ref.second, "unknown label " + ref.first);
                    patch(pos, it->second);
                }
                items[id] = m_item;
            } else {
                throw CompileError(t.line, "expected 'version' or 'item', got '" + t.text + "'");
            }
        }
        if (!haveVersion)
            throw CompileError(0, "no version given");

        std::vector<std::uint8_t> image(kHeaderSize + 4 * kItemCount, 0);
        for (auto& [id, bytes] : items) {
            // The item's offset is the image size before its bytes are appended. Entries are
            // indexed by id - 1: item 20 has its entry at 32 + 4 * 19 = 108. An id without an item
            // keeps offset 0.
            put32(image, kHeaderSize + 4 * (id - 1), static_cast<std::uint32_t>(image.size()));
            image.insert(image.end(), bytes.begin(), bytes.end());
        }
        put32(image, 0, kSignature);
        // The total size, so it must be written after the last item has been appended.
        put32(image, 4, static_cast<std::uint32_t>(image.size()));
        put32(image, 8, kHeaderSize + 4 * kItemCount);
        put32(image, 12, kHeaderSize);
        put32(image, 20, version);
        return image;
    }

private:
    bool atEnd() const { return m_pos >= m_tokens.size(); }
    const Token& next() {
        if (atEnd())
            throw CompileError(m_tokens.empty() ? 0 : m_tokens.back().line,
                               "unexpected end of the description");
        return m_tokens[m_pos++];
    }
    static bool isWord(const Token& t, const char* w) {
        return t.kind == Token::Word && t.text == w;
    }
    const Token& expectNumber() {
        const Token& t = next();
        if (t.kind != Token::Number)
            throw CompileError(t.line, "number expected, got '" + t.text + "'");
        return t;
    }
    // Stores the value low byte first, whatever the byte order of the host: the signature
    // 0x46444E5A becomes 5A 4E 44 46, the letters ZNDF. The four bytes must already exist, as
    // nothing is grown or checked here.
    static void put32(std::vector<std::uint8_t>& v, size_t pos, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            v[pos + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void patch(size_t pos, std::uint32_t value) { put32(m_item, pos, value); }
    void slot(std::uint32_t value) {
        m_item.resize(m_item.size() + 4);
        patch(m_item.size() - 4, value);
    }
    // Pads to a multiple of 4 counted from the start of the item, not from the start of the last
    // text.
    void padTo4() {
        while (m_item.size() % 4)
            m_item.push_back(0);
    }
    void bytes(const std::string& b) { m_item.insert(m_item.end(), b.begin(), b.end()); }

    // Reads values up to "end". Inside a list only elements are allowed.
    void block(bool isList) {
        // Positions of the count slots that still wait for their list, oldest first: after two
        // counts, the first list fills the first one. The queue is local to the call, so the
        // counts inside an element pair with lists of that same element.
        std::vector<size_t> pendingCounts;
        for (;;) {
            const Token& t = next();
            if (isWord(t, "end")) {
                if (!pendingCounts.empty())
                    throw CompileError(t.line, "'count' without a following list");
                return;
            }
            if (isList) {
                if (!isWord(t, "element"))
                    throw CompileError(t.line, "only elements belong in a list");
                // An element is an ordinary block with its own "end". Lists nested in it have
                // pushed and popped their counters by the time it returns, so back() is again the
                // counter of this list.
                block(false);
                ++m_listElements.back();
                continue;
            }
            if (isWord(t, "list")) {
                m_listElements.push_back(0);
                block(true);
                // The elements have already been written in place, so their number goes back into
                // the oldest open count slot. That slot may lie well before the list, with other
                // values in between.
                std::uint32_t n = m_listElements.back();
                m_listElements.pop_back();
                if (pendingCounts.empty())
                    throw CompileError(t.line, "a list needs a 'count' before it");
                patch(pendingCounts.front(), n);
                pendingCounts.erase(pendingCounts.begin());
            } else if (isWord(t, "count")) {
                // The position has to be noted before slot makes the item grow.
                pendingCounts.push_back(m_item.size());
                slot(0);
            } else if (isWord(t, "element")) {
                throw CompileError(t.line, "an element belongs in a list");
            } else {
                value(t);
            }
        }
    }

    void value(const Token& t) {
        switch (t.kind) {
        case Token::Number:
            // Negative numbers wrap to their 32-bit pattern: -1 is stored as FF FF FF FF.
            slot(static_cast<std::uint32_t>(t.number));
            return;
        case Token::String:
            if (t.width) {
                // The comparison keeps room for at least one zero byte: a field of width 8 takes 7
                // characters at most. The field is not padded to 4 bytes, so its width alone
                // decides where the next value starts.
                if (static_cast<int>(t.text.size()) >= t.width)
                    throw CompileError(t.line, "text '" + t.text + "' does not fit its field");
                bytes(t.text);
                m_item.resize(m_item.size() + (t.width - t.text.size()), 0);
            } else {
                bytes(t.text);
                // The terminator comes before the padding, so in an aligned item "abc" takes 4
                // bytes and "abcd" takes 8.
                m_item.push_back(0);
                padTo4();
            }
            return;
        case Token::Open: {
            // [a b c] counts values; [[a b] [c d]] counts the bracketed entries.
            size_t countPos = m_item.size();
            // A placeholder for the count. It is found again by index, which stays right when the
            // item's storage moves as it grows.
            slot(0);
            std::uint32_t n = 0;
            bool entries = false, values = false;
            for (;;) {
                const Token& v = next();
                if (v.kind == Token::Close)
                    break;
                // An entry gets no count of its own and adds one to the outer count: [[1 2] [3 4]]
                // gives the slots 2, 1, 2, 3, 4. Entries cannot be nested further.
                if (v.kind == Token::Open) {
                    entries = true;
                    for (;;) {
                        const Token& e = next();
                        if (e.kind == Token::Close)
                            break;
                        if (e.kind != Token::Number)
                            throw CompileError(e.line, "numbers only in an array entry");
                        slot(static_cast<std::uint32_t>(e.number));
                    }
                } else if (v.kind == Token::Number) {
                    values = true;
                    slot(static_cast<std::uint32_t>(v.number));
                } else {
                    throw CompileError(v.line, "numbers only in a counted array");
                }
                if (entries && values)
                    throw CompileError(v.line, "an array holds values or entries, not both");
                ++n;
            }
            // An empty array [] is a single slot holding 0.
            patch(countPos, n);
            return;
        }
        case Token::Close:
            throw CompileError(t.line, "']' without '['");
        // Words are the one kind that leaves the switch; they are told apart below.
        case Token::Word:
            break;
        }
        if (t.text == "sized") {
            const Token& s = next();
            if (s.kind != Token::String || s.width)
                throw CompileError(s.line, "text expected after 'sized'");
            // The length covers the terminator and the padding: 4 for "abc", 8 for "abcd". It
            // agrees with the bytes written when the item stands at a multiple of 4 here, because
            // padTo4 aligns the item rather than the text.
            std::uint32_t length = static_cast<std::uint32_t>((s.text.size() + 1 + 3) / 4 * 4);
            slot(length);
            bytes(s.text);
            m_item.push_back(0);
            padTo4();
        } else if (t.text == "bytes") {
            const Token& s = next();
            if (s.kind != Token::String || s.text.size() % 2)
                throw CompileError(s.line, "hex digits in pairs expected after 'bytes'");
            // Two digits make one byte, and the result is padded: "0a0b0c" gives 0A 0B 0C 00. An
            // empty text adds no bytes of its own.
            for (size_t i = 0; i < s.text.size(); i += 2) {
                char* end = nullptr;
                std::string pair = s.text.substr(i, 2);
                long v = std::strtol(pair.c_str(), &end, 16);
                if (*end)
                    throw CompileError(s.line, "bad hex digits '" + pair + "'");
                m_item.push_back(static_cast<std::uint8_t>(v));
            }
            padTo4();
        } else if (t.text == "zeros") {
            const Token& n = expectNumber();
            // The shift binds tighter than the comparison, so the limit is 1048576 bytes.
            if (n.number < 0 || n.number > 1 << 20)
                throw CompileError(n.line, "bad byte count");
            m_item.resize(m_item.size() + static_cast<size_t>(n.number), 0);
            padTo4();
        } else if (t.text.size() > 1 && t.text.back() == ':') {
            // A label adds no bytes; it names the offset that the next value will get. The size
            // test leaves a lone ':' to the unknown word error.
            std::string name = t.text.substr(0, t.text.size() - 1);
            if (!m_labels.emplace(name, static_cast<std::uint32_t>(m_item.size())).second)
                throw CompileError(t.line, "label " + name + " twice");
        } else if (t.text.size() > 1 && t.text.front() == '@') {
            // Records where the offset belongs and reserves its slot. An unknown name comes to
            // light when run resolves the item's references.
            m_labelRefs.emplace_back(m_item.size(), std::make_pair(t.text.substr(1), t.line));
            slot(0);
        } else {
            throw CompileError(t.line, "unknown word '" + t.text + "'");
        }
    }

    std::vector<Token> m_tokens;
    size_t m_pos{0};
    std::vector<std::uint8_t> m_item;
    // A stack with one element counter for each list now open, the innermost last.
    std::vector<std::uint32_t> m_listElements;
    std::map<std::string, std::uint32_t> m_labels;
    std::vector<std::pair<size_t, std::pair<std::string, int>>> m_labelRefs;
};

} // namespace

// ok is set after run has returned, so a failed compile leaves it false and the image empty.
// Exceptions other than CompileError pass through to the caller.
NdfCompileResult compileNdf(const std::string& text) {
    NdfCompileResult result;
    try {
        result.image = Compiler(tokenize(text)).run();
        result.ok = true;
    } catch (const CompileError& e) {
        result.error = "line " + std::to_string(e.line) + ": " + e.what();
    }
    return result;
}

} // namespace orvia::driver
