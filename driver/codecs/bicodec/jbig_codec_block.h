// The call block of the JBIG encoder module: the parameters, buffers and coding state that
// the printer driver hands to CMPJDLL for each raster piece, and the encoder's result codes.
// The layout is the x64 one: pointers have pointer width, and the encoder keeps all of its
// state, line records included, in the block so that several images can be coded at once.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

// Values of JbigCodecBlock::state.
inline constexpr BYTE kJbigStart = 0;       // in: start a new image
inline constexpr BYTE kJbigMoreLines = 130; // out: more lines needed; in: continue
inline constexpr BYTE kJbigFlushing = 132;  // while the output callback runs
inline constexpr BYTE kJbigComplete = 192;  // image complete
inline constexpr BYTE kJbigError = 193;     // error
inline constexpr BYTE kJbigEndNow = 255;    // in: end the image now; from the callback: drop output

// Largest image height (lines per image) that the line records cover.
inline constexpr DWORD kJbigMaxLines = 1022;
inline constexpr DWORD kJbigLineRecords = 1024;
// Bytes of the statistics area (`work3`) that the caller provides.
inline constexpr DWORD kJbigStatisticsBytes = 2048;
// Bytes of the image header at the start of the first output buffer.
inline constexpr DWORD kJbigHeaderBytes = 20;

struct JbigCodecBlock;
// Called with `state` 132 when the output buffer is full: the first `outputLength` bytes are
// the caller's (up to 1,024 bytes, never more than half the buffer, may be kept back and
// start the next buffer, so that the image can still end at a recent line); the callback
// may put a new buffer in `output` and `outputSize`, or set `state` to 255 to drop the rest.
using JbigOutputCallback = void(WINAPI*)(JbigCodecBlock* block);

// Coder state at a line boundary (after `line` lines), kept so that an image can still end
// there when a later line turns out to be a bad place for the printer's decoder.
struct JbigLineCheckpoint {
    DWORD line;
    DWORD bufferEpoch; // output buffers handed over when it was taken
    DWORD outputUsed;
    DWORD a;
    DWORD c;
    LONG ct;
    DWORD sc;
    LONG fetchCount;
    LONG writtenCount;
    DWORD scNoted;
    DWORD stripeLines;
    DWORD stripeFirstLine;
    BYTE buffer;
    BYTE firstByte;
    BYTE valid;
    BYTE reserved;
};
inline constexpr int kJbigCheckpoints = 4;
// Bytes at most that a full output buffer keeps back from the callback for those boundaries.
inline constexpr DWORD kJbigHoldBack = 1024;

// Encoder state kept between calls. The caller zeroes it with the block and never touches it.
struct JbigEncoderState {
    DWORD outputUsed;      // bytes in the current output buffer
    DWORD stripeLines;     // lines coded in the current stripe
    DWORD stripeFirstLine; // image line number of the stripe's first line
    DWORD newlenCount;     // line count for NEWLEN, 0xFFFFFFFF until the image ends
    DWORD a;               // coder registers
    DWORD c;
    LONG ct;
    DWORD sc;          // pending 0xFF bytes
    LONG fetchCount;   // bytes a decoder has fetched in this stripe
    LONG writtenCount; // bytes written in this stripe (stuffing not counted)
    DWORD scNoted;     // SC at the start of the latest renormalisation
    BYTE active;       // an image is in progress
    BYTE atActive;     // adaptive pixel moved for this stripe
    BYTE abandoned;    // the callback asked for no more output
    BYTE overflow;     // output did not fit and no callback took it
    BYTE plainOrder;   // options bit 0: bytes as produced (else bit-reversed)
    BYTE buffer;       // held byte
    BYTE firstByte;    // BUFFER holds no valid byte yet
    BYTE statsReset;   // clear line buffers and statistics at the next coder set-up
    BYTE prevLntp;     // LNTP of the previous line
    BYTE tx;           // adaptive pixel offset
    BYTE doubleFetch;  // D: the decoder is in the double-fetch state
    BYTE lastButTwo;   // Z: the last-but-two pixel of the line fetched
    BYTE flushed;      // the current stripe's code is terminated
    DWORD bufferEpoch; // output buffers handed to the callback in this image
    JbigLineCheckpoint checkpoints[kJbigCheckpoints]; // the latest line boundaries
    JbigLineCheckpoint firstDoubleFetch;       // before the first line that ended double-fetching
    BYTE holdBackOff;                          // passing kept-back bytes on without keeping any
    BYTE held[kJbigHoldBack];                  // bytes kept back while the callback runs
    LONG p[kJbigLineRecords];                  // fetch count after the second-to-last pixel
    LONG q[kJbigLineRecords];                  // the same when the last two pixels fetched
    BYTE lineEndsDouble[kJbigLineRecords / 8]; // L: line ended in the double-fetch state
};

