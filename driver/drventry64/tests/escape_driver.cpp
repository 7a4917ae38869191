// A rendering driver for the tests that keeps every escape it is sent (code and input bytes),
// so a test sees exactly what reached the driver of a printer DC. Its document's start and end
// are kept in the same list, as codes 0x10000 plus the entry's index, so a test sees the order.
#include "platform/ddi/engine.h"

#include <cstring>
#include <vector>

namespace {

constexpr LONG kSide = 64;

struct Pdev {
    HDEV hdev{nullptr};
    HSURF surface{nullptr};
    HPALETTE palette{nullptr};
};

struct Escape {
    ULONG code;
    std::vector<BYTE> input;
};
std::vector<Escape> g_escapes;

DHPDEV EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG gdiSize, ULONG* gdi, ULONG devSize,
                  DEVINFO* dev, HDEV, LPWSTR, HANDLE) {
    if (gdiSize < sizeof(GDIINFO) || devSize < sizeof(DEVINFO))
        return nullptr;
    auto* p = new Pdev;
    auto* gi = reinterpret_cast<GDIINFO*>(gdi);
    std::memset(gi, 0, sizeof *gi);
    gi->ulVersion = 0x5000;
    gi->ulTechnology = 2;
    gi->ulHorzRes = gi->ulVertRes = kSide;
    gi->ulHorzSize = gi->ulVertSize = ULONG(-LONG(kSide * 25400 / 300));
    gi->cBitsPixel = gi->cPlanes = 1;
    gi->ulNumColors = 2;
    gi->ulLogPixelsX = gi->ulLogPixelsY = gi->ulAspectX = gi->ulAspectY = 300;
    gi->ulAspectXY = 424;
    gi->szlPhysSize = SIZEL{kSide, kSide};
    ULONG colors[2] = {0x000000, 0xFFFFFF};
    p->palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    std::memset(dev, 0, sizeof *dev);
    dev->hpalDefault = p->palette;
    return reinterpret_cast<DHPDEV>(p);
}

void CompletePDEV(DHPDEV pdev, HDEV hdev) {
    reinterpret_cast<Pdev*>(pdev)->hdev = hdev;
}

void DisablePDEV(DHPDEV pdev) {
    auto* p = reinterpret_cast<Pdev*>(pdev);
    EngDeletePalette(p->palette);
    delete p;
}

HSURF EnableSurface(DHPDEV pdev) {
    auto* p = reinterpret_cast<Pdev*>(pdev);
    p->surface =
        reinterpret_cast<HSURF>(EngCreateBitmap({kSide, kSide}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    EngAssociateSurface(p->surface, p->hdev, 0);
    return p->surface;
}

void DisableSurface(DHPDEV pdev) {
    auto* p = reinterpret_cast<Pdev*>(pdev);
    EngDeleteSurface(p->surface);
}

ULONG EscapeEntry(SURFOBJ*, ULONG code, ULONG inSize, void* in, ULONG, void*) {
    const auto* bytes = static_cast<const BYTE*>(in);
    g_escapes.push_back(
        {code, bytes ? std::vector<BYTE>(bytes, bytes + inSize) : std::vector<BYTE>{}});
    return 1;
}

BOOL StartDoc(SURFOBJ*, LPWSTR, DWORD) {
    g_escapes.push_back({0x10000 + INDEX_DrvStartDoc, {}});
    return TRUE;
}

BOOL EndDoc(SURFOBJ*, FLONG) {
    g_escapes.push_back({0x10000 + INDEX_DrvEndDoc, {}});
    return TRUE;
}

DRVFN g_table[] = {
    {INDEX_DrvEnablePDEV, asPfn(&EnablePDEV)},
    {INDEX_DrvCompletePDEV, asPfn(&CompletePDEV)},
    {INDEX_DrvDisablePDEV, asPfn(&DisablePDEV)},
    {INDEX_DrvEnableSurface, asPfn(&EnableSurface)},
    {INDEX_DrvDisableSurface, asPfn(&DisableSurface)},
    {INDEX_DrvEscape, asPfn(&EscapeEntry)},
    {INDEX_DrvStartDoc, asPfn(&StartDoc)},
    {INDEX_DrvEndDoc, asPfn(&EndDoc)},
};

} // namespace

// The escapes so far: how many, and one by index (code, input size, input bytes).
extern "C" ORVIA_EXPORT int escdrvCount() {
    return int(g_escapes.size());
}
extern "C" ORVIA_EXPORT const BYTE* escdrvAt(int i, ULONG* code, ULONG* size) {
    const Escape& e = g_escapes.at(std::size_t(i));
    *code = e.code;
    *size = ULONG(e.input.size());
    return e.input.data();
}

extern "C" ORVIA_EXPORT BOOL DrvEnableDriver(ULONG, ULONG size, DRVENABLEDATA* data) {
    if (!data || size < sizeof(DRVENABLEDATA))
        return FALSE;
    data->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    data->c = sizeof g_table / sizeof g_table[0];
    data->pdrvfn = g_table;
    return TRUE;
}

extern "C" ORVIA_EXPORT void DrvDisableDriver() {}
