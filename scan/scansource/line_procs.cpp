// Each procedure builds its output line from the fill value of its input descriptor, then
// writes what it has; arithmetic is done in 32-bit floats where the pipeline's results are
// defined that way, so that a page is the same on every run.
#include "scan/scansource/line_procs.h"

#include "scan/scansource/image_if.h"
#include "scan/scansource/line_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvia::scan {
namespace {

// Turns scan lines into scan lines, one per call, for a chain of stages joined by queues, with
// bitmap helpers beside them. Most stages run through eachLine: reserve an output line, wait for
// an input line, build, then queue the result and free the input. The height stages need several
// input lines at once, so they handle the queue themselves and read lines by absolute index.
// in->lineCounter carries progress from call to call. The image reductions at the end share no
// state with the stages and work on whole bottom-up bitmaps.
BYTE fillOf(const LINEPROC_IO* in) {
    return in->negative ? 0x00 : 0xFF;
}

// One-bit lines round up to a whole byte, so 9 pixels take 2 bytes; 24 bits a pixel give width *
// 3. Unlike DibRowBytes, this adds no padding to four bytes.
DWORD bytesFor(DWORD width, DWORD bitsPerPixel) {
    return bitsPerPixel == 1 ? MonoBytes(width) : width * (bitsPerPixel / 8);
}

// Step 1 of the common frame: the line to write, with back-pressure before a new one.
BYTE* beginOutput(LINEPROC_IO* out, CTwainImageIF* imageIF, DWORD bytes) {
    if (out->queue != nullptr) {
        imageIF->WaitOutputRoom(*out->queue);
        // The new line belongs to the stage until AddLine passes it to the queue or dropOutput
        // frees it.
        return new BYTE[std::max<DWORD>(bytes, 1)];
    }
    return out->buffer;
}

// Frees a reserved line that will not be delivered. Without an output queue the line is the
// caller's buffer and must not be deleted here.
void dropOutput(LINEPROC_IO* out, BYTE* line) {
    if (out->queue != nullptr) {
        delete[] line;
    }
}

// Step 2: the input line, or null at the end of the input queue.
const BYTE* waitInput(LINEPROC_IO* in, CTwainImageIF* imageIF) {
    if (in->queue != nullptr) {
        // The head stays in the queue while build reads it; finish removes it later. The wait has
        // no time limit, so it ends with a line or with the producer's end mark.
        return in->queue->WaitForLine(INFINITE, imageIF->WaitPump());
    }
    return in->buffer;
}

// Step 4: hand the line on, free the used input.
void finish(LINEPROC_IO* out, LINEPROC_IO* in, BYTE* line) {
    if (out->queue != nullptr) {
        out->queue->AddLine(line);
    }
    // Comes after build, which reads this buffer until it returns. RemoveLine gives back the same
    // head that waitInput returned, as the queue has one consumer.
    if (in->queue != nullptr) {
        delete[] in->queue->RemoveLine();
    }
    ++in->lineCounter;
}

// The frame of a procedure that makes one output line of one input line: steps 1, 2 and 4
// around build(output, input), step 3. 1 at the end of the input.
template <class Build>
int eachLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF, DWORD bytes, Build build) {
    BYTE* o = beginOutput(out, imageIF, bytes);
    const BYTE* i = waitInput(in, imageIF);
    if (i == nullptr) {
        dropOutput(out, o);
        return 1;
    }
    build(o, i);
    finish(out, in, o);
    return 0;
}

// Two descriptors without a channel order compare equal in copyPixels, so their pixels are copied
// whole.
const BYTE* orderOf(const LINEPROC_IO* io) {
    return io->channelOrder != nullptr ? io->channelOrder : kChannelOrders[0];
}

// The frame window shared by copy and mirror: where output starts, where input starts, how
// many pixels.
struct Window {
    DWORD outStart;
    DWORD inStart;
    DWORD count;
};

