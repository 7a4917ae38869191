// The T.4 and T.6 decoders. Every coding reads codes through the same lookups; the codings
// differ in how lines end and in what damage ends the page quietly (the lines decoded so far
// are kept) or fails it. All state lives in the call.
#include "imaging/codecs/fax/fax_decode.h"

#include "imaging/codecs/fax/bit_reader.h"
#include "imaging/codecs/fax/fax_tables.h"

#include <cstring>
#include <vector>

namespace orvia::codecs::fax {
namespace {

// The fault of the decoding running on this thread; decode() hands it out in its result.
thread_local const char* t_fault = nullptr;

void recordFault(const char* text) {
    t_fault = text;
}

constexpr int kInvalid = -1;
constexpr int kEol = -2;

inline void fillBlack(std::uint8_t* row, std::uint32_t from, std::uint32_t to) {
    if (from >= to)
        return;
    std::uint32_t first = from >> 3, last = (to - 1) >> 3;
    std::uint8_t firstMask = static_cast<std::uint8_t>(0xFF >> (from & 7));
    std::uint8_t lastMask = static_cast<std::uint8_t>(0xFF << (7 - ((to - 1) & 7)));
    if (first == last) {
        row[first] |= firstMask & lastMask;
        return;
    }
    row[first] |= firstMask;
    if (last > first + 1)
        std::memset(row + first + 1, 0xFF, last - first - 1);
    row[last] |= lastMask;
}

enum class LineEnd { Done, PageEnd, Eol, BadMode, BadRun, PastWidth, PairPastWidth };

class Decoder {
public:
    Decoder(BitReader& in, const Rows& rows)
        : m_in(in), m_rows(rows), m_width(rows.width), m_reference(rows.width + 8, rows.width),
          m_coding(rows.width + 8), m_whiteRuns(whiteLookup()), m_blackRuns(blackLookup()),
          m_modes(modeLookup()) {}

    Result run(Coding coding) {
        switch (coding) {
        case Coding::MhNoEol:
            return mhWithoutEol();
        case Coding::MhEol:
            return mhWithEol();
        case Coding::Mr:
            return mr();
        case Coding::Mmr:
            return mmr();
        case Coding::Uncompressed:
            break;
        }
        return {Status::Damaged, 0};
    }

private:
    std::uint8_t* row(std::uint32_t line) const {
        return m_rows.top + m_rows.step * std::ptrdiff_t(line);
    }

    // A run of one colour: make-up codes add up until a terminating code. EOL (after any
    // number of zero fill bits) discards the make-up sum.
    std::int64_t readRun(bool white) {
        const RunEntry* lookup = white ? m_whiteRuns : m_blackRuns;
        const int lookupBits = white ? kWhiteLookupBits : kBlackLookupBits;
        std::int64_t total = 0;
        for (;;) {
            const RunEntry e = lookup[m_in.peek(lookupBits)];
            if (runLength(e) == 0)
                return runOf(e) == kEolRun ? readEolRest() : kInvalid;
            m_in.consume(runLength(e));
            if (m_in.exhausted())
                return kInvalid;
            if (runOf(e) < 64)
                return total + runOf(e);
            total += runOf(e);
            if (total > std::int64_t(m_width) + 2560)
                return total; // past the width whatever follows
        }
    }

    Mode readMode() {
        const ModeEntry e = m_modes[m_in.peek(kModeLookupBits)];
        if (e.mode == Mode::Eol) // seven zero bits
            return m_in.peek(11) == 0 && readEolRest() == kEol ? Mode::Eol : Mode::Invalid;
        if (e.mode == Mode::Extension)
            return Mode::Invalid;
        m_in.consume(e.length);
        return m_in.exhausted() ? Mode::Invalid : e.mode;
    }

    // Eleven zero bits have been seen: skip the zeros up to the 1 that ends the EOL.
    int readEolRest() {
        m_in.consume(11);
        while (m_in.peek(1) == 0) {
            m_in.consume(1);
            if (m_in.exhausted())
                return kInvalid;
        }
        m_in.consume(1);
        return m_in.exhausted() ? kInvalid : kEol;
    }

    void faultForRun(bool white) {
        recordFault(white ? "White Encode Error" : "Black Encode Error");
    }

    // Modified Huffman without EOL: each line from a byte boundary.
    Result mhWithoutEol() {
        for (std::uint32_t line = 0; line < m_rows.lines; ++line) {
            std::uint8_t* r = row(line);
            std::uint32_t pos = 0;
            bool white = true;
            while (pos < m_width) {
                std::int64_t run = readRun(white);
                if (run == kInvalid) {
                    faultForRun(white);
                    return {Status::Ok, line, true};
                }
                if (run == kEol || pos + run > m_width) {
                    recordFault("line dot count error");
                    return {Status::Damaged, line};
                }
                if (!white)
                    fillBlack(r, pos, pos + std::uint32_t(run));
                pos += std::uint32_t(run);
                white = !white;
            }
            m_in.alignToByte();
        }
        return {Status::Ok, m_rows.lines};
    }

