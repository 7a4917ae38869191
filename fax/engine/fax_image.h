// CFaxImage, the fax engine's page image holder: one page of a document file held in memory as
// a packed DIB with its resolution and description text, moved between that form and TIFF, BMP,
// PCX and DCX files, resized and dithered. Operations give TRUE/FALSE (or a count, or 0/-1) and
// leave the reason in the image error cell, which the holder copies as its last error. A fax
// page that damage cut short opens with the rows decoded before it, and 2003 as the last error.
#pragma once

#include "fax/engine/palette.h"
#include "imaging/pictlib/dib.h"
#include "platform/base/types.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/handles.h"
#include "platform/mfc/file.h"
#include "platform/mfc/object.h"

#include <cstdint>
#include <string>
#include <vector>

class CFaxImage : public CObject {
public:
    using CFile = ::CFile;

    CFaxImage();
    ~CFaxImage() override;
    CFaxImage(const CFaxImage&) = delete;
    CFaxImage& operator=(const CFaxImage&) = delete;

    // Page holder.
    BOOL OpenDocument(LPCSTR path, int page);
    int LoadPage(LPCSTR path, int page);
    BOOL StorePage(LPCSTR path);
    int GetPageCount(LPCSTR path);
    const BYTE* GetDocument(int& length) const;
    BOOL SetDocument(const BYTE* bytes, int length);
    BOOL MakeSquareCopy(LPCSTR source, LPCSTR destination);
    BOOL RemovePageFile(LPCSTR path);

    // TIFF page files.
    BITMAPINFOHEADER* ReadTIFF(CFile& file, int page);
    BOOL WriteTIFF(CFile& file);
    BOOL StoreTIFFFile(LPCSTR path);
    // Page editing into new files; page lists are ascending and end with 0.
    BOOL TIFFInsertFile(LPCSTR file, DWORD position, LPCSTR insert, LPCSTR output);
    BOOL TIFFInsertImage(LPCSTR file, DWORD position, LPCSTR output);
    BOOL TIFFDivideFile(LPCSTR file, DWORD position, LPCSTR first, LPCSTR second);
    BOOL TIFFDeletePage(LPCSTR file, const DWORD* list, LPCSTR output);
    BOOL TIFFEjectPage(LPCSTR file, const DWORD* list, LPCSTR ejected, LPCSTR rest);
    BOOL TIFFChangePage(LPCSTR file, const DWORD* list, LPCSTR replacements, LPCSTR output);
    // Appends page `page` of an open TIFF source to an open destination (an empty one becomes a
    // new file): 0 appended, 1 the source has no such page, -1 with the code stored.
    int AppendTIFFPage(CFile& source, CFile& destination, int page);
    // Copies pages from the directory at the source's position to the end of the destination,
    // the first linked from the 4 bytes before the destination's position: 1 when the source's
    // chain ended, 0 after `count` pages (10000: all) with the source at the next directory,
    // -1 with the code stored.
    int CopyTIFFPages(CFile& source, CFile& destination, DWORD count, BOOL bigEndian);
    // One page of CopyTIFFPages: 0, or -1 with the code stored.
    int CopyTIFFIFD(CFile& source, CFile& destination, BOOL bigEndian);

    // Other page formats and colour reduction.
    BOOL StoreBMPFile(LPCSTR path);
    BOOL StorePCXFile(LPCSTR path);
    BOOL StoreDCXFile(LPCSTR path);
    BOOL Dither();

    // Resizing: factor × the held size, or the given size when the factor is 0.
    BOOL ResizeImage(double factor, int width, int height);
    BITMAPINFOHEADER* DuplicateImage() const;

    // CCITT decoding and T.6 encoding.
    // Decodes up to `rows` rows of a strip at the file's position into the rows of a bottom-up
    // 1-bit DIB from `firstRow` (the strip's top row) downward. Compression 2 MH without EOL,
    // 3 T.4 (two-dimensional when twoDimensional), 4 T.6. -1 with the code stored when the
    // damage fails the page; 0 otherwise. Damage, or the end of the data, that ends the page
    // quietly keeps the rows decoded before it and stores 2003, so the caller learns of it.
    // rowsReached, when given, receives how many rows from the top the decoding wrote into (a
    // row cut short counts); the rows below it are as they were.
    int DecodeFaxStrip(CFile& file, BYTE* firstRow, std::uint32_t width, std::uint32_t rows,
                       int compression, BOOL msbFirst, bool twoDimensional = false,
                       std::uint64_t byteLimit = UINT64_MAX, std::uint32_t* rowsReached = nullptr);
    // Decodes length bytes of coded data (kind 0 rows, 1 T.4 one-dimensional, 2 T.4
    // two-dimensional, 3 T.6) into a new 1-bit DIB, white first; none with the code stored. A
    // page cut short is kept with 2003 stored.
    BITMAPINFOHEADER* DecodeFaxData(const BYTE* data, std::size_t length, std::uint32_t width,
                                    std::uint32_t rows, int kind, BOOL msbFirst);
    // T.6 coding, FillOrder 2, ending with EOFB, of `rows` rows (1 = black) starting startY rows
    // below `source` and one stride lower in memory each; the length (a multiple of 4).
    std::size_t EncodeT6(const BYTE* source, std::uint32_t strideBits, std::uint32_t startX,
                         std::uint32_t startY, std::uint32_t width, std::uint32_t rows,
                         std::vector<BYTE>& output);

