// What both kinds of list view do alike with their header: the extended styles, and the shown
// order of the columns, which the user changes by dragging a header with
// LVS_EX_HEADERDRAGDROP. A column's index stays the one it was inserted with; only where it
// is shown changes.
#pragma once

#include "platform/mfc/control_ids.h"

#include <vector>

class QHeaderView;

namespace orvia::mfc {

// LVM_SETEXTENDEDLISTVIEWSTYLE: the styles in `mask` (0: all) take their values from
// `styles`. Stores the new set and answers the former one.
DWORD changeExtendedStyles(HWND list, WPARAM mask, LPARAM styles, DWORD* now);
DWORD extendedStyles(HWND list);

// A list view's header starts with its columns where they were inserted and not movable.
void prepareHeader(QHeaderView& header);
void allowHeaderDrags(QHeaderView& header, bool on);

// The column index shown at each place, the leftmost first.
std::vector<int> shownOrder(const QHeaderView& header);
// `order` must name every column once; otherwise nothing changes and the answer is false.
bool showInOrder(QHeaderView& header, const std::vector<int>& order);
// The order once a column is inserted at `at` (shown at that place) or `at` is deleted.
std::vector<int> orderWithColumnInserted(std::vector<int> order, int at);
std::vector<int> orderWithColumnDeleted(std::vector<int> order, int at);

// LVM_GETCOLUMNORDERARRAY and LVM_SETCOLUMNORDERARRAY: wParam must be the number of columns
// and lParam an array of as many ints.
LRESULT columnOrderMessage(QHeaderView& header, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace orvia::mfc
