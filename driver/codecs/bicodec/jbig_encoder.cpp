// The JBIG encoder: image header, stripes, typical prediction, the two- and three-line
// context templates with the adaptive pixel, the arithmetic coder, and the bookkeeping of
// how many bytes a decoder fetches at each line end. That bookkeeping ends an image early
// where the printer's decoder would read badly; the caller codes the rest as a new image.
#include "jbig_encoder.h"

#include "probability_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace bicodec {
namespace {

constexpr BYTE kMarkerEscape = 0xFF;
constexpr BYTE kSdnorm = 0x02;
constexpr BYTE kNewlen = 0x05;
constexpr BYTE kAtmove = 0x06;
constexpr BYTE kOptionLrlTwo = 0x40;
constexpr BYTE kOptionVlength = 0x20;
constexpr BYTE kOptionTpbon = 0x08;
constexpr DWORD kTwoLineTypicalContext = 0x195;
constexpr DWORD kThreeLineTypicalContext = 0x0E5;
constexpr LONG kNoRecord = -1;

} // namespace

JbigEncoder::JbigEncoder(JbigCodecBlock& block)
    : block_(block), s_(block.encoder), lineBytes_((block.width + 7u) / 8u),
      lastByteMask_(static_cast<BYTE>(0xFF00u >> (((block.width + 7u) & 7u) + 1u))) {}

BYTE JbigEncoder::start() {
    if (block_.output == nullptr || block_.outputSize < kJbigHeaderBytes || block_.mx > 127)
        return kJbigError;
    // The line records cover kJbigMaxLines lines; taller images are the caller's to split.
    if (block_.width == 0 || block_.height == 0 || block_.height > kJbigMaxLines || block_.l0 == 0)
        return kJbigError;
    s_.plainOrder = block_.options & 1u;
    s_.outputUsed = 0;
    s_.abandoned = 0;
    s_.overflow = 0;
    writeHeader();
    if (block_.template_ != 2 && block_.template_ != 3)
        return kJbigError;
    // An adaptive pixel on a pixel the template already has (the current line's x-1 to x-4,
    // or x-1 and x-2) is read differently by decoders: refuse it rather than write an
    // ambiguous image.
    if (block_.mx != 0 && block_.mx <= (block_.template_ == 2 ? 4 : 2))
        return kJbigError;
    if (block_.work1 == nullptr || block_.work3 == nullptr ||
        (block_.template_ == 3 && block_.work2 == nullptr))
        return kJbigError;
    if (!inputUsable())
        return kJbigError;

    block_.rowsCoded = 0;
    s_.newlenCount = 0xFFFFFFFF;
    s_.prevLntp = 1;
    s_.statsReset = 1;
    s_.stripeFirstLine = 0;
    std::memset(s_.p, 0xFF, sizeof s_.p);
    std::memset(s_.q, 0xFF, sizeof s_.q);
    std::memset(s_.lineEndsDouble, 0, sizeof s_.lineEndsDouble);
    s_.lastButTwo = 0;
    s_.bufferEpoch = 0;
    for (JbigLineCheckpoint& checkpoint : s_.checkpoints)
        checkpoint.valid = 0;
    s_.active = 1;
    initCoder();
    if (block_.mx != 0)
        writeAtMove();
    saveCheckpoint();
    return codeLines();
}

BYTE JbigEncoder::resume() {
    if (!s_.active)
        return finish(kJbigError);
    if (!inputUsable())
        return kJbigError;
    return codeLines();
}

BYTE JbigEncoder::endNow() {
    if (!s_.active)
        return finish(kJbigError);
    return endImage(block_.rowsCoded);
}

// Lines must hold the image's pixels; the stride is the line length rounded up to bytes.
bool JbigEncoder::inputUsable() const {
    if (block_.inputRows == 0)
        return true;
    return block_.input != nullptr && block_.inputWidth >= block_.width;
}

BYTE JbigEncoder::finish(BYTE status) {
    if (status == kJbigComplete && s_.overflow)
        status = kJbigError; // output was lost: never report it as a complete image
    block_.state = status;
    return status;
}