// A positive shift skips input pixels, a negative one leaves fill at the left; either way the
// output has room for its width less the shift. With 120 input and 100 output pixels, right
// alignment and a shift of 5, inStart is 5 + 20 = 25 and n is 95, so pixels 25 to 119 land at 0 to
// 94.
Window copyWindow(const LINEPROC_IO* out, const LINEPROC_IO* in) {
    LONG shift = in->shift;
    DWORD absShift = DWORD(shift < 0 ? -shift : shift);
    LONG n = LONG(out->width) - LONG(absShift);
    Window w{shift < 0 ? absShift : 0, shift > 0 ? absShift : 0, 0};
    if (in->alignMode == 1 && in->width > out->width) {
        w.inStart += in->width - out->width;
    } else if (in->alignMode == 2) {
        w.inStart += in->alignOffset;
    }
    // n is signed so that a shift wider than the output means nothing to copy instead of a huge
    // count. Testing inStart first keeps the subtraction below from wrapping.
    if (n > 0 && w.inStart < in->width) {
        w.count = std::min<DWORD>({DWORD(n), in->width, in->width - w.inStart});
    }
    return w;
}

// Mirror: the window counted back from the line's last pixel, after what the shift and the
// alignment offset skip (a window that always stays inside the input line).
Window mirrorWindow(const LINEPROC_IO* out, const LINEPROC_IO* in) {
    LONG shift = in->shift;
    DWORD absShift = DWORD(shift < 0 ? -shift : shift);
    LONG n = LONG(out->width) - LONG(absShift);
    // skip counts from the right end, where copyPixels starts a mirrored line. Alignment mode 1
    // adds nothing, since with skip 0 the window already begins at the last input pixel. For 100
    // input and 80 output pixels a skip of 10 reads pixels 89 down to 10.
    DWORD skip = shift > 0 ? absShift : 0;
    if (in->alignMode == 2) {
        skip += in->alignOffset;
    }
    Window w{shift < 0 ? absShift : 0, skip, 0};
    if (n > 0 && skip < in->width) {
        w.count = std::min<DWORD>({DWORD(n), in->width, in->width - skip});
    }
    return w;
}

// Pixel 0 is the top bit of byte 0: pixel 10 is in byte 1, shifted right by 5.
bool getBit(const BYTE* line, DWORD i) {
    return (line[i >> 3] >> (7 - (i & 7))) & 1;
}
void setBit(BYTE* line, DWORD i, bool v) {
    BYTE mask = BYTE(0x80 >> (i & 7));
    line[i >> 3] = v ? BYTE(line[i >> 3] | mask) : BYTE(line[i >> 3] & ~mask);
}

void copyPixels(BYTE* o, const BYTE* i, const Window& w, DWORD bpp, const BYTE* oo, const BYTE* io,
                bool mirror, DWORD inWidth) {
    // A block copy works only when direction and byte order both stay the same. Grey pixels have
    // one byte, so channel orders do not count for them.
    if (!mirror && (bpp == 1 || std::memcmp(oo, io, 3) == 0)) {
        std::memcpy(o + w.outStart * bpp, i + w.inStart * bpp, w.count * bpp);
        return;
    }
    for (DWORD k = 0; k < w.count; ++k) {
        DWORD src = mirror ? inWidth - 1 - w.inStart - k : w.inStart + k;
        BYTE* d = o + (w.outStart + k) * bpp;
        const BYTE* s = i + src * bpp;
        if (bpp == 1) {
            *d = *s;
        } else {
            // j runs over red, green and blue: io tells where the channel sits in the input pixel,
            // oo where it goes. From order 2, 1, 0 to 0, 1, 2 the first and third bytes change
            // places.
            for (int j = 0; j < 3; ++j) {
                d[oo[j]] = s[io[j]];
            }
        }
    }
}

int copyOrMirror(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF, DWORD bpp,
                 bool mirror) {
    DWORD bytes = bytesFor(out->width, bpp * 8);
    return eachLine(out, in, imageIF, bytes, [&](BYTE* o, const BYTE* i) {
        // The fill comes first because the window may cover less than the line; pixels outside it
        // keep this value.
        std::memset(o, fillOf(in), bytes);
        Window w = mirror ? mirrorWindow(out, in) : copyWindow(out, in);
        copyPixels(o, i, w, bpp, orderOf(out), orderOf(in), mirror, in->width);
    });
}

