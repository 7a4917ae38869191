// Page collections: runs of consecutive pages whose layout settings agree, each laid out from
// the devmode of its first page (normal, n-up, booklet, poster, fit, zoom), with its copies,
// cover sheets, reverse order and duplex pairing, and printed side by side into the printer DC.
#pragma once

#include "driver/emfplay/devmode_bytes.h"
#include "driver/emfplay/overlay_file.h"
#include "platform/emf/emf.h"

#include <array>
#include <memory>
#include <vector>

namespace orvia::emfplay {

class JobReader;

// A paper's printable area at a resolution (filled by JobReader::paperGeometry).
struct PaperGeometry {
    int printWidthMm10{0}; // 0.1 mm
    int printHeightMm10{0};
    int w{0}; // printable width and height, dots
    int h{0};
    int left{0}; // margins, dots
    int top{0};
    int paperWidth{0}; // dots
    int paperHeight{0};
};

struct Placement {
    RECT target{};
    RECT cell{};
};

class PageCollection {
public:
    PageCollection(JobReader& reader, UINT firstPage);

    bool setup(const DevmodeBytes& dm);
    bool layout();
    int pagesPerSide() const;
    UINT pageAt(UINT position) const;
    bool selectPage(UINT page);
    // The devmode of the new job for the current side; null when no page is selected.
    Devmode buildDevmode() const;
    bool resetDevice(HDC& hdc);
    // Takes the device context's resolution for the geometry when the driver renders at
    // another one than the model's list gave.
    void followDevice(HDC hdc);
    bool beginSide(HDC hdc);
    bool endSide(HDC hdc);
    bool print(HDC& hdc);
    bool printOnce(HDC& hdc);
    bool isMakeOverlay() const { return (flOverlay & 1) != 0; }
    Placement place(int slot);
    bool needsDuplexPad(const DevmodeBytes* dm) const;
    int coverSides(bool front) const;
    void setCoverFlags(bool front);
    bool printCoverSides(HDC& hdc, bool front);
    bool drawPage(HDC hdc, UINT page, int slot);
    bool setRotation(HDC hdc, const RECT& target, RECT& pageRect);
    void drawFrame(HDC hdc, const RECT& cell) const;
    int playPage(HDC hdc, HENHMETAFILE emf, const RECT& rect);

    // Overlays and watermarks (overlay.cpp, watermark.cpp).
    int drawOverlay(HDC hdc, UINT pass, const RECT& rect);
    int drawWatermark(HDC hdc, const RECT& rect, UINT pass);
    int makeOverlay();

    // The grid of n-up and booklet sides: columns and rows.
    void grid(int& columns, int& rows) const;
    bool turnsPage() const;

    JobReader& reader;
    UINT nFirstPage; // 0-based
    UINT nPages{0};
    UINT nPositions{0};
    UINT nSheet{0};
    std::vector<UINT> order; // absolute page numbers, 1-based, then 0
    const DevmodeBytes* devmode{nullptr};
    UINT nPage{0};
    OverlayHeader overlayHeader{};
    Devmode dcDevmode;
    Devmode firstDcDevmode;
    WORD wPaperSize{0}, wSource{0};
    DWORD dwMediaType{0};
    WORD bPlayerCopies{0};
    WORD nCopies{1};
    WORD wDuplex{0};
    WORD wResolution{600};
    WORD wOrientation{1};
    WORD wScale{100}, wScale2{100};
    HRGN hrgnClip{}, hrgnTarget{};
    DWORD dwLayout{0};
    WORD wNup{0}, wNupOrder{0};
    int dwNupFrame{0};
    WORD wBookletType{0}, wSignature{0}, wGutter{0};
    WORD wPosterCols{0}, wPosterRows{0}, wPosterOverlap{0};
    WORD wFit{0};
    WORD wOutPaperSize{0}, wOutPaperWidth{0}, wOutPaperLength{0};
    WORD wZoom{100}, wZoomAnchor{0};
    DWORD flOverlay{0};
    WORD wOverlayPages{0}, wOverlayInFront{0};
    std::string szMakeOverlay, szPrintOverlay;
    DWORD flWatermark{0};
    std::array<BYTE, 216> watermark{};
    WORD wReverse{0};
    UINT nSheets{0};
    bool bFrontCover{false}, bBackCover{false}, bFrontBlank{false}, bBackBlank{false};
    bool bDuplexPad{false};
    bool bRotated{false};
    bool bFullArea{false};
    RECT rcFullArea{};
    bool currentForm{true}; // the first page's devmode is of the 1,060-byte form

private:
    Placement placePoster(int slot);
    Placement placeZoom(int slot);
    Placement placeBooklet(int slot);
    Placement placeNup(int slot);
    PaperGeometry geometry(int paper, int width, int length, int orientation) const;
};

class PageCollections {
public:
    void clear();
    bool add(JobReader& reader, UINT firstPage);
    void countPage();
    bool layoutAll();
    bool print(HDC& hdc);
    bool allMakeOverlay() const;

    std::vector<std::unique_ptr<PageCollection>> items;
    UINT nTotalSheets{0};
};

// True when page d must start a new collection after page p.
bool needsNewCollection(const DevmodeBytes* d, const DevmodeBytes* p);
// True when either is missing or their bytes differ.
bool devmodeDiffers(const DevmodeBytes* a, const DevmodeBytes* b);

} // namespace orvia::emfplay
