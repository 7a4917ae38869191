// Band post-processing: the debug settings, the helper modules (tonemap, flipper), and the fold
// of each band into the 1-bit page bitmap (copied, or turned to gray and halftoned).
#include "driver/rendercore/pdev.h"

#include "driver/codecs/tonemap/tonemap.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/profile.h"
#include "platform/base/system.h"
#include "platform/ddi/engine.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvia::rendercore {

namespace {

using PFN_Gray = BYTE(WINAPI*)(DWORD, const ICIMAGEINFO*, const ICIMAGEINFO*);
using PFN_Halftone = BYTE(WINAPI*)(WORD*, WORD*, const HALFTONEMATRIX*, const ICIMAGEINFO*,
                                   const ICIMAGEINFO*);

// The folder of this module: the helpers are found beside it.
std::string ownFolder() {
    // dladdr maps an address to the module that contains it, so the address of this very function
    // leads to the path of the driver, wherever it is installed.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname) {
        return {};
    }
    std::string path = info.dli_fname;
    std::size_t cut = path.find_last_of('/');
    // The slash is kept, so a helper's name can be appended directly. A path without a slash gives
    // an empty folder, and loadHelper then loads nothing rather than trying the bare name.
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

HMODULE loadHelper(const char* name) {
    std::string folder = ownFolder();
    return folder.empty() ? nullptr : LoadLibrary((folder + name).c_str());
}

struct Surface {
    HSURF h{nullptr};
    SURFOBJ* so{nullptr};
};

// Returns the surface behind h, replacing it when the size differs, as a shorter last band can
// require. The format is not compared, so a handle must stay with one format: graySurface with 8
// bits, bilevelSurface with 1. The new handle is stored through the reference, and the result is
// null if no bitmap could be made.
SURFOBJ* ensureSurface(HSURF& h, LONG width, LONG height, ULONG format) {
    SURFOBJ* so = EngLockSurface(h);
    if (so && so->sizlBitmap.cx == width && so->sizlBitmap.cy == height) {
        return so;
    }
    if (h) {
        EngDeleteSurface(h);
    }
    h = reinterpret_cast<HSURF>(EngCreateBitmap({width, height}, 0, format, BMF_TOPDOWN, nullptr));
    return EngLockSurface(h);
}

void countRows(PDEV& p, LONG rows, std::size_t bytes) {
    // Overhang rows are left out of the page's byte count: 100 rows of 620 bytes with 8 overhang
    // rows on each side add 84 * 620 = 52080. Without the test below, a band of nothing but
    // overhang would wrap around as an unsigned number.
    LONG counted = rows - p.textOverhangAbove - p.textOverhangBelow;
    if (counted > 0) {
        p.pageByteCount += DWORD(counted) * DWORD(bytes);
    }
}

void copyRows(PDEV& p, const SURFOBJ* band) {
    SURFOBJ* page = pageImage(p);
    if (!page || !band->pvScan0) {
        return;
    }
    // The last band may reach below the page: with a page of 7016 rows and a band of 256 rows at
    // 6912, only 104 are copied. Without this cut the copy would run past the page bitmap.
    LONG rows = std::min(band->sizlBitmap.cy, p.pageHeight - p.bandTop);
    // The shorter of the two row lengths keeps both the read and the write inside their rows. Only
    // the band's stride may be negative; the page bitmap has to be stored top-down.
    std::size_t bytes =
        std::min<std::size_t>(std::size_t(std::abs(band->lDelta)), std::size_t(page->lDelta));
    for (LONG r = 0; r < rows; ++r) {
        std::memcpy(
            static_cast<BYTE*>(page->pvScan0) + std::ptrdiff_t(p.bandTop + r) * page->lDelta,
            static_cast<const BYTE*>(band->pvScan0) + std::ptrdiff_t(r) * band->lDelta, bytes);
    }
    countRows(p, rows, bytes);
}

// Band dumps: BMP files of each stage, written as the page goes. They go to a folder of the
// user's own (made 0700 and checked here, which the layer's CreateDirectory does not promise),
// named after the "Driv" setting, never to a drive's root; each file is created anew.
enum DumpKind { kDumpSource, kDumpGray, kDumpBilevel };

std::string dumpFolder(const PDEV& p) {
    std::string drive;
    for (char c : p.dumpDrive) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            drive += c; // a letter names the folder; nothing in it reaches outside
        }
    }
    char temp[MAX_PATH] = {};
    if (GetTempPath(sizeof temp, temp) == 0) {
        return {};
    }
    std::string folder = std::string(temp) + "banddump-" + (drive.empty() ? "C" : drive);
    // A folder left by an earlier job is accepted here; the checks below decide whether it may be
    // used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // lstat does not follow a symbolic link, so a link under this name fails the directory test
    // even if it leads to a directory. The mask 077 rejects a folder with any permission for group
    // or others.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077)) {
        return {}; // not a private folder of this user: no dumps
    }
    return folder;
}