int copyOrMirrorMono(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF, bool mirror) {
    DWORD bytes = MonoBytes(out->width);
    return eachLine(out, in, imageIF, bytes, [&](BYTE* o, const BYTE* i) {
        BYTE fill = fillOf(in);
        std::memset(o, fill, bytes);
        Window w = mirror ? mirrorWindow(out, in) : copyWindow(out, in);
        // With both starts at bit 0 the bytes line up and can be copied whole. The last byte may
        // bring foreign bits: for 10 pixels, bits 10 to 15 come from the input until the loop
        // below overwrites them.
        if (!mirror && w.outStart == 0 && w.inStart == 0) {
            std::memcpy(o, i, MonoBytes(w.count));
            // The bits after the last input pixel take the fill value.
            for (DWORD k = w.count; k < bytes * 8; ++k) {
                setBit(o, k, fill != 0);
            }
        } else {
            for (DWORD k = 0; k < w.count; ++k) {
                DWORD src = mirror ? in->width - 1 - w.inStart - k : w.inStart + k;
                setBit(o, w.outStart + k, getBit(i, src));
            }
        }
    });
}

int resizeWidth(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF, DWORD bpp, bool expand) {
    DWORD bytes = out->width * bpp;
    return eachLine(out, in, imageIF, bytes, [&](BYTE* o, const BYTE* i) {
        // The fill survives only when one of the widths is 0, as the resamplers otherwise write
        // the whole line.
        std::memset(o, fillOf(in), bytes);
        if (expand) {
            InterpolateLine(o, i, out->width, in->width, bpp);
        } else {
            ReduceLine(o, i, out->width, in->width, bpp);
        }
    });
}

// Blends the two input lines around the position of output line i. An input line can serve several
// outputs, so eachLine's rule of one in, one out does not fit, and an input queue is required. For
// L = 3 and H = 5, output 1 sits at 1/4 * 2 = 0.5: c = 0, upper = 1, t = 0.5.
int expandHeight(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF, DWORD bpp) {
    DWORD bytes = out->width * bpp;
    if (in->queue == nullptr) {
        return -1;
    }
    BYTE* o = beginOutput(out, imageIF, bytes);
    DWORD H = out->lines, L = in->lines, i = in->lineCounter;
    DWORD c = 0, upper = 0;
    float t = 0;
    bool alone = true;
    // The first and last outputs are plain copies of the first and last input lines. Taking H <= 1
    // here also keeps H - 1 from being a zero divisor below.
    if (i == 0 || H <= 1) {
        c = upper = 0;
    } else if (i >= H - 1) {
        c = upper = L - 1;
    } else {
        float p = float(i) / float(H - 1) * float(L - 1);
        c = DWORD(p);
        t = p - float(c);
        upper = std::min(c + 1, L - 1);
        alone = false;
    }
    // Lines before c are not needed again, as positions only grow with i. With H at least L the
    // position moves by at most one line a call, so the lines removed here have already arrived.
    while (in->queue->GetRemovedCount() < c) {
        delete[] in->queue->RemoveLine();
    }
    // Waiting for upper covers both lines, because lines arrive in order and c is not above it.
    if (!in->queue->WaitForLineIndex(upper, INFINITE, imageIF->WaitPump())) {
        dropOutput(out, o);
        return 1;
    }
    const BYTE* a = in->queue->GetLine(c);
    const BYTE* b = in->queue->GetLine(upper);
    if (a == nullptr || b == nullptr) {
        dropOutput(out, o);
        return 1;
    }
    if (alone) {
        std::memcpy(o, a, bytes);
    } else {
        BlendLines(o, a, b, bytes, t);
    }
    if (out->queue != nullptr) {
        out->queue->AddLine(o);
    }
    ++in->lineCounter;
    return 0;
}

