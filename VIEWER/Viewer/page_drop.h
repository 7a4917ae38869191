// Pages dragged within the thumbnail view and onto entries: the drag data's fixed layout, the
// thumbnail grid's geometry (which cell is where, which lies left or right of a point), and the
// place dropped pages go.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The data of the "Zevio32 Page" format: 1-based page numbers ascending, ended by 0, then the
// file number of the entry they come from.
struct PAGEDRAGDATA {
    std::int32_t anPages[999];
    std::int32_t nFileNo;
};
static_assert(sizeof(PAGEDRAGDATA) == 4000 && offsetof(PAGEDRAGDATA, nFileNo) == 3996);

namespace orvia::viewer {

inline constexpr int kMaxDragPages = 998;

// The drag data of the pages (at most 998 are taken) from the entry with that file number, as
// little-endian bytes.
std::array<std::uint8_t, sizeof(PAGEDRAGDATA)> PackPageDrag(const std::vector<DWORD>& pages,
                                                            int fileNo);
// The pages and file number of a block; nothing when it is too short. The list ends at the
// first 0; numbers outside 1..999 end it too (the block may come from another program).
struct PageDrag {
    std::vector<DWORD> pages;
    int fileNo{0};
};
std::optional<PageDrag> UnpackPageDrag(std::span<const std::uint8_t> bytes);

// The thumbnail view's cells: 136 x 136 pictures with a label under each, as many per row as
// the width takes, rows scrolled up by scrollY.
struct ThumbnailGrid {
    static constexpr int kPicture = 136;
    static constexpr int kColumn = 152;
    static constexpr int kRow = 136 + 24;
    static constexpr int kMargin = 8;

    int clientWidth{0};
    int scrollY{0};

    int PerRow() const;
    // The picture's rectangle, and the picture with its label.
    RECT PictureRect(int index) const;
    RECT CellRect(int index) const;
    // The item whose picture or label holds the point; -1 for a gap.
    int ItemAt(POINT point, int count) const;
    // The height all rows take.
    int ContentHeight(int count) const;
    // The nearest item left of the point in the point's row (below the last row: the last
    // item); -1 when none.
    int NearestLeft(POINT point, int count) const;
    // The nearest item right of the point in its row; -1 when none.
    int NearestRight(POINT point, int count) const;
};

// The 1-based page the first dropped page becomes: after the left neighbour, else in the right
// neighbour's place; 0 when the drop has neither.
int DropPosition(int leftIndex, int rightIndex);
// The same place once the moved pages have left the file: one less for each moved page before
// it.
int MovedDropPosition(int position, const std::vector<DWORD>& pages);

} // namespace orvia::viewer
