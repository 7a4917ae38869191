// The picture of the device on the driver's Device page: the panel and the device picture for
// the tray count the page shows, drawn transparently into the page's picture control.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/gdi.h"

#include <cstddef>
#include <vector>

namespace orvia::devpicture {

// What the Device page passes: twenty 32-bit values; the ones read here are named.
struct DEVICEPICTUREINFO {
    LONG values[20];
};
static_assert(sizeof(DEVICEPICTUREINFO) == 80);
inline constexpr int kDefaultTrays = 2; // the model's standard tray count
inline constexpr int kChosenTrays = 4;  // the tray count chosen on the page
inline constexpr int kPictureDefault = 15;
inline constexpr int kPictureTwoTrays = 16;
inline constexpr int kPictureThreeTrays = 17;
inline constexpr int kPictureFourTrays = 18;

// One part of the picture: a bitmap centred in a rectangle, with the point of the bitmap whose
// colour is drawn transparent.
struct DEVICEPICTUREPART {
    DWORD bitmapId; // low 16 bits used
    DWORD reserved[2];
    RECT rect;
    POINT transparentAt;
};
static_assert(sizeof(DEVICEPICTUREPART) == 36 && offsetof(DEVICEPICTUREPART, rect) == 12 &&
              offsetof(DEVICEPICTUREPART, transparentAt) == 28);

// The drawing of parts into a DC; the parts are the subclass's.
class CDevBmp {
public:
    explicit CDevBmp(HINSTANCE module) : m_module(module) {}
    virtual ~CDevBmp() = default;
    // 1 when the picture reached the DC; 0 when no memory picture could be made for the area
    // (nothing then reaches the DC).
    virtual int Draw(HDC hdc, const RECT& area, const DEVICEPICTUREPART* parts, int count);
    // The part count; the parts are copied into `parts` when its capacity holds them all.
    virtual int GetParts(const RECT& area, DEVICEPICTUREPART* parts, int capacity) = 0;

private:
    HINSTANCE m_module;
};

// The parts for the caller's tray count and picture ids.
class CDevBmpMdlSpec : public CDevBmp {
public:
    CDevBmpMdlSpec(HINSTANCE module, const DEVICEPICTUREINFO& info)
        : CDevBmp(module), m_info(info) {}
    int GetParts(const RECT& area, DEVICEPICTUREPART* parts, int capacity) override;

private:
    DEVICEPICTUREINFO m_info;
};

// 1 when drawn; 0 without information or parts, or when nothing could be drawn.
int DrawDeviceImage(HINSTANCE module, HDC hdc, const RECT* area, const DEVICEPICTUREINFO* info);

} // namespace orvia::devpicture
