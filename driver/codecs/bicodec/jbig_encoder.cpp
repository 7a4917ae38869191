// The JBIG encoder's line coding: the start and continuation of an image, typical
// prediction, the two- and three-line context templates with the adaptive pixel, and the
// arithmetic coder itself (kept in this file so that it inlines into the pixel loop).
#include "driver/codecs/bicodec/jbig_encoder.h"

#include "driver/codecs/bicodec/jbig_format.h"
#include "driver/codecs/bicodec/probability_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvia::bicodec {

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
    s_.firstDoubleFetch.valid = 0;
    s_.holdBackOff = 0;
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

// ---- Arithmetic coder ----------------------------------------------------------------------

JbigEncoder::Registers JbigEncoder::loadRegisters() const {
    return Registers{s_.a, s_.c, s_.ct, s_.doubleFetch};
}

void JbigEncoder::storeRegisters(const Registers& r) {
    s_.a = r.a;
    s_.c = r.c;
    s_.ct = r.ct;
    s_.doubleFetch = r.doubleFetch;
}

// Codes one pixel; returns how many bytes a decoder fetches for it (0, 1 or 2).
inline int JbigEncoder::encode(Registers& r, BYTE* stats, DWORD context, DWORD pixel) {
    BYTE& stat = stats[context];
    const ContextTransition& t = kTransitions[stat];
    r.a -= t.qe;
    if (pixel == (stat & 1u)) {
        if (r.a >= 0x8000) {
            r.doubleFetch = 0;
            return 0;
        }
        if (r.a < t.qe) {
            r.c += r.a;
            r.a = t.qe;
        }
        stat = t.afterMps;
    } else {
        if (r.a >= t.qe) {
            r.c += r.a;
            r.a = t.qe;
        }
        stat = t.afterLps;
    }
    return renormalise(r);
}

inline int JbigEncoder::renormalise(Registers& r) {
    const LONG fetchPoint = r.ct >= 4 ? r.ct - 3 : r.ct + 5;
    s_.scNoted = s_.sc;
    const int shifts = std::countl_zero(r.a) - 16;
    r.a <<= shifts;
    int left = shifts;
    while (left >= r.ct) {
        r.c <<= r.ct;
        left -= r.ct;
        byteOut(r.c >> 19);
        r.c &= 0x7FFFF;
        r.ct = 8;
    }
    r.c <<= left;
    r.ct -= left;

    if (shifts >= fetchPoint + 8) {
        s_.fetchCount += 2;
        if (r.doubleFetch) {
            // Two double fetches with only fetching symbols between them: cut the image.
            const DWORD first = firstDoubleFetchLine();
            requestEnd(first < block_.rowsCoded ? first : block_.rowsCoded);
        }
        r.doubleFetch = 1;
        return 2;
    }
    if (shifts >= fetchPoint) {
        s_.fetchCount += 1;
        return 1;
    }
    r.doubleFetch = 0;
    return 0;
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
        keepFirstDoubleFetchBoundary(line);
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
    Registers r = loadRegisters();
    const int fetched = encode(r, block_.work3, context, slntp);
    storeRegisters(r);
    // The pseudo-pixel counts as having a whole line of pixels after it.
    if (block_.width <= 2)
        recordLineEnd(block_.width, fetched, r.doubleFetch, line);
    recordLineEnd(0, fetched, r.doubleFetch, line);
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
    Registers r = loadRegisters();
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
                if (r.a >= 0x8000 + eightQe) {
                    r.a -= eightQe;
                    r.doubleFetch = 0;
                    history <<= 8;
                    continue;
                }
            }
        }
        auto codePixel = [&](DWORD k, bool inTail) __attribute__((always_inline)) {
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
            const int fetched = encode(r, stats, context, pixel);
            if (inTail && x >= tailStart)
                recordLineEnd(width - 1 - x, fetched, r.doubleFetch, line);
            history = (history << 1) | pixel;
        };
        if (x0 + 8 <= tailStart) {
            // A whole byte away from the line end: unrolled, with constant shifts.
#pragma GCC unroll 8
            for (DWORD k = 0; k < 8; ++k)
                codePixel(k, false);
        } else {
            const DWORD n = std::min<DWORD>(8, width - x0);
            for (DWORD k = 0; k < n; ++k)
                codePixel(k, true);
        }
    }
    storeRegisters(r);
}

} // namespace orvia::bicodec
