// The engine side of a printer device context: loads the printer's rendering driver (the
// "Driver" file of the spooler's driver information), enables it for the DC's devmode and runs
// documents, pages and bands through it. A printer whose driver file is not a rendering driver
// (no DrvEnableDriver) gets no host, and the graphics layer keeps its own page output.
#pragma once

#include "platform/ddi/winddi.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct DEVMODEA;

namespace orvia::gdi {
class Halftone;
}

namespace orvia::ddi {

// What the graphics layer hands over when the driver draws a call itself (host_draw.cpp).
struct BrushSpec {
    enum class Style { Solid, Hatch, Pattern } style{Style::Solid};
    COLORREF color{0};       // a solid colour; a hatch's lines
    COLORREF back{0xFFFFFF}; // a hatch's background
    ULONG hatch{0};
    // A pattern: width x height values, top row first; COLORREFs, or 0/1 taking monoColors[0/1].
    int width{0};
    int height{0};
    std::vector<ULONG> pixels;
    bool mono{false};
    COLORREF monoColors[2]{0, 0xFFFFFF};
};
struct PenSpec {
    COLORREF color{0};
    double width{0};           // device pixels; up to 1 is a cosmetic one-pixel pen
    std::vector<float> dashes; // dash and gap lengths in device pixels; none for a solid line
    ULONG join{JOIN_ROUND};
    ULONG cap{ENDCAP_ROUND};
    float miterLimit{10.0f}; // miter joins: the longest miter in widths
};
struct TextSpec {
    std::string fontFile;
    int faceIndex{0};
    double emPixels{0};
    double angle{0}; // radians, anticlockwise
    FLONG simulations{0};
    std::u16string text;
    POINTL origin{}; // the first character's reference point on the baseline, device pixels
    std::vector<LONG> advances; // device pixels per character; none: the font's own
    // Or the glyphs (the face's indexes) and their reference points as laid out already.
    std::vector<ULONG> glyphs;
    std::vector<POINTL> positions;
    COLORREF color{0};
    // The graphics layer's font object the string is in: the engine keeps its font for the
    // driver from call to call until that object is deleted.
    const void* fontOwner{nullptr};
    bool opaque{false};
    RECTL opaqueRect{};
    COLORREF back{0xFFFFFF};
    std::vector<RECTL> clip;
};

// The rectangles and unique value of the clip a host last made.
struct LastClip {
    std::vector<RECTL> rects;
    ULONG uniq{0};
};

class DriverHost {
public:
    // Null when the printer is unknown or its driver is not a rendering driver, or the driver
    // refuses the device (last error set).
    static std::unique_ptr<DriverHost> open(const std::string& printerName,
                                            const DEVMODEA* devmode);
    ~DriverHost();
    DriverHost(const DriverHost&) = delete;
    DriverHost& operator=(const DriverHost&) = delete;

    const GDIINFO& gdiInfo() const { return m_gdiInfo; }
    const DEVINFO& devInfo() const { return m_devInfo; }
    // The drawing surface: its size and bits per pixel (1, 8, 24).
    SIZEL surfaceSize() const;
    // The page the driver's bands cover: a banding surface may hold fewer rows than the page
    // (the driver moves it down the page band by band), so the page is at least as tall as the
    // device's printable height.
    SIZEL pageSize() const;
    int surfaceBitsPerPixel() const;
    bool banding() const;

    // A new instance of the driver for the devmode takes the place of this one (ResetDC): the
    // driver moves the running job to it (DrvResetPDEV), so a document in progress goes on with
    // the new settings from its next page. False (nothing changed) when the driver refuses.
    bool reset(const DEVMODEA* devmode);

    // A spooler job for the document; outputFile names the file of a FILE: port.
    bool startDoc(const std::string& docName, const std::string& outputFile);
    bool startPage();
    // Ends the page. On a banding surface drawBand fills the band surface (its rows are the
    // page's rows from `top`) before the driver takes each band; on another surface the driver
    // sends the page.
    bool endPage(const std::function<void(LONG top, SURFOBJ* band)>& drawBand);
    bool endDoc();
    // Ends the document with the driver and deletes the spooler job.
    bool abortDoc();
    // The driver's answer, 0 for an escape it does not know.
    ULONG escape(ULONG escape, ULONG inSize, const void* in, ULONG outSize, void* out);
    // The application's abort procedure, asked by the abort check: false ends the job.
    void setAbortCheck(std::function<bool()> keepGoing) { m_keepGoing = std::move(keepGoing); }
    bool cancelled();
    DWORD jobId() const { return m_jobId; }

    // The graphics layer deleted a font object: the engine fonts made for it are kept without an
    // owner (another object of the same face and size takes them up); beyond a few such fonts
    // the oldest go, each told to the driver (DrvDestroyFont) first. All go with the host.
    void fontDeleted(const void* owner);