// A short write counts as a failure too. The file pointer becomes null, which makes later dumpBand
// and closeDump calls for this stage return at once, so the handle is closed only once.
bool writeAll(PDEV::BandDump& d, const void* data, DWORD size) {
    DWORD n = 0;
    if (!d.file || !WriteFile(d.file, data, size, &n, nullptr) || n != size) {
        if (d.file) {
            CloseHandle(d.file); // a failed write ends this dump for the page
        }
        d.file = nullptr;
        return false;
    }
    return true;
}

void openDump(PDEV& p, DumpKind kind, const std::string& folder, int bits, LONG width) {
    PDEV::BandDump& d = p.dumps[kind];
    // Clears the byte count and the width of the previous page, which closeDump would otherwise
    // write into the new header.
    d = PDEV::BandDump{};
    const char* prefix = kind == kDumpGray      ? "N24to8_"
                         : kind == kDumpBilevel ? "N8to1_"
                         : bits == 24           ? "Na24_"
                                                : "Na8_";
    std::string path = folder + "/" + prefix + std::to_string(p.cPagesInJob) + ".BMP";
    DeleteFile(path.c_str()); // the last job's file: a new one is created exclusively
    d.file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (d.file == INVALID_HANDLE_VALUE) {
        // The other dump functions test only for null, so the invalid handle value must not stay
        // in the field.
        d.file = nullptr;
        return;
    }
    // Four bytes for each colour: 256 * 4 for gray and 2 * 4 for bilevel, while 24-bit pixels need
    // no palette.
    d.paletteBytes = WORD(bits == 8 ? 1024 : bits == 1 ? 8 : 0);
    // The file header takes 14 bytes and the bitmap header 40. The file size at 2 and the image
    // size at 34 stay zero until closeDump knows them. The pixel data start at 54 plus the
    // palette, which is 62 for a bilevel dump and 1078 for a gray one.
    BYTE head[54] = {'B', 'M'};
    auto put32 = [&](int at, DWORD v) {
        for (int i = 0; i < 4; ++i) {
            head[at + i] = BYTE(v >> (8 * i));
        }
    };
    put32(10, 54u + d.paletteBytes);
    put32(14, 40);
    put32(18, DWORD(width));
    put32(22, DWORD(p.pageHeight));
    head[26] = 1;
    head[28] = BYTE(bits);
    std::vector<BYTE> palette(d.paletteBytes, 0);
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) {
            palette[std::size_t(i) * 4] = palette[std::size_t(i) * 4 + 1] =
                palette[std::size_t(i) * 4 + 2] = BYTE(i);
        }
    } else if (bits == 1) {
        palette[4] = palette[5] = palette[6] = 0xFF; // black, then white
    }
    if (writeAll(d, head, sizeof head) && !palette.empty()) {
        writeAll(d, palette.data(), DWORD(palette.size()));
    }
}

