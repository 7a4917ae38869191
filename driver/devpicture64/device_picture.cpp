// The parts of the picture and their transparent drawing: each bitmap goes through a mask
// (white where it has its transparent colour) so the target keeps its pixels there.
#include "driver/devpicture64/device_picture.h"

#include "platform/mfc/resources.h"

#include <algorithm>
#include <cstring>

namespace orvia::devpicture {

namespace {

// Column and row of the panel bitmap's pixel whose colour counts as transparent.
constexpr int kPanelSample = 5;

// Draws a w x h bitmap selected in `source` into `target` centred at (cx, cy), leaving the
// target's pixels where the source has the transparent colour.
void drawTransparent(HDC target, HDC source, int w, int h, int cx, int cy, COLORREF transparent) {
    const short x = short(cx - w / 2), y = short(cy - h / 2);
    HDC maskDc = CreateCompatibleDC(target);
    HDC workDc = CreateCompatibleDC(target);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    // Made from the target, because a new memory DC holds a monochrome bitmap and would yield
    // another one.
    HBITMAP work = CreateCompatibleBitmap(target, w, h);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    HGDIOBJ oldWork = SelectObject(workDc, work);
    // Blitting colour to monochrome sets the pixels that match the source DC's background colour
    // to white and the others to black.
    const COLORREF background = SetBkColor(source, transparent);
    BitBlt(maskDc, 0, 0, w, h, source, 0, 0, SRCCOPY); // white where transparent
    SetBkColor(source, background);
    BitBlt(workDc, 0, 0, w, h, maskDc, 0, 0, SRCCOPY);
    // MERGEPAINT ORs in the inverse of the source: white mask pixels leave the target alone, black
    // ones turn it white.
    BitBlt(target, x, y, w, h, workDc, 0, 0, MERGEPAINT);
    // With the mask inverted, the MERGEPAINT below whitens the transparent pixels of the work copy
    // and leaves the opaque ones as they are.
    BitBlt(maskDc, 0, 0, w, h, maskDc, 0, 0, NOTSRCCOPY);
    BitBlt(workDc, 0, 0, w, h, source, 0, 0, SRCCOPY);
    BitBlt(workDc, 0, 0, w, h, maskDc, 0, 0, MERGEPAINT);
    BitBlt(target, x, y, w, h, workDc, 0, 0, SRCAND);
    // GDI bitmaps must be out of their DCs before they are deleted.
    SelectObject(maskDc, oldMask);
    SelectObject(workDc, oldWork);
    DeleteObject(mask);
    DeleteObject(work);
    DeleteDC(maskDc);
    DeleteDC(workDc);
}

} // namespace

// Composes the parts in array order on an off-screen bitmap, later ones over earlier ones, then
// copies it to hdc in one blit. Transparent spots therefore show the button face colour, not what
// hdc held before. Returns 1 when that last blit succeeds, even if some bitmaps failed to load,
// and 0 for an empty area. Afterwards hdc has no clip region selected.
int CDevBmp::Draw(HDC hdc, const RECT& area, const DEVICEPICTUREPART* parts, int count) {
    HRGN clip = CreateRectRgn(area.left, area.top, area.right, area.bottom);
    SelectClipRgn(hdc, clip);
    const int width = area.right - area.left, height = area.bottom - area.top;
    bool drawn = false;
    HDC memory = CreateCompatibleDC(hdc);
    HBITMAP canvas =
        memory && width > 0 && height > 0 ? CreateCompatibleBitmap(hdc, width, height) : nullptr;
    if (memory && canvas) {
        HGDIOBJ oldCanvas = SelectObject(memory, canvas);
        SetStretchBltMode(memory, COLORONCOLOR);
        // The memory picture holds the area at its own origin.
        const RECT local{0, 0, width, height};
        FillRect(memory, &local, GetSysColorBrush(COLOR_BTNFACE));
        HDC source = CreateCompatibleDC(hdc);
        for (int i = 0; i < count; ++i) {
            const DEVICEPICTUREPART& p = parts[i];
            HBITMAP bitmap = LoadBitmap(m_module, MAKEINTRESOURCE(p.bitmapId & 0xFFFF));
            if (!bitmap)
                continue; // a picture the module lacks draws nothing
            BITMAP info{};
            GetObject(bitmap, sizeof info, &info);
            HGDIOBJ oldBitmap = SelectObject(source, bitmap);
            // The transparent colour is read from the bitmap itself, so it must already be
            // selected into `source`.
            const COLORREF transparent = GetPixel(source, p.transparentAt.x, p.transparentAt.y);
            // The bitmap is centred on the part's rectangle at its own size, not scaled to it.
            // With area.left 100 and a rectangle from 110 to 304, cx is 207 - 100 = 107.
            const int cx = (p.rect.left + p.rect.right) / 2 - area.left;
            const int cy = (p.rect.top + p.rect.bottom) / 2 - area.top;
            drawTransparent(memory, source, int(info.bmWidth), int(info.bmHeight), cx, cy,
                            transparent);
            SelectObject(source, oldBitmap);
            DeleteObject(bitmap);
        }
        DeleteDC(source);
        drawn = BitBlt(hdc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY) != FALSE;
        SelectObject(memory, oldCanvas);
    }
    if (canvas)
        DeleteObject(canvas);
    if (memory)
        DeleteDC(memory);
    SelectClipRgn(hdc, nullptr);
    DeleteObject(clip);
    return drawn ? 1 : 0;
}

// Lists the panel first, so that Draw puts the tray picture on top of it. Returns the number of
// parts whether or not they were copied, which lets a caller pass null to learn the size.
int CDevBmpMdlSpec::GetParts(const RECT& area, DEVICEPICTUREPART* parts, int capacity) {
    DEVICEPICTUREPART built[10] = {};
    int count = 0;
    built[count].bitmapId = 101;
    built[count].rect = area;
    built[count].transparentAt = {kPanelSample, kPanelSample};
    ++count;
    int trays = m_info.values[kChosenTrays];
    // A choice outside 2 to 4 falls back to the default count; if that is outside too,
    // kPictureDefault supplies the picture.
    if (trays != 2 && trays != 3 && trays != 4)
        trays = m_info.values[kDefaultTrays];
    const LONG id = trays == 2   ? m_info.values[kPictureTwoTrays]
                    : trays == 3 ? m_info.values[kPictureThreeTrays]
                    : trays == 4 ? m_info.values[kPictureFourTrays]
                                 : m_info.values[kPictureDefault];
    // An id of 0 means no tray picture, leaving the panel alone.
    if (id != 0) {
        built[count].bitmapId = DWORD(id);
        built[count].rect = {area.left + 10, area.top + 41, area.left + 204, area.top + 171};
        built[count].transparentAt = {0, 0};
        ++count;
    }
    // All or nothing: a buffer that is too small is left untouched.
    if (parts && capacity >= count)
        std::copy_n(built, count, parts);
    return count;
}

int DrawDeviceImage(HINSTANCE module, HDC hdc, const RECT* area, const DEVICEPICTUREINFO* info) {
    if (!info || !area)
        return 0;
    CDevBmpMdlSpec picture(module, *info);
    // The first call only counts, the second fills a buffer of exactly that size.
    const int count = picture.GetParts(*area, nullptr, 0);
    if (count <= 0)
        return 0;
    std::vector<DEVICEPICTUREPART> parts(static_cast<std::size_t>(count));
    picture.GetParts(*area, parts.data(), count);
    return picture.Draw(hdc, *area, parts.data(), count);
}

} // namespace orvia::devpicture
