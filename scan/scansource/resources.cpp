// The source module's pictures: the scan-mode pictures 3010 to 3013 and its icon 129, drawn by
// art/draw_art.py; the dialogs and texts are the module's own tables.
#include "platform/mfc/resources.h"

extern const std::span<const BitmapResource> kScansourceBitmaps;
extern const std::span<const IconResource> kScansourceIcons;

namespace {
const ResourceBundle kBundle{{}, {}, {}, {}, kScansourceBitmaps, {}, kScansourceIcons};
} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
