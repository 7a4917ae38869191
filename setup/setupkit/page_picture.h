// The picture of a wizard page: the bitmap file the installer script names, shown at its own
// size in the page's owner-drawn picture control. A file that is missing or is no bitmap file
// leaves the control empty.
#pragma once

#include "platform/gdi/gdi.h"

struct IPicture;

namespace orvia::setupkit {

class PagePicture {
public:
    PagePicture() = default;
    PagePicture(const PagePicture&) = delete;
    PagePicture& operator=(const PagePicture&) = delete;
    ~PagePicture();

    // Replaces the picture by the file's; the one before is released either way. False when
    // the file gives no picture.
    bool load(const char* file);
    bool empty() const { return m_picture == nullptr; }
    // Paints the control's area: the page's face colour, the picture from its top left corner,
    // cut at the area's edges.
    void draw(HDC dc, const RECT& area) const;

private:
    void release();
    IPicture* m_picture = nullptr;
};

} // namespace orvia::setupkit
