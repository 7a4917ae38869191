// CDIB's life, its held image, the copy handed out, the document block and the error value.
#include "imaging/pictlib/dib.h"

#include "imaging/pictlib/bmp.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"

#include <cstring>

using namespace orvia::pictlib;

namespace {

// Manages the blocks a CDIB owns: the held image, its zoomed copy and the document. SetDIBObject
// checks a caller's DIB, copies or run-length decodes it into a new block and passes that to
// HoldImage, which releases the previous image; GetCopyOrgDIB goes the other way with a block the
// caller must release. The document's length, not its pointer, tells whether there is one, so a
// block can stay allocated while no document is held.
bool isValidResolution(const RESOLUTION& r) {
    return r.x >= 1 && r.x <= 9600 && r.y >= 1 && r.y <= 9600;
}

// Bytes of the held image's header, table and rows: what a copy must carry.
std::uint64_t usedBytes(const BITMAPINFOHEADER* dib) {
    return static_cast<std::uint64_t>(DIBBitsAddress(dib) - reinterpret_cast<const BYTE*>(dib)) +
           DIBRowBytes(dib->biWidth, dib->biBitCount) * dib->biHeight;
}

} // namespace

CDIB::CDIB() {
    // A screen of one 8-bit plane (or eight 1-bit planes) is a palette device.
    HDC screen = GetDC(nullptr);
    int planes = GetDeviceCaps(screen, PLANES), bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    m_bPaletteDevice = (planes == 1 && bits == 8) || (planes == 8 && bits == 1);
    m_hPalette = CreateHalftonePalette(nullptr);
    setLastImageError(kErrorNone);
}

CDIB::~CDIB() {
    if (m_hPalette != nullptr)
        DeleteObject(m_hPalette);
    FreeDIBBlock(m_pDIB);
    FreeDIBBlock(m_pZoomDIB);
    FreeDIBBlock(m_pDocument);
}

// Only the image goes; its recorded size and resolution, the document and the zoomed copy remain.
// The pointer must be cleared, or the destructor would release the block a second time.
void CDIB::ClearDIBObject() {
    FreeDIBBlock(m_pDIB);
    m_pDIB = nullptr;
}

DWORD CDIB::GetErrorInformation() {
    return takeLastImageError();
}

// Ownership of dib passes to the object, and it must not be null, as its size is read here. The
// block already held may be passed again: the comparison keeps it from being released.
void CDIB::HoldImage(BITMAPINFOHEADER* dib, const RESOLUTION& resolution) {
    if (m_pDIB != dib)
        FreeDIBBlock(m_pDIB);
    m_pDIB = dib;
    m_resDIB = resolution;
    m_sizeDIB = CSize(dib->biWidth, dib->biHeight);
    m_nShowState = 0;
}

BOOL CDIB::SetDIBObject(const BITMAPINFOHEADER* source, RESOLUTION& resolution) {
    if (source == nullptr) {
        setLastImageError(kErrorFormat);
        return FALSE;
    }
    BITMAPINFOHEADER header = *source;
    // The header is tested in the form the image will be held in, uncompressed; the source's real
    // compression is checked separately below.
    header.biCompression = BI_RGB;
    if (!IsHoldableDIBHeader(header) ||
        (source->biCompression != BI_RGB && source->biCompression != BI_RLE8 &&
         source->biCompression != BI_RLE4)) {
        setLastImageError(kErrorFormat);
        return FALSE;
    }
    BITMAPINFOHEADER* copy =
        AllocDIBBlock(FullDIBBlockSize(source->biWidth, source->biHeight, source->biBitCount));
    if (copy == nullptr)
        return FALSE;
    const std::size_t headAndTable = source->biSize + DIBColorTableSize(source);
    // The header goes in first because DIBBitsAddress(copy) needs it to find the rows.
    std::memcpy(copy, source, headAndTable);
    if (source->biCompression != BI_RGB) {
        if (!DecodeRleDIB(copy, DIBBitsAddress(source), source->biSizeImage)) {
            FreeDIBBlock(copy);
            return FALSE;
        }
        copy->biCompression = BI_RGB;
        // For run-length data this field counted coded bytes, which no longer fits the decoded
        // rows; 0 is allowed for BI_RGB.
        copy->biSizeImage = 0;
    } else {
        std::memcpy(DIBBitsAddress(copy), DIBBitsAddress(source),
                    DIBRowBytes(source->biWidth, source->biBitCount) * source->biHeight);
    }
    if (!isValidResolution(resolution))
        resolution = RESOLUTION{0, 0, 1};
    // Reached only when the copy is complete, so a refused source leaves the previous image held.
    HoldImage(copy, resolution);
    m_dwDocumentLength = 0;
    return TRUE;
}

BITMAPINFOHEADER* CDIB::GetCopyOrgDIB() {
    // Set before the check, so this changes even when no image is held.
    m_resCopy = m_resDIB;
    if (m_pDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return nullptr;
    }
    BITMAPINFOHEADER* copy =
        AllocDIBBlock(FullDIBBlockSize(m_pDIB->biWidth, m_pDIB->biHeight, m_pDIB->biBitCount));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, m_pDIB, usedBytes(m_pDIB));
    return copy;
}

LPVOID CDIB::GetDocument(DWORD& length) {
    length = m_dwDocumentLength;
    return length != 0 ? m_pDocument : nullptr;
}

BOOL CDIB::SetDocument(const void* bytes, DWORD& length) {
    if (length == 0) {
        m_dwDocumentLength = 0;
        return TRUE;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length);
    void* copy = block != nullptr ? GlobalLock(block) : nullptr;
    if (copy == nullptr) {
        if (block != nullptr)
            GlobalFree(block);
        setLastImageError(kErrorMemory);
        return FALSE;
    }
    // The bytes are copied before the old block is released, so the caller may pass a pointer into
    // the document already held.
    std::memcpy(copy, bytes, length);
    FreeDIBBlock(m_pDocument);
    m_pDocument = copy;
    m_dwDocumentLength = length;
    return TRUE;
}

int CDIB::GetPalette(const void* dib) {
    return DIBColorCount(dib);
}