int reduceHeight(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF, DWORD bpp) {
    DWORD bytes = out->width * bpp;
    if (in->queue == nullptr) {
        return -1;
    }
    BYTE* o = beginOutput(out, imageIF, bytes);
    DWORD H = out->lines, L = in->lines, i = in->lineCounter;
    DWORD g = 0, h = L - 1;
    if (H > 1) {
        // g starts one past the previous output's h, as both come from the same boundary. For L =
        // 5 and H = 3 the ranges are 0 to 1, 2 to 3 and 4. Output 0 is set apart because i - 0.5
        // would be negative.
        g = i == 0 ? 0 : DWORD((i - 0.5) / (H - 1) * (L - 1)) + 1;
        h = std::min<DWORD>(DWORD((i + 0.5) / (H - 1) * (L - 1)), L - 1);
    }
    // When no new line falls to this output, the range is line h alone, which the previous call
    // left in the queue.
    g = std::min(g, h);
    if (!in->queue->WaitForLineIndex(h, INFINITE, imageIF->WaitPump())) {
        dropOutput(out, o);
        return 1;
    }
    // The weights are summed first because they need not add up to 1. For L = 9 and H = 3, output
    // 0 has 0.5 + 0.25 + 0 = 0.75.
    float sum = 0;
    for (DWORD k = g; k <= h; ++k) {
        float m = H > 1 ? float(k) / float(L - 1) * float(H - 1) - float(i) : 0.0f;
        sum += 0.5f - std::fabs(m);
    }
    std::vector<float> acc(bytes, 0.0f);
    for (DWORD k = g; k <= h; ++k) {
        const BYTE* line = in->queue->GetLine(k);
        if (line == nullptr) {
            continue;
        }
        float m = H > 1 ? float(k) / float(L - 1) * float(H - 1) - float(i) : 0.0f;
        float w = 0.5f - std::fabs(m);
        for (DWORD x = 0; x < bytes; ++x) {
            acc[x] += sum > 0 ? float(line[x]) * w / sum : float(line[x]) / float(h - g + 1);
        }
    }
    for (DWORD x = 0; x < bytes; ++x) {
        float v = acc[x];
        o[x] = v > 255.0f ? 255 : BYTE(v + 0.5f);
    }
    if (out->queue != nullptr) {
        out->queue->AddLine(o);
    }
    // Line h is kept, since the next call may need it again through the clamp of g. The lines
    // below h have all arrived, so the loop comes to an end.
    while (in->queue->GetRemovedCount() < h) {
        delete[] in->queue->RemoveLine();
    }
    ++in->lineCounter;
    return 0;
}

// The length comes from the output, so the input must hold at least as many bytes. Padding bits of
// a one-bit line are inverted too.
int negative(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF, DWORD bytes) {
    return eachLine(out, in, imageIF, bytes,
                    [&](BYTE* o, const BYTE* i) { InvertBytes(o, i, bytes); });
}

} // namespace

// Starts the chain: in->width is a byte count here, and the data comes from imageIF->Read, not
// from an input queue. A failed read frees the line and passes the negative code on, so no partial
// line enters the queue.
int ReadScanLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF) {
    if (out->queue == nullptr) {
        return -1;
    }
    imageIF->WaitOutputRoom(*out->queue);
    BYTE* line = new BYTE[std::max<DWORD>(in->width, 1)];
    DWORD got = 0;
    int rc = imageIF->Read(line, in->width, &got);
    if (rc < 0) {
        delete[] line;
        return rc;
    }
    got = std::min(got, in->width);
    // A short read counts as the page's end. The rest is padded with 0xFF so that the next stage
    // still gets a full line.
    if (got < in->width) {
        std::memset(line + got, 0xFF, in->width - got);
        imageIF->NotifyPageEnd();
    }
    out->queue->AddLine(line);
    ++in->lineCounter;
    // The line has been queued even when the scan was aborted; the stage stops after it.
    if (rc == 2 && imageIF->IsAborted()) {
        imageIF->NotifyPageEnd();
        return 1;
    }
    return 0;
}

// The procedures that are one of the frames above at a pixel size and direction.
#define LINE_PROC(name, frame)                                                                     \
    int name(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF) {                          \
        return frame;                                                                              \
    }
