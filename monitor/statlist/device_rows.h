// What the device list shows of a search result: the five cells, the status text and image,
// and the order of the rows when a column heading is clicked.
#pragma once

#include "monitor/statlist/device_search.h"

#include <string>
#include <vector>

namespace orvia::monitor::statlist {

enum Column { kModel = 0, kDevice = 1, kInterface = 2, kAddress = 3, kStatus = 4, kColumnCount };

// The texts the string table gives the cells.
struct RowTexts {
    std::string ready, warning, error, unknown, network, powerSave, noResponse;
};

struct StatusCell {
    std::string text; // empty for a level outside the table
    int image;
};
StatusCell statusCell(LONG level, const RowTexts& texts);

// The cell's text; "--" where it would be empty.
std::string cellText(const SEARCHED_DEVICE& r, int column, const RowTexts& texts);

// Orders two results by the column: model and device names by the locale, the interface and
// status by their texts from high to low, the address by number with network devices first;
// direction -1 reverses. Rows without a model come last either way. Returns <0, 0 or >0, and
// is a strict order, so a sort keeps equal rows as they were.
int compareDevices(const SEARCHED_DEVICE& a, const SEARCHED_DEVICE& b, int column, int direction,
                   const RowTexts& texts);

// Sorts row positions (into the result list) by compareDevices, keeping equal rows in order.
void sortRows(std::vector<std::size_t>& rows, const SearchResults& results, int column,
              int direction, const RowTexts& texts);

// The heading click: the same column again turns the direction, another starts ascending.
struct SortState {
    int column = -1;
    int direction = 1;
    void click(int c) {
        if (c == column) {
            direction = -direction;
        } else {
            column = c;
            direction = 1;
        }
    }
};

} // namespace orvia::monitor::statlist