// The band's rows as they are in memory, the last band cut at the page's height.
void dumpBand(PDEV& p, DumpKind kind, const SURFOBJ* band) {
    PDEV::BandDump& d = p.dumps[kind];
    if (!d.file || !band || !band->pvScan0) {
        return;
    }
    // Remembered for closeDump, because the converted bands have surfaces of their own whose width
    // is certain only once a band has been folded.
    d.surfaceWidth = band->sizlBitmap.cx;
    LONG rows = std::min(band->sizlBitmap.cy, p.pageHeight - p.bandTop);
    // The whole stride is written, padding included, since BMP rows are padded in the file as
    // well.
    DWORD rowBytes = DWORD(std::abs(band->lDelta));
    for (LONG r = 0; r < rows; ++r) {
        if (!writeAll(d, static_cast<const BYTE*>(band->pvScan0) + std::ptrdiff_t(r) * band->lDelta,
                      rowBytes)) {
            return;
        }
        d.imageBytes += rowBytes;
    }
}

void closeDump(PDEV::BandDump& d, bool patchWidth) {
    if (!d.file) {
        return;
    }
    auto patch = [&](LONG at, DWORD v) {
        BYTE b[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
        SetFilePointer(d.file, at, nullptr, FILE_BEGIN);
        return writeAll(d, b, 4);
    };
    // writeAll closes the file itself when a patch fails, so the handle is closed here only after
    // all patches succeeded; closing it in both places would release it twice.
    if (patch(2, 54u + d.paletteBytes + d.imageBytes) && patch(34, d.imageBytes) &&
        (!patchWidth || patch(18, DWORD(d.surfaceWidth)))) {
        CloseHandle(d.file);
    }
    d.file = nullptr;
}

} // namespace

void readDebugSettings(PDEV& p) {
    std::string path = driverFilePath(p.hPrinter);
    std::size_t cut = path.find_last_of("\\/");
    // The settings file lies in the folder of the driver file. If that path has no folder, ini
    // stays empty and each setting takes its default.
    std::string ini =
        cut == std::string::npos ? std::string() : path.substr(0, cut + 1) + "DOVARIVU.INI";
    auto value = [&](const char* section, const char* key, int def) {
        return ini.empty() ? def : int(GetPrivateProfileInt(section, key, def, ini.c_str()));
    };
    p.wRasterBitsPerPixel = WORD(value("DEBUG", "Pixels", 24));
    p.dumpSource = SHORT(value("DEBUG", "OutputBandBitmap", 0));
    p.dumpGray = SHORT(value("DEBUG", "CNV24TO8", 0));
    p.dumpBilevel = SHORT(value("DEBUG", "CNV8TO1", 0));
    // Room for ten characters and the terminator; an empty setting falls back to C below.
    char drive[11] = {};
    if (!ini.empty()) {
        GetPrivateProfileString("DEBUG", "Driv", "C", drive, sizeof drive, ini.c_str());
    }
    p.dumpDrive = drive[0] ? drive : "C";
    int maxBand = value("DEBUG", "MaxBandSize", int(kDefaultMaxBandSize));
    // A band is never smaller than 8 rows of the widest page (a 0 would never end the page).
    p.maxBandSize = maxBand > 0 ? DWORD(maxBand) : kDefaultMaxBandSize;
    p.allTextBlack = SHORT(value("COLOR", "AllTextBlackMode", 3));
}

// May be called repeatedly: a loaded module is kept, and one that failed to load is tried again.
// The pixel depth must be read first, because 1-bit bands need no tonemap. Function pointers that
// could not be bound stay null, which foldBand reports as an error when a colour band arrives.
void bindBandHelpers(PDEV& p) {
    if (p.wRasterBitsPerPixel != 1 && !p.hTonemap) {
        p.hTonemap = loadHelper("tonemap.DLL");
        if (p.hTonemap) {
            p.pfnGray = reinterpret_cast<void*>(
                GetProcAddress(p.hTonemap, "icImageTypeConvertTo256Gray_speed"));
            p.pfnHalftone = reinterpret_cast<void*>(
                GetProcAddress(p.hTonemap, "icImageTypeConvertToBWDitherHalftone_speed"));
            p.pfnGammaInv = reinterpret_cast<void*>(GetProcAddress(p.hTonemap, "icGammaInv"));
        }
    }
    if (!p.hFlipper) {
        p.hFlipper = loadHelper("flipper.DLL");
        p.mirrorImageProc = p.hFlipper
                                ? reinterpret_cast<void*>(GetProcAddress(p.hFlipper, "MirrorImage"))
                                : nullptr;
    }
}

