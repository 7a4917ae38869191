// Band post-processing: the debug settings, the helper modules (tonemap, flipper), and the fold
// of each band into the 1-bit page bitmap (copied, or turned to gray and halftoned).
#include "driver/rendercore/pdev.h"

#include "driver/codecs/tonemap/tonemap.h"
#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/profile.h"
#include "platform/ddi/engine.h"

#include <dlfcn.h>

namespace orvia::rendercore {

namespace {

using PFN_Gray = BYTE(WINAPI*)(DWORD, const ICIMAGEINFO*, const ICIMAGEINFO*);
using PFN_Halftone = BYTE(WINAPI*)(WORD*, WORD*, const HALFTONEMATRIX*, const ICIMAGEINFO*,
                                   const ICIMAGEINFO*);
using PFN_GammaInv = int(WINAPI*)(const BYTE*, HALFTONEMATRIX*);

// The folder of this module: the helpers are found beside it.
std::string ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname) {
        return {};
    }
    std::string path = info.dli_fname;
    std::size_t cut = path.find_last_of('/');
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

void copyRows(PDEV& p, const SURFOBJ* band) {
    SURFOBJ* page = EngLockSurface(p.pageBitmap);
    if (!page || !band->pvScan0) {
        return;
    }
    LONG rows = std::min(band->sizlBitmap.cy, p.pageHeight - p.bandTop);
    std::size_t bytes =
        std::min<std::size_t>(std::size_t(std::abs(band->lDelta)), std::size_t(page->lDelta));
    for (LONG r = 0; r < rows; ++r) {
        std::memcpy(
            static_cast<BYTE*>(page->pvScan0) + std::ptrdiff_t(p.bandTop + r) * page->lDelta,
            static_cast<const BYTE*>(band->pvScan0) + std::ptrdiff_t(r) * band->lDelta, bytes);
    }
    LONG counted = rows - p.textOverhangAbove - p.textOverhangBelow;
    if (counted > 0) {
        p.pageByteCount += DWORD(counted) * DWORD(bytes);
    }
}

} // namespace

void readDebugSettings(PDEV& p) {
    std::string path = driverFilePath(p.hPrinter);
    std::size_t cut = path.find_last_of("\\/");
    std::string ini =
        cut == std::string::npos ? std::string() : path.substr(0, cut + 1) + "DOVARIVU.INI";
    auto value = [&](const char* section, const char* key, int def) {
        return ini.empty() ? def : int(GetPrivateProfileInt(section, key, def, ini.c_str()));
    };
    p.wRasterBitsPerPixel = WORD(value("DEBUG", "Pixels", 24));
    p.dumpSource = SHORT(value("DEBUG", "OutputBandBitmap", 0));
    p.dumpGray = SHORT(value("DEBUG", "CNV24TO8", 0));
    p.dumpBilevel = SHORT(value("DEBUG", "CNV8TO1", 0));
    int maxBand = value("DEBUG", "MaxBandSize", int(kDefaultMaxBandSize));
    // A band is never smaller than 8 rows of the widest page (a 0 would never end the page).
    p.maxBandSize = maxBand > 0 ? DWORD(maxBand) : kDefaultMaxBandSize;
    p.allTextBlack = SHORT(value("COLOR", "AllTextBlackMode", 3));
}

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
    p.hTonemap = p.hFlipper = nullptr;
    p.pfnGray = p.pfnHalftone = p.pfnGammaInv = p.mirrorImageProc = nullptr;
}

void beginBandPage(PDEV& p) {
    p.pageByteCount = 0;
    if (p.wRasterBitsPerPixel != 1) {
        p.htColumnPhase = p.htRowPhase = 0;
    }
    if (SURFOBJ* page = EngLockSurface(p.pageBitmap)) {
        std::memset(page->pvBits, 0xFF, page->cjBits);
    }
}

void endBandPage(PDEV& p) {
    if (p.graySurface) {
        EngDeleteSurface(p.graySurface);
    }
    if (p.bilevelSurface) {
        EngDeleteSurface(p.bilevelSurface);
    }
    p.graySurface = p.bilevelSurface = nullptr;
}

void foldBand(PDEV& p, SURFOBJ* band) {
    if (!band || !band->pvScan0) {
        return;
    }
    if (band->iBitmapFormat == BMF_1BPP) {
        copyRows(p, band);
        return;
    }
    // Without the helpers (or a threshold matrix) a colour band cannot become bilevel; the band
    // is left out and the job says so at its end.
    auto gray = reinterpret_cast<PFN_Gray>(p.pfnGray);
    auto halftone = reinterpret_cast<PFN_Halftone>(p.pfnHalftone);
    if (!gray || !halftone || p.halftoneMatrix.empty()) {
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
    } else if (band->iBitmapFormat == BMF_8BPP) {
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
    std::memset(bilevel->pvBits, 0xFF, bilevel->cjBits);
    // The matrix widened to 16-bit thresholds, with the tone curve applied.
    std::vector<WORD> m(2 + std::size_t(p.cxMatrix) * p.cyMatrix);
    m[0] = p.cxMatrix;
    m[1] = p.cyMatrix;
    for (std::size_t i = 0; i + 2 < m.size() && i < p.halftoneMatrix.size(); ++i) {
        m[i + 2] = p.halftoneMatrix[i];
    }
    auto* matrix = reinterpret_cast<HALFTONEMATRIX*>(m.data());
    if (auto gamma = reinterpret_cast<PFN_GammaInv>(p.pfnGammaInv);
        gamma && p.toneTable.size() == 256) {
        gamma(p.toneTable.data(), matrix);
    }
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
    halftone(&p.htColumnPhase, &p.htRowPhase, matrix, &grayInfo, &dst);
    copyRows(p, bilevel);
}

} // namespace orvia::rendercore