    // Modified Huffman with EOL codes; a second EOL in a row (return to control) ends the page.
    Result mhWithEol() {
        if (readRun(true) != kEol) {
            recordFault("Start is not EOL");
            return {Status::Damaged, 0};
        }
        std::uint32_t line = 0, pos = 0;
        bool white = true;
        int lineEnds = 0;
        while (line < m_rows.lines) {
            bool complete = pos == m_width;
            std::int64_t run = readRun(white);
            if (run == kInvalid) {
                // Data that end after a whole line (no EOL after the last one) lose nothing.
                if (complete)
                    ++line;
                faultForRun(white);
                return {Status::Ok, line, line < m_rows.lines};
            }
            if (run == kEol || complete) {
                if (lineEnds == 1)
                    return {Status::Ok, line};
                ++line;
                lineEnds = 1;
                white = true;
                pos = 0;
                continue;
            }
            if (pos + run > m_width) {
                recordFault("line dot count error");
                return {Status::Damaged, line};
            }
            if (!white)
                fillBlack(row(line), pos, pos + std::uint32_t(run));
            pos += std::uint32_t(run);
            lineEnds = 0;
            white = !white;
        }
        return {Status::Ok, line};
    }

    // A run as readRun reads it, from a window the caller keeps in registers; kEolAhead (nothing
    // consumed) where the lookup finds the zeros that begin an EOL, for the caller to take the
    // slow way.
    static constexpr std::int64_t kEolAhead = -3;
    [[gnu::always_inline]] std::int64_t readRunFast(BitReader::Window& w, bool white) {
        const RunEntry* lookup = white ? m_whiteRuns : m_blackRuns;
        const int lookupBits = white ? kWhiteLookupBits : kBlackLookupBits;
        std::int64_t total = 0;
        for (;;) {
            if (w.bits < kBlackLookupBits)
                w = m_in.fill(w);
            const RunEntry e = lookup[w.acc >> (64 - lookupBits)];
            const int length = runLength(e);
            if (length == 0)
                return runOf(e) == kEolRun ? kEolAhead : kInvalid;
            w.acc <<= length;
            w.bits -= length;
            if (m_in.exhausted(w))
                return kInvalid;
            if (runOf(e) < 64)
                return total + runOf(e);
            total += runOf(e);
            if (total > std::int64_t(m_width) + 2560)
                return total; // past the width whatever follows
        }
    }

    // One-dimensional line of an MR page, its changing elements recorded for the next line and
    // the row filled from them when the line stops.
    LineEnd oneDimensionalLine(std::uint8_t* r, bool& sawRunBeforeEol) {
        m_codingCount = 0;
        std::uint32_t pos = 0;
        bool white = true;
        sawRunBeforeEol = false;
        BitReader::Window w = m_in.window();
        LineEnd end = LineEnd::Done;
        while (pos < m_width) {
            std::int64_t run = readRunFast(w, white);
            if (run == kEolAhead) {
                m_in.setWindow(w);
                run = readEolRest();
                w = m_in.window();
            }
            if (run == kInvalid) {
                faultForRun(white);
                end = LineEnd::BadRun;
                break;
            }
            if (run == kEol) {
                end = LineEnd::Eol;
                break;
            }
            sawRunBeforeEol = true;
            if (pos + run > m_width) {
                end = LineEnd::PastWidth;
                break;
            }
            pos += std::uint32_t(run);
            if (pos < m_width) {
                reserveChanges(1);
                m_coding[m_codingCount++] = pos;
            }
            white = !white;
        }
        m_in.setWindow(w);
        fillRow(r, pos);
        return end;
    }

    // Room for `count` more changing elements and the three that end the line.
    void reserveChanges(std::size_t count) {
        if (m_codingCount + count + 3 > m_coding.size()) [[unlikely]]
            m_coding.resize(2 * (m_codingCount + count + 3));
    }

    // The black runs between the line's changing elements (the first change is to black), the
    // last one open up to a0, into the row. Filling twice is harmless: a line taken up again
    // after an EOL fills its row once more.
    void fillRow(std::uint8_t* r, std::int64_t a0) const {
        const std::uint32_t* c = m_coding.data();
        const std::size_t n = m_codingCount;
        for (std::size_t i = 0; i + 1 < n; i += 2)
            fillBlack(r, c[i], c[i + 1]);
        if (n % 2 != 0 && a0 > 0)
            fillBlack(r, c[n - 1], std::uint32_t(a0));
    }

