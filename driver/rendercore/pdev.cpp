// The driver's entry, its function table and the life of a PDEV: the devmode and the model's
// data read into it, what the engine learns of the device (GDIINFO, DEVINFO) and the surface.
#include "driver/rendercore/pdev.h"

#include "driver/rendercore/blt_ops.h"
#include "driver/rendercore/device_fonts.h"
#include "driver/rendercore/first_page_checks.h"
#include "driver/rendercore/rendercore.h"
#include "driver/rendercore/vector_text.h"

#include "platform/base/errors.h"
#include "platform/base/module_face.h"
#include "platform/base/text.h"
#include "platform/ddi/engine.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/base/module.h"

namespace orvia::rendercore {

namespace {

// Builds and tears down the PDEV, the driver's state for one device context, and hands the engine
// its function table. DrvEnableDriver makes the shared glyph sets and returns the table.
// DrvEnablePDEV then binds the helper modules, lets loadDevmode turn the caller's devmode and the
// model's data into settings, and reports the device from them. DrvEnableSurface uses the same
// settings to create either a device surface or a banded bitmap, as bRaster decides. DrvResetPDEV
// moves a running job into a new PDEV, after which the old one can be disabled. Entry points that
// receive a handle check it with validPdev before using it.
HINSTANCE g_instance = nullptr; // written only when the module is attached

// The engine's glyph sets of code page 1252 (characters 0 to 254) and code page 1251 (from
// 1024 on), made when the driver is enabled; text output tests strings against them.
FD_GLYPHSET* g_glyphSet1252 = nullptr;
FD_GLYPHSET* g_glyphSet1251 = nullptr;

// Clearing both pointers means that a later release, as when the module is detached after
// DrvDisableDriver, does not free the same sets twice.
void releaseGlyphSets() {
    EngFreeMem(g_glyphSet1252);
    EngFreeMem(g_glyphSet1251);
    g_glyphSet1252 = g_glyphSet1251 = nullptr;
}

BOOL entry(HINSTANCE instance, DWORD reason, LPVOID) {
    // DrvEnablePDEV refuses to make a PDEV while g_instance is null, so the attach call must have
    // come first.
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
    } else if (reason == DLL_PROCESS_DETACH) {
        releaseGlyphSets(); // unloaded without DrvDisableDriver
    }
    return TRUE;
}

// A 16 by 16 halftone matrix, used by forceMatrix when neither the selected halftone nor matrix 0
// of the model can be loaded.
const BYTE kBuiltInMatrix[256] = {
    0,   0,   169, 245, 235, 188, 37,  0,   0,   0,   170, 246, 237, 189, 38,  0,   0,   97,  131,
    197, 159, 122, 91,  63,  0,   100, 132, 199, 161, 123, 87,  59,  210, 106, 69,  46,  18,  82,
    138, 176, 214, 110, 72,  48,  20,  78,  135, 172, 220, 144, 22,  3,   0,   53,  205, 249, 224,
    148, 25,  7,   0,   50,  201, 249, 229, 182, 31,  2,   0,   0,   167, 243, 233, 186, 35,  0,
    0,   0,   163, 239, 154, 116, 96,  67,  0,   105, 129, 195, 157, 119, 92,  64,  0,   102, 125,
    191, 13,  86,  143, 181, 219, 115, 77,  44,  16,  83,  139, 177, 215, 111, 73,  41,  0,   58,
    209, 249, 228, 152, 30,  11,  0,   55,  206, 249, 225, 149, 27,  8,   0,   0,   171, 247, 238,
    190, 39,  0,   0,   0,   168, 244, 234, 187, 36,  0,   0,   99,  133, 200, 162, 124, 89,  60,
    0,   98,  130, 196, 158, 120, 90,  62,  213, 109, 71,  49,  21,  79,  136, 174, 212, 107, 70,
    45,  17,  80,  137, 175, 222, 146, 24,  6,   0,   51,  202, 249, 221, 145, 23,  4,   0,   52,
    203, 249, 232, 184, 34,  0,   0,   0,   164, 240, 231, 183, 32,  1,   0,   0,   165, 241, 156,
    118, 93,  65,  0,   103, 126, 193, 155, 117, 95,  66,  0,   104, 128, 194, 15,  84,  141, 178,
    216, 112, 75,  42,  14,  85,  142, 180, 218, 113, 76,  43,  0,   56,  207, 249, 226, 150, 28,
    9,   0,   57,  208, 249, 227, 151, 29,  10};

// One output level for each of the 256 input levels, used by forceMatrix when the model has no
// usable tone curve.
const BYTE kBuiltInTone[256] = {
    0,   4,   8,   12,  16,  18,  20,  22,  24,  25,  26,  27,  28,  29,  31,  31,  32,  32,  33,
    33,  34,  34,  35,  35,  36,  36,  37,  37,  38,  38,  39,  39,  40,  41,  42,  43,  44,  45,
    46,  46,  47,  48,  49,  50,  51,  52,  52,  53,  54,  55,  56,  58,  59,  60,  61,  63,  64,
    65,  66,  68,  69,  70,  71,  73,  74,  75,  77,  78,  79,  81,  82,  83,  85,  86,  87,  89,
    90,  92,  93,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
    111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129,
    130, 130, 131, 132, 133, 134, 135, 135, 136, 137, 138, 139, 140, 140, 141, 142, 143, 144, 146,
    147, 148, 149, 151, 152, 153, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 167,
    168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 183, 184, 184, 186, 187,
    188, 189, 190, 191, 192, 193, 194, 194, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206,
    207, 208, 208, 209, 209, 210, 210, 211, 211, 212, 212, 213, 213, 214, 214, 215, 215, 216, 217,
    217, 218, 219, 220, 220, 221, 222, 223, 223, 224, 225, 225, 226, 227, 227, 228, 229, 230, 230,
    231, 232, 233, 233, 234, 235, 236, 236, 237, 238, 239, 240, 241, 242, 242, 243, 244, 245, 246,
    247, 248, 249, 250, 251, 252, 253, 254, 255};

// The engine keeps the pointer it gets from DrvEnableDriver, so the array and its header are
// static. The count comes from the array itself and follows when an entry is added.
DRVENABLEDATA& table() {
    static DRVFN functions[] = {
        {INDEX_DrvEnablePDEV, asPfn(&DrvEnablePDEV)},
        {INDEX_DrvResetPDEV, asPfn(&DrvResetPDEV)},
        {INDEX_DrvCompletePDEV, asPfn(&DrvCompletePDEV)},
        {INDEX_DrvDisablePDEV, asPfn(&DrvDisablePDEV)},
        {INDEX_DrvEnableSurface, asPfn(&DrvEnableSurface)},
        {INDEX_DrvDisableSurface, asPfn(&DrvDisableSurface)},
        {INDEX_DrvSendPage, asPfn(&DrvSendPage)},
        {INDEX_DrvStartPage, asPfn(&DrvStartPage)},
        {INDEX_DrvStartDoc, asPfn(&DrvStartDoc)},
        {INDEX_DrvEscape, asPfn(&DrvEscape)},
        {INDEX_DrvEndDoc, asPfn(&DrvEndDoc)},
        {INDEX_DrvStartBanding, asPfn(&DrvStartBanding)},
        {INDEX_DrvNextBand, asPfn(&DrvNextBand)},
        {INDEX_DrvDitherColor, asPfn(&DrvDitherColor)},
        {INDEX_DrvStrokePath, asPfn(&vecStrokePath)},
        {INDEX_DrvFillPath, asPfn(&vecFillPath)},
        {INDEX_DrvStrokeAndFillPath, asPfn(&vecStrokeAndFillPath)},
        {INDEX_DrvLineTo, asPfn(&vecLineTo)},
        {INDEX_DrvRealizeBrush, asPfn(&vecRealizeBrush)},
        {INDEX_DrvBitBlt, asPfn(&vecBitBlt)},
        {INDEX_DrvCopyBits, asPfn(&vecCopyBits)},
        {INDEX_DrvStretchBlt, asPfn(&vecStretchBlt)},
        {INDEX_DrvStretchBltROP, asPfn(&vecStretchBltROP)},
        {INDEX_DrvTransparentBlt, asPfn(&vecTransparentBlt)},
        {INDEX_DrvGradientFill, asPfn(&vecGradientFill)},
        {INDEX_DrvTextOut, asPfn(&vecTextOut)},
        {INDEX_DrvDestroyFont, asPfn(&vecDestroyFont)},
        {INDEX_DrvGetGlyphMode, asPfn(&vecGetGlyphMode)},
    };
    static DRVENABLEDATA data{DDI_DRIVER_VERSION_NT5, ULONG(std::size(functions)), functions};
    return data;
}

// Values out of range get a default instead of making the call fail. The limit on dmScale also
// matters to the page geometry, which divides by it.
void normalise(DEVMODEW& d) {
    if (d.dmOrientation != 1 && d.dmOrientation != 2)
        d.dmOrientation = 1;
    if (d.dmScale < 25 || d.dmScale > 400)
        d.dmScale = 100;
    if (d.dmCopies < 1)
        d.dmCopies = 1;
    if (d.dmColor != 1 && d.dmColor != 2)
        d.dmColor = 2;
    if (d.dmDuplex < 1 || d.dmDuplex > 3)
        d.dmDuplex = 1;
    if (d.dmCollate != 0 && d.dmCollate != 1)
        d.dmCollate = 1;
}

// The fields the narrow and the wide devmode share: all but the device and form names.
template <class To, class From> void copySharedFields(To& to, const From& from) {
    // Two block copies step over the form name, whose characters differ in width between the
    // structures, and start after the device name for the same reason. The first block includes
    // dmSize and dmDriverExtra, so each caller must set those two again for its own structure.
    std::memcpy(&to.dmSpecVersion, &from.dmSpecVersion,
                offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion));
    std::memcpy(&to.dmLogPixels, &from.dmLogPixels,
                sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels));
}

