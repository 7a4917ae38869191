// The log list as a comma-separated file: a header of the column titles, then one line per row
// of the cell texts the list shows, every field quoted with inner quotes doubled.
#pragma once

#include "fax/app/fax_messages.h"

#include <string>
#include <vector>

namespace orvia::faxapp {

// What the list shows: its column titles and, per row, the cell texts and whether it is
// selected.
struct LogListTexts {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> cells;
    std::vector<bool> selected;
};

std::string CsvHeader(const std::vector<std::string>& titles);
// Line breaks inside a cell are dropped, as the list shows it.
std::string CsvRow(const std::vector<std::string>& cells);
// The whole file's text, lines ended by CR LF: all rows, or only the selected ones.
std::string CsvText(const LogListTexts& list, bool allRows);

// Writes the list to path (an existing file is replaced). Failures are reported under "Confirm
// to Save" and leave no partly written file; false then.
bool SaveCsv(FaxMessages& messages, HWND view, const std::string& path, const LogListTexts& list,
             bool allRows);

} // namespace orvia::faxapp
