// Output of the JBIG encoder: the coder's byte-out and flush with byte stuffing, the image
// header and markers, bit reversal, and the hand-over of full buffers to the caller.
#include "driver/codecs/bicodec/jbig_encoder.h"

#include "driver/codecs/bicodec/jbig_format.h"
#include "driver/codecs/bicodec/probability_table.h"

#include <algorithm>
#include <cstring>

namespace orvia::bicodec {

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
    putRaw(s_.plainOrder ? value : kReversedBits[value]);
}

void JbigEncoder::putRaw(BYTE value) {
    if (s_.abandoned || s_.overflow)
        return;
    if (s_.outputUsed >= block_.outputSize && !takeNewBuffer())
        return;
    block_.output[s_.outputUsed++] = value;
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

// How many bytes at the end of the full buffer to keep back from the callback, so that the
// latest line boundaries can still be returned to: at most kJbigHoldBack bytes and half the
// buffer, and only the boundaries within that reach.
DWORD JbigEncoder::holdBackBytes() const {
    if (s_.holdBackOff)
        return 0;
    const DWORD used = s_.outputUsed;
    const DWORD reach = std::min<DWORD>(kJbigHoldBack, block_.outputSize / 2);
    DWORD keep = 0;
    auto consider = [&](const JbigLineCheckpoint& k) {
        if (k.valid && k.bufferEpoch == s_.bufferEpoch && k.outputUsed <= used &&
            used - k.outputUsed <= reach)
            keep = std::max(keep, used - k.outputUsed);
    };
    for (const JbigLineCheckpoint& k : s_.checkpoints)
        consider(k);
    consider(s_.firstDoubleFetch);
    return keep < used ? keep : 0;
}

// Hands the full buffer to the caller's callback, which may give a new one or abandon output.
// The bytes kept back start the next buffer.
bool JbigEncoder::takeNewBuffer() {
    if (block_.callback == nullptr) {
        s_.overflow = 1;
        return false;
    }
    const DWORD used = s_.outputUsed;
    const DWORD keep = holdBackBytes();
    const DWORD handed = used - keep;
    std::memcpy(s_.held, block_.output + handed, keep);
    const BYTE status = block_.state;
    block_.state = kJbigFlushing;
    block_.outputLength = handed;
    block_.callback(&block_);
    if (block_.state == kJbigEndNow) {
        s_.abandoned = 1;
        return false;
    }
    block_.state = status;
    s_.outputUsed = 0;
    const DWORD oldEpoch = s_.bufferEpoch++;
    if (block_.output == nullptr || block_.outputSize == 0) {
        s_.overflow = 1;
        return false;
    }
    if (keep == 0)
        return true;
    if (keep < block_.outputSize) {
        // The kept boundaries move to the new buffer with their bytes.
        auto rebase = [&](JbigLineCheckpoint& k) {
            if (k.valid && k.bufferEpoch == oldEpoch && k.outputUsed >= handed) {
                k.outputUsed -= handed;
                k.bufferEpoch = s_.bufferEpoch;
            }
        };
        for (JbigLineCheckpoint& k : s_.checkpoints)
            rebase(k);
        rebase(s_.firstDoubleFetch);
        std::memcpy(block_.output, s_.held, keep);
        s_.outputUsed = keep;
        return true;
    }
    // The new buffer is too small to keep them: pass the bytes on as ordinary output.
    s_.holdBackOff = 1;
    for (DWORD i = 0; i < keep; ++i)
        putRaw(s_.held[i]);
    s_.holdBackOff = 0;
    if (s_.abandoned || s_.overflow)
        return false;
    return s_.outputUsed < block_.outputSize || takeNewBuffer();
}

} // namespace orvia::bicodec
