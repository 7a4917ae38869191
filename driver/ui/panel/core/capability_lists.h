// Ready-made lists of the model for the device-capability questions of the UI entry module:
// papers, media types, sources, resolutions, the capability record, the pages-per-sheet values,
// the forms in the trays and the font capability.
#pragma once

#include "driver/ui/panel/core/model_binding.h"
#include "platform/base/types.h"

#include <cstdint>

namespace orvia::panel {

// The capability record (list type 8): the caller sets one request bit, the answer sets the
// bit of each request it could answer.
struct CAPABILITYRECORD {
    DWORD request;
    DWORD answered;
    DWORD duplex;         // 0x1
    DWORD copies;         // 0x2
    DWORD orientation;    // 0x4: 90 or 270
    DWORD colorDevice;    // 0x8
    DWORD printerMemory;  // 0x10
    DWORD printRate;      // 0x20
    DWORD printRateUnit;  // 0x40
    DWORD pagesPerMinute; // 0x80
    DWORD staple;         // 0x100
    DWORD collate;        // 0x200
    DWORD minExtent;      // 0x400: length << 16 | width, 0.1 mm
    DWORD maxExtent;      // 0x800
};
static_assert(sizeof(CAPABILITYRECORD) == 56 && offsetof(CAPABILITYRECORD, maxExtent) == 52);

// One list in the size protocol: without a buffer the bytes of the whole answer; with one, as
// many entries as fit and their number. Win32 codes: 2 a needed module is missing, 8 the
// buffer is too small for the record or the value list, 50 nothing of a capability request
// answered, 87 a missing pointer, 120 an unknown type, else the model query's own code.
DWORD EnumMyPrinterInfo(HANDLE printer, const SpecBinding* binding, int type, void* buffer,
                        DWORD* size, DWORD* count);

} // namespace orvia::panel