// The caller's devmode comes from any application: devmodefix revises it against the model
// (fields out of range, settings the model lacks, capability words) before the driver uses it.
void revise(PDEV& p) {
    // Without the helper module or the model's data file the devmode goes on unrevised, and
    // normalise is left to correct the basic fields.
    if (!p.hHelperModule || p.dataFile.empty()) {
        return;
    }
    auto md = base::procAs<PFN_mdReviseDevmode>(p.hHelperModule, "mdReviseDevmode");
    if (!md) {
        return;
    }
    struct Narrow {
        DEVMODEA pub;
        BYTE priv[kPrivateBytes];
    };
    auto in = std::make_unique<Narrow>();
    auto out = std::make_unique<Narrow>();
    std::memset(in.get(), 0, sizeof *in);
    copySharedFields(in->pub, p.devmode.pub);
    // The names are converted on their own because the narrow structure holds bytes and the wide
    // one 16-bit characters. copyTruncatedUtf8 fits them to the narrow fields.
    std::string name = base::utf16ToUtf8(p.devmode.pub.dmDeviceName);
    base::copyTruncatedUtf8(reinterpret_cast<char*>(in->pub.dmDeviceName), CCHDEVICENAME, name);
    const char16_t* formName = p.devmode.pub.dmFormName;
    std::string form = base::utf16ToUtf8(std::u16string(
        formName, std::min<std::size_t>(std::char_traits<char16_t>::length(formName), 31)));
    base::copyTruncatedUtf8(reinterpret_cast<char*>(in->pub.dmFormName), CCHFORMNAME, form);
    // The shared copy above has just brought in the wide structure's sizes, so they are replaced
    // with those of the narrow one.
    in->pub.dmSize = sizeof(DEVMODEA);
    in->pub.dmDriverExtra = WORD(kPrivateBytes);
    std::memcpy(in->priv, p.devmode.priv, kPrivateBytes);
    // The model's defaults first, so a private part that is not the driver's (or none) gives
    // way to them; then the caller's settings that the model allows.
    std::memset(out.get(), 0, sizeof *out);
    std::memcpy(out->pub.dmDeviceName, in->pub.dmDeviceName, sizeof out->pub.dmDeviceName);
    out->pub.dmSpecVersion = in->pub.dmSpecVersion;
    out->pub.dmSize = sizeof(DEVMODEA);
    out->pub.dmDriverExtra = WORD(kPrivateBytes);
    // Both calls work on copies. If either returns nonzero, the PDEV's devmode stays exactly as it
    // was, with no half-merged settings.
    if (md(p.dataFile.data(), nullptr, &out->pub, int(MDREVISE_FILL)) != 0 ||
        md(p.dataFile.data(), &in->pub, &out->pub, int(MDREVISE_MERGE)) != 0) {
        return;
    }
    // Only the shared fields and the private part come back; the device and form names keep their
    // original 16-bit text.
    copySharedFields(p.devmode.pub, out->pub);
    std::memcpy(p.devmode.priv, out->priv, kPrivateBytes);
}