// ---- Lines -------------------------------------------------------------------------------

BYTE JbigEncoder::codeLines() {
    const bool threeLine = block_.template_ == 3;
    const DWORD stride = (block_.inputWidth + 7u) / 8u;
    const BYTE* above = threeLine ? block_.work2 : block_.work1;
    const BYTE* twoAbove = threeLine ? block_.work1 : nullptr;
    const BYTE* cur = block_.input;
    for (DWORD row = 0; row < block_.inputRows; ++row, cur += stride) {
        if (s_.stripeLines == block_.l0) {
            endStripe();
            if (endRequested_)
                return endImage(endCount_);
        }
        const DWORD line = block_.rowsCoded;
        s_.p[line] = kNoRecord;
        s_.q[line] = kNoRecord;
        bool typical = false;
        if (block_.tpbon) {
            const bool differs =
                std::memcmp(cur, above, lineBytes_ - 1) != 0 ||
                ((cur[lineBytes_ - 1] ^ above[lineBytes_ - 1]) & lastByteMask_) != 0;
            const BYTE lntp = differs ? 1 : 0;
            codePseudoPixel(lntp == s_.prevLntp ? 1 : 0, line);
            s_.prevLntp = lntp;
            typical = !differs;
        }
        if (!typical) {
            if (threeLine)
                s_.atActive ? codeLine<true, true>(cur, above, twoAbove, line)
                            : codeLine<true, false>(cur, above, twoAbove, line);
            else
                s_.atActive ? codeLine<false, true>(cur, above, nullptr, line)
                            : codeLine<false, false>(cur, above, nullptr, line);
        }
        ++s_.stripeLines;
        ++block_.rowsCoded;
        saveCheckpoint();
        if (endRequested_)
            return endImage(endCount_);
        if (block_.rowsCoded >= block_.height)
            return endImage(block_.rowsCoded);
        twoAbove = above;
        above = cur;
    }
    // Keep the lines above the next call's first line in the line buffers.
    if (block_.inputRows > 0) {
        if (threeLine) {
            if (twoAbove != block_.work1)
                std::memmove(block_.work1, twoAbove, lineBytes_);
            if (above != block_.work2)
                std::memmove(block_.work2, above, lineBytes_);
        } else if (above != block_.work1) {
            std::memmove(block_.work1, above, lineBytes_);
        }
    }
    block_.outputLength = s_.outputUsed;
    return finish(kJbigMoreLines);
}

void JbigEncoder::codePseudoPixel(BYTE slntp, DWORD line) {
    const DWORD context = block_.template_ == 3 ? kThreeLineTypicalContext : kTwoLineTypicalContext;
    const int fetched = encode(context, slntp);
    // The pseudo-pixel counts as having a whole line of pixels after it.
    if (block_.width <= 2)
        recordLineEnd(block_.width, fetched, line);
    recordLineEnd(0, fetched, line);
}

