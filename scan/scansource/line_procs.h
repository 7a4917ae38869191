// The line procedures: the stages of the image pipeline (each call makes one output line from
// its input descriptor's lines), and the small image routines of the transfers and the preview
// (DIB header and palette, whole-image reductions).
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"

namespace orvia::scan {

class CLineQueue;
class CTwainImageIF;

// One stage's input or output. Descriptor k is the input of procedure k, k+1 its output.
struct LINEPROC_IO {
    BYTE* buffer{nullptr};             // without a queue: the caller's line (or the raw line)
    DWORD lineCounter{0};              // lines consumed (height stages: lines produced from it)
    CLineQueue* queue{nullptr};        // lines from the producing stage to the consuming one
    DWORD width{0};                    // pixels (the read stage's input: bytes per raw line)
    DWORD lines{0};                    // lines passing through
    const BYTE* channelOrder{nullptr}; // an entry of kChannelOrders, or none (as stored)
    LONG shift{0};                     // >0 input pixels skipped; <0 fill pixels first
    WORD negative{0};                  // fill 0x00 instead of 0xFF
    WORD alignMode{0}; // 0 frame at line start, 1 at its right end, 2 at alignOffset
    WORD alignOffset{0};
};

// Channel order codes 0 to 5: where red, green and blue sit in a pixel's three bytes.
inline constexpr BYTE kChannelOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                              {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// Results: 0 a line made; 1 no more input or cancelled; -1 a needed queue is missing; other
// negative values are the device read's failures.
using LINEPROC = int (*)(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);

int ReadScanLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int CopyMonoLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int MirrorMonoLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int CopyGrayLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int MirrorGrayLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int CopyColorLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int MirrorColorLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int ExpandWidthGrayLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int ExpandWidthColorLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int ReduceWidthGrayLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int ReduceWidthColorLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int ExpandHeightGrayLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int ExpandHeightColorLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int ReduceHeightGrayLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int ReduceHeightColorLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int BitReduceMonoLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int NegativeMonoLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int NegativeGrayLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);
int NegativeColorLine(LINEPROC_IO* out, LINEPROC_IO* in, CTwainImageIF* imageIF);

// Support routines.
void ShiftBitsLeft(BYTE* line, DWORD bitWidth, DWORD drop, WORD negative);
void InterpolateLine(BYTE* out, const BYTE* in, DWORD outWidth, DWORD inWidth, DWORD bpp);
void ReduceLine(BYTE* out, const BYTE* in, DWORD outWidth, DWORD inWidth, DWORD bpp);
void BlendLines(BYTE* out, const BYTE* a, const BYTE* b, DWORD bytes, float weight);
void InvertBytes(BYTE* out, const BYTE* in, DWORD bytes);
void BuildDibHeader(BITMAPINFOHEADER* header, LONG width, LONG height, WORD bitCount, float xDpi,
                    float yDpi);
void BuildDibPalette(RGBQUAD* palette, DWORD entries, WORD pixelType, WORD pixelFlavor);
BOOL ReduceColorImage(const BITMAPINFOHEADER* src, const BYTE* srcBits, const BITMAPINFOHEADER* dst,
                      BYTE* dstBits);
BOOL ReduceGrayImage(const BITMAPINFOHEADER* src, const BYTE* srcBits, const BITMAPINFOHEADER* dst,
                     BYTE* dstBits);
BOOL ReduceMonoImage(const BITMAPINFOHEADER* src, const BYTE* srcBits, const BITMAPINFOHEADER* dst,
                     BYTE* dstBits);
// The palette index of a mono preview box of `area` pixels of which `white` are white.
BYTE MonoBoxIndex(DWORD area, DWORD white);

// Bytes of one line of the kind: 1 bit, 8 bits or 24 bits a pixel.
inline DWORD MonoBytes(DWORD width) {
    return (width + 7) / 8;
}
inline DWORD DibRowBytes(DWORD width, DWORD bitCount) {
    return DWORD(((ULONGLONG(width) * bitCount + 31) >> 5) * 4);
}

} // namespace orvia::scan
