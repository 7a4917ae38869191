// MirrorImage. A horizontal mirror reverses each line as a bit string, padding included,
// one 32-bit little-endian word at a time; a vertical flip exchanges lines top to bottom.
#include "driver/codecs/flipper/mirror_image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Mirrors or flips a packed 1-bit band in place, using one scratch line. MirrorImage checks the
// descriptor, then either rebuilds each line in the scratch buffer and copies it back, or swaps
// pairs of lines through it. The helpers make the mirror independent of host byte order: bytes 12
// 34 56 78 load as 0x78563412, reverse to 0x482C6A1E and store as 1E 6A 2C 48.
DWORD reverse32(DWORD v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

DWORD loadLittleEndian(const BYTE* p) {
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

void storeLittleEndian(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

} // namespace

extern "C" ORVIA_EXPORT int WINAPI MirrorImage(const MIRRORIMAGEINFO* info, BYTE* bits,
                                               DWORD operation) {
    // Tested before the operation, so a bad descriptor answers 0 even when the operation is
    // unknown.
    if (info == nullptr || bits == nullptr || info->bytesPerLine % 4 != 0 ||
        info->kind != kMirrorOneBit)
        return 0;
    if (operation != kMirrorHorizontal && operation != kMirrorVertical)
        return 1;
    const size_t lineBytes = info->bytesPerLine;
    std::unique_ptr<BYTE[]> scratch(new (std::nothrow) BYTE[lineBytes + 1]());
    if (!scratch)
        return 0;
    if (operation == kMirrorHorizontal) {
        const size_t words = lineBytes / 4;
        for (DWORD line = 0; line < info->lines; ++line) {
            BYTE* row = bits + line * lineBytes;
            // Word k lands at words - 1 - k, which in place would overwrite words not yet read.
            for (size_t k = 0; k < words; ++k)
                storeLittleEndian(scratch.get() + (words - 1 - k) * 4,
                                  reverse32(loadLittleEndian(row + k * 4)));
            std::memcpy(row, scratch.get(), lineBytes);
        }
    } else {
        // With 3 lines, 0 and 2 are exchanged and the loop stops at top 1, bottom 2, leaving the
        // middle line alone; 0 lines never enter it.
        for (DWORD top = 0, bottom = info->lines; top + 1 < bottom; ++top) {
            --bottom;
            BYTE* a = bits + top * lineBytes;
            BYTE* b = bits + bottom * lineBytes;
            std::memcpy(scratch.get(), a, lineBytes);
            std::memcpy(a, b, lineBytes);
            std::memcpy(b, scratch.get(), lineBytes);
        }
    }
    return 1;
}