struct JbigCodecBlock {
    BYTE state;   // status and command (kJbig...)
    BYTE options; // bits 0-6 operation; bit 0 also: 1 bytes as produced, 0 bit-reversed
    BYTE reserved2;
    BYTE reserved3;
    DWORD reserved4;
    BYTE* output;       // output buffer
    DWORD outputSize;   // its capacity (at least 20 at the start)
    DWORD outputLength; // bytes in the output buffer at 132 and 192
    const BYTE* input;  // first input line of this call
    WORD inputWidth;    // line pitch in bits: lines are (inputWidth + 7) / 8 bytes apart
    WORD inputRows;     // input lines at `input`
    DWORD reserved36;
    DWORD rowsCoded; // lines coded in the current image
    WORD width;      // XD
    WORD reserved46;
    DWORD height; // YD
    DWORD reserved52;
    BYTE* work1;    // line buffer 1: (XD + 7) / 8 bytes
    BYTE* work2;    // line buffer 2: same size (three-line template)
    BYTE* work3;    // statistics area: kJbigStatisticsBytes
    BYTE template_; // `template`: 2 two-line, 3 three-line
    BYTE mx;        // largest adaptive pixel offset, 0 to 127
    BYTE tpbon;     // typical prediction
    BYTE vlength;   // variable length (NEWLEN)
    DWORD l0;       // lines per stripe
    JbigOutputCallback callback;
    // The caller's own fields; the encoder never touches them.
    void* userBuffer;
    void* userContext;
    DWORD userBlocksSent;
    DWORD userReserved;
    JbigEncoderState encoder; // private
};

static_assert(offsetof(JbigCodecBlock, output) == 8);
static_assert(offsetof(JbigCodecBlock, outputSize) == 16);
static_assert(offsetof(JbigCodecBlock, outputLength) == 20);
static_assert(offsetof(JbigCodecBlock, input) == 24);
static_assert(offsetof(JbigCodecBlock, inputWidth) == 32);
static_assert(offsetof(JbigCodecBlock, inputRows) == 34);
static_assert(offsetof(JbigCodecBlock, rowsCoded) == 40);
static_assert(offsetof(JbigCodecBlock, width) == 44);
static_assert(offsetof(JbigCodecBlock, height) == 48);
static_assert(offsetof(JbigCodecBlock, work1) == 56);
static_assert(offsetof(JbigCodecBlock, work2) == 64);
static_assert(offsetof(JbigCodecBlock, work3) == 72);
static_assert(offsetof(JbigCodecBlock, template_) == 80);
static_assert(offsetof(JbigCodecBlock, l0) == 84);
static_assert(offsetof(JbigCodecBlock, callback) == 88);
static_assert(offsetof(JbigCodecBlock, userBuffer) == 96);
static_assert(offsetof(JbigCodecBlock, userBlocksSent) == 112);
static_assert(offsetof(JbigCodecBlock, encoder) == 120);

// The module's one export. Operations 0 and 1 code; 2 to 10 return the block's address; 11 to
// 127 return 193. The result is pointer-wide because of the address answer.
extern "C" ORVIA_EXPORT INT_PTR WINAPI CMPJDLL(JbigCodecBlock* block);