template <bool kThreeLine, bool kAdaptive>
void JbigEncoder::codeLine(const BYTE* cur, const BYTE* above, const BYTE* twoAbove, DWORD line) {
    const DWORD width = block_.width;
    const DWORD bytes = lineBytes_;
    const BYTE mask = lastByteMask_;
    BYTE* stats = block_.work3;
    const DWORD tx = s_.tx;
    auto load = [bytes, mask](const BYTE* l, DWORD i) -> DWORD {
        if (i + 1 < bytes)
            return l[i];
        return i + 1 == bytes ? (l[i] & mask) : 0u;
    };
    // Bits of the lines above: byte i - 1 in bits 23-16, byte i in 15-8, byte i + 1 in 7-0.
    DWORD up1 = load(above, 0);
    DWORD up2 = kThreeLine ? load(twoAbove, 0) : 0;
    DWORD history = 0; // pixels of this line, x - 1 in bit 0
    const DWORD tailStart = width > 3 ? width - 3 : 0;
    for (DWORD i = 0; i < bytes; ++i) {
        up1 = (up1 << 8) | load(above, i + 1);
        if constexpr (kThreeLine)
            up2 = (up2 << 8) | load(twoAbove, i + 1);
        const DWORD b = load(cur, i);
        const DWORD x0 = i * 8;
        if constexpr (!kAdaptive) {
            // Eight white pixels in the all-white context without renormalisation: one step.
            const bool white =
                kThreeLine ? (b | (history & 3) | ((up1 >> 6) & 0xFFF) | ((up2 >> 7) & 0x3FF)) == 0
                           : (b | (history & 0xF) | ((up1 >> 6) & 0x1FFF)) == 0;
            if (white && x0 + 8 <= tailStart && (stats[0] & 1) == 0) {
                const DWORD eightQe = 8u * kTransitions[stats[0]].qe;
                if (s_.a >= 0x8000 + eightQe) {
                    s_.a -= eightQe;
                    s_.doubleFetch = 0;
                    history <<= 8;
                    continue;
                }
            }
        }
        const DWORD n = std::min<DWORD>(8, width - x0);
        for (DWORD k = 0; k < n; ++k) {
            const DWORD x = x0 + k;
            DWORD context;
            DWORD adaptive = 0;
            if constexpr (kAdaptive) {
                if (x >= tx) {
                    const DWORD ax = x - tx;
                    adaptive = (cur[ax >> 3] >> (7 - (ax & 7))) & 1u;
                }
            }
            if constexpr (kThreeLine) {
                context = (((up2 >> (14 - k)) & 7u) << 7) | (history & 3u);
                if constexpr (kAdaptive)
                    context |= (((up1 >> (14 - k)) & 0xFu) << 3) | (adaptive << 2);
                else
                    context |= ((up1 >> (13 - k)) & 0x1Fu) << 2;
            } else {
                context = history & 0xFu;
                if constexpr (kAdaptive)
                    context |= (((up1 >> (14 - k)) & 0x1Fu) << 5) | (adaptive << 4);
                else
                    context |= ((up1 >> (13 - k)) & 0x3Fu) << 4;
            }
            const DWORD pixel = (b >> (7 - k)) & 1u;
            const int fetched = encode(context, pixel);
            if (x >= tailStart)
                recordLineEnd(width - 1 - x, fetched, line);
            history = (history << 1) | pixel;
        }
    }
}

// ---- Stripes and the image end -------------------------------------------------------------

void JbigEncoder::initCoder() {
    if (s_.statsReset) {
        std::memset(block_.work1, 0, lineBytes_);
        if (block_.work2 != nullptr)
            std::memset(block_.work2, 0, lineBytes_);
        std::memset(block_.work3, 0, kJbigStatisticsBytes);
        s_.statsReset = 0;
    }
    s_.sc = 0;
    s_.a = 0x10000;
    s_.c = 0;
    s_.ct = 11;
    s_.stripeLines = 0;
    s_.stripeFirstLine = block_.rowsCoded;
    s_.firstByte = 1;
    s_.atActive = 0;
    s_.tx = block_.mx;
    s_.fetchCount = 4;
    s_.writtenCount = 0;
    s_.doubleFetch = 0;
    s_.flushed = 0;
}

void JbigEncoder::endStripe() {
    if (flush()) {
        // The decoder would read into a run of 0xFF bytes at the last line's end: the image
        // stops before that line.
        requestEnd(block_.rowsCoded > 0 ? block_.rowsCoded - 1 : 0);
        return;
    }
    writeMarker(kSdnorm);
    initCoder();
    if (block_.mx != 0)
        writeAtMove();
}

