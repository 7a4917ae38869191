// Enhanced metafiles: handles on metafile bytes, a recording DC, playback onto any DC of the
// graphics layer, and fonts installed from memory. No Qt type shows here.
#pragma once

#include "platform/base/errors.h"
#include "platform/gdi/gdi.h"

#include <cstddef>

using HENHMETAFILE = struct HENHMETAFILE__*;

// The metafile's first record. A header may be shorter (88 or 100 bytes) in files of older
// writers; the missing fields then read as 0.
struct ENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECT rclBounds;
    RECT rclFrame; // 0.01 mm
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription; // 16-bit units
    DWORD offDescription;
    DWORD nPalEntries;
    SIZE szlDevice;      // reference device, pixels
    SIZE szlMillimeters; // reference device, millimetres
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    SIZE szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108 && offsetof(ENHMETAHEADER, nHandles) == 56 &&
              offsetof(ENHMETAHEADER, szlMicrometers) == 100);

inline constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;

struct ENHMETARECORD {
    DWORD iType;
    DWORD nSize; // bytes, these 8 included
    DWORD dParm[1];
};
static_assert(offsetof(ENHMETARECORD, dParm) == 8);

// The objects a playback created, by the record's object index.
struct HANDLETABLE {
    HGDIOBJ objectHandle[1];
};

// Called for every record of EnumEnhMetaFile; returning 0 stops the enumeration.
using ENHMFENUMPROC = int (*)(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects,
                              LPARAM data);

// Handles. Every reader checks the bytes first: a header that is no metafile header, or a
// record that leaves the bytes or is not a multiple of 4, makes the call fail (null handle).
HENHMETAFILE GetEnhMetaFile(LPCSTR fileName);
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// The metafile's bytes; with a null buffer the size they need.
UINT GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, BYTE* buffer);
// The header (at most `size` bytes of it); with a null buffer the header's size.
UINT GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, ENHMETAHEADER* header);
// The description (UTF-16 units, up to `count`); with a null buffer its length.
UINT GetEnhMetaFileDescriptionW(HENHMETAFILE emf, UINT count, WCHAR* description);
HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE emf, LPCSTR fileName);
BOOL DeleteEnhMetaFile(HENHMETAFILE emf);

// Recording. The DC records the graphics calls made on it; `frame` is in 0.01 mm (null: the
// bounds of what was drawn), `reference` the device whose resolution the records use (null:
// the screen). `description` is UTF-16 with its two strings each ending in a zero unit and a
// second zero after them; null writes none. With a file name the metafile is also written there.
HDC CreateEnhMetaFileW(HDC reference, LPCSTR fileName, const RECT* frame, LPCWSTR description);
HDC CreateEnhMetaFile(HDC reference, LPCSTR fileName, const RECT* frame, LPCSTR description);
HENHMETAFILE CloseEnhMetaFile(HDC hdc);

// Playback. The picture frame is mapped onto `rect` (logical units of the target); the target
// keeps its own state afterwards.
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE emf, const RECT* rect);
BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE emf, ENHMFENUMPROC proc, LPVOID data, const RECT* rect);
// Plays one record; inside an enumeration with the enumeration's mapping and objects.
BOOL PlayEnhMetaFileRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, UINT objects);

// Fonts installed from memory for this process: CreateFont finds them by family name. The
// result is null when the bytes hold no font; *installed is the number of faces added.
HANDLE AddFontMemResourceEx(PVOID data, DWORD size, PVOID reserved, DWORD* installed);
BOOL RemoveFontMemResourceEx(HANDLE fonts);
