// CDIB, the image object of pictlib: one image in memory as a packed DIB (40-byte header,
// colour table, bottom-up rows padded to 4 bytes) with its resolution and document block, and
// the loading and storing of image files. Operations return 1 or 0 (or a pointer or none) and
// leave the reason in the library's last-error value (GetErrorInformation). A fax page that
// damage cut short loads with the rows decoded before it, and 2003 stored beside the success.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/handles.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/object.h"
#include "platform/mfc/size.h"

#include <cstddef>

// Resolution in dots per unit; unit 1 none (not known), 2 inch, 3 centimetre.
struct RESOLUTION {
    LONG x;
    LONG y;
    DWORD unit;
};
static_assert(sizeof(RESOLUTION) == 12 && offsetof(RESOLUTION, y) == 4 &&
              offsetof(RESOLUTION, unit) == 8);

class ORVIA_EXPORT CDIB : public CObject {
public:
    using CSize = ::CSize;
    using HPALETTE = ::HPALETTE;

    CDIB();
    ~CDIB() override;
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    void ClearDIBObject();
    DWORD GetErrorInformation();

    BOOL LoadDIBObject(LPCSTR fileName, int page);
    BOOL StoreDIBObject(LPCSTR fileName);
    BOOL StoreJPEGFile(LPCSTR fileName);
    BOOL StorePCXFile(LPCSTR fileName);
    BOOL StoreDCXFile(LPCSTR fileName);
    BOOL StoreBMPFile(LPCSTR fileName);

    // Holds a copy of a packed DIB (the caller keeps its own); an invalid resolution becomes
    // (0, 0, 1) in the caller's structure too.
    BOOL SetDIBObject(const BITMAPINFOHEADER* dib, RESOLUTION& resolution);
    // Decodes a coded fax page of dataLength bytes (type 0 rows, 1 MH, 2 MR, 3 MMR; bit order 1:
    // first pixel in the most significant bit) into a 1-bit image of size.cx x size.cy.
    BOOL SetFAXObject(const BYTE* data, DWORD dataLength, CSize& size, int type, int bitOrder,
                      RESOLUTION& resolution);
    // A copy of the held image, which the caller releases (GlobalFree of GlobalHandle).
    BITMAPINFOHEADER* GetCopyOrgDIB();

    LPVOID GetDocument(DWORD& length);
    BOOL SetDocument(const void* bytes, DWORD& length);

    DWORD GetTotalPage(LPCSTR fileName);

    // Multi-page TIFF editing into new files; page lists are ascending and end with 0.
    BOOL TIFFInsertFile(LPCSTR fileName, DWORD position, LPCSTR insertName, LPCSTR outputName);
    BOOL TIFFInsertDIBObject(LPCSTR fileName, DWORD position, LPCSTR outputName);
    BOOL TIFFDivideFile(LPCSTR fileName, DWORD position, LPCSTR firstName, LPCSTR secondName);
    BOOL TIFFDeletePage(LPCSTR fileName, const DWORD* pages, LPCSTR outputName);
    BOOL TIFFEjectPage(LPCSTR fileName, const DWORD* pages, LPCSTR ejectName, LPCSTR restName);
    BOOL TIFFChangePage(LPCSTR fileName, const DWORD* pages, LPCSTR replacementName,
                        LPCSTR outputName);
    int GetPalette(const void* dib);

    void SetDIBAddress(BITMAPINFOHEADER* dib) { m_pDIB = dib; }
    BITMAPINFOHEADER* GetDIBAddress() const { return m_pDIB; }
    CSize GetDIBSize() const { return m_sizeDIB; }
    CSize GetShowDIBSize() const { return m_sizeShow; }
    HPALETTE GetDIBPalette() const { return m_hPalette; }
    RESOLUTION GetDIBResolution() const { return m_resDIB; }
    RESOLUTION GetCOPYDIBResolution() const { return m_resCopy; }
    void SetCOPYDIBResolution() { m_resCopy = m_resDIB; }
    void SetDIBResolution(RESOLUTION& resolution) { m_resDIB = resolution; }
    // 0 when no image is held.
    WORD GetDIBitCount() const { return m_pDIB != nullptr ? m_pDIB->biBitCount : 0; }
    int SetDIBCompressMode(int mode) {
        int previous = m_nCompressMode;
        m_nCompressMode = mode;
        return previous;
    }
    void SetZoomMode(int mode) { m_nZoomMode = mode; }

    // Every page of a file appended to a TIFF file with equal x and y resolutions.
    BOOL ConvertFormat(LPCSTR source, LPCSTR target);

    // Zoomed copy, drawing and printing.
    int SetZoom(CSize& size);
    int FitWidth(CRect& rect);
    int FitHeight(CRect& rect);
    int FitWindow(CRect& rect);
    int FitActual(CDC* dc);
    void ShowDIB(CDC* dc, CPoint& point);
    int PrintDIB(CDC* dc, int fit);
    int StretchDIBitsPrint(CDC* dc, int cx, int cy, BITMAPINFOHEADER* dib);
    BITMAPINFOHEADER* GetRectDIB(CRect& rect);

    // 1 a quarter turn clockwise, 2 a half turn, 3 a quarter turn counter-clockwise.
    int Rotate(int type);
    int Invert();
    // The zoomed copy reduced to the halftone palette's colours.
    int Dither();
    BITMAPINFOHEADER* GetZoomDIBAddress() const { return m_pZoomDIB; }

private:
    // Takes a new image in place of the held one.
    void HoldImage(BITMAPINFOHEADER* dib, const RESOLUTION& resolution);
    // Widens a 1- or 4-bit image to 8 bits for JPEG output.
    BOOL WidenTo8Bits();
    BOOL LoadFromOpenFile(LPCSTR fileName, int page);

    BOOL m_bPaletteDevice{FALSE};
    int m_nShowState{0};
    int m_nZoomMode{0};
    BITMAPINFOHEADER* m_pDIB{nullptr};
    CSize m_sizeDIB{0, 0};
    RESOLUTION m_resDIB{0, 0, 1};
    RESOLUTION m_resCopy{0, 0, 1};
    void* m_pDocument{nullptr};
    DWORD m_dwDocumentLength{0};
    int m_nCompressMode{1};
    BITMAPINFOHEADER* m_pZoomDIB{nullptr};
    CSize m_sizeShow{1, 1};
    HPALETTE m_hPalette{nullptr};
};