// Replaces the halftone matrix only if the whole record is usable; otherwise the previous one
// stays. The record has the width at byte 4, the height at byte 6 and one byte per cell from byte
// 8, so a 16 by 16 matrix needs 264 bytes.
void loadMatrix(PDEV& p, int id) {
    auto r = queryInfo(p, 43, id, 2);
    WORD w = u16At(r, 4), h = u16At(r, 6);
    std::size_t n = std::size_t(w) * h;
    if (n == 0 || r.size() < 8 + n) {
        return;
    }
    std::vector<BYTE> m(r.begin() + 8, r.begin() + 8 + std::ptrdiff_t(n));
    BYTE v = *std::max_element(m.begin(), m.end());
    // A matrix of zeros is refused. It would also give the search below no set bit to stop at.
    if (v == 0) {
        return;
    }
    int b = 7;
    while (!(v & (1 << b))) {
        --b;
    }
    p.halftoneMatrix = std::move(m);
    p.cxMatrix = w;
    p.cyMatrix = h;
    // b is the highest bit set in the largest cell. A largest cell of 64 gives 6 bits and sets
    // flag 0x1, 249 gives 8 bits without adding the flag, and 255 gives 8 bits with it.
    if (v == (1 << b)) {
        p.cMatrixBits = WORD(b);
        p.flMatrix |= 1;
    } else {
        p.cMatrixBits = WORD(b + 1);
        if (v == 255)
            p.flMatrix |= 1;
    }
}

// How the selected halftone treats colour (`flMatrix` 0x2 and 0x4 both: the device takes no
// colour), from its own flags, or from the quality's when it has none.
void adjustHalftoneModes(PDEV& p, DWORD flags, DWORD qualityFlags) {
    // Sets one group of bits and clears another in a single step, so 0x2 and 0x4 do not both
    // remain where only one is meant.
    auto only = [&](DWORD set, DWORD clear) { p.flMatrix = (p.flMatrix & ~clear) | set; };
    if (flags != 0) {
        // Starting from 0x6, flags of 0x31 give 0xC from bits 0x1 and 0x10, then 0x10 from bit
        // 0x20: 0x1C in all. Flags with neither 0x1 nor 0x2 leave the colour bits as they were.
        if ((flags & 3) == 3) {
            p.flMatrix |= 0x6;
        } else if (flags & 2) {
            only(0x2, 0x4);
        } else if (flags & 1) {
            only((flags & 0x10) ? 0xC : 0x4, 0x2);
        }
        if (flags & 0x20) {
            p.flMatrix |= 0x10;
        }
        return;
    }
    const DWORD q = qualityFlags;
    if (q & 4) {
        p.flMatrix |= 0x6;
    }
    // Here neither bit set counts the same as both set: the quality is taken as one without
    // colour.
    if ((q & 3) == 3 || (q & 3) == 0) {
        p.flMatrix |= 0x6;
    } else if (q & 1) {
        only((q & 0x10) ? 0xC : 0x4, 0x2);
    } else {
        only(0x2, 0x4);
    }
}

// Makes sure that raster output has a matrix and a tone table, keeping those already loaded. Each
// falls back first to the model's entry 0 and then to the built-in table.
void forceMatrix(PDEV& p) {
    if (p.halftoneMatrix.empty()) {
        loadMatrix(p, 0);
    }
    if (p.halftoneMatrix.empty()) {
        p.halftoneMatrix.assign(kBuiltInMatrix, kBuiltInMatrix + 256);
        p.cxMatrix = p.cyMatrix = 16;
        p.cMatrixBits = 8;
        // The flags are cleared because they described a matrix that was not loaded; DrvEnablePDEV
        // sets bit 0x4 afterwards.
        p.flMatrix = 0;
    }
    if (p.toneTable.empty()) {
        auto t = queryInfo(p, 69, 0, 1);
        if (usableCurve(t)) {
            p.toneTable.assign(t.begin() + 8, t.begin() + 8 + 256);
        } else {
            p.toneTable.assign(kBuiltInTone, kBuiltInTone + 256);
        }
    }
}