void releaseBandHelpers(PDEV& p) {
    if (p.hTonemap) {
        FreeLibrary(p.hTonemap);
    }
    if (p.hFlipper) {
        FreeLibrary(p.hFlipper);
    }
    // The function pointers lead into the modules just freed, so they are cleared along with the
    // handles; bindBandHelpers can then load everything again.
    p.hTonemap = p.hFlipper = nullptr;
    p.pfnGray = p.pfnHalftone = p.pfnGammaInv = p.mirrorImageProc = nullptr;
}

void beginBandPage(PDEV& p) {
    p.pageByteCount = 0;
    if (p.wRasterBitsPerPixel != 1) {
        // The halftone position starts over only here. Within a page it carries on from band to
        // band, so the pattern does not restart at each seam.
        p.htColumnPhase = p.htRowPhase = 0;
        if (p.dumpSource == 1 || p.dumpGray == 1 || p.dumpBilevel == 1) {
            std::string folder = dumpFolder(p);
            SURFOBJ* band = EngLockSurface(p.hsurf);
            LONG width = band ? band->sizlBitmap.cx : p.pageWidth;
            int bits = p.wRasterBitsPerPixel == 8 ? 8 : 24;
            if (!folder.empty() && p.dumpSource == 1) {
                openDump(p, kDumpSource, folder, bits, width);
            }
            // Only 24-bit bands pass through a gray stage; an 8-bit band is gray already, so it
            // appears as the source dump alone.
            if (!folder.empty() && p.dumpGray == 1 && bits == 24) {
                openDump(p, kDumpGray, folder, 8, width);
            }
            if (!folder.empty() && p.dumpBilevel == 1) {
                openDump(p, kDumpBilevel, folder, 1, width);
            }
        }
    }
    // Cleared when the first band reaches it: a page drawn in one band never does.
    p.bPageBitmapStale = true;
}

void endBandPage(PDEV& p) {
    if (p.graySurface) {
        EngDeleteSurface(p.graySurface);
    }
    if (p.bilevelSurface) {
        EngDeleteSurface(p.bilevelSurface);
    }
    // With null handles the next page's first colour band creates new surfaces, and the cleared
    // matrix makes foldBand compute it again from the settings then in force.
    p.graySurface = p.bilevelSurface = nullptr;
    p.bandMatrix.clear();
    closeDump(p.dumps[kDumpSource], false);
    closeDump(p.dumps[kDumpGray], true);
    closeDump(p.dumps[kDumpBilevel], true);
}

// The page is whitened on first use, a set bit being white. Code that writes into the page has to
// fetch it through this function, or old content of an earlier page would remain around the new
// rows.
SURFOBJ* pageImage(PDEV& p) {
    SURFOBJ* page = EngLockSurface(p.pageBitmap);
    if (page && p.bPageBitmapStale) {
        std::memset(page->pvBits, 0xFF, page->cjBits);
        p.bPageBitmapStale = false;
    }
    return page;
}

// True when a single 1-bit band covers the page and has exactly the page bitmap's layout, so its
// bits can stand for the page without a copy. The page is locked directly here, since pageImage
// would clear it for nothing.
bool bandIsPage(PDEV& p, const SURFOBJ* band, LONG nextTop) {
    const SURFOBJ* page = EngLockSurface(p.pageBitmap);
    return page && band && band->pvBits && band->iBitmapFormat == BMF_1BPP && p.bandTop == 0 &&
           nextTop >= p.pageHeight && band->sizlBitmap.cx == page->sizlBitmap.cx &&
           band->sizlBitmap.cy == page->sizlBitmap.cy && band->lDelta == page->lDelta &&
           band->cjBits == page->cjBits;
}

