// Pictures loaded from a file's bytes, as the OLE picture loader gives them: a stream on a block
// of global memory, OleLoadPicture on the stream, then the picture's size in HIMETRIC units (its
// pixels taken at the screen's 96 to the inch) and Render into a DC. Every format the toolkit's
// image readers take loads (JPEG, PNG, GIF, BMP among them); a stream that holds no picture gives
// E_FAIL and no picture.
#pragma once

#include "platform/base/known_folders.h"
#include "platform/base/memory.h"
#include "platform/gdi/gdi.h"

inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
inline constexpr HRESULT CTL_E_INVALIDPICTURE = HRESULT(0x800A01E1);

// An interface id (a GUID; named apart from the device layer's GUID, which some programs also see).
struct OLE_IID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
    bool operator==(const OLE_IID&) const = default;
};
static_assert(sizeof(OLE_IID) == 16);
using REFIID = const OLE_IID&;

inline constexpr OLE_IID IID_IPicture = {
    0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

// What the loader reads. Release frees the stream (and its memory when asked to at creation).
struct IStream {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Read(void* into, ULONG bytes, ULONG* read) = 0;

protected:
    ~IStream() = default;
};
using LPSTREAM = IStream*;

struct IPicture {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
    virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
    // Draws the part of the picture given in HIMETRIC units (y from the picture's bottom, so
    // ySrc = height and cySrc = -height is the whole picture upright) into x, y, cx, cy.
    virtual HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                           OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc,
                           OLE_YSIZE_HIMETRIC cySrc, const RECT* bounds) = 0;

protected:
    ~IPicture() = default;
};
using LPPICTURE = IPicture*;

// A stream over the block (GlobalLock'ed while the stream reads); deleteOnRelease frees it with
// the stream.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream);
// Reads size bytes (0: the rest of the stream) and decodes them. Only IID_IPicture is offered.
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL runMode, REFIID iid, LPVOID* picture);
