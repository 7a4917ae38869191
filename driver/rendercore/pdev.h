// The per-device-context record of the rendering driver (PDEV) and the operations its parts
// share. One PDEV is used by one engine thread at a time; nothing here takes a lock.
#pragma once

#include "driver/include/drvdata.h"
#include "driver/include/drvdevmode.h"
#include "driver/rendercore/compact_format.h"
#include "driver/rendercore/emf_state.h"
#include "driver/rendercore/graphics_state.h"
#include "platform/ddi/winddi.h"
#include "platform/spool/devmode.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvia::rendercore {

inline constexpr DWORD kPdevSignature = 0x574B5444; // "WKTD"
inline constexpr std::size_t kPublicBytes = sizeof(DEVMODEW);
inline constexpr std::size_t kPrivateBytes = DRVPRIVATE_SIZE;
inline constexpr std::size_t kDevmodeBytes = kPublicBytes + kPrivateBytes;
static_assert(kDevmodeBytes == 1280);
inline constexpr DWORD kSpoolBufferSize = 4096;
inline constexpr DWORD kDefaultMaxBandSize = 0x1000000;

// flState bits.
inline constexpr DWORD STATE_DOC_STARTED = 0x1;
inline constexpr DWORD STATE_ABORTED = 0x2;
inline constexpr DWORD STATE_HEADER_WRITTEN = 0x4;
inline constexpr DWORD STATE_PAGE_OPEN = 0x8;
inline constexpr DWORD STATE_TOOK_OVER = 0x10;
inline constexpr DWORD STATE_CANCELLED = 0x20;
inline constexpr DWORD STATE_ERROR_REPORTED = 0x40;

// The paper record: geometry of one paper at one resolution.
struct PaperRecord {
    WORD paperId;
    LONG printableWidthMm10;
    LONG printableHeightMm10;
    LONG printableWidth;
    LONG printableHeight;
    LONG left;
    LONG top;
    LONG paperWidth;
    LONG paperHeight;
};

// An entry of the device font list.
struct DeviceFontEntry {
    char faceName[64];
    char deviceName[32];
    WORD symbolSet; // PCL symbol set number
};
static_assert(sizeof(DeviceFontEntry) == 98);

// An entry of the substitution file: the TrueType face and the device font that replaces it.
struct FONTMAPENTRY {
    char trueTypeName[64];
    char deviceName[64];
    BYTE reserved[64];
};
static_assert(sizeof(FONTMAPENTRY) == 192);
// The devmode the PDEV keeps: the wide public part and the private part behind it.
struct DriverDevmode {
    DEVMODEW pub;
    BYTE priv[kPrivateBytes];
    DRVPRIVATE& p() { return *reinterpret_cast<DRVPRIVATE*>(priv); }
    const DRVPRIVATE& p() const { return *reinterpret_cast<const DRVPRIVATE*>(priv); }
};
static_assert(sizeof(DriverDevmode) == kDevmodeBytes);
static_assert(alignof(DRVPRIVATE) <= 4 && sizeof(DEVMODEW) % 4 == 0);