void keepBandAsPage(PDEV& p, const SURFOBJ* band) {
    // Only the byte count is updated, as copyRows would have done; no pixels move. The stride is
    // positive here if bandIsPage agreed beforehand.
    countRows(p, p.pageHeight, std::size_t(band->lDelta));
}

void foldBand(PDEV& p, SURFOBJ* band) {
    if (!band || !band->pvScan0) {
        return;
    }
    if (band->iBitmapFormat == BMF_1BPP) {
        copyRows(p, band);
        return;
    }
    dumpBand(p, kDumpSource, band);
    // Without the helpers (or a threshold matrix) a colour band cannot become bilevel; the band
    // is left out and the job says so at its end.
    auto gray = reinterpret_cast<PFN_Gray>(p.pfnGray);
    auto halftone = reinterpret_cast<PFN_Halftone>(p.pfnHalftone);
    // Computed at the first colour band and kept until endBandPage. If no matrix results, the next
    // band tries again.
    if (p.bandMatrix.empty() && halftone) {
        p.bandMatrix = bandThresholdMatrix(p); // the same for every band of the page
    }
    if (!gray || !halftone || p.bandMatrix.empty()) {
        setStickyError(p, ERROR_MOD_NOT_FOUND);
        return;
    }
    const LONG w = band->sizlBitmap.cx, h = band->sizlBitmap.cy;
    ICIMAGEINFO src{};
    ICIMAGEINFO grayInfo{};
    SURFOBJ* g = nullptr;
    if (band->iBitmapFormat == BMF_24BPP) {
        g = ensureSurface(p.graySurface, w, h, BMF_8BPP);
        if (!g) {
            return;
        }
        src = {kIcRgb24,
               0,
               0,
               0,
               0,
               0,
               DWORD(w),
               DWORD(h),
               static_cast<BYTE*>(band->pvScan0),
               band->lDelta,
               DWORD(h)};
        grayInfo = {
            kIcGray8,  0,       0, 0, 0, 0, DWORD(w), DWORD(h), static_cast<BYTE*>(g->pvScan0),
            g->lDelta, DWORD(h)};
        gray(0, &src, &grayInfo);
        dumpBand(p, kDumpGray, g);
    } else if (band->iBitmapFormat == BMF_8BPP) {
        // An 8-bit band is handed to the halftone step in place, so no gray surface is created for
        // it.
        grayInfo = {kIcGray8,
                    0,
                    0,
                    0,
                    0,
                    0,
                    DWORD(w),
                    DWORD(h),
                    static_cast<BYTE*>(band->pvScan0),
                    band->lDelta,
                    DWORD(h)};
    } else {
        return;
    }
    SURFOBJ* bilevel = ensureSurface(p.bilevelSurface, w, h, BMF_1BPP);
    if (!bilevel) {
        return;
    }
    // The surface still holds the previous band's bits, so it is set to white before each
    // conversion.
    std::memset(bilevel->pvBits, 0xFF, bilevel->cjBits);
    const auto* matrix = reinterpret_cast<const HALFTONEMATRIX*>(p.bandMatrix.data());
    ICIMAGEINFO dst{kIcOneBit,
                    0,
                    0,
                    0,
                    0,
                    0,
                    DWORD(w),
                    DWORD(h),
                    static_cast<BYTE*>(bilevel->pvScan0),
                    bilevel->lDelta,
                    DWORD(h)};
    // The two phases are passed by address and are not reset between bands, which lets the pattern
    // continue where the band above ended.
    halftone(&p.htColumnPhase, &p.htRowPhase, matrix, &grayInfo, &dst);
    dumpBand(p, kDumpBilevel, bilevel);
    copyRows(p, bilevel);
}

} // namespace orvia::rendercore
