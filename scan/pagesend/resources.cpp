// The program's resources: the notice window and the notification-area pictures.
#include "platform/mfc/resources.h"
#include "scan/pagesend/notice.h"

#include <span>

extern const std::span<const unsigned char> kReceiveOffBmp;
extern const std::span<const unsigned char> kReceiveOnBmp;

namespace {

const DialogResource kDialogs[] = {{kNoticeDialogId, &NoticeTemplate()}};
// The off picture is listed under two ids, once as the first icon and once as the unlit half of
// the blink, so both show the same image.
const BitmapResource kBitmaps[] = {
    {kReceiveOffIcon, kReceiveOffBmp},
    {kBlinkIconOn, kReceiveOnBmp},
    {kBlinkIconOff, kReceiveOffBmp},
};
const ResourceBundle kBundle{{}, kDialogs, {}, {}, kBitmaps};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
