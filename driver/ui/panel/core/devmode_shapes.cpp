/*
 * Converts a driver devmode between its wide and narrow shapes in a zeroed output. Both directions
 * convert the device and form names as text and copy the fields between and after them as two raw
 * blocks, which requires those blocks to be laid out alike in both shapes. The private part
 * follows only when the size fields announce it; otherwise dmDriverExtra becomes 0.
 */
#include "driver/ui/panel/core/devmode_shapes.h"

#include "platform/base/text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace orvia::panel {

namespace {

// The scan stops at `width`, because a name that fills its field has no terminator.
std::string narrowText(const WCHAR* field, std::size_t width) {
    std::size_t n = 0;
    while (n < width && field[n])
        ++n;
    return base::utf16ToUtf8(std::u16string_view(field, n));
}

// At most `width` - 1 units land in the zero-filled field, so the text always ends in a
// terminator.
void wideText(WCHAR* field, std::size_t width, const BYTE* text, std::size_t textWidth) {
    const auto* s = reinterpret_cast<const char*>(text);
    const std::u16string w = base::utf8ToUtf16(std::string(s, strnlen(s, textWidth)));
    std::fill_n(field, width, u'\0');
    std::copy_n(w.begin(), std::min(w.size(), width - 1), field);
}

} // namespace

void NarrowDriverDevmode(const DRVDEVMODEW& wide, DRVDEVMODEA& narrow) {
    std::memset(&narrow, 0, sizeof narrow);
    const DEVMODEW& w = wide.dm;
    base::copyTruncatedUtf8(reinterpret_cast<char*>(narrow.dm.dmDeviceName), CCHDEVICENAME,
                            narrowText(w.dmDeviceName, CCHDEVICENAME));
    std::memcpy(&narrow.dm.dmSpecVersion, &w.dmSpecVersion,
                offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion));
    base::copyTruncatedUtf8(reinterpret_cast<char*>(narrow.dm.dmFormName), CCHFORMNAME,
                            narrowText(w.dmFormName, CCHFORMNAME));
    std::memcpy(&narrow.dm.dmLogPixels, &w.dmLogPixels,
                sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels));
    // The block copy above brought the wide dmSize (220) along, so it must be replaced afterwards.
    narrow.dm.dmSize = sizeof(DEVMODEA);
    if (w.dmDriverExtra == DRVPRIVATE_SIZE) {
        narrow.priv = wide.priv;
    } else {
        narrow.dm.dmDriverExtra = 0;
    }
}

void WidenDriverDevmode(const DEVMODEA* dm, std::size_t held, DRVDEVMODEW& out) {
    DRVDEVMODEA narrow{};
    // Bytes past `held` stay zero, and the later reads touch only this local copy.
    std::memcpy(&narrow, dm, std::min(held, sizeof narrow));
    std::memset(&out, 0, sizeof out);
    wideText(out.dm.dmDeviceName, CCHDEVICENAME, narrow.dm.dmDeviceName, CCHDEVICENAME);
    std::memcpy(&out.dm.dmSpecVersion, &narrow.dm.dmSpecVersion,
                offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion));
    wideText(out.dm.dmFormName, CCHFORMNAME, narrow.dm.dmFormName, CCHFORMNAME);
    std::memcpy(&out.dm.dmLogPixels, &narrow.dm.dmLogPixels,
                sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels));
    out.dm.dmSize = sizeof(DEVMODEW);
    if (narrow.dm.dmSize == sizeof(DEVMODEA) && narrow.dm.dmDriverExtra >= DRVPRIVATE_SIZE)
        out.priv = narrow.priv;
    else
        out.dm.dmDriverExtra = 0;
}

} // namespace orvia::panel