LINE_PROC(CopyMonoLine, copyOrMirrorMono(out, in, imageIF, false))
LINE_PROC(MirrorMonoLine, copyOrMirrorMono(out, in, imageIF, true))
LINE_PROC(CopyGrayLine, copyOrMirror(out, in, imageIF, 1, false))
LINE_PROC(MirrorGrayLine, copyOrMirror(out, in, imageIF, 1, true))
LINE_PROC(CopyColorLine, copyOrMirror(out, in, imageIF, 3, false))
LINE_PROC(MirrorColorLine, copyOrMirror(out, in, imageIF, 3, true))
LINE_PROC(ExpandWidthGrayLine, resizeWidth(out, in, imageIF, 1, true))
LINE_PROC(ExpandWidthColorLine, resizeWidth(out, in, imageIF, 3, true))
LINE_PROC(ReduceWidthGrayLine, resizeWidth(out, in, imageIF, 1, false))
LINE_PROC(ReduceWidthColorLine, resizeWidth(out, in, imageIF, 3, false))
LINE_PROC(ExpandHeightGrayLine, expandHeight(out, in, imageIF, 1))
LINE_PROC(ExpandHeightColorLine, expandHeight(out, in, imageIF, 3))
LINE_PROC(ReduceHeightGrayLine, reduceHeight(out, in, imageIF, 1))
LINE_PROC(ReduceHeightColorLine, reduceHeight(out, in, imageIF, 3))

int BitReduceMonoLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF) {
    DWORD bytes = MonoBytes(out->width);
    return eachLine(out, in, imageIF, bytes, [&](BYTE* o, const BYTE* i) {
        // A threshold of 0 stands for 170; used as it is, it would set the bit of each pixel.
        BYTE t = imageIF->GetScanParam()->threshold;
        if (t == 0) {
            t = 170;
        }
        std::memset(o, 0, bytes);
        for (DWORD x = 0; x < out->width; ++x) {
            // Pixels at or above the threshold set their bit in the cleared line: pixel 9 is byte
            // 1, mask 0x40. The input must be at least out->width bytes long.
            if (i[x] >= t) {
                o[x >> 3] |= BYTE(0x80 >> (x & 7));
            }
        }
    });
}

LINE_PROC(NegativeMonoLine, negative(out, in, imageIF, MonoBytes(out->width)))
LINE_PROC(NegativeGrayLine, negative(out, in, imageIF, out->width))
LINE_PROC(NegativeColorLine, negative(out, in, imageIF, out->width * 3))
#undef LINE_PROC

void ShiftBitsLeft(BYTE* line, DWORD bitWidth, DWORD drop, WORD negative) {
    DWORD bytes = MonoBytes(bitWidth);
    if (bytes == 0) {
        return;
    }
    BYTE pad = negative ? 0x00 : 0xFF;
    // Whole bytes are moved at once, then the remaining 0 to 7 bits are shifted: a drop of 11 is 1
    // byte and 3 bits.
    DWORD whole = drop / 8, bits = drop % 8;
    // Nothing of the line is left, and bytes - whole could wrap below.
    if (whole >= bytes) {
        std::memset(line, pad, bytes);
        return;
    }
    if (whole > 0) {
        std::memmove(line, line + whole, bytes - whole);
        std::memset(line + bytes - whole, pad, whole);
    }
    if (bits != 0) {
        for (DWORD k = 0; k + 1 < bytes; ++k) {
            // Going upwards works in place, because line[k + 1] is read before it is changed
            // itself.
            line[k] = BYTE((line[k] << bits) | (line[k + 1] >> (8 - bits)));
        }
        BYTE low = BYTE((1u << bits) - 1);
        line[bytes - 1] = BYTE((line[bytes - 1] << bits) | (negative ? 0 : low));
    }
}

