/*
 * Keeps a list view's extended styles in a property on its window and translates between the
 * header's visual positions and the Win32 column order array. An order is a vector in which place
 * p holds the index of the column shown there. Around an insert or delete, the list takes
 * shownOrder first, renumbers it with the matching orderWith function, and passes it to
 * showInOrder once the header has its new column count. columnOrderMessage serves both order
 * messages through the same two functions.
 */
#include "platform/mfc/listview_columns.h"

#include "platform/window/window.h"

#include <QHeaderView>

#include <algorithm>
#include <cstdint>

namespace orvia::mfc {

namespace {
constexpr char kStylesProperty[] = "Orvia.ListViewEx";
} // namespace

DWORD extendedStyles(HWND list) {
    // A window without the property yields null, which reads as no extended styles.
    return DWORD(reinterpret_cast<std::uintptr_t>(GetProp(list, kStylesProperty)));
}

DWORD changeExtendedStyles(HWND list, WPARAM mask, LPARAM styles, DWORD* now) {
    const DWORD old = extendedStyles(list);
    const DWORD changing = mask ? DWORD(mask) : ~DWORD(0);
    // With old 0x30, mask 0x10 and styles 0, bit 0x10 is cleared and 0x20 stays.
    const DWORD ex = (old & ~changing) | (DWORD(styles) & changing);
    SetProp(list, kStylesProperty, reinterpret_cast<HANDLE>(std::uintptr_t(ex)));
    if (now)
        *now = ex;
    return old;
}

void prepareHeader(QHeaderView& header) {
    allowHeaderDrags(header, false);
}

void allowHeaderDrags(QHeaderView& header, bool on) {
    header.setSectionsMovable(on);
    header.setFirstSectionMovable(on); // any column may lead, the first one too
}

std::vector<int> shownOrder(const QHeaderView& header) {
    std::vector<int> order;
    order.reserve(std::size_t(std::max(header.count(), 0)));
    for (int place = 0; place < header.count(); ++place)
        order.push_back(header.logicalIndex(place));
    return order;
}

bool showInOrder(QHeaderView& header, const std::vector<int>& order) {
    const int columns = header.count();
    if (int(order.size()) != columns)
        return false;
    std::vector<bool> named(std::size_t(columns), false);
    for (int column : order) {
        if (column < 0 || column >= columns || named[std::size_t(column)])
            return false;
        named[std::size_t(column)] = true;
    }
    // Places left of `place` are already settled, so each move brings a column leftwards: {0,1,2}
    // becomes {2,0,1} with one move.
    for (int place = 0; place < columns; ++place) {
        const int from = header.visualIndex(order[std::size_t(place)]);
        if (from != place)
            header.moveSection(from, place);
    }
    return true;
}

std::vector<int> orderWithColumnInserted(std::vector<int> order, int at) {
    at = std::clamp(at, 0, int(order.size()));
    // Inserting at 1 into {2,0,1} renumbers it to {3,0,2}, then gives {3,1,0,2}.
    for (int& column : order) {
        if (column >= at)
            ++column;
    }
    order.insert(order.begin() + at, at);
    return order;
}

std::vector<int> orderWithColumnDeleted(std::vector<int> order, int at) {
    std::erase(order, at);
    // Deleting 1 from {3,1,0,2} leaves {3,0,2}, renumbered to {2,0,1}.
    for (int& column : order) {
        if (column > at)
            --column;
    }
    return order;
}

LRESULT columnOrderMessage(QHeaderView& header, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int columns = header.count();
    // A count of any other size, or no array, is refused before the array is touched.
    if (lParam == 0 || wParam != WPARAM(columns))
        return FALSE;
    if (msg == LVM_GETCOLUMNORDERARRAY) {
        auto* out = reinterpret_cast<int*>(lParam);
        const std::vector<int> order = shownOrder(header);
        std::copy(order.begin(), order.end(), out);
        return TRUE;
    }
    const auto* in = reinterpret_cast<const int*>(lParam);
    return showInOrder(header, std::vector<int>(in, in + columns)) ? TRUE : FALSE;
}

} // namespace orvia::mfc