    // Two-dimensional line against the reference line (MR and MMR). An EOL is handed back to
    // the caller, with the line's progress kept so that MMR can skip it and go on.
    // The line's changing elements are collected first and the row is filled from them when the
    // line stops, so the bit window and the line's progress stay in registers throughout.
    LineEnd twoDimensionalLine(std::uint8_t* r, bool resume) {
        if (!resume) {
            m_codingCount = 0;
            m_a0 = -1;
            m_b = 0;
        }
        // a0's colour is told by the count of changes: a vertical mode adds one and changes the
        // colour, a horizontal pair adds two and keeps it, a pass adds none.
        std::int64_t a0 = m_a0;
        std::size_t b = m_b;
        std::size_t n = m_codingCount;
        std::uint32_t* coding = m_coding.data();
        BitReader::Window w = m_in.window();
        const std::uint32_t* const ref = m_reference.data();
        const std::int64_t width = m_width;
        const ModeEntry* const modes = m_modes;

        auto makeRoom = [&](std::size_t count) {
            m_codingCount = n;
            reserveChanges(count);
            coding = m_coding.data();
        };

        LineEnd end = LineEnd::Done;
        bool stopped = false;
        while (a0 < width) {
            if (w.bits < kModeLookupBits)
                w = m_in.fill(w);
            const ModeEntry entry = modes[w.acc >> (64 - kModeLookupBits)];
            Mode mode = entry.mode;
            if (mode == Mode::Eol || mode == Mode::Extension) [[unlikely]] {
                m_in.setWindow(w);
                mode = readMode();
                w = m_in.window();
                end = mode == Mode::Eol ? LineEnd::Eol : LineEnd::BadMode;
                break;
            }
            w.acc <<= entry.length;
            w.bits -= entry.length;
            if (m_in.exhausted(w)) {
                end = LineEnd::BadMode;
                break;
            }
            // ref[b] is b1: the first changing element of the reference line right of a0 with
            // the colour opposite to a0's (changes to black stand at even indexes). Each mode
            // moves a0 right, and b follows it by pairs from where b1 was.
            switch (mode) {
            case Mode::Pass:
                a0 = ref[b + 1];
                if (a0 < width)
                    for (b += 2; std::int64_t(ref[b]) <= a0;)
                        b += 2;
                break;
            case Mode::Horizontal: {
                const bool white = n % 2 == 0;
                const std::int64_t start = a0 < 0 ? 0 : a0;
                // An EOL inside a pair is damage, as an invalid code is.
                std::int64_t first = readRunFast(w, white);
                if (first < 0) {
                    faultForRun(white);
                    end = LineEnd::BadRun, stopped = true;
                    break;
                }
                std::int64_t second = readRunFast(w, !white);
                if (second < 0) {
                    faultForRun(!white);
                    end = LineEnd::BadRun, stopped = true;
                    break;
                }
                std::int64_t a1 = start + first, a2 = a1 + second;
                if (a2 > width) {
                    end = LineEnd::PairPastWidth, stopped = true;
                    break;
                }
                // Room for this pair and for every vertical change the line can still have
                // (they only move right), so that vertical modes need no check.
                if (n + 2 + m_width + 1 + 3 > m_coding.size()) [[unlikely]]
                    makeRoom(2 + m_width + 1);
                coding[n++] = std::uint32_t(a1);
                coding[n++] = std::uint32_t(a2);
                a0 = a2;
                if (a0 < width)
                    while (std::int64_t(ref[b]) <= a0)
                        b += 2;
                break;
            }
            default: {
                static constexpr int kOffset[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
                const std::int64_t a1 = std::int64_t(ref[b]) + kOffset[int(mode)];
                if (a1 > width) {
                    end = LineEnd::PastWidth, stopped = true;
                    break;
                }
                if (a1 <= a0) { // left of a0, or a0 itself after the line's start
                    end = LineEnd::BadMode, stopped = true;
                    break;
                }
                coding[n++] = std::uint32_t(a1);
                a0 = a1;
                // The colour changes, and so does the parity b1 is sought at: the change just
                // left of b1 when a0 is still short of it (a left vertical mode), else the one
                // after.
                if (a0 < width) {
                    if (b > 0 && std::int64_t(ref[b - 1]) > a0)
                        --b;
                    else
                        ++b;
                    while (std::int64_t(ref[b]) <= a0)
                        b += 2;
                }
                break;
            }
            }
            if (stopped)
                break;
        }
        m_a0 = a0;
        m_b = b;
        m_codingCount = n;
        m_in.setWindow(w);
        fillRow(r, a0);
        return end;
    }

    void endLine() {
        reserveChanges(0);
        m_coding[m_codingCount] = m_coding[m_codingCount + 1] = m_coding[m_codingCount + 2] =
            m_width;
        m_reference.swap(m_coding);
        m_codingCount = 0;
        m_b = 0;
    }

    // T.4 two-dimensional: EOL and a tag bit before every line.
    Result mr() {
        if (readMode() != Mode::Eol) {
            recordFault("Start is not EOL");
            return {Status::Damaged, 0};
        }
        bool seenOneDimensional = false;
        std::uint32_t line = 0;
        while (line < m_rows.lines) {
            int tag = m_in.readBit();
            if (m_in.exhausted())
                return {Status::Ok, line, true};
            if (tag == 0 && !seenOneDimensional)
                return {Status::Damaged, line};
            seenOneDimensional |= tag == 1;
            LineEnd end;
            bool anyCode = true;
            if (tag == 1) {
                end = oneDimensionalLine(row(line), anyCode);
                if (end == LineEnd::BadRun)
                    return {Status::Ok, line, true}; // ends the page, as for MH
            } else {
                end = twoDimensionalLine(row(line), false);
                anyCode = m_a0 >= 0 || m_codingCount != 0;
                if (end == LineEnd::BadRun)
                    return {Status::Damaged, line};
                if (end == LineEnd::BadMode) {
                    recordFault("Error dimension code");
                    return {Status::Damaged, line};
                }
            }
            if (end == LineEnd::Eol && !anyCode)
                return {Status::Ok, line}; // EOL right after EOL: return to control
            if (end != LineEnd::Done) {
                recordFault("line dot count error");
                return {Status::Damaged, line};
            }
            endLine();
            ++line;
            if (line == m_rows.lines)
                break;
            Mode next = readMode();
            if (next == Mode::Invalid)
                return {Status::Ok, line, true}; // the data end after a whole line
            if (next != Mode::Eol) {
                recordFault("line dot count error");
                return {Status::Damaged, line};
            }
        }
        return {Status::Ok, line};
    }

    // T.6: no EOL between lines; EOL EOL ends the page, a single EOL is skipped.
    Result mmr() {
        bool lastWasEol = false;
        for (std::uint32_t line = 0; line < m_rows.lines; ++line) {
            bool resume = false;
            for (;;) {
                LineEnd end = twoDimensionalLine(row(line), resume);
                if (end == LineEnd::Eol) {
                    if (lastWasEol)
                        return {Status::Ok, line};
                    lastWasEol = true;
                    resume = true;
                    continue;
                }
                lastWasEol = false;
                if (end == LineEnd::Done)
                    break;
                if (end == LineEnd::BadMode)
                    recordFault("Error dimension code");
                Result result{Status::Ok, line, true};
                result.pastWidthInPair = end == LineEnd::PairPastWidth;
                return result;
            }
            endLine();
        }
        return {Status::Ok, m_rows.lines};
    }

    BitReader& m_in;
    const Rows& m_rows;
    const std::uint32_t m_width;
    // Changing elements of the line above and of the line being decoded; the reference line ends
    // with three at the width.
    std::vector<std::uint32_t> m_reference;
    std::vector<std::uint32_t> m_coding;
    std::size_t m_codingCount{0};
    const RunEntry* const m_whiteRuns;
    const RunEntry* const m_blackRuns;
    const ModeEntry* const m_modes;
    std::int64_t m_a0{-1};
    std::size_t m_b{0};
};

Result copyUncompressed(ByteSource& input, const Rows& rows) {
    const std::size_t bytes = (std::size_t(rows.width) + 7) / 8;
    for (std::uint32_t line = 0; line < rows.lines; ++line) {
        std::uint8_t* r = rows.top + rows.step * std::ptrdiff_t(line);
        std::size_t got = 0;
        while (got < bytes) {
            std::size_t n = input.read(r + got, bytes - got);
            if (n == 0)
                return {Status::Ok, line};
            got += n;
        }
    }
    return {Status::Ok, rows.lines};
}

} // namespace

Result decode(ByteSource& input, Coding coding, bool msbFirst, const Rows& rows) {
    if (rows.width == 0 || rows.lines == 0)
        return {Status::Ok, 0};
    if (coding == Coding::Uncompressed)
        return copyUncompressed(input, rows);
    BitReader in(input, msbFirst);
    Decoder decoder(in, rows);
    t_fault = nullptr;
    Result result = decoder.run(coding);
    result.fault = t_fault;
    return result;
}

} // namespace orvia::codecs::fax
