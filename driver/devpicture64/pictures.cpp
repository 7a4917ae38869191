// The pictures, drawn once when the module loads: a framed panel with a blue window, and the
// all-in-one device (document feeder, scanner, output tray, paper trays) on a magenta ground
// that the drawing leaves transparent.
#include "driver/devpicture64/pictures.h"

#include "driver/devpicture64/bmp_canvas.h"

#include <vector>

namespace orvia::devpicture {

namespace {

using drvart::BmpCanvas;
using drvart::Rgb;

constexpr Rgb kFrame{0xEE, 0xE4, 0xCC}; // light beige: the panel's transparent colour
constexpr Rgb kMagenta{0xFF, 0x00, 0xFF};
constexpr Rgb kBody{0xC8, 0xC8, 0xCC};
constexpr Rgb kDark{0x50, 0x54, 0x5C};
constexpr Rgb kScanner{0x9A, 0x9E, 0xA8};
constexpr Rgb kTray{0x7A, 0x80, 0x8C};
constexpr Rgb kPanelLight{0x30, 0x6C, 0xD0};
constexpr Rgb kPanelDeep{0x0C, 0x24, 0x70};

std::vector<unsigned char> panel() {
    BmpCanvas c(215, 227);
    c.fill(0, 0, 215, 227, kFrame);
    c.frame(7, 37, 208, 176, {0xA0, 0x98, 0x80});
    c.gradient(8, 38, 207, 175, kPanelLight, kPanelDeep);
    return c.bmpFile();
}

// The device; `lowerTray` adds the optional paper tray under the standard one.
std::vector<unsigned char> device(bool lowerTray) {
    BmpCanvas c(192, 128);
    c.fill(0, 0, 192, 128, kMagenta);
    c.fill(44, 8, 148, 20, kScanner); // document feeder
    c.fill(36, 20, 156, 34, kDark);   // scanner
    c.fill(28, 34, 164, lowerTray ? 96 : 104, kBody);
    c.fill(40, 44, 120, 50, kDark);     // output slot
    c.fill(130, 42, 156, 54, kScanner); // operation panel
    const int trayTop = lowerTray ? 96 : 104;
    c.fill(32, trayTop, 160, trayTop + 10, kTray);
    c.fill(84, trayTop + 4, 108, trayTop + 6, kDark); // handle
    if (lowerTray) {
        c.fill(32, 108, 160, 120, kTray);
        c.fill(84, 113, 108, 115, kDark);
    }
    return c.bmpFile();
}

struct Art {
    std::vector<unsigned char> panel = devpicture::panel();
    std::vector<unsigned char> device = devpicture::device(false);
    std::vector<unsigned char> deviceWithTray = devpicture::device(true);
    BitmapResource table[3] = {
        {kPanelBitmap, panel}, {kDeviceBitmap, device}, {kDeviceWithTrayBitmap, deviceWithTray}};
};

} // namespace

std::span<const BitmapResource> pictureBitmaps() {
    static const Art art;
    return art.table;
}

} // namespace orvia::devpicture