bool loadDevmode(PDEV& p, const DEVMODEW* caller, const std::u16string& deviceName) {
    // validPdev accepts a PDEV only when both copies match, so they are set before anything else
    // here.
    p.dwSignature = p.dwSignature2 = kPdevSignature;
    std::u16string device = deviceName;
    // The name the spooler gives for the printer replaces the one the engine passed, when there is
    // one.
    if (auto* info = static_cast<PRINTER_INFO_2A*>(EngGetPrinter(p.hPrinter, 2))) {
        if (info->pPrinterName && *info->pPrinterName) {
            device = base::utf8ToUtf16(info->pPrinterName);
        }
        EngFreeMem(info);
    }
    std::memset(&p.devmode, 0, sizeof p.devmode);
    if (caller) {
        // The caller's structure may be shorter than the driver's. Only its own dmSize bytes are
        // read, and the fields beyond them keep the zeros just written.
        std::memcpy(&p.devmode.pub, caller, std::min<std::size_t>(caller->dmSize, kPublicBytes));
    }
    DEVMODEW& d = p.devmode.pub;
    d.dmSpecVersion = 0x401;
    d.dmDriverVersion = 0x400;
    d.dmSize = WORD(kPublicBytes);
    d.dmDriverExtra = WORD(kPrivateBytes);
    std::memset(d.dmDeviceName, 0, sizeof d.dmDeviceName);
    // At most 31 characters go into the cleared field, which leaves its last one as the
    // terminator.
    std::memcpy(d.dmDeviceName, device.data(), std::min<std::size_t>(device.size(), 31) * 2);
    if (caller) {
        std::size_t n = std::min<std::size_t>(caller->dmDriverExtra, kPrivateBytes);
        // The private part begins after the caller's own dmSize, which can differ from
        // kPublicBytes. Its length is capped, so a longer one from elsewhere cannot run past the
        // PDEV's copy.
        std::memcpy(p.devmode.priv, reinterpret_cast<const BYTE*>(caller) + caller->dmSize, n);
    }
    revise(p);
    // revise may have copied in the sizes of the narrow structure, so the wide ones are set again.
    d.dmSize = WORD(kPublicBytes);
    d.dmDriverExtra = WORD(kPrivateBytes);
    const DRVPRIVATE& pr = p.devmode.p();
    int q = printQualityIndex(p);
    auto q42 = queryInfo(p, 42, q, 1);
    // The resolution comes from the model's entry for the chosen quality, with 600 by 600 when the
    // entry is too short or holds a value that is not positive.
    d.dmPrintQuality = q42.size() >= 10 ? SHORT(u16At(q42, 4)) : 600;
    d.dmYResolution = q42.size() >= 10 ? SHORT(u16At(q42, 8)) : 600;
    if (d.dmPrintQuality <= 0 || d.dmYResolution <= 0) {
        d.dmPrintQuality = d.dmYResolution = 600;
    }
    normalise(d);
    // A resolution the caller set explicitly replaces the model's in both directions. Negative
    // values are the standard draft-to-high codes, not dots per inch, and are passed over. With
    // 600 from the model, a caller's 300 makes both fields 300.
    if (caller && (caller->dmFields & DM_PRINTQUALITY) && caller->dmPrintQuality > 0 &&
        caller->dmPrintQuality <= 1200 && caller->dmPrintQuality != d.dmPrintQuality) {
        d.dmPrintQuality = d.dmYResolution = caller->dmPrintQuality;
    }
    p.flState = 0;
    // Page geometry.
    p.bLandscape = d.dmOrientation == 2 ? 1 : 0;
    // The geometry depends on the final resolution, so it follows all the changes to
    // dmPrintQuality. If it fails, DrvEnablePDEV gives up the PDEV.
    if (!getPaperGeometry(p, d.dmPaperSize, d.dmOrientation, d.dmPrintQuality, p.paper, nullptr)) {
        return false;
    }
    LONG dpi = d.dmPrintQuality;
    // Dividing by the scale enlarges the page when output is to be reduced: 100000 micrometres at
    // a scale of 50 become 200000. The 64-bit product keeps large papers from overflowing before
    // the division.
    auto um = [&](LONG px) { return LONG(std::int64_t(pixelsToUm(px, dpi)) * 100 / d.dmScale); };
    p.rcPrintableUm = {um(p.paper.left), um(p.paper.top), um(p.paper.left + p.paper.printableWidth),
                       um(p.paper.top + p.paper.printableHeight)};
    p.cxPaperUm = um(p.paper.paperWidth);
    p.cyPaperUm = um(p.paper.paperHeight);
    p.cPagesStarted = 0;
    // Recording the job as metafile pages, or rendering it here.
    const DWORD c = pr.dwCaps2;
    const bool rasterMode = (c & (1u << 16)) && pr.wGraphicsMode == 1;
    const DWORD jobFlags = pr.dwJobFlags, state = pr.dwState;
    // Job flag 0x1 asks for recording and 0x4 withdraws it. State bit 0x2 can overrule this with
    // the answer in bit 0x8, either because bit 0x4 is set or because the job would not have been
    // recorded. Job flags 1 with state 6 give no recording; job flags 0 with state 0xA give
    // recording.
    bool emf = (jobFlags & 1) && !(jobFlags & 4);
    if ((state & 2) && ((state & 4) || !emf)) {
        emf = (state & 8) != 0;
    }
    // The three override bits are used up here, so the devmode saved for later no longer carries
    // them.
    p.devmode.p().dwState &= ~0xEu;
    if (emf) {
        p.bRaster = 0;
        p.flJob = jobFlags | 1;
    } else {
        auto item77 = queryInfo(p, 77, 0, 1);
        // When the model's entry lacks bit 0x2, raster mode does not create a band bitmap. The job
        // keeps the device surface and gets flJob bit 0x1 instead, which DrvStartPage and
        // DrvSendPage test.
        if (!item77.empty() && !(item77[0] & 2)) {
            p.bRaster = 0;
            p.flJob = (jobFlags & ~1u) | (rasterMode ? 1 : 0);
        } else {
            p.bRaster = rasterMode ? 1 : 0;
            p.flJob = jobFlags & ~1u;
        }
    }
    p.emf.bAskOverlayName = (u32At(queryInfo(p, 59, 0, 1), 0) & 0x20) ? 1 : 0;
    // Quality features.
    p.flQualityFeatures = 0;
    if (pr.wQuality >= 1 && pr.wQuality <= 4) {
        DWORD f = u32At(queryInfo(p, 42, pr.wQuality, 1), 16);
        // Bit 7 moves to bit 0 and bits 8 to 10 move to bits 2 to 4, leaving bit 1 free for the
        // test below. A value of 0x580 gives 1 + (5 << 2) = 21.
        p.flQualityFeatures |= ((f >> 7) & 1) | (((f >> 8) & 7) << 2);
    }
    if (u32At(queryInfo(p, 55, 0, 1), 0) & 8)
        p.flQualityFeatures |= 2;
    DWORD f76 = u32At(queryInfo(p, 76, 3, 1), 4);
    if (f76 & 8)
        p.flQualityFeatures |= 0x20;
    if (f76 & 0x10)
        p.flQualityFeatures |= 0x40;
    // Bit 0x40 is not taken from the font entry; it comes only from the entry of the chosen
    // quality.
    p.flFontCaps = u32At(queryInfo(p, 39, 0, 1), 0) & ~0x40u;
    if (u32At(q42, 16) & 0x40)
        p.flFontCaps |= 0x40;
    // Rendering tables.
    auto g = queryInfo(p, 44, 0, 1);
    SHORT red = SHORT(u16At(g, 0)), green = SHORT(u16At(g, 2)), blue = SHORT(u16At(g, 4));
    // Weights the model leaves out are worked out from those it gives, in the proportion 74 : 155
    // : 27, which adds up to 256. With only blue given as 54, t is 458, red becomes 148 and green
    // 310. Taking green as the remainder keeps the sum exact in spite of integer division.
    if (red <= 0 && green <= 0 && blue <= 0) {
        red = 74, green = 155, blue = 27;
    } else if (red <= 0 && green <= 0) {
        int t = blue * 229 / 27;
        green = SHORT(t - t * 74 / 229), red = SHORT(t * 74 / 229);
    } else if (red <= 0 && blue <= 0) {
        int t = green * 101 / 155;
        blue = SHORT(t - t * 74 / 101), red = SHORT(t * 74 / 101);
    } else if (green <= 0 && blue <= 0) {
        int t = red * 182 / 74;
        blue = SHORT(t - t * 155 / 182), green = SHORT(t * 155 / 182);
    } else if (red <= 0) {
        red = SHORT((blue + green) * 74 / 182);
    } else if (green <= 0) {
        green = SHORT((blue + red) * 155 / 101);
    } else if (blue <= 0) {
        blue = SHORT((green + red) * 27 / 229);
    }
    p.awGreyWeights[0] = red, p.awGreyWeights[1] = green, p.awGreyWeights[2] = blue;
    p.wQualityBitsPerPixel = SHORT(u16At(queryInfo(p, 42, q, 3), 2));
    DWORD qflags = u32At(q42, 16);
    // A halftone the user selected comes before the one that belongs to the quality. The flags
    // start at 0x6, no colour, and adjustHalftoneModes narrows them afterwards; loadMatrix may add
    // bit 0x1 in between.
    if ((c & (1u << 17)) && pr.wHalftone) {
        int id = u16At(queryInfo(p, 47, pr.wHalftone, 2), 0);
        p.flMatrix = 0x6;
        loadMatrix(p, id);
        adjustHalftoneModes(p, u32At(queryInfo(p, 47, pr.wHalftone, 4), 4), qflags);
    } else if (SHORT(u16At(q42, 20)) > 0 && (qflags & 7)) {
        loadMatrix(p, u16At(q42, 20));
        p.flMatrix |= (qflags & 4) || (qflags & 3) == 3 ? 0x6
                      : (qflags & 1)                    ? ((qflags & 16) ? 0xC : 0x4)
                                                        : 0x2;
    }
    // Without a usable curve the table stays empty. forceMatrix relies on that to fill it for
    // raster output.
    int toneId = SHORT(u16At(queryInfo(p, 42, q, 4), 2));
    if (toneId > 0) {
        auto t = queryInfo(p, 69, toneId, 1);
        if (usableCurve(t)) {
            p.toneTable.assign(t.begin() + 8, t.begin() + 8 + 256);
        }
    }
    // Command language.
    DWORD level = u32At(queryInfo(p, MDITEM_LANGUAGE, 0, 2), 0);
    // A level that is not one of the four known ones is treated as 0x10001.
    p.dwLanguageVersion =
        (level == 0x10001 || level == 0x20000 || level == 0x20001 || level == 0x30000) ? level
                                                                                       : 0x10001;
    DWORD cm = u32At(queryInfo(p, MDITEM_LANGUAGE, 0, 3), 8);
    p.bCommandModeSet = (cm == 1 || cm == 4) ? 1 : 0;
    // The model's modes 1 and 4 are stored as 1 and 2; others give 0 with bCommandModeSet off.
    p.dwCommandMode = cm == 1 ? 1 : cm == 4 ? 2 : 0;
    BYTE hooks = u8At(queryInfo(p, 47, pr.wHalftone, 4), 7);
    // A set bit leaves that kind of drawing call to the engine, a clear one makes DrvEnableSurface
    // hook it. Fine patterns set 0x2 whatever the halftone says.
    p.flRasterHooks = (hooks & 7);
    if ((pr.dwCaps2 & (1u << 29)) && pr.wFinePatterns)
        p.flRasterHooks |= 0x2;
    return true;
}

