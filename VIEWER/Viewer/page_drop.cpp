// Page drag data and the thumbnail grid.
#include "VIEWER/Viewer/page_drop.h"

#include <algorithm>

namespace orvia::viewer {

namespace {

void put32(std::uint8_t* at, std::int32_t value) {
    // Shifting an unsigned value puts the low byte first on any machine, negative numbers
    // included; 258 is stored as 2, 1, 0, 0.
    const auto v = std::uint32_t(value);
    for (int i = 0; i < 4; ++i)
        at[i] = std::uint8_t(v >> (8 * i));
}

std::int32_t get32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(at[i]) << (8 * i);
    return std::int32_t(v);
}

} // namespace

std::array<std::uint8_t, sizeof(PAGEDRAGDATA)> PackPageDrag(const std::vector<DWORD>& pages,
                                                            int fileNo) {
    std::array<std::uint8_t, sizeof(PAGEDRAGDATA)> bytes{};
    // The cap of 998 leaves at least one of the 999 zeroed slots free, and that 0 ends the list.
    const std::size_t n = std::min<std::size_t>(pages.size(), kMaxDragPages);
    for (std::size_t i = 0; i < n; ++i)
        put32(bytes.data() + 4 * i, std::int32_t(pages[i]));
    put32(bytes.data() + offsetof(PAGEDRAGDATA, nFileNo), fileNo);
    return bytes;
}

std::optional<PageDrag> UnpackPageDrag(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof(PAGEDRAGDATA))
        return std::nullopt;
    PageDrag drag;
    for (std::size_t i = 0; i < 999; ++i) {
        const std::int32_t page = get32(bytes.data() + 4 * i);
        if (page < 1 || page > 999)
            break;
        drag.pages.push_back(DWORD(page));
    }
    drag.fileNo = get32(bytes.data() + offsetof(PAGEDRAGDATA, nFileNo));
    return drag;
}

int ThumbnailGrid::PerRow() const {
    // A width of 640 gives (640 - 8) / 152 = 4 columns; a view too narrow for one still gets 1,
    // since other methods divide by this value.
    return std::max(1, (clientWidth - kMargin) / kColumn);
}

RECT ThumbnailGrid::PictureRect(int index) const {
    const int per = PerRow();
    // With four per row, index 5 is column 1 of row 1: left 160, top 168 less the scroll offset.
    const int left = kMargin + (index % per) * kColumn;
    const int top = kMargin + (index / per) * kRow - scrollY;
    return RECT{left, top, left + kPicture, top + kPicture};
}

RECT ThumbnailGrid::CellRect(int index) const {
    RECT r = PictureRect(index);
    // The label adds 20 pixels, which leaves 4 between rows that belong to no item.
    r.bottom += kRow - kPicture - 4;
    return r;
}

int ThumbnailGrid::ItemAt(POINT point, int count) const {
    for (int i = 0; i < count; ++i) {
        const RECT r = CellRect(i);
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return i;
    }
    return -1;
}

int ThumbnailGrid::ContentHeight(int count) const {
    const int rows = (count + PerRow() - 1) / PerRow();
    return kMargin + rows * kRow;
}

int ThumbnailGrid::NearestLeft(POINT point, int count) const {
    if (count <= 0)
        return -1;
    const int per = PerRow();
    const int row = (point.y + scrollY - kMargin) / kRow;
    if (point.y + scrollY < kMargin)
        return -1;
    const int first = row * per;
    if (first >= count)
        return count - 1;
    int found = -1;
    // Right edges grow along the row, so the last match is the nearest one.
    for (int i = first; i < std::min(count, first + per); ++i)
        if (PictureRect(i).right <= point.x)
            found = i;
    return found;
}

int ThumbnailGrid::NearestRight(POINT point, int count) const {
    // A point above the first row counts as lying before the first item.
    if (count <= 0 || point.y + scrollY < kMargin)
        return count > 0 ? 0 : -1;
    const int per = PerRow();
    const int first = ((point.y + scrollY - kMargin) / kRow) * per;
    for (int i = first; i < std::min(count, first + per); ++i)
        if (PictureRect(i).left >= point.x)
            return i;
    return -1;
}

int DropPosition(int leftIndex, int rightIndex) {
    // Indexes are 0-based and the result 1-based: left index 2 is page 3, so the dropped page
    // becomes page 4, the same place as right index 3 gives.
    if (leftIndex >= 0)
        return leftIndex + 2;
    if (rightIndex >= 0)
        return rightIndex + 1;
    return 0;
}

int MovedDropPosition(int position, const std::vector<DWORD>& pages) {
    int before = 0;
    // Moving pages 2 and 5 to position 4 counts only page 2, so the place becomes 3.
    for (DWORD page : pages)
        before += int(page) < position;
    return position - before;
}

} // namespace orvia::viewer