struct PDEV {
    DWORD dwSignature;
    DriverDevmode devmode;
    HMODULE hModule;
    HANDLE hPrinter;
    std::u16string docName, userName, machineName;
    bool hasDocName, hasUserName;
    HDEV hdev;
    HSURF hsurf;
    HPALETTE hpalDefault;
    DriverDevmode savedDevmode;
    SURFOBJ* pvAbortHandle;
    DWORD flState;
    DWORD flQualityFeatures;
    RECTL rcPrintableUm;
    LONG cxPaperUm, cyPaperUm;
    DWORD bLandscape;
    PaperRecord paper;
    RECTL rclClipLimit;
    DWORD cPagesStarted;
    // page set-up block
    WORD wPagePaper, wPageSource, wPageMedia, wPageDuplex, wPendingBand, wPageOrientation,
        wBindingMargin;
    DWORD bReverseSides;
    DWORD dwSheetStartPage;
    WORD wCustomWidth, wCustomLength;
    RECTL rclBandArea;
    DWORD flJob;
    DWORD flFontCaps;
    DWORD aulMonoPalette[2];
    DWORD aulPalette16[16];
    DWORD aulPalette256[256];
    DWORD aulTextPalette[2];
    SHORT awGreyWeights[3];
    std::vector<BYTE> halftoneMatrix;
    WORD cxMatrix, cyMatrix, cMatrixBits;
    DWORD flMatrix;
    SHORT wQualityBitsPerPixel;
    std::vector<BYTE> toneTable;
    // band geometry
    LONG pageWidth, pageHeight, bandWidth, bandHeight, bandLeft, bandTop;
    LONG textOverhangAbove, textOverhangBelow;
    HSURF pageBitmap;
    bool bPageBitmapStale; // it still holds an earlier page
    DWORD bRaster;
    // output buffer
    DWORD cbBufferCapacity;
    BYTE* pbBufferPos;
    DWORD cbBufferUsed;
    BYTE abBuffer[kSpoolBufferSize];
    bool bWriteFailed; // the spooler refused bytes: not even the job end can follow
    DWORD dwJobId, dwSpoolJobId;
    DWORD bStartDocDone;
    DWORD dwNtVersion;
    DWORD bOutputToDiskFile;
    std::vector<BYTE> dataFile;
    HMODULE hUiModule, hHelperModule;
    void* pCancelContext; // what the UI module's cancel pre-check handed back for its post-check
    // The colour mode the prior-print check chose, re-applied by a reset during the job.
    DWORD bColorModeChanged, dwChangedIcmMethod;
    WORD wChangedColorMode, wChangedColorField;
    DWORD flOverlay;
    std::u16string outputFile;
    bool hasOutputFile;
    DWORD dwLastAbortPoll;
    DWORD dwLanguageVersion;
    WORD wRasterBitsPerPixel;
    // band post-processing
    DWORD maxBandSize;
    SHORT dumpSource, dumpGray, dumpBilevel;
    std::string dumpDrive; // "Driv": names the private dump folder
    struct BandDump {
        HANDLE file{nullptr};
        DWORD imageBytes{0};
        WORD paletteBytes{0};
        LONG surfaceWidth{0};
    } dumps[3]; // source, gray and bilevel bands of the page
    SHORT allTextBlack;
    HMODULE hTonemap, hFlipper;
    void* pfnGray;
    void* pfnHalftone;
    void* pfnGammaInv;
    void* mirrorImageProc;
    WORD htColumnPhase, htRowPhase;
    std::vector<WORD> bandMatrix; // the page's threshold matrix, made at its first colour band
    DWORD pageByteCount;
    HSURF graySurface, bilevelSurface;
    DWORD cPagesInJob;
    DWORD bCommandModeSet, dwCommandMode;
    DWORD flRasterHooks;
    DWORD dwStickyError;
    // device surface
    GraphicsStateCache gs;
    PatternCycle patterns;
    DWORD brushCounter;
    bool bColorAdjustBusy; // a halftoning stretch on a 1-bit band is going on
    CharAttributeCache chars;
    WORD wNextFontId;
    DWORD cFontSlots;
    std::vector<DownloadFont*> fontSlots;                   // null: a free slot
    std::vector<std::unique_ptr<DownloadFont>> fontRecords; // every record of the job's fonts
    EmfRecording emf;                                       // the job recorded as metafile pages
    // the device's own fonts and the user's substitution table (device_fonts.h)
    std::vector<DeviceFontEntry> deviceFonts;
    std::vector<FONTMAPENTRY> fontMap;
    DWORD dwSignature2;
};

PDEV* validPdev(DHPDEV dhpdev); // null and ERROR_INVALID_PARAMETER when not a PDEV
// The glyph sets made at DrvEnableDriver (code pages 1252 and 1251); null before.
const FD_GLYPHSET* glyphSet1252();
const FD_GLYPHSET* glyphSet1251();
PDEV* pdevOf(SURFOBJ* so);

// Private field access by the offsets the devmode's private part documents.
inline DRVPRIVATE& priv(PDEV& p) {
    return p.devmode.p();
}

// Printer information (two calls through the UI module, else devmodefix); empty when the
// model has no answer.
std::vector<BYTE> queryInfo(PDEV& p, int item, int subIndex, int infoType, DWORD* count = nullptr);
inline DWORD u32At(const std::vector<BYTE>& r, std::size_t off) {
    DWORD v = 0;
    if (off + 4 <= r.size())
        std::memcpy(&v, r.data() + off, 4);
    return v;
}
inline WORD u16At(const std::vector<BYTE>& r, std::size_t off) {
    WORD v = 0;
    if (off + 2 <= r.size())
        std::memcpy(&v, r.data() + off, 2);
    return v;
}
inline BYTE u8At(const std::vector<BYTE>& r, std::size_t off) {
    return off < r.size() ? r[off] : 0;
}
std::string textAt(const std::vector<BYTE>& r, std::size_t off, std::size_t width);

// Environment (printer information and driver environment).
bool bindDriverModules(PDEV& p);
void releaseDriverModules(PDEV& p);
std::string driverDirectory(HANDLE printer); // with a trailing '/'
std::string driverFilePath(HANDLE printer);  // the driver's main file
HMODULE loadDriverModule(PDEV& p, int index);
bool getPaperGeometry(PDEV& p, int paper, int orientation, int dpi, PaperRecord& rec,
                      int* deviceCode);