// The palette and the surfaces are not released here: DrvDisablePDEV and DrvDisableSurface do
// that. The failure paths of DrvEnablePDEV call this before they own either.
void freePdev(PDEV* p) {
    releaseBandHelpers(*p);
    releaseDriverModules(*p);
    p->dwSignature = p->dwSignature2 = 0;
    delete p;
}

LONG roundUp32(LONG v) {
    // Adding 31 and clearing the low five bits leaves exact multiples alone: 4960 stays 4960,
    // while 4961 becomes 4992.
    return (v + 31) & ~31;
}

} // namespace

// Gives null and sets the last error when the handle is null or either signature differs. Callers
// must test the result.
PDEV* validPdev(DHPDEV dhpdev) {
    auto* p = reinterpret_cast<PDEV*>(dhpdev);
    if (!p || p->dwSignature != kPdevSignature || p->dwSignature2 != kPdevSignature) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return p;
}

// The surface leads to its PDEV through dhpdev; for the band bitmap DrvEnableSurface fills in that
// field itself.
PDEV* pdevOf(SURFOBJ* so) {
    if (!so) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return validPdev(so->dhpdev);
}

bool isColorOutput(const PDEV& p) {
    // The matrix flags count only once a matrix is loaded. Without this test, a selected halftone
    // whose matrix could not be read would turn colour off through its starting value 0x6.
    if (!p.halftoneMatrix.empty() && (p.flMatrix & 0x6) == 0x6) {
        return false;
    }
    return !(p.devmode.p().wColorMode == 1 && (p.flQualityFeatures & 2));
}

// The result is 1 or 24. Outside raster graphics mode it is 1; otherwise bit 27 decides, read from
// the selected halftone or, when that has no entry, from the quality.
int rasterBitsPerPixel(PDEV& p) {
    const DRVPRIVATE& pr = p.devmode.p();
    if (!((pr.dwCaps2 & (1u << 16)) && pr.wGraphicsMode == 1)) {
        return 1;
    }
    auto h = queryInfo(p, 47, pr.wHalftone, 4);
    if (!h.empty()) {
        return (u32At(h, 4) & (1u << 27)) ? 24 : 1;
    }
    return (u32At(queryInfo(p, 42, printQualityIndex(p), 1), 16) & (1u << 27)) ? 24 : 1;
}

} // namespace orvia::rendercore

using namespace orvia::rendercore;

namespace orvia::rendercore {
// Null before the driver is enabled and again after it is disabled. The set stays the driver's
// own.
const FD_GLYPHSET* glyphSet1252() {
    return g_glyphSet1252;
}
const FD_GLYPHSET* glyphSet1251() {
    return g_glyphSet1251;
}
} // namespace orvia::rendercore

ORVIA_MODULE(entry, {0, "DrvQueryDriverInfo", DrvQueryDriverInfo},
             {0, "DrvEnableDriver", DrvEnableDriver}, {0, "DrvDisableDriver", DrvDisableDriver})

extern "C" BOOL DrvQueryDriverInfo(DWORD query, void* buffer, DWORD size, DWORD* needed) {
    if (query != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The size is reported before the buffer is checked, so a caller may pass none, learn that 4
    // bytes are needed and call again.
    if (needed) {
        *needed = 4;
    }
    if (!buffer || size < 4) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DWORD one = 1;
    std::memcpy(buffer, &one, 4);
    return TRUE;
}

extern "C" BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
    // Twelve bytes are enough to pass this test, but the table pointer is written only when the
    // engine's structure has room for all of DRVENABLEDATA.
    if (engineVersion < DDI_DRIVER_VERSION_NT5 || size < 12 || !data) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    // The engine enables the driver once while it is loaded; a repeated enable keeps the sets.
    if (!g_glyphSet1252 || !g_glyphSet1251) {
        // If only one of the two sets exists it is dropped first, so the pair is made together and
        // nothing leaks when the pointers are overwritten.
        releaseGlyphSets();
        g_glyphSet1252 = EngComputeGlyphSet(1252, 0, 255);
        g_glyphSet1251 = EngComputeGlyphSet(1251, 1024, 1279);
        if (!g_glyphSet1252 || !g_glyphSet1251) {
            releaseGlyphSets();
            return FALSE;
        }
    }
    const DRVENABLEDATA& t = table();
    data->iDriverVersion = t.iDriverVersion;
    data->c = t.c;
    if (size >= sizeof(DRVENABLEDATA)) {
        data->pdrvfn = t.pdrvfn;
    }
    return TRUE;
}

extern "C" void DrvDisableDriver() {
    releaseGlyphSets();
}

