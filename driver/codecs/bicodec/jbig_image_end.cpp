// Stripe ends and the image end. An image must stop exactly after its last line, so the
// coder state is kept at the latest line boundaries; when the decoder bookkeeping asks for an
// earlier end, the encoder returns to that boundary while its bytes are still in the buffer.
#include "driver/codecs/bicodec/jbig_encoder.h"

#include "driver/codecs/bicodec/jbig_format.h"

#include <algorithm>
#include <cstring>

namespace orvia::bicodec {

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
    k.scNoted = s_.scNoted;
    k.stripeLines = s_.stripeLines;
    k.stripeFirstLine = s_.stripeFirstLine;
    k.buffer = s_.buffer;
    k.firstByte = s_.firstByte;
    k.valid = 1;
}

// A boundary can be returned to while the bytes written since are still in the output buffer.
const JbigLineCheckpoint* JbigEncoder::usableCheckpoint(DWORD line) const {
    if (s_.abandoned || s_.overflow)
        return nullptr;
    for (const JbigLineCheckpoint* k :
         {&s_.checkpoints[line % kJbigCheckpoints], &s_.firstDoubleFetch}) {
        if (k->valid && k->line == line && k->bufferEpoch == s_.bufferEpoch)
            return k;
    }
    return nullptr;
}

// The earliest end the bookkeeping can ask for is just before the first line that ended in
// the double-fetch state: keep that boundary beyond the ring.
void JbigEncoder::keepFirstDoubleFetchBoundary(DWORD line) {
    if (s_.firstDoubleFetch.valid || !lineEndsDouble(line))
        return;
    const JbigLineCheckpoint& k = s_.checkpoints[line % kJbigCheckpoints];
    if (k.valid && k.line == line)
        s_.firstDoubleFetch = k;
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
    s_.scNoted = k.scNoted;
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

} // namespace orvia::bicodec
