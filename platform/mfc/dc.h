// MFC's device-context and graphics-object classes on the graphics layer: CDC (memory DCs,
// attached printer and screen DCs), CGdiObject, CPen, CBrush, CFont's siblings CBitmap, CRgn and
// CPalette. The window DCs (CPaintDC, CClientDC, CWindowDC) are in window_dc.h.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/mfc/geometry.h"

#include <utility>

// Wraps GDI handles in classes that free them. A graphics object holds one handle, which its
// creators store through Attach and its destructor deletes; the derived classes add creators and
// typed conversions. CDC holds a device context plus a flag saying whether it must delete it, and
// most of its drawing methods pass straight through to the graphics layer. Selecting an object
// lends its handle to the DC and returns a wrapper for the previous one, so select that one back
// before the lent object is destroyed.
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    // A copy would hold the same handle, and both destructors would delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // Takes ownership of the handle. The old one is deleted first, so never pass the handle
    // already held. A null argument still empties the wrapper and returns FALSE, which is how a
    // failed creation surfaces in the derived classes.
    BOOL Attach(HGDIOBJ object) {
        DeleteObject();
        m_hObject = object;
        return object != nullptr;
    }
    // Hands ownership to the caller; the emptied wrapper's destructor then has nothing to delete.
    HGDIOBJ Detach() { return std::exchange(m_hObject, nullptr); }
    // Goes through Detach so the member is null before the deletion; a second call finds nothing
    // and returns FALSE.
    BOOL DeleteObject() {
        HGDIOBJ h = Detach();
        return h ? ::DeleteObject(h) : FALSE;
    }
    int GetObject(int size, LPVOID buffer) const { return ::GetObject(m_hObject, size, buffer); }
    BOOL CreateStockObject(int index) {
        DeleteObject();
        m_hObject = ::GetStockObject(index); // stock objects are never deleted
        return m_hObject != nullptr;
    }

    HGDIOBJ m_hObject{};
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor cannot report failure, so check GetSafeHandle() for null when creation may
    // fail.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color) {
        return Attach(::CreatePen(style, width, color));
    }
    // The cast is unchecked: whoever attaches a raw handle must make sure it is a pen.
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Explicit, so a plain number is not silently turned into a brush where a CBrush is expected.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreateHatchBrush(int hatch, COLORREF color) {
        return Attach(::CreateHatchBrush(hatch, color));
    }
    BOOL CreatePatternBrush(HBITMAP bitmap) { return Attach(::CreatePatternBrush(bitmap)); }
    // Reads the system colour once and makes an ordinary solid brush from it; a later change of
    // system colours does not reach this brush.
    BOOL CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(::GetSysColor(index))); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CDC;

class CBitmap : public CGdiObject {
public:
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bits, const void* data) {
        return Attach(::CreateBitmap(width, height, planes, bits, data));
    }
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // GetObject returns the number of bytes stored, so zero means failure.
    BOOL GetBitmap(BITMAP* bm) const { return GetObject(sizeof(BITMAP), bm) != 0; }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(const RECT* r) { return Attach(::CreateRectRgnIndirect(r)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) {
        return Attach(::CreateEllipticRgn(l, t, r, b));
    }
    BOOL CreatePolygonRgn(const POINT* p, int n, int mode) {
        return Attach(::CreatePolygonRgn(p, n, mode));
    }
    // Stores the result in the region this wrapper already holds, so create one first, even an
    // empty rectangle. The return value is the kind of region produced, or ERROR, not a BOOL.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
        return ::CombineRgn(*this, a ? HRGN(*a) : nullptr, b ? HRGN(*b) : nullptr, mode);
    }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    int GetRgnBox(RECT* r) const { return ::GetRgnBox(*this, r); }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

class CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* p) { return Attach(::CreatePalette(p)); }
    BOOL CreateHalftonePalette(CDC* dc);
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
};

