#include "fax/telesend/frame_keys.h"

#include "platform/mfc/control_ids.h"

namespace orvia::telesend {

bool FrameKeyPasses(bool sysKey, WPARAM key, bool ctrlDown, bool altDown) {
    // The low byte with 'A'..'Z' folded to lower case: F3, F4 and Delete then read as 'r', 's'
    // and '.', the keys they share a code with.
    unsigned folded = unsigned(key & 0xFF);
    if (folded >= 'A' && folded <= 'Z')
        folded |= 0x20;
    if (sysKey) {
        if (!altDown)
            return false;
        return folded == 'e' || folded == 'f' || folded == 'h' || folded == 't' || folded == 'v' ||
               folded == ' ' || key == VK_MENU || key == 0x73 /* VK_F4 */;
    }
    if (folded == 's' || folded == 'r' || folded == 'o' || folded == '.')
        return !ctrlDown;
    switch (key) {
    case VK_TAB:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_F1:
    case VK_NEXT:
    case VK_PRIOR:
        return true;
    default:
        return ctrlDown && folded == ' ';
    }
}

} // namespace orvia::telesend