inline LONG umToPixels(LONG um, LONG dpi) {
    return dpi > 0 ? LONG(double(um) * dpi / 25400.0 + 0.05) : 0;
}
inline LONG pixelsToUm(LONG px, LONG dpi) {
    return dpi > 0 ? LONG(double(px) * 25400.0 / dpi + 0.05) : 0;
}
// A paper source's 36-byte record (item 24, else item 26's first two values and 32 bytes from 8).
bool sourceRecordFrom(const std::vector<BYTE>& item24, const std::vector<BYTE>& item26,
                      BYTE record[36]);
bool getSourceRecord(PDEV& p, int source, BYTE record[36]);
// The papers a source takes for a paper, from the model's records.
struct SourcePaperRecords {
    std::vector<BYTE> paper;  // item 20 (paper, type 4)
    std::vector<BYTE> custom; // item 21 (0, type 1)
    std::vector<BYTE> source; // item 22 (source, type 3)
    DWORD trayCount{3};       // elements of item 24 (0, type 1)
    DWORD reserved{0};        // the private field at offset 768
    std::vector<BYTE> trays;  // item 26 (0, type 3): 200-byte elements
};
std::vector<WORD> sourcePapersFrom(const SourcePaperRecords& records, int paper);
std::vector<WORD> getSourcePapers(PDEV& p, int paper, int source);
// The UI module's lists (uiEnumMyPrinterInfo, two calls); empty when it has none.
std::vector<BYTE> enumPrinterInfo(PDEV& p, int infoType, DWORD* count = nullptr);
// The user's application-data folders, each ending in '/'.
std::string appDataFolder();
std::string userAppDataFolder();
// A text cut to n bytes by whole characters, keeping its start (head) or its end (tail).
std::string cutTextHead(const std::string& src, std::size_t n);
std::string cutTextTail(const std::string& src, std::size_t n);
// At most count - 1 characters up to the terminator; the rest of the count zero-filled.
void copyWideBounded(char16_t* dst, const char16_t* src, std::size_t count);
void replaceControlChars(std::string& text, DWORD flags);
std::string prepareJobText(DWORD flags, std::size_t n, const std::u16string* text, bool* ok);
void setStickyError(PDEV& p, DWORD code);
int printQualityIndex(const PDEV& p);

// Output channel.
void initSpoolBuffer(PDEV& p);
void setAbortHandle(PDEV& p, SURFOBJ* so);
bool pollAbort(PDEV& p);
bool writeSpoolData(PDEV& p, const void* data, std::size_t length);
bool flushSpoolBuffer(PDEV& p);
bool writeString(PDEV& p, const std::string& text);
bool writeBytes(PDEV& p, std::initializer_list<int> bytes);

// Job header and command language.
bool writeJobStart(PDEV& p);
void writeJobEnd(PDEV& p);
bool writeJobSetup(PDEV& p);
bool writePageSetup(PDEV& p, bool firstPage);
bool writePageEnd(PDEV& p);
void writeFrame(PDEV& p, char opcode, const std::vector<BYTE>& params);
bool isColorOutput(const PDEV& p);
// The driver makes the copies only where the player repeats the document (its reprint of a
// recorded job); on the direct path nobody would repeat it, so the device makes them.
inline bool driverMakesCopies(const PDEV& p) {
    return (p.flJob & 4) && p.devmode.pub.dmCopies > 1 && p.devmode.p().wCopyMode == 1;
}
int rasterBitsPerPixel(PDEV& p);

// Bands.
bool compressBandJbig(PDEV& p, SURFOBJ* so);
bool rotateBitmap(const SURFOBJ* src, SURFOBJ* dst);
bool sendMonoImage(PDEV& p, SURFOBJ* so);
void foldBand(PDEV& p, SURFOBJ* band);
// The last band of a page that is all of it, 1 bit and laid out as the page bitmap: it goes out
// as the page image itself, and the page bitmap (the same bits again) is never written.
bool bandIsPage(PDEV& p, const SURFOBJ* band, LONG nextTop);
// Counts such a band's rows as folding it would.
void keepBandAsPage(PDEV& p, const SURFOBJ* band);
// The page bitmap, cleared first when no band of this page has reached it yet.
SURFOBJ* pageImage(PDEV& p);
void beginBandPage(PDEV& p);
void endBandPage(PDEV& p);
void readDebugSettings(PDEV& p);
// A tone curve record of the model (item 69: 256 bytes from byte 8) that can be applied.
bool usableCurve(const std::vector<BYTE>& record);
// The threshold matrix of the page's bands as tonemap takes it (width, height, thresholds),
// with the tone curves the settings select applied; empty when the model names no matrix.
std::vector<WORD> bandThresholdMatrix(PDEV& p);
void bindBandHelpers(PDEV& p);
void releaseBandHelpers(PDEV& p);

} // namespace orvia::rendercore