extern "C" DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG patterns, HSURF* patternSurfaces,
                                ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize,
                                DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName, HANDLE printer) {
    // The nothrow form gives null instead of throwing through the C interface. The braces start
    // the members from their initial values, so freePdev can run on a PDEV that is only partly set
    // up.
    auto* p = new (std::nothrow) PDEV{};
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    p->hPrinter = printer;
    p->hdev = hdev;
    // The modules must be bound before loadDevmode, because revise calls into the helper module.
    bindDriverModules(*p);
    p->hModule = g_instance;
    if (!p->hModule) {
        freePdev(p);
        return nullptr;
    }
    initSpoolBuffer(*p);
    if (!loadDevmode(*p, devmode, deviceName ? std::u16string(deviceName) : std::u16string())) {
        freePdev(p);
        // The error is set after the cleanup, which might otherwise replace it.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    readDebugSettings(*p);
    const DRVPRIVATE& pr = p->devmode.p();
    // This comes after the debug settings are read, so forced black text stands only when the
    // model has capability 0x400 and the user chose it.
    if (!((pr.dwCaps2 & 0x400) && pr.wTextAsBlack == 1)) {
        p->allTextBlack = 0;
    }
    // Palettes.
    if (p->bRaster) {
        // On the raster surface index 1 is white, which is why DrvStartPage can blank a page with
        // 0xFF bytes. On the device surface the two entries are the other way round.
        p->aulMonoPalette[0] = 0, p->aulMonoPalette[1] = 0xFFFFFF;
    } else {
        p->aulMonoPalette[0] = 0xFFFFFF, p->aulMonoPalette[1] = 0;
    }
    const DWORD p16[4] = {0, 0xFF0000, 0x00FF00, 0xFFFFFF};
    std::copy(p16, p16 + 4, p->aulPalette16);
    const DWORD p256[8] = {0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    std::copy(p256, p256 + 8, p->aulPalette256);
    p->aulTextPalette[0] = 0xFFFFFF, p->aulTextPalette[1] = 0;
    const DEVMODEW& d = p->devmode.pub;
    const LONG dpi = d.dmPrintQuality;
    int rasterBits = p->bRaster ? rasterBitsPerPixel(*p) : 0;
    if (p->bRaster) {
        p->wRasterBitsPerPixel = WORD(rasterBits);
    }
    // GDIINFO
    GDIINFO gi{};
    gi.ulVersion = 0x400;
    gi.ulTechnology = 2;
    // A negative size tells the engine that the unit is micrometres rather than millimetres.
    gi.ulHorzSize = ULONG(-((p->rcPrintableUm.right - p->rcPrintableUm.left)));
    gi.ulVertSize = ULONG(-((p->rcPrintableUm.bottom - p->rcPrintableUm.top)));
    gi.ulHorzRes = ULONG(umToPixels(p->rcPrintableUm.right - p->rcPrintableUm.left, dpi));
    gi.ulVertRes = ULONG(umToPixels(p->rcPrintableUm.bottom - p->rcPrintableUm.top, dpi));
    // The depth stored for the quality comes first, then 24 or 1 by colour output. On a raster
    // surface the bitmap's real depth replaces both.
    gi.cBitsPixel = p->wQualityBitsPerPixel > 0 ? ULONG(p->wQualityBitsPerPixel)
                    : isColorOutput(*p)         ? 24
                                                : 1;
    if (p->bRaster) {
        gi.cBitsPixel = ULONG(rasterBits);
    }
    gi.cPlanes = 1;
    gi.ulNumColors = p->bRaster && rasterBits == 1 ? 2 : 256;
    gi.ulLogPixelsX = gi.ulLogPixelsY = ULONG(dpi * d.dmScale / 100);
    gi.flTextCaps = 0x1F;
    gi.ulAspectX = gi.ulAspectY = ULONG(dpi);
    gi.ulAspectXY = ULONG(dpi * 1414 / 1000);
    gi.xStyleStep = gi.yStyleStep = 1;
    gi.denStyleStep = dpi / 25;
    gi.ptlPhysOffset = {umToPixels(p->rcPrintableUm.left, dpi),
                        umToPixels(p->rcPrintableUm.top, dpi)};
    gi.szlPhysSize = {umToPixels(p->cxPaperUm, dpi), umToPixels(p->cyPaperUm, dpi)};
    // These colour values stand unless the printer supplies its own description below, which is
    // asked for only on the device surface.
    gi.ciDevice = {{6380, 3350, 0},
                   {2345, 6075, 0},
                   {1410, 932, 0},
                   {2000, 2450, 0},
                   {5210, 2100, 0},
                   {4750, 5100, 0},
                   {3127, 3290, 0},
                   10000,
                   10000,
                   10000,
                   585,
                   120,
                   0,
                   0,
                   0,
                   10000};
    if (p->bRaster) {
        WORD h = pr.wHalftone;
        gi.ulHTPatternSize = h == 2 ? 1 : h == 7 ? 3 : 7;
        gi.ulHTOutputFormat = 0;
    } else {
        // The device's own halftone description, when the printer has one of the right size:
        // flags, pattern size, device pels, then the colour information.
        struct DeviceHalftoneInfo {
            DWORD flags;
            DWORD patternSize;
            DWORD devicePels;
            COLORINFO colors;
        } ht{};
        // The printer's record is read straight into the structure, so its size must be exactly 12
        // + 120 bytes.
        static_assert(sizeof(DeviceHalftoneInfo) == 132);
        DWORD type = 0, size = 0;
        // A record of another length is not used, even if the read succeeds. Part of it could
        // already be in ht, so nothing is taken from ht before this test.
        if (EngGetPrinterData(p->hPrinter, "CurDevHTInfo", &type, reinterpret_cast<LPBYTE>(&ht),
                              sizeof ht, &size) == ERROR_SUCCESS &&
            size == sizeof ht) {
            gi.ciDevice = ht.colors;
            gi.ulHTPatternSize = ht.patternSize;
            gi.ulDevicePelsDPI = ULONG(std::int64_t(ht.devicePels) * d.dmScale / 100);
        } else {
            // Without a description from the printer the pattern grows with the resolution: 150
            // dpi gives 3, 300 gives 5, 600 gives 7 and 1200 gives 11.
            LONG r = dpi;
            gi.ulHTPatternSize = r >= 2400   ? 15
                                 : r >= 1800 ? 13
                                 : r >= 1200 ? 11
                                 : r >= 900  ? 9
                                 : r >= 400  ? 7
                                 : r < 180   ? 3
                                             : 5;
        }
        // Only a value from the printer can exceed 15, since the table above stops there.
        if (gi.ulHTPatternSize > 15)
            gi.ulHTPatternSize = 5;
        gi.ulHTOutputFormat = 6;
    }
    gi.flHTFlags = 0x202;
    if (gdiInfo) {
        // The engine's buffer may be shorter than GDIINFO. It gets as many leading bytes as it has
        // room for, and at most 304.
        std::memcpy(gdiInfo, &gi,
                    std::min<std::size_t>(gdiInfoSize, std::min<std::size_t>(sizeof gi, 304)));
    }
    loadDeviceFonts(*p);
    // DEVINFO
    DEVINFO di{};
    di.flGraphicsCaps = pr.wMetafileSpooling == 1 ? 0x4000211F : 0x4000011F;
    if (p->bRaster && rasterBits == 1) {
        di.flGraphicsCaps |= (p->flRasterHooks & 2) ? 0x8420 : 0x200420;
        auto h47 = queryInfo(*p, 47, pr.wHalftone, 4);
        BYTE textFlag = h47.empty() ? (u8At(queryInfo(*p, 42, printQualityIndex(*p), 1), 18) & 4)
                                    : (u8At(h47, 6) & 4);
        if (!textFlag)
            di.flGraphicsCaps |= 0x10000000;
    } else if (p->bRaster && rasterBits == 8) {
        di.flGraphicsCaps |= 0x200420;
    }
    LOGFONTW lf{};
    // Ten points in device units, rounded by adding half of 72; the minus sign asks for character
    // height rather than cell height. At 600 dpi it is -83.
    lf.lfHeight = -(dpi * 10 + 36) / 72;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    lf.lfPitchAndFamily = 0x31;
    di.lfDefaultFont = lf;
    di.lfAnsiFixFont = lf;
    lf.lfPitchAndFamily = 0x22;
    di.lfAnsiVarFont = lf;
    if (p->bRaster) {
        forceMatrix(*p);
        // This must follow forceMatrix, which can reset the flags. With 0x4 set and 0x2 clear,
        // isColorOutput no longer takes the matrix as a sign of a device without colour.
        p->flMatrix = (p->flMatrix & ~0x2u) | 0x4;
        if (rasterBits == 1) {
            di.iDitherFormat = BMF_1BPP;
            di.cxDither = di.cyDither = 32;
            p->hpalDefault = EngCreatePalette(PAL_INDEXED, 2, p->aulMonoPalette, 0, 0, 0);
        } else if (rasterBits == 8) {
            di.iDitherFormat = BMF_8BPP;
            di.cxDither = di.cyDither = 32;
            p->hpalDefault = EngCreatePalette(PAL_INDEXED, 256, p->aulPalette256, 0, 0, 0);
        } else {
            di.iDitherFormat = BMF_24BPP;
            p->hpalDefault = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
        }
    } else {
        di.iDitherFormat = BMF_24BPP;
        p->hpalDefault = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    }
    // No palette exists at this point, so freeing the PDEV is enough. From here on DrvDisablePDEV
    // has to delete it.
    if (!p->hpalDefault) {
        freePdev(p);
        return nullptr;
    }
    di.hpalDefault = p->hpalDefault;
    if (devInfo) {
        std::memcpy(devInfo, &di, std::min<std::size_t>(devInfoSize, sizeof di));
    }
    if (patternSurfaces) {
        // Null entries tell the engine that the driver supplies no surfaces for the standard
        // patterns.
        for (ULONG i = 0; i < patterns; ++i) {
            patternSurfaces[i] = nullptr;
        }
    }
    // Taken after loadDevmode has finished, so it holds the settings in force when the PDEV was
    // made.
    p->savedDevmode = p->devmode;
    return reinterpret_cast<DHPDEV>(p);
}

extern "C" void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    if (PDEV* p = validPdev(dhpdev)) {
        // DrvEnableSurface later associates the surface with this handle, so it has to be the
        // final one.
        p->hdev = hdev;
    }
}

// Outside a document only the old devmode is saved and the buffer flushed. Inside one, the job's
// state moves to the new PDEV, so printing goes on in the same stream although paper or
// orientation may have changed.
extern "C" BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
    PDEV* o = validPdev(oldPdev);
    PDEV* n = validPdev(newPdev);
    if (!o || !n) {
        return FALSE;
    }
    n->savedDevmode = o->devmode;
    if (o->flState & STATE_DOC_STARTED) {
        // Inside a document the devmode saved before the first change is passed along, however
        // many resets follow.
        n->savedDevmode = o->savedDevmode;
        n->cPagesStarted = o->cPagesStarted;
        // A recorded job goes on in the same job file and work folder.
        const DWORD askOverlay = n->emf.bAskOverlayName;
        n->emf = std::move(o->emf);
        n->emf.bAskOverlayName = askOverlay;
        // The old PDEV gets an empty recording, so it no longer refers to the running job when it
        // is disabled.
        o->emf = EmfRecording{};
        n->cPagesInJob = o->cPagesInJob;
        // The fonts on the device stay there for the rest of the job.
        n->fontRecords = std::move(o->fontRecords);
        // Each record points back to the PDEV that holds it. The old one is about to go away, so
        // the pointers must follow the records.
        for (auto& record : n->fontRecords) {
            record->owner = n;
        }
        n->fontSlots = std::move(o->fontSlots);
        n->wNextFontId = o->wNextFontId;
        n->wPagePaper = o->wPagePaper, n->wPageSource = o->wPageSource;
        n->wPageMedia = o->wPageMedia, n->wPageDuplex = o->wPageDuplex;
        n->wPageOrientation = o->wPageOrientation, n->wBindingMargin = o->wBindingMargin;
        n->bReverseSides = o->bReverseSides, n->dwSheetStartPage = o->dwSheetStartPage;
        n->dwJobId = o->dwJobId, n->dwSpoolJobId = o->dwSpoolJobId;
        n->bStartDocDone = o->bStartDocDone, n->dwNtVersion = o->dwNtVersion;
        n->docName = o->docName, n->userName = o->userName, n->machineName = o->machineName;
        n->hasDocName = o->hasDocName, n->hasUserName = o->hasUserName;
        n->flOverlay = o->flOverlay, n->dwLastAbortPoll = o->dwLastAbortPoll;
        n->outputFile = o->outputFile, n->hasOutputFile = o->hasOutputFile;
        n->bOutputToDiskFile = o->bOutputToDiskFile;
        n->wCustomWidth = o->wCustomWidth, n->wCustomLength = o->wCustomLength;
        // The job stream's language and quality were set by its header: the job keeps them.
        n->flQualityFeatures = o->flQualityFeatures;
        n->wQualityBitsPerPixel = o->wQualityBitsPerPixel;
        n->dwLanguageVersion = o->dwLanguageVersion;
        n->bCommandModeSet = o->bCommandModeSet, n->dwCommandMode = o->dwCommandMode;
        // The band settings, before the new surface sizes its bands by them.
        n->maxBandSize = o->maxBandSize, n->allTextBlack = o->allTextBlack;
        n->dumpSource = o->dumpSource, n->dumpGray = o->dumpGray;
        n->dumpBilevel = o->dumpBilevel, n->dumpDrive = o->dumpDrive;
        // STATE_TOOK_OVER makes DrvStartDoc keep the job's data and the next DrvStartPage write
        // the setup without a new header. Of the low eight flag bits 0x10, 0x40 and 0x80 are not
        // copied; the bits above them all are.
        n->flState |= STATE_TOOK_OVER | (o->flState & (0x1 | 0x2 | 0x4 | 0x8 | 0x20 | ~0xFFu));
        n->pCancelContext = o->pCancelContext;
        // Clearing the old pointer leaves the context with one holder.
        o->pCancelContext = nullptr;
        n->bColorModeChanged = o->bColorModeChanged;
        n->dwChangedIcmMethod = o->dwChangedIcmMethod;
        n->wChangedColorMode = o->wChangedColorMode;
        n->wChangedColorField = o->wChangedColorField;
        // The call comes after the four change fields are copied, so that the new devmode gets the
        // colour change already made in this job.
        applyColorModeChange(*n);
        // Once a page has started, the sheet's duplex setting cannot change. Its value and its
        // DM_DUPLEX bit are copied together, so the devmode does not claim a setting it lacks.
        if (o->cPagesStarted > 0) {
            n->devmode.pub.dmDuplex = o->devmode.pub.dmDuplex;
            n->devmode.pub.dmFields =
                (n->devmode.pub.dmFields & ~DM_DUPLEX) | (o->devmode.pub.dmFields & DM_DUPLEX);
            // An output paper the job did not begin with cannot start inside it.
            const WORD oldOutput = o->devmode.p().wOutputPaper;
            if (oldOutput == 0 || oldOutput == WORD(o->devmode.pub.dmPaperSize)) {
                n->devmode.p().wOutputPaper = 0;
            }
        }
    }
    // What the old PDEV still buffers belongs before anything the new one writes. It must go out
    // here, because DrvDisablePDEV empties the buffer without sending it.
    flushSpoolBuffer(*o);
    return TRUE;
}