// Ends the image after `count` lines, or at the nearest later line boundary whose code can
// still be taken back (the stream must end exactly after its last line).
BYTE JbigEncoder::endImage(DWORD count) {
    count = std::min(count, block_.rowsCoded);
    for (;;) {
        while (count < block_.rowsCoded && usableCheckpoint(count) == nullptr)
            ++count;
        if (count < block_.rowsCoded)
            restore(*usableCheckpoint(count));
        const bool runHit = s_.flushed ? false : flush();
        if (runHit && count > 0 && usableCheckpoint(count - 1) != nullptr) {
            --count; // the decoder would meet the final 0xFF run at this line's end
            continue;
        }
        if (count > 0 && lineEndsDouble(count - 1) && usableCheckpoint(count - 1) != nullptr) {
            --count; // an image must not end in the double-fetch state
            continue;
        }
        break;
    }
    // A decoder that has fetched exactly the bytes written at a line end needs one more.
    for (DWORD line = count; line-- > s_.stripeFirstLine;) {
        if (s_.p[line] == kNoRecord)
            continue;
        if (s_.p[line] == s_.writtenCount)
            put(0x00);
        if (s_.p[line] <= s_.writtenCount)
            break;
    }
    s_.newlenCount = count;
    block_.rowsCoded = count;
    writeMarker(kSdnorm);
    if (block_.vlength) {
        writeMarker(kNewlen);
        for (int shift = 24; shift >= 0; shift -= 8)
            put(static_cast<BYTE>(count >> shift));
        writeMarker(kSdnorm);
    }
    s_.active = 0;
    block_.outputLength = s_.outputUsed;
    return finish(kJbigComplete);
}

void JbigEncoder::saveCheckpoint() {
    JbigLineCheckpoint& k = s_.checkpoints[block_.rowsCoded % kJbigCheckpoints];
    k.line = block_.rowsCoded;
    k.bufferEpoch = s_.bufferEpoch;
    k.outputUsed = s_.outputUsed;
    k.a = s_.a;
    k.c = s_.c;
    k.ct = s_.ct;
    k.sc = s_.sc;
    k.fetchCount = s_.fetchCount;
    k.writtenCount = s_.writtenCount;
    k.stripeLines = s_.stripeLines;
    k.stripeFirstLine = s_.stripeFirstLine;
    k.buffer = s_.buffer;
    k.firstByte = s_.firstByte;
    k.valid = 1;
}

// A boundary can be returned to while the bytes written since are still in the output buffer.
const JbigLineCheckpoint* JbigEncoder::usableCheckpoint(DWORD line) const {
    const JbigLineCheckpoint& k = s_.checkpoints[line % kJbigCheckpoints];
    if (!k.valid || k.line != line || k.bufferEpoch != s_.bufferEpoch || s_.abandoned ||
        s_.overflow)
        return nullptr;
    return &k;
}

void JbigEncoder::restore(const JbigLineCheckpoint& k) {
    for (DWORD line = k.line; line <= block_.rowsCoded && line < kJbigLineRecords; ++line) {
        s_.p[line] = kNoRecord;
        s_.q[line] = kNoRecord;
    }
    block_.rowsCoded = k.line;
    s_.outputUsed = k.outputUsed;
    s_.a = k.a;
    s_.c = k.c;
    s_.ct = k.ct;
    s_.sc = k.sc;
    s_.fetchCount = k.fetchCount;
    s_.writtenCount = k.writtenCount;
    s_.stripeLines = k.stripeLines;
    s_.stripeFirstLine = k.stripeFirstLine;
    s_.buffer = k.buffer;
    s_.firstByte = k.firstByte;
    s_.flushed = 0;
}

void JbigEncoder::requestEnd(DWORD count) {
    if (!endRequested_) {
        endRequested_ = true;
        endCount_ = count;
    }
}

// ---- Arithmetic coder ----------------------------------------------------------------------

// Codes one pixel; returns how many bytes a decoder fetches for it (0, 1 or 2).
inline int JbigEncoder::encode(DWORD context, DWORD pixel) {
    BYTE& stat = block_.work3[context];
    const ContextTransition& t = kTransitions[stat];
    s_.a -= t.qe;
    if (pixel == (stat & 1u)) {
        if (s_.a >= 0x8000) {
            s_.doubleFetch = 0;
            return 0;
        }
        if (s_.a < t.qe) {
            s_.c += s_.a;
            s_.a = t.qe;
        }
        stat = t.afterMps;
    } else {
        if (s_.a >= t.qe) {
            s_.c += s_.a;
            s_.a = t.qe;
        }
        stat = t.afterLps;
    }
    return renormalise();
}