    // Header line and page output.
    // Draws the header line (the header texts) into the top of a 1-bit page, or with
    // bottomText the given text near its bottom.
    BOOL DrawHeaderLine(BOOL bottomText, LPCSTR text);
    // A memory DC with the header font for measuring (the caller deletes it); the line's width
    // in dots, 0 when the surface cannot be made.
    int GetHeaderLineWidth(HDC& dc);
    // Draws the page 1:1 at the point when the view rectangle holds it.
    void ShowImage(HDC dc, POINT point);
    // Prints the page fitted to the printable area, at true size, or 1:1.
    BOOL PrintImage(HDC printer, BOOL fit);
    // A new 1-bit DIB of the rectangle of a 1-bit page; none with the code stored.
    BITMAPINFOHEADER* GetRectImage(const RECT& rect);
    // Colour table entries of the held page, 0 without one.
    int GetColorCount() const;
    enum HeaderText { kLeftText1, kLeftText2, kLeftText3, kDateText, kPageText, kHeaderTexts };
    void SetHeaderText(HeaderText which, const char* text) {
        m_strHeader[which] = text ? text : "";
    }
    void SetViewRect(const RECT& rect) { m_rcView = rect; }

    // What the holder holds.
    BITMAPINFOHEADER* GetImage() const { return m_pImage; }
    // Takes ownership of a DIB made by CreateDIB (or a reader) as the held page.
    void SetImage(BITMAPINFOHEADER* dib, LONG xResolution, LONG yResolution, DWORD unit);
    LONG GetXResolution() const { return m_nXResolution; }
    LONG GetYResolution() const { return m_nYResolution; }
    DWORD GetResolutionUnit() const { return m_nResolutionUnit; }
    SIZE GetImageSize() const { return m_sizeImage; }
    SIZE GetShownSize() const { return m_sizeShown; }
    DWORD GetShowKind() const { return m_nShowKind; }
    void SetZoomMode(DWORD mode) { m_nZoomMode = mode; }
    DWORD GetZoomMode() const { return m_nZoomMode; }
    void SetCompressMode(DWORD mode) { m_nCompressMode = mode; }
    DWORD GetLastError() const { return m_nLastError; }
    HPALETTE GetHalftonePalette() const { return m_hHalftonePalette; }
    // The text of the last decoding error ("" when none).
    const char* GetDecodeMessage() const { return m_szMessage; }

private:
    void ReplaceImage(BITMAPINFOHEADER* dib);
    void TakeResolution(LONG x, LONG y, DWORD unit);
    void SaneResolution();
    void NoteLastError();
    BOOL ReplaceDescription(const BYTE* bytes, std::uint32_t length);

    // TIFF strip readers.
    BITMAPINFOHEADER* ReadBilevelStrips(CFile& file, const struct TiffPageTags& tags);
    BITMAPINFOHEADER* ReadGrayStrips(CFile& file, const struct TiffPageTags& tags);
    BITMAPINFOHEADER* ReadPaletteStrips(CFile& file, const struct TiffPageTags& tags);
    BITMAPINFOHEADER* ReadRGBStrips(CFile& file, const struct TiffPageTags& tags);
    BOOL ReadStrips(CFile& file, const struct TiffPageTags& tags, BITMAPINFOHEADER* dib);

    LONG m_nXResolution{0};
    LONG m_nYResolution{0};
    DWORD m_nResolutionUnit{1};
    BITMAPINFOHEADER* m_pImage{nullptr};
    SIZE m_sizeImage{0, 0};
    BYTE* m_pDescription{nullptr};
    int m_nDescriptionLength{0};
    DWORD m_nCompressMode{0};
    DWORD m_bPaletteDisplay{0};
    DWORD m_nShowKind{0};
    DWORD m_nZoomMode{0};
    SIZE m_sizeShown{1, 1};
    HPALETTE m_hHalftonePalette{nullptr};
    RECT m_rcView{0, 0, 0, 0};
    std::string m_strHeader[kHeaderTexts];
    DWORD m_nLastError{0};
    char m_szMessage[32]{};
};