class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    // Deletes the held DC if it is owned, then takes ownership of the new one. The Create methods
    // all end here, so FALSE from them means a null handle.
    BOOL Attach(HDC hdc);
    HDC Detach() { return std::exchange(m_hDC, nullptr); }
    // Deletes only an owned DC; for a borrowed one it merely forgets the handle and returns FALSE.
    BOOL DeleteDC();
    // Returns a non-owning wrapper kept per handle for the life of the program, so repeated calls
    // with one handle give the same object. Callers must not delete it.
    static CDC* FromHandle(HDC hdc);

    // A null argument asks for a DC compatible with the screen. A new memory DC starts with a
    // one-by-one monochrome bitmap, so select a real bitmap before drawing.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode);
    BOOL CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode);

    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    // Tests the kind of device, not whether StartDoc has been called.
    BOOL IsPrinting() const { return GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER; }

    HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
    // The result is a shared wrapper for the previous handle, not the CPen object the program
    // selected earlier. It serves to select the old pen back.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectStockObject(int index);
    // A null region removes the clipping.
    int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? HRGN(*rgn) : nullptr); }
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }

    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int m) { return ::SetBkMode(m_hDC, m); }
    int SetROP2(int r) { return ::SetROP2(m_hDC, r); }
    int SetStretchBltMode(int m) { return ::SetStretchBltMode(m_hDC, m); }
    int GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
    UINT SetTextAlign(UINT a) { return ::SetTextAlign(m_hDC, a); }
    int SetMapMode(int m) { return ::SetMapMode(m_hDC, m); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    CPoint SetViewportOrg(int x, int y) {
        // Zeroed so that a failed call returns (0, 0) rather than garbage.
        POINT old{};
        ::SetViewportOrgEx(m_hDC, x, y, &old);
        return old;
    }
    CPoint SetWindowOrg(int x, int y) {
        POINT old{};
        ::SetWindowOrgEx(m_hDC, x, y, &old);
        return old;
    }
    void LPtoDP(POINT* p, int n = 1) const { ::LPtoDP(m_hDC, p, n); }
    void DPtoLP(POINT* p, int n = 1) const { ::DPtoLP(m_hDC, p, n); }

    CPoint MoveTo(int x, int y) {
        POINT old{};
        ::MoveToEx(m_hDC, x, y, &old);
        return old;
    }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* r) {
        return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom);
    }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) {
        return ::RoundRect(m_hDC, l, t, r, b, w, h);
    }
    BOOL Polygon(const POINT* p, int n) { return ::Polygon(m_hDC, p, n); }
    BOOL Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
    void FillRect(const RECT* r, CBrush* brush) {
        ::FillRect(m_hDC, r, brush ? HBRUSH(*brush) : nullptr);
    }
    void FillSolidRect(const RECT* r, COLORREF c);
    void FillSolidRect(int x, int y, int w, int h, COLORREF c) {
        // Converts a size to edges: x 10 and w 5 give left 10, right 15. A negative size puts
        // right before left; Draw3dRect passes -1 this way for its right and bottom edges.
        CRect r(x, y, x + w, y + h);
        FillSolidRect(&r, c);
    }
    void FrameRect(const RECT* r, CBrush* brush) {
        ::FrameRect(m_hDC, r, brush ? HBRUSH(*brush) : nullptr);
    }
    void InvertRect(const RECT* r) { ::InvertRect(m_hDC, r); }
    void DrawFocusRect(const RECT* r) { ::DrawFocusRect(m_hDC, r); }
    // The top and left strips stop one pixel short, so the top-right and bottom-left corners take
    // bottomRight. In a 10 by 10 rectangle at 0, the top strip covers x 0 to 8.
    void Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight);
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
    // The source may be null for raster operations that use no source, such as PATCOPY.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs,
                    DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
    }

    BOOL TextOut(int x, int y, LPCSTR text, int n) { return ::TextOut(m_hDC, x, y, text, n); }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, LPCSTR text, UINT n, const INT* dx) {
        return ::ExtTextOut(m_hDC, x, y, options, r, text, n, dx);
    }
    int DrawText(LPCSTR text, int n, RECT* r, UINT format) {
        return ::DrawText(m_hDC, text, n, r, format);
    }
    SIZE GetTextExtent(LPCSTR text, int n) const {
        SIZE s{};
        ::GetTextExtentPoint32(m_hDC, text, n, &s);
        return s;
    }
    BOOL GetTextMetrics(TEXTMETRIC* tm) const { return ::GetTextMetrics(m_hDC, tm); }

    // Printing runs StartDoc, then StartPage and EndPage around each page, then EndDoc. StartDoc
    // returns zero or less on failure.
    int StartDoc(const DOCINFO* doc) { return ::StartDoc(m_hDC, doc); }
    int StartPage() { return ::StartPage(m_hDC); }
    int EndPage() { return ::EndPage(m_hDC); }
    int EndDoc() { return ::EndDoc(m_hDC); }
    int AbortDoc() { return ::AbortDoc(m_hDC); }

    HDC m_hDC{};

protected:
    // True after Attach, false for wrappers from FromHandle; DeleteDC, and through it the
    // destructor, consults it.
    bool m_owned{false};
};