int JbigEncoder::renormalise() {
    const LONG fetchPoint = s_.ct >= 4 ? s_.ct - 3 : s_.ct + 5;
    s_.scNoted = s_.sc;
    const int shifts = std::countl_zero(s_.a) - 16;
    s_.a <<= shifts;
    int left = shifts;
    while (left >= s_.ct) {
        s_.c <<= s_.ct;
        left -= s_.ct;
        byteOut(s_.c >> 19);
        s_.c &= 0x7FFFF;
        s_.ct = 8;
    }
    s_.c <<= left;
    s_.ct -= left;

    if (shifts >= fetchPoint + 8) {
        s_.fetchCount += 2;
        if (s_.doubleFetch) {
            // Two double fetches with only fetching symbols between them: cut the image.
            const DWORD first = firstDoubleFetchLine();
            requestEnd(first < block_.rowsCoded ? first : block_.rowsCoded);
        }
        s_.doubleFetch = 1;
        return 2;
    }
    if (shifts >= fetchPoint) {
        s_.fetchCount += 1;
        return 1;
    }
    s_.doubleFetch = 0;
    return 0;
}

void JbigEncoder::byteOut(DWORD temp) {
    if (temp > 0xFF) {
        if (!s_.firstByte)
            putStuffed(static_cast<BYTE>(s_.buffer + 1));
        s_.firstByte = 0;
        for (; s_.sc > 0; --s_.sc)
            putCounted(0x00);
        s_.buffer = static_cast<BYTE>(temp);
    } else if (temp == 0xFF) {
        ++s_.sc;
    } else {
        if (!s_.firstByte)
            putStuffed(s_.buffer);
        s_.firstByte = 0;
        if (s_.sc > 0 && runCheckHits())
            requestEnd(block_.rowsCoded);
        for (; s_.sc > 0; --s_.sc)
            putStuffed(0xFF);
        s_.buffer = static_cast<BYTE>(temp);
    }
}

// Terminates the stripe's code with as few bytes as possible. Returns true when the run check
// found a line end that a decoder would meet inside the final run of 0xFF bytes.
bool JbigEncoder::flush() {
    bool runHit = false;
    s_.flushed = 1;
    const DWORD top = (s_.a + s_.c - 1) & 0xFFFF0000u;
    s_.c = top < s_.c ? top + 0x8000 : top;
    s_.c <<= s_.ct;
    if (s_.c & 0xF8000000u) {
        if (s_.firstByte)
            ++s_.writtenCount;
        else
            putStuffed(static_cast<BYTE>(s_.buffer + 1));
        if (s_.c & 0x7FFF800u) {
            for (; s_.sc > 0; --s_.sc)
                putCounted(0x00);
        }
    } else {
        if (s_.firstByte)
            ++s_.writtenCount;
        else
            putStuffed(s_.buffer);
        if (s_.sc > 0)
            runHit = runCheckHits();
        for (; s_.sc > 0; --s_.sc)
            putStuffed(0xFF);
    }
    s_.sc = 0;
    s_.firstByte = 0;
    if (s_.c & 0x7FFF800u) {
        putStuffed(static_cast<BYTE>(s_.c >> 19));
        if (s_.c & 0x7F800u)
            putStuffed(static_cast<BYTE>(s_.c >> 11));
    }
    return runHit;
}

// ---- Decoder fetch bookkeeping -----------------------------------------------------------

void JbigEncoder::recordLineEnd(DWORD pixelsLeft, int fetched, DWORD line) {
    if (pixelsLeft == 2) {
        s_.lastButTwo = fetched ? 1 : 0;
    } else if (pixelsLeft == 1) {
        s_.p[line] = fetched ? s_.fetchCount : kNoRecord;
        s_.q[line] = fetched && s_.lastButTwo ? s_.fetchCount : kNoRecord;
    } else if (pixelsLeft == 0) {
        const BYTE bit = static_cast<BYTE>(1u << (line & 7));
        if (s_.doubleFetch)
            s_.lineEndsDouble[line >> 3] |= bit;
        else
            s_.lineEndsDouble[line >> 3] &= static_cast<BYTE>(~bit);
    }
}

