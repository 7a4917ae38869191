// The accelerator tables of the two pages (121 main, 285 utilities). The pictures are 8-bit BMP
// files drawn by art/draw_art.py and embedded at build time; the table of ids is generated with
// them (see CMakeLists.txt). Languages 1 and 2 and language 10 have title strips of their own ids,
// which show the same picture here.
#include "launcher/hubstart/ui/skin_art.h"

#include "platform/gdi/packed_dib.h"
#include "platform/mfc/image_list.h"

#include <span>

extern const std::span<const BitmapResource> kLauncherBitmaps; // generated

namespace orvia::launcher {
namespace {

constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
constexpr BYTE kAlt = FVIRTKEY | FALT;
const AcceleratorResource kAccelerators[] = {
    {121,
     {{kCtrl, 'A', 507},
      {kCtrl, 'D', 529},
      {kCtrl, 'F', 502},
      {kCtrl, 'H', 528},
      {kCtrl, 'I', 532},
      {kCtrl, 'L', 506},
      {kCtrl, 'R', 503},
      {kCtrl, 'S', 508},
      {kCtrl, 'U', 527},
      {kCtrl, 'V', 514},
      {kAlt, VK_SPACE, 523}}},
    {285,
     {{kCtrl, 'B', 530},
      {kCtrl, 'D', 510},
      {kCtrl, 'E', 511},
      {kCtrl, 'H', 528},
      {kCtrl, 'I', 532},
      {kCtrl, 'L', 516},
      {kCtrl, 'O', 501},
      {kCtrl, 'U', 527},
      {kCtrl, 'V', 509},
      {kAlt, VK_SPACE, 523}}},
};

const ResourceBundle kBundle{{}, {}, {}, kAccelerators, kLauncherBitmaps};

} // namespace
} // namespace orvia::launcher

ORVIA_RESOURCE_BUNDLE(orvia::launcher::kBundle)

namespace orvia::launcher {

TitleStrips titleStrips(DWORD appLanguage) {
    if (appLanguage == 1 || appLanguage == 2) {
        return {474, 308};
    }
    if (appLanguage == 10) {
        return {295, 307};
    }
    return {473, 300};
}

const BITMAPINFOHEADER* lockDib(UINT id) {
    HRSRC found = FindResource(nullptr, MAKEINTRESOURCE(WORD(id)), RT_BITMAP);
    if (found == nullptr) {
        return nullptr;
    }
    return static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(nullptr, found)));
}

SIZE dibSize(const BITMAPINFOHEADER* dib) {
    if (dib == nullptr) {
        return {0, 0};
    }
    return {dib->biWidth, dib->biHeight < 0 ? -dib->biHeight : dib->biHeight};
}

void drawDib(HDC dc, int x, int y, const BITMAPINFOHEADER* dib) {
    if (dib == nullptr) {
        return;
    }
    // The bits follow the header and its colour table.
    const auto* bits = reinterpret_cast<const unsigned char*>(dib) + dib->biSize +
                       gdi::DIBColorCount(dib) * sizeof(RGBQUAD);
    SIZE size = dibSize(dib);
    SetDIBitsToDevice(dc, x, y, DWORD(size.cx), DWORD(size.cy), 0, 0, 0, UINT(size.cy), bits,
                      reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS);
}

void drawMasked(HDC dc, int x, int y, UINT id, COLORREF mask, SIZE size) {
    const BITMAPINFOHEADER* dib = lockDib(id);
    if (dib == nullptr) {
        return;
    }
    SIZE own = dibSize(dib);
    if (size.cx <= 0 || size.cy <= 0) {
        size = own;
    }
    HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(WORD(id)));
    if (size.cx != own.cx || size.cy != own.cy) {
        // Scaled once into a bitmap of the wanted size, then masked.
        HDC from = CreateCompatibleDC(dc);
        HDC to = CreateCompatibleDC(dc);
        HBITMAP scaled = CreateCompatibleBitmap(dc, size.cx, size.cy);
        HGDIOBJ oldFrom = SelectObject(from, bitmap);
        HGDIOBJ oldTo = SelectObject(to, scaled);
        StretchBlt(to, 0, 0, size.cx, size.cy, from, 0, 0, own.cx, own.cy, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
        DeleteDC(from);
        DeleteDC(to);
        DeleteObject(bitmap);
        bitmap = scaled;
    }
    HIMAGELIST list = ImageList_Create(size.cx, size.cy, ILC_COLOR24 | ILC_MASK, 1, 0);
    ImageList_AddMasked(list, bitmap, mask);
    ImageList_Draw(list, 0, dc, x, y, ILD_TRANSPARENT);
    ImageList_Destroy(list);
    DeleteObject(bitmap);
}

} // namespace orvia::launcher