// Stretches a line: both end pixels are copied exactly, the others lie linearly between two
// neighbours. From 3 to 5 pixels the step is 0.5, so output 1 is the mean of inputs 0 and 1, and
// output 2 falls on input 1.
void InterpolateLine(BYTE* out, const BYTE* in, DWORD outWidth, DWORD inWidth, DWORD bpp) {
    if (outWidth == 0 || inWidth == 0) {
        return;
    }
    std::memcpy(out, in, bpp);
    if (outWidth == 1) {
        return;
    }
    std::memcpy(out + (outWidth - 1) * bpp, in + (inWidth - 1) * bpp, bpp);
    float step = float(inWidth - 1) / float(outWidth - 1);
    for (DWORD i = 1; i + 1 < outWidth; ++i) {
        float p = float(i) * step;
        DWORD k = std::min(DWORD(p), inWidth - 1);
        float t = p - float(k);
        float oneMinusT = 1.0f - t;
        DWORD k1 = std::min(k + 1, inWidth - 1);
        const BYTE* a = in + k * bpp;
        const BYTE* b = in + k1 * bpp;
        BYTE* o = out + i * bpp;
        for (DWORD j = 0; j < bpp; ++j) {
            o[j] = BYTE(float(a[j]) * oneMinusT + float(b[j]) * t + 0.5f);
        }
    }
}

// Shrinks a line as reduceHeight shrinks a page, with weights that fall off from each output
// pixel's centre. From 9 to 3 pixels the boxes are 0 to 2, 3 to 6 and 7 to 8; in the first the
// weights 0.5, 0.25 and 0 make shares of 2/3, 1/3 and 0.
void ReduceLine(BYTE* out, const BYTE* in, DWORD outWidth, DWORD inWidth, DWORD bpp) {
    if (outWidth == 0 || inWidth == 0) {
        return;
    }
    DWORD start = 0;
    for (DWORD i = 0; i < outWidth; ++i) {
        DWORD e = inWidth - 1;
        if (outWidth > 1) {
            e = std::min<DWORD>(DWORD((i + 0.5) / (outWidth - 1) * (inWidth - 1)), inWidth - 1);
        }
        // The box keeps at least one pixel when the boundary has not moved on, as can happen when
        // the output is wider than the input.
        if (e < start) {
            e = std::min(start, inWidth - 1);
        }
        for (DWORD j = 0; j < bpp; ++j) {
            float acc = 0, sum = 0;
            for (DWORD k = start; k <= e; ++k) {
                float m = inWidth > 1 && outWidth > 1
                              ? float(k) / float(inWidth - 1) * float(outWidth - 1) - float(i)
                              : 0.0f;
                float w = 0.5f - std::fabs(m);
                acc += float(in[k * bpp + j]) * w;
                sum += w;
            }
            // Without a positive sum the weights are of no use, and the box's last pixel is taken
            // as it is.
            float v = sum > 0 ? acc / sum : float(in[e * bpp + j]);
            out[i * bpp + j] = v >= 255.0f ? 255 : BYTE(v + 0.5f);
        }
        start = e + 1;
        if (start >= inWidth) {
            start = inWidth - 1;
        }
    }
}

// weight must lie between 0 and 1, so that the sum fits a byte. With 100, 200 and 0.25 it is 75 +
// 50 + 0.5, cut to 125.
void BlendLines(BYTE* out, const BYTE* a, const BYTE* b, DWORD bytes, float weight) {
    float oneMinus = 1.0f - weight;
    for (DWORD x = 0; x < bytes; ++x) {
        out[x] = BYTE(float(a[x]) * oneMinus + float(b[x]) * weight + 0.5f);
    }
}

void InvertBytes(BYTE* out, const BYTE* in, DWORD bytes) {
    for (DWORD x = 0; x < bytes; ++x) {
        out[x] = BYTE(~in[x]);
    }
}

void BuildDibHeader(BITMAPINFOHEADER* h, LONG width, LONG height, WORD bitCount, float xDpi,
                    float yDpi) {
    std::memset(h, 0, sizeof(*h));
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = bitCount;
    h->biCompression = BI_RGB;
    // Rows count with their padding to four bytes: 101 pixels of 24 bits are 303 bytes and take
    // 304.
    h->biSizeImage = DibRowBytes(DWORD(width), bitCount) * DWORD(height);
    const float inch = 25.4f;
    // Dots per inch become pixels per metre, rounded: 300 gives 300 * 1000 / 25.4, or 11811.
    h->biXPelsPerMeter = LONG(xDpi * 1000.0f / inch + 0.5f);
    h->biYPelsPerMeter = LONG(yDpi * 1000.0f / inch + 0.5f);
    // 24-bit images have no colour table; the others get one entry per value, 2 for 1 bit and 256
    // for 8 bits.
    DWORD colours = bitCount == 24 ? 0 : (1u << bitCount);
    h->biClrUsed = colours;
    h->biClrImportant = colours;
}

