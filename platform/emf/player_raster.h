// The raster records (BITBLT, STRETCHBLT, MASKBLT, PLGBLT, STRETCHDIBITS, SETDIBITSTODEVICE)
// and the bitmap they carry, checked before the graphics layer sees it (see player_raster.cpp).
#pragma once

#include "platform/emf/player.h"
#include "platform/emf/records.h"

#include <cstdint>
#include <vector>

namespace orvia::emf {

// The bitmap of a raster record, checked and copied out of the record (its offsets need not be
// aligned): header and colour table, and bits that cover every row the header names.
struct Dib {
    std::vector<std::uint32_t> info; // BITMAPINFO, 4-byte aligned
    std::vector<BYTE> bits;
    const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    LONG height() const {
        LONG h = bmi()->bmiHeader.biHeight;
        return h < 0 ? -h : h;
    }
};

bool readDib(const RecordView& r, const EmrDibRef& ref, UINT usage, Dib& out);

void playBlt(Playback& pb, const RecordView& r);
void playMaskBlt(Playback& pb, const RecordView& r);
void playPlgBlt(Playback& pb, const RecordView& r);
void playStretchDib(Playback& pb, const RecordView& r);
void playSetDibits(Playback& pb, const RecordView& r);

} // namespace orvia::emf