// Output still buffered is dropped, not sent. The surfaces must already be gone through
// DrvDisableSurface, as nothing here deletes them.
extern "C" void DrvDisablePDEV(DHPDEV dhpdev) {
    PDEV* p = validPdev(dhpdev);
    if (!p) {
        return;
    }
    if (p->hpalDefault) {
        EngDeletePalette(p->hpalDefault);
    }
    initSpoolBuffer(*p);
    freePdev(p);
}

// Returns null if the page has no size or an object cannot be made. The choice made by bRaster in
// loadDevmode decides between a device surface, which has no bits, and a bitmap that holds one
// band.
extern "C" HSURF DrvEnableSurface(DHPDEV dhpdev) {
    PDEV* p = validPdev(dhpdev);
    if (!p) {
        return nullptr;
    }
    const LONG dpi = p->devmode.pub.dmPrintQuality;
    LONG w = roundUp32(umToPixels(p->rcPrintableUm.right - p->rcPrintableUm.left, dpi));
    LONG h = roundUp32(umToPixels(p->rcPrintableUm.bottom - p->rcPrintableUm.top, dpi));
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    p->rclClipLimit = {-32767, -32767, 32767, 32767};
    if (!p->bRaster) {
        // The device surface hooks every drawing call; the engine hands over only those whose
        // entries the table has.
        HSURF s = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), {w, h}, BMF_24BPP);
        if (!s) {
            return nullptr;
        }
        EngAssociateSurface(s, p->hdev,
                            HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                                HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_LINETO |
                                HOOK_COPYBITS | HOOK_STRETCHBLTROP | HOOK_TRANSPARENTBLT |
                                HOOK_GRADIENTFILL);
        p->hsurf = s;
        return s;
    }
    int bits = rasterBitsPerPixel(*p);
    ULONG format = bits == 24 ? BMF_24BPP : bits == 8 ? BMF_8BPP : BMF_1BPP;
    // Rows are padded to whole 32-bit words: a width of 4992 needs 624 bytes at 1 bit and 14976 at
    // 24 bits.
    LONG row = ((w * bits + 31) / 32) * 4;
    // The band gets as many rows as fit in maxBandSize, rounded down to a multiple of 8. With
    // 1000000 bytes and rows of 624 that is 1602, so 1600. A limit too small for 8 rows still
    // gives 8, and a band is never taller than the page.
    LONG maxRows = LONG(p->maxBandSize / DWORD(row) / 8) * 8;
    p->pageWidth = p->bandWidth = w;
    p->pageHeight = h;
    p->bandHeight = std::max<LONG>(8, std::min(h, maxRows));
    p->bandHeight = std::min(p->bandHeight, h);
    HSURF s = reinterpret_cast<HSURF>(
        EngCreateBitmap({w, p->bandHeight}, row, format, BMF_TOPDOWN, nullptr));
    if (!s) {
        return nullptr;
    }
    // The whole page is kept at 1 bit per pixel, whatever the depth of the band.
    p->pageBitmap =
        reinterpret_cast<HSURF>(EngCreateBitmap({w, h}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    if (!p->pageBitmap) {
        // The band surface is not yet stored in the PDEV, so DrvDisableSurface could not find it;
        // it has to be deleted here.
        EngDeleteSurface(s);
        return nullptr;
    }
    EngMarkBandingSurface(s);
    // Calls the engine does not draw for this model go to the driver.
    FLONG hooks = 0;
    if (!(p->flRasterHooks & 2))
        hooks |= HOOK_BITBLT | HOOK_FILLPATH;
    if (!(p->flRasterHooks & 4))
        hooks |= HOOK_STROKEPATH | HOOK_LINETO;
    // Text also comes to the driver when it is to be printed black, even if the halftone leaves
    // text to the engine.
    if (!(p->flRasterHooks & 1) ||
        ((p->devmode.p().dwCaps2 & 0x400) && p->devmode.p().wTextAsBlack))
        hooks |= HOOK_TEXTOUT;
    // At 1 bit the driver takes the copying calls too, whatever the flags say.
    if (bits == 1) {
        hooks |= HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
        p->flRasterHooks |= 0x10000000;
    }
    EngAssociateSurface(s, p->hdev, hooks);
    SURFOBJ* so = EngLockSurface(s);
    // pdevOf reads this field, so the drawing and page calls can find the PDEV from the bitmap.
    so->dhpdev = dhpdev;
    p->hsurf = s;
    p->wRasterBitsPerPixel = WORD(bits);
    // The helpers are bound last, when the band's size, depth and handle are all in the PDEV.
    bindBandHelpers(*p);
    return s;
}

extern "C" void DrvDisableSurface(DHPDEV dhpdev) {
    PDEV* p = validPdev(dhpdev);
    if (!p) {
        return;
    }
    // The band page is ended while its bitmaps still exist.
    endBandPage(*p);
    if (p->pageBitmap) {
        EngDeleteSurface(p->pageBitmap);
    }
    if (p->hsurf) {
        EngDeleteSurface(p->hsurf);
    }
    // With the handles cleared, a second call deletes nothing again. freePdev releases the band
    // helpers once more, so that release must bear being repeated.
    p->pageBitmap = p->hsurf = nullptr;
    releaseBandHelpers(*p);
}