    // The driver's entry of a function index, null when it has none.
    PFN entry(ULONG index) const { return fn(index); }
    template <class F> F entryAs(ULONG index) const { return pfnAs<F>(fn(index)); }
    SURFOBJ* surface() const;
    // The drawing calls (HOOK_ bits) that go to the driver: those its surface hooks and whose
    // entries it has. A banding surface has none: its bands are filled from the page the
    // graphics layer drew, so every call is drawn there.
    FLONG drawingHooks() const;
    // The device's halftone: the driver's own threshold matrix (GDIINFO's user pattern), else
    // the engine's ordered pattern of the size GDIINFO names.
    std::shared_ptr<const gdi::Halftone> halftone() const { return m_halftone; }
    // True when a solid colour on the driver's 1-bit surface is to be halftoned: the driver
    // asks to be asked (a dither capability) and DrvDitherColor answers DCR_HALFTONE; a text
    // colour only when the capabilities also take halftoned text brushes.
    bool halftones(COLORREF color, bool text) const;
    // A colour as the surface holds it (palette index or RGB value), and back.
    ULONG deviceColor(COLORREF color) const;
    COLORREF colorOf(ULONG device) const;
    // Hands a path to the driver's DrvStrokePath, DrvFillPath or DrvStrokeAndFillPath (a
    // stroke with pen, a fill with fill, or both). False when the driver has no such entry or
    // declined; the caller then draws the call itself.
    bool drawPath(PATHOBJ* path, const std::vector<RECTL>& clip, const PenSpec* pen,
                  const BrushSpec* fill, POINTL brushOrigin, MIX mix, FLONG fillMode);
    // A one-pixel solid line to the driver's DrvLineTo.
    bool lineTo(POINTL from, POINTL to, const std::vector<RECTL>& clip, COLORREF color, MIX mix);
    // A string to the driver's DrvTextOut.
    bool textOut(const TextSpec& text, MIX mix);
    // A block transfer to the driver's DrvBitBlt: `source` holds the colours of a source of the
    // destination's size (none for a code without a source); `rop4` carries the code twice.
    bool bitBlt(const RECTL& dst, const std::vector<COLORREF>* source,
                const std::vector<RECTL>& clip, const BrushSpec& brush, POINTL brushOrigin,
                ROP4 rop4);
    // A copy of a source of its own size (width x height colours) stretched to the destination
    // rectangle, to the driver's DrvStretchBlt.
    bool stretchBlt(const RECTL& dst, LONG width, LONG height, const std::vector<COLORREF>& source,
                    const std::vector<RECTL>& clip);
    // A source of its own size (width x height colours) stretched to the destination, leaving
    // the destination where the source has the colour `transparent`, to DrvTransparentBlt.
    bool transparentBlt(const RECTL& dst, LONG width, LONG height,
                        const std::vector<COLORREF>& source, COLORREF transparent,
                        const std::vector<RECTL>& clip);
    // Shaded rectangles or triangles (device coordinates) to DrvGradientFill.
    bool gradientFill(const std::vector<TRIVERTEX>& vertices, const void* mesh, ULONG meshCount,
                      ULONG mode, const RECTL& bounds, const std::vector<RECTL>& clip);
    // Pixels of a surface with bits, as colours: the graphics layer keeps its page and the
    // surface the same around a call the driver draws.
    void readRow(LONG y, LONG x, LONG count, COLORREF* out) const;
    void writeRow(LONG y, LONG x, LONG count, const COLORREF* in);

private:
    DriverHost() = default;
    PFN fn(ULONG index) const;
    // DrvEnablePDEV and DrvCompletePDEV for the devmode (the printer's own when null), with
    // the engine's information; null when the driver refuses.
    DHPDEV enablePdev(const DEVMODEA* devmode, GDIINFO& gdiInfo, DEVINFO& devInfo);
    HSURF enableSurface(DHPDEV pdev);
    void disable(DHPDEV pdev, HSURF surface);

    std::string m_printerName;
    std::u16string m_docName;

    HANDLE m_printer{nullptr};
    HMODULE m_module{nullptr};
    DRVENABLEDATA m_table{};
    bool m_enabled{false}; // counted among the driver's users (disabled after the last)
    DHPDEV m_pdev{nullptr};
    HSURF m_surface{nullptr};
    GDIINFO m_gdiInfo{};
    DEVINFO m_devInfo{};
    std::shared_ptr<const gdi::Halftone> m_halftone;
    void takeHalftone();
    DWORD m_jobId{0};
    bool m_docOpen{false};
    bool m_cancelled{false};
    ULONG m_lastJobCheck{0};
    std::function<bool()> m_keepGoing;
    struct CachedFont {
        const void* owner{nullptr}; // none once its object was deleted
        std::string file;
        int faceIndex{0};
        double emPixels{0};
        double angle{0};
        FLONG simulations{0};
        struct EngFont* font{nullptr};
    };
    std::vector<std::unique_ptr<CachedFont>> m_fonts; // engine fonts kept for the driver
    // The clip last handed over keeps its unique value while its rectangles stay the same, so a
    // driver keeps a clip outline it sent.
    LastClip m_lastClip;
    void destroyFont(CachedFont& font);
    void destroyFonts();
};

// Tells every driver host that the graphics layer deleted a font object.
void notifyFontDeleted(const void* owner);

// The engine's millisecond clock (EngGetTickCount) reads the system's tick count, or the
// source set here: a test drives the drivers' timed polls with a clock of its own.
using TickSource = ULONG (*)();
void setTickSource(TickSource source);

// The host of a device handle (what drivers pass back in SURFOBJ::hdev).
DriverHost* hostOf(HDEV hdev);

} // namespace orvia::ddi
