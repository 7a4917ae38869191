// The program's pictures: the destination buttons, the device button and the icon.
#include "platform/mfc/resources.h"

#include <span>

extern const std::span<const unsigned char> kViewerBmp, kFileBmp, kEmailBmp, kOcrBmp, kCustomBmp,
    kDeviceBmp;

namespace {

const BitmapResource kBitmaps[] = {
    {128, kViewerBmp}, {150, kViewerBmp}, {155, kFileBmp},   {156, kEmailBmp},
    {154, kOcrBmp},    {157, kCustomBmp}, {160, kDeviceBmp},
};
const ResourceBundle kBundle{{}, {}, {}, {}, kBitmaps};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