void BuildDibPalette(RGBQUAD* palette, DWORD entries, WORD pixelType, WORD pixelFlavor) {
    if (entries == 0) {
        return;
    }
    std::memset(palette, 0, entries * sizeof(RGBQUAD));
    if (entries == 2) {
        // In TWAIN, flavor 0 means that a 0 pixel is black, so white is entry 1; otherwise it is
        // entry 0. The other entry stays black from the memset.
        RGBQUAD& white = palette[pixelFlavor == 0 ? 1 : 0];
        white.rgbRed = white.rgbGreen = white.rgbBlue = 255;
    } else if (entries == 256 && pixelType == TWPT_GRAY) {
        for (DWORD i = 0; i < 256; ++i) {
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
        }
    }
}

namespace {

// Box sizes along one axis: base size, one larger whenever the fraction has grown to 1.
std::vector<DWORD> boxSizes(DWORD src, DWORD dst) {
    std::vector<DWORD> sizes;
    if (dst == 0) {
        return sizes;
    }
    DWORD base = src / dst;
    float frac = float(src) / float(dst) - float(base);
    float acc = 0;
    bool larger = false;
    DWORD used = 0;
    while (sizes.size() < dst && used < src) {
        // A box does not run past src, and reduceBoxes relies on that, as it does not check its
        // coordinates. When dst exceeds src, base is 0 and boxes of 1 are used until src runs out,
        // so the list can be shorter than dst.
        DWORD size = std::min(base + (larger ? 1 : 0), src - used);
        if (size == 0) {
            size = 1;
        }
        sizes.push_back(size);
        used += size;
        acc += frac;
        larger = acc >= 1.0f;
        if (larger) {
            acc -= 1.0f;
        }
    }
    return sizes;
}

BOOL reduceBoxes(const BITMAPINFOHEADER* src, const BYTE* srcBits, const BITMAPINFOHEADER* dst,
                 BYTE* dstBits, DWORD channels) {
    if (!src || !srcBits || !dst || !dstBits || src->biWidth <= 0 || dst->biWidth <= 0) {
        return FALSE;
    }
    DWORD W = DWORD(src->biWidth), H = DWORD(std::abs(src->biHeight));
    DWORD W2 = DWORD(dst->biWidth), H2 = DWORD(std::abs(dst->biHeight));
    DWORD srcRow = DibRowBytes(W, channels * 8), dstRow = DibRowBytes(W2, channels * 8);
    std::vector<DWORD> cols = boxSizes(W, W2), rows = boxSizes(H, H2);
    DWORD y0 = 0;
    for (DWORD r = 0; r < rows.size(); ++r) {
        DWORD x0 = 0;
        // Rows are stored bottom-up, so row r from the top lies at H2 - 1 - r. Output pixels
        // without a box are left untouched.
        BYTE* drow = dstBits + (H2 - 1 - r) * dstRow;
        for (DWORD c = 0; c < cols.size(); ++c) {
            float area = float(cols[c] * rows[r]);
            for (DWORD ch = 0; ch < channels; ++ch) {
                float acc = 0;
                for (DWORD y = y0; y < y0 + rows[r]; ++y) {
                    const BYTE* srow = srcBits + (H - 1 - y) * srcRow;
                    for (DWORD x = x0; x < x0 + cols[c]; ++x) {
                        // Each pixel is divided before it is added, so acc ends as the box's mean;
                        // the cut to a byte drops the fraction.
                        acc += float(srow[x * channels + ch]) / area;
                    }
                }
                drow[c * channels + ch] = BYTE(std::min(acc, 255.0f));
            }
            x0 += cols[c];
        }
        y0 += rows[r];
    }
    return TRUE;
}

// The larger boxes spread evenly: r of the dst boxes are one pixel larger.
std::vector<DWORD> spreadSizes(DWORD src, DWORD dst) {
    std::vector<DWORD> sizes(dst, src / dst);
    DWORD r = src % dst;
    if (r == 0) {
        return sizes;
    }
    // step is the distance between larger boxes in 1/256 of a box. For 10 into 4, r is 2 and step
    // 512, so boxes 0 and 2 grow: 3, 2, 3, 2, which adds up to src. dst must not be 0;
    // ReduceMonoImage checks that.
    DWORD step = dst * 256 / r, sum = 0, left = r;
    for (DWORD i = 0; i < dst && left > 0; ++i) {
        if (i * 256 >= sum) {
            ++sizes[i];
            --left;
            sum += step;
        }
    }
    return sizes;
}

} // namespace