// Is there a line end of this stripe at which a decoder has fetched into the pending run?
// Fetch counts grow line by line, so the scan stops at the first count at or below the mark.
bool JbigEncoder::runCheckHits() const {
    const LONG written = s_.writtenCount;
    const LONG runEnd = written + static_cast<LONG>(s_.scNoted);
    for (DWORD line = block_.rowsCoded + 1; line-- > s_.stripeFirstLine;) {
        const LONG q = s_.q[line];
        if (q == kNoRecord)
            continue;
        if (q <= written)
            return false;
        if (q < runEnd)
            return true;
    }
    return false;
}

bool JbigEncoder::lineEndsDouble(DWORD line) const {
    return (s_.lineEndsDouble[line >> 3] >> (line & 7)) & 1u;
}

DWORD JbigEncoder::firstDoubleFetchLine() const {
    for (DWORD line = 0; line < block_.rowsCoded; ++line) {
        if (lineEndsDouble(line))
            return line;
    }
    return block_.rowsCoded;
}

// ---- Output --------------------------------------------------------------------------------

void JbigEncoder::writeHeader() {
    BYTE header[kJbigHeaderBytes] = {};
    auto be32 = [&header](int at, DWORD v) {
        header[at] = static_cast<BYTE>(v >> 24);
        header[at + 1] = static_cast<BYTE>(v >> 16);
        header[at + 2] = static_cast<BYTE>(v >> 8);
        header[at + 3] = static_cast<BYTE>(v);
    };
    header[2] = 1; // one plane
    be32(4, block_.width);
    be32(8, block_.vlength ? 0xFFFFFFFFu : block_.height);
    be32(12, block_.l0);
    header[16] = block_.mx;
    header[19] = static_cast<BYTE>((block_.template_ == 2 ? kOptionLrlTwo : 0) |
                                   (block_.tpbon ? kOptionTpbon : 0) |
                                   (block_.vlength ? kOptionVlength : 0));
    for (BYTE v : header)
        block_.output[s_.outputUsed++] = s_.plainOrder ? v : kReversedBits[v];
}

void JbigEncoder::writeMarker(BYTE code) {
    put(kMarkerEscape);
    put(code);
}

// Written at every stripe start; the line number 0 is the stripe's first line.
void JbigEncoder::writeAtMove() {
    writeMarker(kAtmove);
    for (int i = 0; i < 4; ++i)
        put(0);
    put(block_.mx);
    put(0);
    s_.atActive = 1;
}

void JbigEncoder::put(BYTE value) {
    if (s_.abandoned || s_.overflow)
        return;
    if (s_.outputUsed >= block_.outputSize && !takeNewBuffer())
        return;
    block_.output[s_.outputUsed++] = s_.plainOrder ? value : kReversedBits[value];
}

void JbigEncoder::putCounted(BYTE value) {
    put(value);
    ++s_.writtenCount;
}

void JbigEncoder::putStuffed(BYTE value) {
    putCounted(value);
    if (value == 0xFF)
        put(0x00);
}

// Hands the full buffer to the caller's callback, which may give a new one or abandon output.
bool JbigEncoder::takeNewBuffer() {
    if (block_.callback == nullptr) {
        s_.overflow = 1;
        return false;
    }
    const BYTE status = block_.state;
    block_.state = kJbigFlushing;
    block_.outputLength = s_.outputUsed;
    block_.callback(&block_);
    if (block_.state == kJbigEndNow) {
        s_.abandoned = 1;
        return false;
    }
    block_.state = status;
    s_.outputUsed = 0;
    ++s_.bufferEpoch;
    if (block_.output == nullptr || block_.outputSize == 0) {
        s_.overflow = 1;
        return false;
    }
    return true;
}

} // namespace bicodec
