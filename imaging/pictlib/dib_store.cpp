// Storing CDIB's image as BMP, PCX, DCX, JPEG or TIFF, and the widening of 1- and 4-bit
// images that JPEG output needs.
#include "imaging/pictlib/dib.h"

#include "imaging/pictlib/bmp.h"
#include "imaging/pictlib/export_faults.h"
#include "imaging/pictlib/jpeg_file.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/pcx.h"
#include "imaging/pictlib/tiff_write.h"

#include <cstring>

using namespace orvia::pictlib;

namespace {

// Sends the held image to one writer per format. TIFF and DCX open the file with its contents
// kept, since they add a page to it, while BMP and PCX start from an empty file; JPEG passes the
// name on and may first widen the held image. Errors take two routes: the TIFF, BMP and JPEG
// writers run inside guarded, whereas the PCX and DCX writers return a negative number and
// pcxStored copies their cause into the last-error value.
constexpr UINT kCreateOrKeep = CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate;
// Without modeNoTruncate an existing file is emptied as it is opened, before a writer runs.
constexpr UINT kCreateOrTruncate = CFile::modeReadWrite | CFile::modeCreate;

// Whether there is an image to store; the error is kept when not.
bool haveImage(const BITMAPINFOHEADER* dib) {
    if (dib == nullptr) {
        setLastImageError(kErrorNoImage);
        return false;
    }
    return true;
}

// The image checked and the file opened, storing the cause on failure.
bool openForStore(const BITMAPINFOHEADER* dib, CFile& file, LPCSTR fileName, UINT mode) {
    // The image is checked before the file is opened, so a call with nothing to store neither
    // creates a file nor empties one.
    if (!haveImage(dib))
        return false;
    CFileException error;
    if (file.Open(fileName, mode, &error))
        return true;
    setLastImageError(kErrorFileBase + error.m_cause);
    return false;
}

// The PCX and DCX writers answer negative on failure and keep their own cause.
BOOL pcxStored(int result) {
    // Zero and above are successes: DcxAppendPage answers the number of pages that were there
    // before.
    if (result < 0) {
        setLastImageError(PcxGetError());
        return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL CDIB::StoreDIBObject(LPCSTR fileName) {
    CFile file;
    if (!openForStore(m_pDIB, file, fileName, kCreateOrKeep))
        return FALSE;
    return guarded([&]() -> BOOL {
        return WriteTIFFPage(file, m_pDIB, m_resDIB, m_pDocument, m_dwDocumentLength,
                             m_nCompressMode);
    });
}

BOOL CDIB::StoreDCXFile(LPCSTR fileName) {
    CFile file;
    if (!openForStore(m_pDIB, file, fileName, kCreateOrKeep))
        return FALSE;
    return pcxStored(DcxAppendPage(file, m_pDIB, m_resDIB));
}

BOOL CDIB::StorePCXFile(LPCSTR fileName) {
    CFile file;
    if (!openForStore(m_pDIB, file, fileName, kCreateOrTruncate))
        return FALSE;
    return pcxStored(PcxStore(file, m_pDIB, m_resDIB));
}

BOOL CDIB::StoreBMPFile(LPCSTR fileName) {
    CFile file;
    if (!openForStore(m_pDIB, file, fileName, kCreateOrTruncate))
        return FALSE;
    return guarded([&]() -> BOOL {
        WriteBMPFile(file, m_pDIB, m_resDIB);
        return TRUE;
    });
}

BOOL CDIB::StoreJPEGFile(LPCSTR fileName) {
    if (!haveImage(m_pDIB))
        return FALSE;
    return guarded([&]() -> BOOL {
        // Widening replaces the held image for good, so after storing a 1-bit image as JPEG the
        // object holds 8 bits per pixel.
        if ((m_pDIB->biBitCount == 1 || m_pDIB->biBitCount == 4) && !WidenTo8Bits())
            return FALSE;
        // Here nonzero means success, the opposite of PcxStore's zero.
        return JpegWriteFile(fileName, m_pDIB, m_resDIB) != 0;
    });
}

BOOL CDIB::WidenTo8Bits() {
    const BITMAPINFOHEADER* source = m_pDIB;
    const LONG width = source->biWidth;
    const LONG height = source->biHeight;
    const int bits = source->biBitCount;
    // The 1024 bytes are a full table of 256 entries of 4 bytes.
    BITMAPINFOHEADER* wide =
        AllocDIBBlock(sizeof(BITMAPINFOHEADER) + 1024 + DIBRowBytes(width, 8) * height);
    if (wide == nullptr)
        return FALSE;
    *wide = BITMAPINFOHEADER{};
    wide->biSize = sizeof(BITMAPINFOHEADER);
    wide->biWidth = width;
    wide->biHeight = height;
    wide->biPlanes = source->biPlanes;
    wide->biBitCount = 8;
    wide->biCompression = source->biCompression;
    wide->biSizeImage = source->biSizeImage;
    wide->biXPelsPerMeter = source->biXPelsPerMeter;
    wide->biYPelsPerMeter = source->biYPelsPerMeter;
    // Pixel values are carried over unchanged as indices, so none exceeds 15 and these entries are
    // all that the rows refer to.
    const int colors = bits == 1 ? 2 : 16;
    std::memcpy(DIBColorTable(wide), DIBColorTable(source), std::size_t(colors) * sizeof(RGBQUAD));

    const BYTE* from = DIBBitsAddress(source);
    BYTE* to = DIBBitsAddress(wide);
    const std::uint64_t fromStride = DIBRowBytes(width, bits);
    const std::uint64_t toStride = DIBRowBytes(width, 8);
    for (LONG y = 0; y < height; ++y) {
        // Both images are bottom-up, so row y matches row y and only the strides differ.
        const BYTE* in = from + fromStride * y;
        BYTE* out = to + toStride * y;
        for (LONG x = 0; x < width; ++x) {
            // The leftmost pixel is in the highest bits. At 1 bit, byte 0xB4 gives 1 for x = 2,
            // from (0xB4 >> 5) & 1; at 4 bits, 0x5A gives 5 and then 10.
            out[x] = bits == 1 ? BYTE((in[x / 8] >> (7 - x % 8)) & 1)
                               : BYTE((x & 1) ? in[x / 2] & 0x0F : in[x / 2] >> 4);
        }
    }
    // source points into this block, so it can be released only after the last row is read. Size
    // and resolution are unchanged and need no update.
    FreeDIBBlock(m_pDIB);
    m_pDIB = wide;
    return TRUE;
}