BOOL ReduceColorImage(const BITMAPINFOHEADER* src, const BYTE* srcBits, const BITMAPINFOHEADER* dst,
                      BYTE* dstBits) {
    return reduceBoxes(src, srcBits, dst, dstBits, 3);
}

BOOL ReduceGrayImage(const BITMAPINFOHEADER* src, const BYTE* srcBits, const BITMAPINFOHEADER* dst,
                     BYTE* dstBits) {
    return reduceBoxes(src, srcBits, dst, dstBits, 1);
}

// The index falls as white rises: 0 for an all-white box, 255 for one without white. An area of 4
// with 1 white pixel gives 256 * 3 / 4 = 192.
BYTE MonoBoxIndex(DWORD area, DWORD white) {
    if (area == 0) {
        return 255;
    }
    white = std::min(white, area);
    if (area == 8) {
        // 7 white pixels give 31, but 8 would give -1, so the full box is taken apart.
        return white == 8 ? 0 : BYTE(255 - 32 * white);
    }
    if (area <= 16) {
        return BYTE(std::min<DWORD>(255, 256 * (area - white) / area));
    }
    // A full box would give 256, whose low byte is 0, and come out as black, hence its own case.
    // An area of 20 with 10 white gives 255 - 128 = 127.
    return BYTE(255 - (white == area ? 255 : ((white * 256 / area) & 0xFF)));
}

BOOL ReduceMonoImage(const BITMAPINFOHEADER* src, const BYTE* srcBits, const BITMAPINFOHEADER* dst,
                     BYTE* dstBits) {
    if (!src || !srcBits || !dst || !dstBits || src->biWidth <= 0 || dst->biWidth <= 0) {
        return FALSE;
    }
    DWORD W = DWORD(src->biWidth), H = DWORD(std::abs(src->biHeight));
    DWORD W2 = DWORD(dst->biWidth), H2 = DWORD(std::abs(dst->biHeight));
    // Enlarging is refused, because spreadSizes would then hand out boxes of 0 pixels.
    if (W2 > W || H2 > H || H2 == 0) {
        return FALSE;
    }
    DWORD srcRow = DibRowBytes(W, 1), dstRow = DibRowBytes(W2, 8);
    std::vector<DWORD> cols = spreadSizes(W, W2), rows = spreadSizes(H, H2);
    DWORD y0 = 0;
    for (DWORD r = 0; r < H2; ++r) {
        DWORD x0 = 0;
        BYTE* drow = dstBits + (H2 - 1 - r) * dstRow;
        for (DWORD c = 0; c < W2; ++c) {
            DWORD white = 0;
            for (DWORD y = y0; y < y0 + rows[r] && y < H; ++y) {
                const BYTE* srow = srcBits + (H - 1 - y) * srcRow;
                for (DWORD x = x0; x < x0 + cols[c] && x < W; ++x) {
                    white += getBit(srow, x) ? 1 : 0;
                }
            }
            drow[c] = MonoBoxIndex(cols[c] * rows[r], white);
            x0 += cols[c];
        }
        y0 += rows[r];
    }
    return TRUE;
}

} // namespace orvia::scan
